#include "model/lists.h"

#include <algorithm>
#include <vector>

namespace moxiwell {

namespace {

using TaskRefs = std::vector<const TaskItem*>;

QList<TaskItem> copyOut(const TaskRefs& refs)
{
    QList<TaskItem> out;
    out.reserve(static_cast<qsizetype>(refs.size()));
    for (const TaskItem* t : refs)
        out.append(*t);
    return out;
}

// Later completion first; ties keep input order under a stable sort.
bool laterCompletion(const TaskItem* a, const TaskItem* b)
{
    return a->completedAt.value_or(0) > b->completedAt.value_or(0);
}

} // namespace

Lists::Lists(QList<TaskItem> tasks, qint64 nowMs, Calendar calendar,
             std::optional<QString> projectId)
    : tasks_(std::move(tasks))
    , now_(nowMs)
    , calendar_(std::move(calendar))
    , projectId_(std::move(projectId))
    , startOfToday_(calendar_.startOfDay(nowMs))
    , startOfTomorrow_(calendar_.addDays(startOfToday_, 1))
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
    const qint64 startOfTomorrow = calendar.addDays(calendar.startOfDay(nowMs), 1);
    return *due < startOfTomorrow ? Tab::Today : Tab::Upcoming;
}

bool Lists::dueOrder(const TaskItem& a, const TaskItem& b)
{
    if (a.dueAt != b.dueAt) {
        if (!a.dueAt || !b.dueAt)
            return a.dueAt.has_value();
        return *a.dueAt < *b.dueAt;
    }
    return rawValue(a.priority) > rawValue(b.priority);
}

QList<TaskItem> Lists::dueList(Tab tab) const
{
    TaskRefs refs;
    for (const TaskItem& t : tasks_)
        if (t.isOpen() && t.dueAt && passesFilter(t) && tabOf(t.dueAt) == tab)
            refs.push_back(&t);
    std::stable_sort(refs.begin(), refs.end(),
                     [](const TaskItem* a, const TaskItem* b) { return dueOrder(*a, *b); });
    return copyOut(refs);
}

QList<TaskItem> Lists::ideas() const
{
    TaskRefs refs;
    for (const TaskItem& t : tasks_)
        if (t.isOpen() && !t.dueAt && passesFilter(t))
            refs.push_back(&t);
    std::stable_sort(refs.begin(), refs.end(), [](const TaskItem* a, const TaskItem* b) {
        if (a->priority != b->priority)
            return rawValue(a->priority) > rawValue(b->priority);
        return a->createdAt > b->createdAt;
    });
    return copyOut(refs);
}

QList<TaskItem> Lists::tasksFor(Tab tab) const
{
    switch (tab) {
    case Tab::All:
        return dueList(Tab::Today) + dueList(Tab::Upcoming) + ideas();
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
    TaskRefs refs;
    for (const TaskItem& t : tasks_)
        if (t.completedAt && *t.completedAt >= startOfToday_ && passesFilter(t))
            refs.push_back(&t);
    std::stable_sort(refs.begin(), refs.end(), laterCompletion);
    return copyOut(refs);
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
    TaskRefs refs;
    for (const TaskItem& t : tasks)
        if (t.completedAt)
            refs.push_back(&t);
    std::stable_sort(refs.begin(), refs.end(), laterCompletion);

    // The start of a day only grows with the instant, so after sorting by completion each
    // day's tasks form one run.
    QList<DayTasks> out;
    for (const TaskItem* t : refs) {
        const qint64 day = completionDay(*t, calendar);
        if (out.isEmpty() || out.last().day != day)
            out.append(DayTasks{day, {}});
        out.last().tasks.append(*t);
    }
    return out;
}

} // namespace moxiwell
