#include "calendar/export/helpers.h"

#include "model/records.h"

namespace moxiwell::CalendarExport {

Window window(qint64 now, int days, const Calendar& calendar)
{
    return {calendar.startOfDayAfter(now, -1), calendar.startOfDayAfter(now, days)};
}

qint64 endOfDay(qint64 ms, const Calendar& calendar)
{
    return dateOnlyDue(ms, calendar);
}

QString dayKey(qint64 ms, const Calendar& calendar)
{
    const DateFields f = calendar.fields(ms);
    return QString::asprintf("%04d-%02d-%02d", f.year, f.month, f.day);
}

QString hashId(const QString& text)
{
    quint64 h = 0xcbf29ce484222325ULL;
    for (const char byte : text.toUtf8()) {
        h ^= static_cast<unsigned char>(byte);
        h *= 0x100000001b3ULL;
    }
    return QString::number(h, 16);
}

bool hasTime(qint64 ms, const Calendar& calendar)
{
    return moxiwell::hasTime(ms, calendar);
}

} // namespace moxiwell::CalendarExport
