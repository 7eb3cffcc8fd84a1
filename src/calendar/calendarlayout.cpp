/*
 * Finds week starts and the month view's days by stepping whole days through the given Calendar.
 */
#include "calendar/calendarlayout.h"

namespace moxiwell::CalendarLayout {

qint64 startOfWeek(qint64 ms, const Calendar& calendar)
{
    // weekday: 1 Sunday … 7 Saturday; days back to Monday: Monday 0 … Sunday 6.
    const int back = (calendar.weekday(ms) + 5) % 7;
    // Wednesday (4) gives (4 + 5) % 7 = 2 days back.
    return calendar.startOfDay(calendar.addDays(calendar.startOfDay(ms), -back));
}

QList<qint64> monthDays(qint64 anchor, const Calendar& calendar)
{
    const DateFields f = calendar.fields(anchor);
    const qint64 start = startOfWeek(calendar.dateFromYmd(f.year, f.month, 1), calendar);
    QList<qint64> days;
    // Six weeks always suffice: at most 6 leading days plus 31 make 37.
    days.reserve(42);
    for (int i = 0; i < 42; ++i)
        days.append(calendar.startOfDay(calendar.addDays(start, i)));
    return days;
}

} // namespace moxiwell::CalendarLayout
