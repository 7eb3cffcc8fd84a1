#pragma once
// Date and identifier helpers shared by the export planner and the two calendar back ends.
// Every day boundary is the start of a local date reached by counting dates.

#include "model/calendar.h"

#include <QString>
#include <QtGlobal>

namespace moxiwell::CalendarExport {

// The export window: from the start of yesterday to the start of the date `days` dates
// after today; it holds from and excludes to.
struct Window {
    qint64 from = 0;
    qint64 to = 0;

    friend bool operator==(const Window&, const Window&) = default;
};
[[nodiscard]] Window window(qint64 now, int days, const Calendar& calendar);

// The last millisecond of the instant's local day: its date-only due.
[[nodiscard]] qint64 endOfDay(qint64 ms, const Calendar& calendar);
// The local date as "yyyy-mm-dd" (the 9th of March 2025 gives "2025-03-09").
[[nodiscard]] QString dayKey(qint64 ms, const Calendar& calendar);
// 64-bit FNV-1a over the text's UTF-8 bytes, in lowercase hexadecimal without leading zeros.
[[nodiscard]] QString hashId(const QString& text);
// False only for a date-only due (23:59:59.999 local).
[[nodiscard]] bool hasTime(qint64 ms, const Calendar& calendar);

} // namespace moxiwell::CalendarExport
