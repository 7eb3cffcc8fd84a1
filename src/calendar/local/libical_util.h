#pragma once
// Small helpers over libical shared by the reader and the writer of .ics files.

#include <libical/ical.h>

#include <cstdint>
#include <vector>

namespace moxiwell::libical {

// Makes libical's errors non-fatal (an unreadable value is left out, never an abort).
void init();

// The date (and time) exists: 2025-02-30 and 25:00 do not, though libical reads them.
[[nodiscard]] bool exists(const icaltimetype& t);

// The zone a TZID of the event names: the VTIMEZONE with that TZID directly in the calendar
// object that holds the event, else the system's zone of that name. A TZID that is no zone name (letters, digits, "_",
// "+" and "-" in parts joined by "/") is never looked up among the system's zones, where
// libical would open the file of that name under the zoneinfo folder ("../../etc/x").
[[nodiscard]] icaltimezone* zone(icalcomponent* event, const char* tzid);

// The VCALENDAR objects of a parsed text: the root itself, or the ones it holds when the
// text held several.
[[nodiscard]] std::vector<icalcomponent*> calendars(icalcomponent* root);

// The time's fields counted as seconds since 1970 as if they were UTC, its zone ignored: wall
// times stepped and compared as plain numbers.
[[nodiscard]] std::int64_t fieldSeconds(const icaltimetype& t);
// The fields of such a count, as a date-time without a zone.
[[nodiscard]] icaltimetype fromFieldSeconds(std::int64_t seconds);

// The length in seconds of one step of a rule of this frequency at INTERVAL=1, weekly
// included; 0 for monthly and yearly rules, whose steps have no fixed length.
[[nodiscard]] std::int64_t stepSeconds(icalrecurrencetype_frequency freq);

// The rule has a part that only drops some of its steps (what RFC 5545 calls a limit: BYMONTH
// on a daily rule, BYHOUR on a minutely one, BYSETPOS on any up to weekly ones). libical
// then walks over every dropped step inside one call, up to the rule's UNTIL.
[[nodiscard]] bool hasLimit(const icalrecurrencetype& rule);

// A minutely or secondly rule with an INTERVAL over 1 that limits the hour (or, secondly, the
// minute): libical loses the rule's rhythm where it skips the dropped hours, so what it gives
// depends on where it began and the rule must be stepped from DTSTART.
[[nodiscard]] bool skipsLoseRhythm(const icalrecurrencetype& rule);

// Whether a monthly or yearly rule with this DTSTART names a day in some year of
// [start's year, that + years), read as libical reads it: BYMONTH, BYMONTHDAY (DTSTART's day
// without it or BYDAY; for a yearly rule without BYMONTH only in DTSTART's month), BYDAY
// with its positions, BYSETPOS. libical does not notice that "the 30th of February" or "the
// sixth Monday" never comes and looks for it through the centuries, inside one call. Other
// rules, and parts whose combinations are not judged here (BYYEARDAY, BYWEEKNO, other
// calendar scales), always may occur. `*work` counts the days looked at; the answer is
// `unknown` once it reaches `limit`.
enum class Occurs { yes, never, unknown };
[[nodiscard]] Occurs mayOccur(const icalrecurrencetype& rule, const icaltimetype& start,
                              int years, std::int64_t* work, std::int64_t limit);

} // namespace moxiwell::libical
