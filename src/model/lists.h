#pragma once

#include "model/calendar.h"
#include "model/records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace moxiwell {

class IdIndex;

// The completed tasks of one local day, latest completion first.
struct DayTasks {
    qint64 day = 0; // start of the local day, ms
    QList<TaskItem> tasks{};
};

// A list of task ids in a hand-made order. It may name tasks that are gone and may name
// one twice; the first position of an id counts.
using IdOrder = QList<QString>;
// One cell per day: a completion count, or nothing for a day after today.
using HeatWeek = QList<std::optional<int>>;

// The lists the panel shows, computed afresh from the store's task array each time a view
// draws. Every sort is stable: tasks that compare equal keep the order of the input array.
// Day boundaries come from the calendar, so days of 23 or 25 hours are handled.
//
// The instance operations apply the category filter first; the static ones take their
// input as given.
class Lists {
public:
    // projectId, when present, keeps only tasks of that category.
    Lists(QList<TaskItem> tasks, qint64 nowMs, Calendar calendar,
          std::optional<QString> projectId = std::nullopt);
    // The same lists, sorted by reusing the sorting `previous` has done when it can: the
    // same task array is not sorted again, and an array that differs from the previous one
    // only in a few tasks (one store change, read back afresh) has just those placed anew.
    // The result is the same as without `previous`.
    Lists(QList<TaskItem> tasks, qint64 nowMs, Calendar calendar,
          std::optional<QString> projectId, const Lists& previous);

    [[nodiscard]] const QList<TaskItem>& tasks() const { return tasks_; }
    [[nodiscard]] qint64 now() const { return now_; }
    [[nodiscard]] const Calendar& calendar() const { return calendar_; }
    [[nodiscard]] const std::optional<QString>& projectId() const { return projectId_; }
    [[nodiscard]] qint64 startOfToday() const { return startOfToday_; }
    [[nodiscard]] qint64 startOfTomorrow() const { return startOfTomorrow_; }

    // The tasks after the category filter, in input order.
    [[nodiscard]] QList<TaskItem> filtered() const;
    // The same for any tasks: all of them without a category, else that category's.
    [[nodiscard]] static QList<TaskItem> filtered(const QList<TaskItem>& tasks,
                                                  const std::optional<QString>& projectId);
    // The open tasks listed under a tab, in display order. All is today, then upcoming,
    // then ideas; Calendar has no list.
    [[nodiscard]] QList<TaskItem> tasksFor(Tab tab) const;
    // Tasks completed since the start of today (a future completion counts), latest first.
    [[nodiscard]] QList<TaskItem> doneToday() const;
    // The part of doneToday shown under a tab: upcoming takes those due from tomorrow on,
    // ideas those without a due, every other tab all of them.
    [[nodiscard]] QList<TaskItem> doneFor(Tab tab) const;
    // The open task with the nearest due that carries a time of day and has not passed
    // (a due exactly now counts); the first in input order on a tie.
    [[nodiscard]] std::optional<TaskItem> next() const;

    // The tab an open task with this due is listed under: Ideas without a due, Today
    // before the start of tomorrow (overdue included), Upcoming otherwise.
    [[nodiscard]] static Tab tabForDue(std::optional<qint64> due, qint64 nowMs,
                                       const Calendar& calendar);
    // Completed tasks grouped by the local day of their completion, newest day first and
    // latest completion first within a day. No category filter.
    [[nodiscard]] static QList<DayTasks> history(const QList<TaskItem>& tasks,
                                                 const Calendar& calendar);
    // The start of the local day of a completed task's completion (its creation for an
    // open task, which has none).
    [[nodiscard]] static qint64 completionDay(const TaskItem& task, const Calendar& calendar);
    // The order of the today and upcoming lists: earlier due first, then higher priority.
    // A task without a due sorts after every task with one.
    [[nodiscard]] static bool dueOrder(const TaskItem& a, const TaskItem& b);

    // Manual order.
    // Each id with the position of its first occurrence.
    [[nodiscard]] static QHash<QString, qsizetype> orderIndex(const IdOrder& order);
    // Tasks the order does not name first, in input order; then the named ones by their
    // position in the order.
    [[nodiscard]] static QList<TaskItem> ordered(const QList<TaskItem>& tasks,
                                                 const IdOrder& order);
    // The same, moving the tasks out of a list the caller no longer needs.
    [[nodiscard]] static QList<TaskItem> ordered(QList<TaskItem>&& tasks, const IdOrder& order);
    // The order with every occurrence of id removed and id inserted at position, clamped
    // to the list's bounds.
    [[nodiscard]] static IdOrder move(const IdOrder& order, const QString& id,
                                      qsizetype position);
    // first, followed by the ids of second that first does not contain.
    [[nodiscard]] static IdOrder mergeOrder(const IdOrder& first, const IdOrder& second);

