#include "calendar/views/calendar_rules.h"

#include "app/theme/formatters.h"
#include "calendar/layout/calendar_layout.h"

#include <unicode/locid.h>
#include <unicode/ucasemap.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

namespace moxiwell::CalendarRules {

namespace {

// Every word begins with an upper-case letter, its other letters lower case (uk_UA rules).
QString titleCase(const QString& s)
{
    icu::UnicodeString u(reinterpret_cast<const char16_t*>(s.utf16()), int32_t(s.size()));
    static const icu::Locale locale("uk_UA");
    // Words are cut by ICU's word breaks; each takes a capital at its first cased letter (the
    // year mark "р." follows the year with a no-break space and shares its word).
    u.toTitle(nullptr, locale, U_TITLECASE_ADJUST_TO_CASED);
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

} // namespace

QString title(bool month, qint64 anchor, const Calendar& calendar)
{
    if (month)
        return titleCase(formatDate(DateFormat::MonthTitle, anchor, calendar));
    const qint64 monday = CalendarLayout::startOfWeek(anchor, calendar);
    const qint64 sunday = calendar.startOfDayAfter(monday, 6);
    return formatDate(DateFormat::ShortDate, monday, calendar) + QStringLiteral(" – ")
           + formatDate(DateFormat::ShortDate, sunday, calendar);
}

qint64 step(bool month, qint64 anchor, int by, const Calendar& calendar)
{
    return month ? calendar.addMonths(anchor, by) : calendar.addDays(anchor, 7 * by);
}

double hourHeight(bool wide)
{
    return wide ? 58 : 40;
}

double blockHeight(bool wide)
{
    return hourHeight(wide) * 0.75 - 2;
}

BlockText blockText(double blockHeight)
{
    constexpr double padding = 4;
    constexpr double spacing = 1;
    const double room = blockHeight - 2 * padding;
    const auto fits = [room](int titleLines) {
        return titleLines * blockTitleLineHeight + spacing + blockTimeLineHeight <= room;
    };
    if (fits(2))
        return {.titleLines = 2, .timeInline = false};
    if (fits(1))
        return {.titleLines = 1, .timeInline = false};
    return {.titleLines = 1, .timeInline = true};
}

int halfHourAt(double y, double hourHeight)
{
    if (!(hourHeight > 0) || !std::isfinite(y))
        return 0;
    const double k = std::trunc(y / hourHeight * 2);
    return int(std::clamp(k, 0.0, 47.0));
}

qint64 halfHourStart(qint64 weekStart, int day, int k, const Calendar& calendar)
{
    k = std::clamp(k, 0, 47);
    return calendar.setTime(calendar.startOfDayAfter(weekStart, day), k / 2, (k % 2) * 30);
}

void sortDayOrder(QList<TaskItem>& tasks)
{
    std::stable_sort(tasks.begin(), tasks.end(), [](const TaskItem& a, const TaskItem& b) {
        const bool aOpen = !a.completedAt;
        const bool bOpen = !b.completedAt;
        if (aOpen != bOpen)
            return aOpen;
        return a.dueAt.value_or(0) < b.dueAt.value_or(0);
    });
}

QHash<qint64, QList<TaskItem>> tasksByDay(const QList<TaskItem>& tasks,
                                          const QList<qint64>& dayStarts, qint64 end)
{
    QHash<qint64, QList<TaskItem>> out;
    if (dayStarts.isEmpty())
        return out;
    for (const TaskItem& t : tasks) {
        if (!t.dueAt || *t.dueAt < dayStarts.front() || *t.dueAt >= end)
            continue;
        // The last day that starts at or before the due.
        const auto next = std::upper_bound(dayStarts.begin(), dayStarts.end(), *t.dueAt);
        out[*(next - 1)].append(t);
    }
    return out;
}

double cellHeight(double gridHeight)
{
    return (gridHeight - 12 - 20) / 6;
}

int titlesPerCell(double gridHeight)
{
    const double k = std::trunc((cellHeight(gridHeight) - 34) / 19);
    return k < 2 ? 1 : int(k);
}

QList<TaskItem> dayTasks(const QList<TaskItem>& tasks, qint64 day, const Calendar& calendar)
{
    const qint64 start = calendar.startOfDay(day);
    const qint64 end = calendar.startOfNextDay(day);
    QList<TaskItem> out;
    for (const TaskItem& t : tasks) {
        if (t.dueAt && *t.dueAt >= start && *t.dueAt < end)
            out.append(t);
    }
    sortDayOrder(out);
    return out;
}

QString daySubtitle(qsizetype count)
{
    return count > 0 ? QStringLiteral("задач: %1").arg(count)
                     : QStringLiteral("нічого не заплановано");
}

Capture dayCapture(const QString& text, const QList<Project>& projects, qint64 now, qint64 day,
                   const std::optional<QString>& projectFilter, const Calendar& calendar)
{
    Capture c = Capture::parse(text, projects, now, calendar);
    // A day word or a typed date never moves the task off the sheet's day. The date-only due
    // is the day's last millisecond (the next date's start less 1 ms), whatever its length.
    c.dueAt = c.remindBefore ? moveDue(c.dueAt, day, calendar) : dateOnlyDue(day, calendar);
    if (!c.projectId)
        c.projectId = projectFilter;
    return c;
}

} // namespace moxiwell::CalendarRules
