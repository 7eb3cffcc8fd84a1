#pragma once

#include "model/calendar.h"

#include <cstdio>
#include <string>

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

// The instant's local wall time as "yyyy-mm-dd hh:mm:ss.mmm", for readable expectations.
inline std::string text(const Calendar& cal, qint64 ms)
{
    const DateFields f = cal.fields(ms);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.year, f.month, f.day,
                  f.hour, f.minute, f.second, f.millisecond);
    return buf;
}

} // namespace moxiwell::test
