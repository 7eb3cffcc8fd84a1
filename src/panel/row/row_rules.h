#pragma once
// The decisions of a task row and its meta line, as plain functions of the values they look at.

#include "model/calendar.h"
#include "model/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace moxiwell {

// The meta line under a task's title: each part present only when it applies.
struct MetaDue {
    QString text{};        // verbatim due text
    bool reminder = false; // bell instead of calendar symbol
    bool overdue = false;  // drawn in the danger colour
    friend bool operator==(const MetaDue&, const MetaDue&) = default;
};
struct MetaLine {
    std::optional<MetaDue> due{};
    std::optional<Project> project{};
    QString subtasks{}; // "done/total", empty without subtasks
    bool notes = false;
    friend bool operator==(const MetaLine&, const MetaLine&) = default;
};

// An open task with a due before the start of the current local day. A task due earlier
// today is not overdue; a date-only task of yesterday is; a done task never is.
[[nodiscard]] bool isOverdue(const TaskItem& task, qint64 nowMs, const Calendar& calendar);
// The due text: the bare time when `timeOnly` and the due has a time of day (the day sheet),
// else the relative due text ("сьогодні", "завтра 09:00", "вчора", "14 бер. 10:00", …).
[[nodiscard]] QString dueText(qint64 dueMs, bool timeOnly, qint64 nowMs, const Calendar& calendar);
[[nodiscard]] MetaLine metaLine(const TaskItem& task, const std::optional<Project>& project,
                                bool timeOnly, qint64 nowMs, const Calendar& calendar);

// The subtask peek: the first three subtasks, and a counter "+n ще" for the rest (empty for
// three or fewer).
struct SubtaskPeek {
    QList<Subtask> lines{};
    QString more{};
};
[[nodiscard]] SubtaskPeek subtaskPeek(const QList<Subtask>& subtasks);

// The second copy action's text: title, notes when not empty, and the subtasks as lines
// ("✓ " done, "• " open), the parts separated by a blank line. Nothing trimmed.
[[nodiscard]] QString copyText(const TaskItem& task);
// Whether the second copy action is offered: notes not empty, or at least one subtask.
[[nodiscard]] bool offersDetailsCopy(const TaskItem& task);

// Selection mode: the row has a link handler (a list row) and something is selected.
[[nodiscard]] bool isSelecting(bool linkable, bool anySelected);
// What a tap on the row line does.
enum class RowTap { ToggleSelection, ToggleExpanded };
[[nodiscard]] RowTap rowTap(bool selecting);

// The trailing controls at the row's end: shown for an open task of a list row while it is
// hovered, selecting or linking; the link handle is left out while selecting.
struct Trailing {
    bool shown = false;
    bool linkHandle = false;
    bool selectBox = false;
    friend bool operator==(const Trailing&, const Trailing&) = default;
};
[[nodiscard]] Trailing trailingControls(bool linkable, bool open, bool hovering, bool selecting,
                                        bool linking);

// The row's drag acts for open tasks only; for a done task it reaches neither the list nor
// the panel controller.
[[nodiscard]] inline bool dragsAct(const TaskItem& task) { return task.isOpen(); }

} // namespace moxiwell
