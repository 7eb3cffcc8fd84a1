#pragma once

#include <QString>
#include <QStringList>

#include "model/calendar.h"

namespace moxiwell {

// The Ukrainian date formats. Each is the uk_UA locale's best pattern for its template, so
// the locale decides order and punctuation.
enum class DateFormat {
    Time,       // "HH:mm"        → 14:30
    ShortDate,  // "d MMM"        → 14 бер.
    LongDay,    // "EEEE d MMMM"  → пʼятниця, 14 березня
    ShortDay,   // "EEE d MMMM"   → пт, 14 березня
    MonthTitle, // "LLLL yyyy"    → березень 2025 р.
};

// The instant formatted in the calendar's time zone. Main thread only: the formatters are
// built once and reused.
[[nodiscard]] QString formatDate(DateFormat format, qint64 ms, const Calendar& calendar);

// The month and year as a title: the month format without its trailing " р.", first letter
// uppercased ("Березень 2025").
[[nodiscard]] QString monthTitle(qint64 ms, const Calendar& calendar);

// A due in a row or a reminder: the time alone today ("сьогодні" when date-only),
// "завтра" with the time, "вчора" without it, otherwise the short date with the time.
[[nodiscard]] QString relativeDueText(qint64 dueMs, qint64 nowMs, const Calendar& calendar);

// A day sheet's title: "Завтра", or the long day with a capital first letter.
[[nodiscard]] QString dayTitle(qint64 dayMs, qint64 nowMs, const Calendar& calendar);

// Time left until the due, in whole minutes rounded up: "через 5 хв", "через 1 год 1 хв",
// "через 3 год", "через 2 дн."; a due in the past reads "через 0 хв".
[[nodiscard]] QString countdownText(qint64 dueMs, qint64 nowMs);

// The count with the plural of "задача": 1 задача, 2 задачі, 5 задач.
[[nodiscard]] QString taskCountText(qint64 count);

// The short label of a due: "5 січ. · 10:00", or the date alone for a date-only due.
[[nodiscard]] QString dueLabel(qint64 dueMs, const Calendar& calendar);

// The weekdays' short names, Monday first: "Пн" … "Нд" (the calendars' column heads).
[[nodiscard]] const QStringList& weekdayShortNames();

} // namespace moxiwell
