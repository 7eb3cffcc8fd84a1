#include "model/lists.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace moxiwell {

namespace {

// Sorting keys next to input positions keeps the sort on a small contiguous array instead
// of chasing pointers into the (large) tasks.
template <typename Key>
using Keyed = std::vector<std::pair<Key, const TaskItem*>>;

// Stable sort by key, then copy the tasks out in that order.
template <typename Key, typename Less>
QList<TaskItem> sortedCopy(Keyed<Key>& keyed, Less less)
{
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return less(a.first, b.first); });
    QList<TaskItem> out;
    out.reserve(static_cast<qsizetype>(keyed.size()));
    for (const auto& entry : keyed)
        out.append(*entry.second);
    return out;
}

// Earlier due, then higher priority; a missing due sorts last.
using DueKey = std::pair<qint64, int>;
DueKey dueKey(const TaskItem& t)
{
    return {t.dueAt.value_or(std::numeric_limits<qint64>::max()), -rawValue(t.priority)};
}

// Higher priority, then newer.
using IdeaKey = std::pair<int, qint64>;
bool ideaBefore(const IdeaKey& a, const IdeaKey& b)
{
    return a.first != b.first ? a.first > b.first : a.second > b.second;
}

// Later completion first.
bool laterCompletion(qint64 a, qint64 b)
{
    return a > b;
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
    return dueKey(a) < dueKey(b);
}

QList<TaskItem> Lists::dueList(Tab tab) const
{
    Keyed<DueKey> keyed;
    for (const TaskItem& t : tasks_)
        if (t.isOpen() && t.dueAt && passesFilter(t) && tabOf(t.dueAt) == tab)
            keyed.emplace_back(dueKey(t), &t);
    return sortedCopy(keyed, std::less<DueKey>());
}

QList<TaskItem> Lists::ideas() const
{
    Keyed<IdeaKey> keyed;
    for (const TaskItem& t : tasks_)
        if (t.isOpen() && !t.dueAt && passesFilter(t))
            keyed.emplace_back(IdeaKey{rawValue(t.priority), t.createdAt}, &t);
    return sortedCopy(keyed, ideaBefore);
}

QList<TaskItem> Lists::tasksFor(Tab tab) const
{
    switch (tab) {
    case Tab::All: {
        QList<TaskItem> all = dueList(Tab::Today);
        all.append(dueList(Tab::Upcoming));
        all.append(ideas());
        return all;
    }
    case Tab::Today:
    case Tab::Upcoming:
        return dueList(tab);
    case Tab::Ideas:
        return ideas();
    case Tab::Calendar:
        break;
    }
    return {};
}

QList<TaskItem> Lists::doneToday() const
{
    Keyed<qint64> keyed;
    for (const TaskItem& t : tasks_)
        if (t.completedAt && *t.completedAt >= startOfToday_ && passesFilter(t))
            keyed.emplace_back(*t.completedAt, &t);
    return sortedCopy(keyed, laterCompletion);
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
