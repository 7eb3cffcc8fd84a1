#pragma once
// Small helpers over libical shared by the reader and the writer of .ics files.

#include <libical/ical.h>

#include <vector>

namespace moxiwell::libical {

// Makes libical's errors non-fatal (an unreadable value is left out, never an abort).
void init();

// The date (and time) exists: 2025-02-30 and 25:00 do not, though libical reads them.
[[nodiscard]] bool exists(const icaltimetype& t);

// The zone a TZID of the event names: the VTIMEZONE of its calendar object with that TZID,
// else the system's zone of that name. A TZID that is no zone name (letters, digits, "_",
// "+" and "-" in parts joined by "/") is never looked up among the system's zones, where
// libical would open the file of that name under the zoneinfo folder ("../../etc/x").
[[nodiscard]] icaltimezone* zone(icalcomponent* event, const char* tzid);

// The VCALENDAR objects of a parsed text: the root itself, or the ones it holds when the
// text held several.
[[nodiscard]] std::vector<icalcomponent*> calendars(icalcomponent* root);

} // namespace moxiwell::libical
