#include "model/lists.h"

#include "model/id_index.h"

#include <algorithm>
#include <array>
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

// The tasks that sorted keys name, in their order.
std::vector<const TaskItem*> tasksOf(const std::vector<Keyed>& keyed, const QList<TaskItem>& tasks)
{
    std::vector<const TaskItem*> out;
    out.reserve(keyed.size());
    for (const Keyed k : keyed)
        out.push_back(&tasks[qsizetype(quint32(k))]);
    return out;
}

std::vector<const TaskItem*> sortedTasks(std::vector<Keyed>& keyed, const QList<TaskItem>& tasks)
{
    std::sort(keyed.begin(), keyed.end());
    return tasksOf(keyed, tasks);
}

// The lists of open tasks, as indexes into Sections' arrays.
enum List { TodayList, UpcomingList, IdeasList, ListCount };

QList<TaskItem> copied(const std::vector<const TaskItem*>& tasks)
{
    QList<TaskItem> out;
    out.reserve(qsizetype(tasks.size()));
    for (const TaskItem* t : tasks)
        out.append(*t);
    return out;
}

} // namespace

// Each list's sort keys in order, and the tasks they name; the id hash of every task by its
// position in the array (the rows look each listed id up twice).
struct Lists::Sections {
    std::array<std::vector<Keyed>, ListCount> keys;
    std::array<std::vector<const TaskItem*>, ListCount> tasks;
    std::vector<quint64> hashes;
    // Sorted from previous lists' sorting: each previous task's position in this array
    // when it is the same task (the same id) here, else -1; `previous` is its array's start.
    std::vector<qint64> successors;
    const TaskItem* previous = nullptr;
};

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

Lists::Lists(QList<TaskItem> tasks, qint64 nowMs, Calendar calendar,
             std::optional<QString> projectId, const Lists& previous)
    : Lists(std::move(tasks), nowMs, std::move(calendar), std::move(projectId))
{
    seedIndexes(previous);
    // Lists are the same for the same tasks while the day and the filter are.
    if (previous.sections_ && previous.startOfTomorrow_ == startOfTomorrow_
        && previous.projectId_ == projectId_) {
        previousTasks_ = previous.tasks_;
        previousSections_ = previous.sections_;
    }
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
    return filtered(tasks_, projectId_);
}

QList<TaskItem> Lists::filtered(const QList<TaskItem>& tasks, const std::optional<QString>& projectId)
{
    if (!projectId)
        return tasks;
    QList<TaskItem> out;
    for (const TaskItem& t : tasks)
        if (t.projectId == projectId)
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

namespace {

// The list an open task is shown in with its sort key, or ListCount for a task in none.
List listOf(const TaskItem& t, qint64 startOfTomorrow)
{
    if (!t.isOpen())
        return ListCount;
    if (!t.dueAt)
        return IdeasList;
    return *t.dueAt < startOfTomorrow ? TodayList : UpcomingList;
}

Keyed keyOf(const TaskItem& t, qsizetype position, List list)
{
    return list == IdeasList ? ideaKey(t, position) : dueKey(t, position);
}

} // namespace

const Lists::Sections& Lists::sections() const
{
    if (!sections_) {
        if (previousSections_)
            sections_ = resort();
        if (!sections_)
            sections_ = sort();
        previousTasks_ = {};
        previousSections_.reset();
    }
    return *sections_;
}

std::shared_ptr<const Lists::Sections> Lists::sort() const
{
    // One pass over the tasks sorts every open task into its list.
    auto out = std::make_shared<Sections>();
    out->hashes.reserve(size_t(tasks_.size()));
    for (qsizetype i = 0; i < tasks_.size(); ++i) {
        const TaskItem& t = tasks_[i];
        out->hashes.push_back(IdIndex::hash(t.id));
        const List list = listOf(t, startOfTomorrow_);
        if (list != ListCount && passesFilter(t))
            out->keys[list].push_back(keyOf(t, i, list));
    }
    for (int l = 0; l < ListCount; ++l)
        out->tasks[l] = sortedTasks(out->keys[l], tasks_);
    return out;
}

// A task's place in the lists hangs on a few fields, and a key names its task by its
// position in the array. The previous array and this one are walked side by side, pairing
// the same task (the same id) with the same such fields in both, in order; a task not
// paired is dropped (from the previous array) or keyed afresh (from this one). The previous
// keys of the paired tasks, moved to their new positions, keep their order among
// themselves, so merging the fresh keys into them gives the sorted lists. Null when too
// many tasks would be keyed afresh to gain from it.
std::shared_ptr<const Lists::Sections> Lists::resort() const
{
    const QList<TaskItem>& before = previousTasks_;
    if (before.isSharedWith(tasks_))
        return previousSections_;
    const qsizetype m = before.size();
    const qsizetype n = tasks_.size();
    auto out = std::make_shared<Sections>();
    out->hashes.resize(size_t(n));
    const auto samePlace = [&](qsizetype i, qsizetype j) {
        const TaskItem& a = before[i];
        const TaskItem& b = tasks_[j];
        return a.isOpen() == b.isOpen() && a.dueAt == b.dueAt && a.priority == b.priority
            && a.createdAt == b.createdAt && (!projectId_ || a.projectId == b.projectId)
            && IdIndex::same(a.id, b.id);
    };
    std::array<std::vector<Keyed>, ListCount> fresh;
    qsizetype budget = 64 + n / 64;
    const auto keyAfresh = [&](qsizetype j) {
        const TaskItem& t = tasks_[j];
        out->hashes[size_t(j)] = IdIndex::hash(t.id);
        const List list = listOf(t, startOfTomorrow_);
        if (list != ListCount && passesFilter(t))
            fresh[list].push_back(keyOf(t, j, list));
        return --budget >= 0;
    };
    // The new position of each previous task, or -1 for one dropped.
    std::vector<qint64>& moved = out->successors;
    moved.assign(size_t(m), -1);
    out->previous = before.constData();
    const std::vector<quint64>& hashesBefore = previousSections_->hashes;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m && j < n) {
        if (samePlace(i, j)) {
            out->hashes[size_t(j)] = hashesBefore[size_t(i)];
            moved[size_t(i++)] = j++;
        } else if (i + 1 < m && samePlace(i + 1, j)) {
            ++i; // gone from here
        } else if (!keyAfresh(j)) {
            return nullptr;
        } else if (j + 1 < n && samePlace(i, j + 1)) {
            ++j; // new here
        } else {
            ++i; // changed in place
            ++j;
        }
    }
    for (; j < n; ++j)
        if (!keyAfresh(j))
            return nullptr;

    for (int l = 0; l < ListCount; ++l) {
        std::sort(fresh[l].begin(), fresh[l].end());
        std::vector<Keyed>& keys = out->keys[l];
        keys.reserve(previousSections_->keys[l].size() + fresh[l].size());
        auto f = fresh[l].cbegin();
        for (const Keyed k : previousSections_->keys[l]) {
            const qint64 to = moved[size_t(quint32(k))];
            if (to < 0)
                continue;
            const Keyed kept = ((k >> 32) << 32) | quint32(to);
            for (; f != fresh[l].cend() && *f < kept; ++f)
                keys.push_back(*f);
            keys.push_back(kept);
        }
        keys.insert(keys.end(), f, fresh[l].cend());
        out->tasks[l] = tasksOf(keys, tasks_);
    }
    return out;
}

