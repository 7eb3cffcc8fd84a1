#pragma once

#include "model/calendar.h"

namespace moxiwell::test {

// Tests pin the calendar to Kyiv's time zone (UTC+2, UTC+3 in summer).
inline Calendar kyiv()
{
    return Calendar(QStringLiteral("Europe/Kyiv"));
}

// The instant of a local wall time in the calendar's zone.
inline qint64 local(const Calendar& cal, int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return cal.setTime(cal.dateFromYmd(y, mo, d), h, mi, s);
}

} // namespace moxiwell::test
