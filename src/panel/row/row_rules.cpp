/*
 * Works out what a task row shows and what a tap on it does, from the arguments alone, with the
 * current time and calendar passed in. metaLine gathers the parts of the line under the title,
 * using dueText and isOverdue for the due date.
 */
#include "panel/row/row_rules.h"

#include "app/theme/formatters.h"

#include <algorithm>

namespace moxiwell {

bool isOverdue(const TaskItem& task, qint64 nowMs, const Calendar& calendar)
{
    return task.isOpen() && task.dueAt && *task.dueAt < calendar.startOfDay(nowMs);
}

QString dueText(qint64 dueMs, bool timeOnly, qint64 nowMs, const Calendar& calendar)
{
    // A due without a time of day gets the relative text even when timeOnly is set, as there is no
    // time to show.
    if (timeOnly && hasTime(dueMs, calendar))
        return formatDate(DateFormat::Time, dueMs, calendar);
    return relativeDueText(dueMs, nowMs, calendar);
}

MetaLine metaLine(const TaskItem& task, const std::optional<Project>& project, bool timeOnly,
                  qint64 nowMs, const Calendar& calendar)
{
    MetaLine line;
    if (task.dueAt) {
        line.due = MetaDue{dueText(*task.dueAt, timeOnly, nowMs, calendar),
                           task.remindBefore.has_value(), isOverdue(task, nowMs, calendar)};
    }
    line.project = project;
    if (!task.subtasks.isEmpty()) {
        const auto done = std::count_if(task.subtasks.begin(), task.subtasks.end(),
                                        [](const Subtask& s) { return s.done; });
        // Two done out of five gives "2/5".
        line.subtasks = QStringLiteral("%1/%2").arg(done).arg(task.subtasks.size());
    }
    line.notes = !task.notes.isEmpty();
    return line;
}

SubtaskPeek subtaskPeek(const QList<Subtask>& subtasks)
{
    SubtaskPeek peek;
    peek.lines = subtasks.mid(0, 3);
    // Five subtasks give three lines and "+2 ще"; exactly three leave the counter empty.
    if (subtasks.size() > 3)
        peek.more = QStringLiteral("+%1 ще").arg(subtasks.size() - 3);
    return peek;
}

QString copyText(const TaskItem& task)
{
    QStringList parts{task.title};
    if (!task.notes.isEmpty())
        parts.append(task.notes);
    if (!task.subtasks.isEmpty()) {
        QStringList lines;
        for (const Subtask& s : task.subtasks)
            lines.append((s.done ? QStringLiteral("\u2713 ") : QStringLiteral("\u2022 ")) + s.title);
        parts.append(lines.join(QLatin1Char('\n')));
    }
    return parts.join(QStringLiteral("\n\n"));
}

bool offersDetailsCopy(const TaskItem& task)
{
    // Tests the same two parts that copyText appends, so it is false just when that text would be
    // the title alone. A new part there needs its condition here.
    return !task.notes.isEmpty() || !task.subtasks.isEmpty();
}

bool isSelecting(bool linkable, bool anySelected) { return linkable && anySelected; }

RowTap rowTap(bool selecting)
{
    return selecting ? RowTap::ToggleSelection : RowTap::ToggleExpanded;
}

Trailing trailingControls(bool linkable, bool open, bool hovering, bool selecting, bool linking)
{
    // Linking counts like hovering, so the controls stay while a link drag takes the pointer off
    // the row.
    if (!linkable || !open || !(hovering || selecting || linking))
        return {};
    return {true, !selecting, true};
}

} // namespace moxiwell