quint64 Lists::idHash(const TaskItem* task) const
{
    return sections().hashes[size_t(task - tasks_.constData())];
}

const TaskItem* Lists::successor(const TaskItem* previousTask) const
{
    const Sections& s = sections();
    // Compared as addresses: previousTask may lie in any array.
    const auto at = qint64(reinterpret_cast<quintptr>(previousTask))
        - qint64(reinterpret_cast<quintptr>(s.previous));
    if (!s.previous || at < 0 || at % qint64(sizeof(TaskItem)) != 0
        || at / qint64(sizeof(TaskItem)) >= qint64(s.successors.size()))
        return nullptr;
    const qint64 to = s.successors[size_t(at / qint64(sizeof(TaskItem)))];
    return to < 0 ? nullptr : &tasks_[to];
}

std::vector<const TaskItem*> Lists::section(Tab tab) const
{
    switch (tab) {
    case Tab::All: {
        const Sections& s = sections();
        std::vector<const TaskItem*> all;
        all.reserve(s.tasks[TodayList].size() + s.tasks[UpcomingList].size()
                    + s.tasks[IdeasList].size());
        for (const auto& list : s.tasks)
            all.insert(all.end(), list.begin(), list.end());
        return all;
    }
    case Tab::Today:
        return sections().tasks[TodayList];
    case Tab::Upcoming:
        return sections().tasks[UpcomingList];
    case Tab::Ideas:
        return sections().tasks[IdeasList];
    case Tab::Calendar:
        break;
    }
    return {};
}

QList<TaskItem> Lists::tasksFor(Tab tab) const
{
    return copied(section(tab));
}

std::vector<const TaskItem*> Lists::doneSection(Tab tab) const
{
    // Upcoming and ideas take their part of them; later completion first.
    const bool part = tab == Tab::Upcoming || tab == Tab::Ideas;
    std::vector<Keyed> keyed;
    for (qsizetype i = 0; i < tasks_.size(); ++i) {
        const TaskItem& t = tasks_[i];
        if (t.completedAt && *t.completedAt >= startOfToday_ && passesFilter(t)
            && (!part || tabOf(t.dueAt) == tab))
            keyed.push_back(doneKey(t, i));
    }
    return sortedTasks(keyed, tasks_);
}

QList<TaskItem> Lists::doneToday() const
{
    return copied(doneSection(Tab::All));
}

QList<TaskItem> Lists::doneFor(Tab tab) const
{
    return copied(doneSection(tab));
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