    // Blocks.
    // Group id → the tasks of that group in list order. groupOf must have an entry for
    // every task of the list.
    [[nodiscard]] static QHash<QString, QList<TaskItem>>
    membersByGroup(const QList<TaskItem>& tasks, const QHash<QString, TaskGroup>& groupOf);
    // The rows of a list already in display order. A task belongs to the first group that
    // lists it; a group with fewer than two tasks in this list is no block and its task
    // stands alone; a group's block stands where its topmost member stands.
    [[nodiscard]] static QList<Block> blocks(const QList<TaskItem>& tasks,
                                             const QList<TaskGroup>& groups);
    // The same, moving the tasks out of a list the caller no longer needs.
    [[nodiscard]] static QList<Block> blocks(QList<TaskItem>&& tasks,
                                             const QList<TaskGroup>& groups);

    // The rows of one tab's list: blocks(ordered(tasksFor(tab), order), groups), built
    // without the lists in between (each task is copied once).
    [[nodiscard]] QList<Block> rows(Tab tab, const IdOrder& order,
                                    const QList<TaskGroup>& groups) const;
    // The same for several tabs' lists shown as one section under one order (the all tab's
    // today and upcoming lists): the lists are joined in the order of `tabs`, then ordered
    // and grouped.
    [[nodiscard]] QList<Block> rows(std::initializer_list<Tab> tabs, const IdOrder& order,
                                    const QList<TaskGroup>& groups) const;

    // For lists built after previous lists: the task of this array that is the same task
    // (the same id) as a task of the previous lists' array, when the sorting found it
    // without comparing ids anew; else null. A caller that compares tasks of the two
    // arrays by id can skip those pairs.
    [[nodiscard]] const TaskItem* successor(const TaskItem* previousTask) const;

    // Rows without copies, for callers that read a few fields of each task (the panel's
    // list redraws with them): the same blocks as rows(), as pointers into tasks() (or
    // into the list given) and indexes into `groups`. Valid while those live unchanged.
    struct RowRefs {
        struct Row {
            qsizetype group = -1; // index into the groups given; -1 for a task block
            qsizetype first = 0;  // its first task in `tasks`
            qsizetype count = 1;  // its tasks: 1, or the visible members of a group block
        };
        std::vector<Row> rows;
        std::vector<const TaskItem*> tasks; // display order, a block's members together
    };
    [[nodiscard]] RowRefs rowRefs(std::initializer_list<Tab> tabs, const IdOrder& order,
                                  const QList<TaskGroup>& groups) const;
    // blocks(tasks, groups) as references into `tasks`.
    [[nodiscard]] static RowRefs blockRefs(const QList<TaskItem>& tasks,
                                           const QList<TaskGroup>& groups);
    // blocks(doneFor(tab), groups) as references into tasks().
    [[nodiscard]] RowRefs doneRefs(Tab tab, const QList<TaskGroup>& groups) const;

    // Completion grid and streak.
    // Completions per day over the last `weeks` weeks (Monday first, oldest week first,
    // the current week last); days after today are absent. Fewer than one week gives an
    // empty grid.
    [[nodiscard]] static QList<HeatWeek> heat(const QList<qint64>& completions, int weeks,
                                              qint64 todayMs, const Calendar& calendar);
    // Consecutive days with a completion, counted back from today, or from yesterday when
    // today has none yet.
    [[nodiscard]] static int streak(const QList<qint64>& completions, qint64 todayMs,
                                    const Calendar& calendar);

private:
    [[nodiscard]] bool passesFilter(const TaskItem& task) const;
    [[nodiscard]] Tab tabOf(const std::optional<qint64>& due) const;
    // The open tasks of a tab in display order, as pointers into tasks_.
    [[nodiscard]] std::vector<const TaskItem*> section(Tab tab) const;
    // The id hash (IdIndex::hash) of a task of tasks_, kept with the sorting.
    [[nodiscard]] quint64 idHash(const TaskItem* task) const;
    // doneFor(tab) as pointers into tasks_.
    [[nodiscard]] std::vector<const TaskItem*> doneSection(Tab tab) const;
    // The three lists of open tasks, sorted on first use (a redraw asks for each of them).
    struct Sections;
    [[nodiscard]] const Sections& sections() const;
    // The lists sorted anew, or from the previous lists' sorting when that is cheaper.
    [[nodiscard]] std::shared_ptr<const Sections> sort() const;
    [[nodiscard]] std::shared_ptr<const Sections> resort() const;

    QList<TaskItem> tasks_;
    qint64 now_ = 0;
    Calendar calendar_;
    std::optional<QString> projectId_{};
    qint64 startOfToday_ = 0;
    qint64 startOfTomorrow_ = 0;
    // Built from tasks_ (which never changes) on first use; copies share it.
    mutable std::shared_ptr<const Sections> sections_;
    // The lists these follow, while their sorting may still be reused.
    mutable QList<TaskItem> previousTasks_;
    mutable std::shared_ptr<const Sections> previousSections_;

    // Id indexes of saved orders and of group lists, each kept with the list it indexes.
    // Lists built from previous lists start with theirs, so an order or a group list that
    // the store kept as it was is not indexed again.
    struct IdIndexes;
    void seedIndexes(const Lists& previous);
    [[nodiscard]] const IdIndex& indexOfOrder(const IdOrder& order) const;
    [[nodiscard]] const IdIndex& indexOfGroups(const QList<TaskGroup>& groups) const;
    mutable std::shared_ptr<IdIndexes> indexes_;
};

} // namespace moxiwell
