#pragma once
// The calendar tab's rules, as functions of their inputs: the header's title and steps, the
// week grid's geometry and double click, the month grid's grouping and cell sizes, and the
// day sheet's list and quick-add line.

#include "model/calendar.h"
#include "model/capture.h"
#include "model/records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace moxiwell::CalendarRules {

// --- header ---

// Month grid: the month and year with ICU's year mark, every word capitalised in uk_UA
// ("Березень 2025 Р."). Week grid: Monday's and Sunday's short dates ("15 груд. – 21 груд.").
[[nodiscard]] QString title(bool month, qint64 anchor, const Calendar& calendar);
// The anchor moved by `by` months (the day clamped to a shorter month) or weeks (seven
// dates, keeping the time of day).
[[nodiscard]] qint64 step(bool month, qint64 anchor, int by, const Calendar& calendar);

// --- week grid ---

// The height of one hour and of one block (45 minutes less 2).
[[nodiscard]] double hourHeight(bool wide);
[[nodiscard]] double blockHeight(bool wide);
// The lines of a block's text: the title (system 11 semibold) and the time text ("HH:mm" or
// "без часу", monospaced 9), each drawn at this line height, inside 4 points of padding above
// and below, 1 point between the lines.
inline constexpr double blockTitleLineHeight = 14;
inline constexpr double blockTimeLineHeight = 12;
// What a block of that height shows: the title on up to `titleLines` lines with the time
// text under it; where the time has no room under one title line, the title on one line
// with the time after it (`timeInline`), the title elided to make room. The time is always
// shown.
struct BlockText {
    int titleLines = 1;
    bool timeInline = false;
    friend bool operator==(const BlockText&, const BlockText&) = default;
};
[[nodiscard]] BlockText blockText(double blockHeight);
// The half hour a tap at y (0 at the top of 00:00) falls in, 0 … 47: a tap on the bottom
// edge still belongs to the day's last half hour.
[[nodiscard]] int halfHourAt(double y, double hourHeight);
// The wall time of half hour k (0 … 47) on the date `day` dates after weekStart. A wall time
// the clocks skip resolves forward, a repeated one to its first occurrence.
[[nodiscard]] qint64 halfHourStart(qint64 weekStart, int day, int k, const Calendar& calendar);

// --- day order, shared by the month cells and the day sheet ---

// Open tasks first, then by due; a stable sort keeps the input order of equal keys.
void sortDayOrder(QList<TaskItem>& tasks);

// --- month grid ---

// The dated tasks from the first day's start to `end`, grouped under the start of their day.
// `dayStarts` are consecutive day starts (a month grid's days); each due is compared with
// them, so no calendar call is made.
[[nodiscard]] QHash<qint64, QList<TaskItem>> tasksByDay(const QList<TaskItem>& tasks,
                                                        const QList<qint64>& dayStarts,
                                                        qint64 end);
// The cell height and the number of titles a cell shows (at least 1) for a grid height H.
[[nodiscard]] double cellHeight(double gridHeight);
[[nodiscard]] int titlesPerCell(double gridHeight);

// --- day sheet ---

// The tasks due on the local date holding `day`, in day order.
[[nodiscard]] QList<TaskItem> dayTasks(const QList<TaskItem>& tasks, qint64 day,
                                       const Calendar& calendar);
// "задач: 3", or "нічого не заплановано".
[[nodiscard]] QString daySubtitle(qsizetype count);
// The typed line as a task on the sheet's day: a named time on that day (reminder at the
// due), otherwise the day's date-only due; the line's category, else the panel's filter.
[[nodiscard]] Capture dayCapture(const QString& text, const QList<Project>& projects,
                                 qint64 now, qint64 day,
                                 const std::optional<QString>& projectFilter,
                                 const Calendar& calendar);

} // namespace moxiwell::CalendarRules
