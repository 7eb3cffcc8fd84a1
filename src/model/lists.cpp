#include "model/lists.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace moxiwell {

namespace {

// Each task's sort key and input position packed into one 128-bit number, so the sort
// compares and moves plain integers (the lists are sorted on every redraw). The position
// ends every key, so the plain sort is stable.
__extension__ using Keyed = unsigned __int128;

// A signed instant as an unsigned number of the same order.
constexpr quint64 ascending(qint64 v)
{
    return quint64(v) ^ (quint64(1) << 63);
}

// Higher priority first (0 high … 2 low).
constexpr quint64 priorityRank(const TaskItem& t)
{
    return quint64(3 - rawValue(t.priority)) & 3;
}

// Earlier due, then higher priority.
constexpr Keyed dueKey(const TaskItem& t, qsizetype position)
{
    return (Keyed(ascending(*t.dueAt)) << 34) | (Keyed(priorityRank(t)) << 32)
        | quint32(position);
}

// Higher priority, then the newest.
constexpr Keyed ideaKey(const TaskItem& t, qsizetype position)
{
    return (Keyed(priorityRank(t)) << 96) | (Keyed(~ascending(t.createdAt)) << 32)
        | quint32(position);
}

// The latest completion first.
constexpr Keyed doneKey(const TaskItem& t, qsizetype position)
{
    return (Keyed(~ascending(*t.completedAt)) << 32) | quint32(position);
}

std::vector<const TaskItem*> sortedTasks(std::vector<Keyed>& keyed, const QList<TaskItem>& tasks)
{
    std::sort(keyed.begin(), keyed.end());
    std::vector<const TaskItem*> out;
    out.reserve(keyed.size());
    for (const Keyed k : keyed)
        out.push_back(&tasks[qsizetype(quint32(k))]);
    return out;
}

QList<TaskItem> copied(const std::vector<const TaskItem*>& tasks)
{
    QList<TaskItem> out;
    out.reserve(qsizetype(tasks.size()));
    for (const TaskItem* t : tasks)
        out.append(*t);
    return out;
}

} // namespace

Lists::Lists(QList<TaskItem> tasks, qint64 nowMs, Calendar calendar,
             std::optional<QString> projectId)
    : tasks_(std::move(tasks))
    , now_(nowMs)
    , calendar_(std::move(calendar))
    , projectId_(std::move(projectId))
    , startOfToday_(calendar_.startOfDay(nowMs))
    , startOfTomorrow_(calendar_.startOfNextDay(nowMs))
{
}

bool Lists::passesFilter(const TaskItem& task) const
{
    return !projectId_ || task.projectId == projectId_;
}

Tab Lists::tabOf(const std::optional<qint64>& due) const
{
    if (!due)
        return Tab::Ideas;
    return *due < startOfTomorrow_ ? Tab::Today : Tab::Upcoming;
}

QList<TaskItem> Lists::filtered() const
{
    if (!projectId_)
        return tasks_;
    QList<TaskItem> out;
    for (const TaskItem& t : tasks_)
        if (passesFilter(t))
            out.append(t);
    return out;
}

Tab Lists::tabForDue(std::optional<qint64> due, qint64 nowMs, const Calendar& calendar)
{
    if (!due)
        return Tab::Ideas;
    const qint64 startOfTomorrow = calendar.startOfNextDay(nowMs);
    return *due < startOfTomorrow ? Tab::Today : Tab::Upcoming;
}

bool Lists::dueOrder(const TaskItem& a, const TaskItem& b)
{
    if (a.dueAt.has_value() != b.dueAt.has_value())
        return a.dueAt.has_value();
    if (a.dueAt != b.dueAt)
        return *a.dueAt < *b.dueAt;
    return priorityRank(a) < priorityRank(b);
}

