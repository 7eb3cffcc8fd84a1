#pragma once
// Day layout of the calendar views: weeks start on Monday, days at local midnight.

#include "model/calendar.h"

#include <QList>
#include <QtGlobal>

namespace moxiwell::CalendarLayout {

// The local midnight that begins the Monday of the instant's week.
[[nodiscard]] qint64 startOfWeek(qint64 ms, const Calendar& calendar);

// The 42 consecutive days (six weeks, Monday to Sunday) at local midnight, starting with the
// Monday on or before the first day of the anchor's month. Any day of a month gives the same
// days.
[[nodiscard]] QList<qint64> monthDays(qint64 anchor, const Calendar& calendar);

} // namespace moxiwell::CalendarLayout