const Lists::Sections& Lists::sections() const
{
    if (sections_)
        return *sections_;
    // One pass over the tasks sorts every open task into its list.
    std::vector<Keyed> today;
    std::vector<Keyed> upcoming;
    std::vector<Keyed> ideas;
    for (qsizetype i = 0; i < tasks_.size(); ++i) {
        const TaskItem& t = tasks_[i];
        if (!t.isOpen() || !passesFilter(t))
            continue;
        if (!t.dueAt)
            ideas.push_back(ideaKey(t, i));
        else
            (*t.dueAt < startOfTomorrow_ ? today : upcoming).push_back(dueKey(t, i));
    }
    auto sections = std::make_shared<Sections>();
    sections->today = sortedTasks(today, tasks_);
    sections->upcoming = sortedTasks(upcoming, tasks_);
    sections->ideas = sortedTasks(ideas, tasks_);
    sections_ = std::move(sections);
    return *sections_;
}

std::vector<const TaskItem*> Lists::section(Tab tab) const
{
    switch (tab) {
    case Tab::All: {
        const Sections& s = sections();
        std::vector<const TaskItem*> all;
        all.reserve(s.today.size() + s.upcoming.size() + s.ideas.size());
        all.insert(all.end(), s.today.begin(), s.today.end());
        all.insert(all.end(), s.upcoming.begin(), s.upcoming.end());
        all.insert(all.end(), s.ideas.begin(), s.ideas.end());
        return all;
    }
    case Tab::Today:
        return sections().today;
    case Tab::Upcoming:
        return sections().upcoming;
    case Tab::Ideas:
        return sections().ideas;
    case Tab::Calendar:
        break;
    }
    return {};
}

QList<TaskItem> Lists::tasksFor(Tab tab) const
{
    return copied(section(tab));
}

QList<TaskItem> Lists::doneToday() const
{
    // Later completion first.
    std::vector<Keyed> keyed;
    for (qsizetype i = 0; i < tasks_.size(); ++i) {
        const TaskItem& t = tasks_[i];
        if (t.completedAt && *t.completedAt >= startOfToday_ && passesFilter(t))
            keyed.push_back(doneKey(t, i));
    }
    return copied(sortedTasks(keyed, tasks_));
}

QList<TaskItem> Lists::doneFor(Tab tab) const
{
    QList<TaskItem> done = doneToday();
    if (tab != Tab::Upcoming && tab != Tab::Ideas)
        return done;
    done.removeIf([&](const TaskItem& t) { return tabOf(t.dueAt) != tab; });
    return done;
}

std::optional<TaskItem> Lists::next() const
{
    const TaskItem* best = nullptr;
    for (const TaskItem& t : tasks_) {
        if (!t.isOpen() || !t.dueAt || *t.dueAt < now_ || !passesFilter(t))
            continue;
        // Only a due that would beat the current best needs the calendar's verdict.
        if (best && *t.dueAt >= *best->dueAt)
            continue;
        // A due whose milliseconds are not 999 cannot be date-only; skip the calendar then.
        if (*t.dueAt % 1000 != 999 || hasTime(*t.dueAt, calendar_))
            best = &t;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

qint64 Lists::completionDay(const TaskItem& task, const Calendar& calendar)
{
    return calendar.startOfDay(task.completedAt.value_or(task.createdAt));
}

QList<DayTasks> Lists::history(const QList<TaskItem>& tasks, const Calendar& calendar)
{
    // Grouped by local date, then the dates ordered: where clocks go back across midnight
    // the date does not only grow with the instant.
    struct Entry {
        qint64 day;
        qint64 completed;
        const TaskItem* task;
    };
    std::vector<Entry> entries;
    for (const TaskItem& t : tasks)
        if (t.completedAt)
            entries.push_back({calendar.dayNumber(*t.completedAt), *t.completedAt, &t});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.day != b.day ? a.day > b.day : a.completed > b.completed;
    });
    QList<DayTasks> out;
    qint64 lastDay = 0;
    for (const Entry& e : entries) {
        if (out.isEmpty() || lastDay != e.day) {
            out.append(DayTasks{calendar.startOfDay(e.completed), {}});
            lastDay = e.day;
        }
        out.last().tasks.append(*e.task);
    }
    return out;
}

} // namespace moxiwell
