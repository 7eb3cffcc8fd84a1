/*
 * Checks and converts libical times, finds the zone an event names, and judges recurrence rules
 * before libical is asked to expand them. Times become plain second counts and back through
 * fieldSeconds and fromFieldSeconds, so they can be stepped by stepSeconds without a zone.
 * hasLimit, skipsLoseRhythm and mayOccur read only the rule's parts; mayOccur walks a calendar day
 * by day with the helpers above it. Nothing is kept between calls except init's run-once flag and
 * constant tables, and returned pointers still belong to libical.
 */
#include "calendar/local/libical_util.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include <strings.h>

namespace moxiwell::libical {

void init()
{
    // A function-local static is initialised once even when threads race, so repeated calls cost
    // nothing.
    static const bool done = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)done;
}

bool exists(const icaltimetype& t)
{
    // The month is checked before icaltime_days_in_month is asked about it. The year matters for
    // February: the 29th passes in 2024 and fails in 2025.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > icaltime_days_in_month(t.month, t.year))
        return false;
    // A pure date has no clock fields to judge. Second 60 passes as a leap second; fieldSeconds
    // later rolls it into the next minute.
    return t.is_date ||
           (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
            t.second <= 60);
}

namespace {

bool zoneName(const char* name)
{
    if (!*name || *name == '/')
        return false;
    // Starting as if after a slash makes the start of the name obey the same rule as the start of
    // each later part. "Europe//Berlin" fails at the second slash, "Europe/" at the final return,
    // and ".." because a dot is no allowed character.
    char previous = '/';
    for (const char* c = name; *c; previous = *c++) {
        const bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                           (*c >= '0' && *c <= '9') || *c == '_' || *c == '+' || *c == '-';
        if (!plain && !(*c == '/' && previous != '/'))
            return false;
    }
    return previous != '/';
}

} // namespace

icaltimezone* zone(icalcomponent* event, const char* tzid)
{
    if (!tzid)
        return nullptr;
    // Only the zones of the event's own calendar object: the reader checks those before it
    // reads a time, and a zone placed anywhere else (inside the event, before the calendar
    // object) is no zone of the event.
    icalcomponent* cal = icalcomponent_get_parent(event);
    // An event that is not attached to a calendar object has no parent and goes straight to the
    // system's zones.
    if (cal && icalcomponent_isa(cal) == ICAL_VCALENDAR_COMPONENT) {
        if (icaltimezone* z = icalcomponent_get_timezone(cal, tzid))
            return z;
    }
    // libical names the system's zones with this prefix when it writes them.
    static const char prefix[] = "/freeassociation.sourceforge.net/";
    // The prefix has to come off first, since zoneName refuses a leading slash: a prefixed name
    // ending in Europe/Berlin is looked up as just that. The -1 leaves out the terminating zero of
    // the array.
    const char* name =
        std::strncmp(tzid, prefix, sizeof prefix - 1) == 0 ? tzid + sizeof prefix - 1 : tzid;
    return zoneName(name) ? icaltimezone_get_builtin_timezone(name) : nullptr;
}

std::vector<icalcomponent*> calendars(icalcomponent* root)
{
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT)
        return {root};
    std::vector<icalcomponent*> out;
    // A root of another kind gives an empty list, not an error.
    if (icalcomponent_isa(root) != ICAL_XROOT_COMPONENT)
        return out;
    // The iteration position lives inside root, so the pointers are gathered first and callers can
    // walk the list without disturbing it. They stay valid only as long as the tree does.
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        out.push_back(c);
    return out;
}

std::int64_t fieldSeconds(const icaltimetype& t)
{
    struct tm fields {};
    fields.tm_year = t.year - 1900;
    fields.tm_mon = t.month - 1;
    fields.tm_mday = t.day;
    // A date counts as its midnight whatever its clock fields hold: the date 1970-01-02 gives
    // 86400.
    if (!t.is_date) {
        fields.tm_hour = t.hour;
        fields.tm_min = t.minute;
        fields.tm_sec = t.second;
    }
    return std::int64_t(timegm(&fields));
}

icaltimetype fromFieldSeconds(std::int64_t seconds)
{
    const time_t at = time_t(seconds);
    struct tm fields {};
    gmtime_r(&at, &fields);
    // The null time starts out with no zone and not as a date, so a date sent through fieldSeconds
    // and back returns as a date-time at midnight.
    icaltimetype t = icaltime_null_time();
    t.year = fields.tm_year + 1900;
    t.month = fields.tm_mon + 1;
    t.day = fields.tm_mday;
    t.hour = fields.tm_hour;
    t.minute = fields.tm_min;
    t.second = fields.tm_sec;
    return t;
}

std::int64_t stepSeconds(icalrecurrencetype_frequency freq)
{
    switch (freq) {
    case ICAL_SECONDLY_RECURRENCE:
        return 1;
    case ICAL_MINUTELY_RECURRENCE:
        return 60;
    case ICAL_HOURLY_RECURRENCE:
        return 3600;
    case ICAL_DAILY_RECURRENCE:
        return 86'400;
    case ICAL_WEEKLY_RECURRENCE:
        return 7 * 86'400;
    default:
        // Zero also answers for a rule without a frequency, so test the result before dividing by
        // it.
        return 0;
    }
}

namespace {

template <std::size_t N>
bool present(const short (&list)[N])
{
    // libical marks the end of a list with this value, so a list whose first entry is the marker
    // is an absent part.
    return list[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

template <std::size_t N>
bool contains(const short (&list)[N], int value)
{
    for (const short v : list) {
        if (v == ICAL_RECURRENCE_ARRAY_MAX)
            return false;
        if (v == value)
            return true;
    }
    return false;
}

template <std::size_t N>
std::int64_t countOf(const short (&list)[N])
{
    std::int64_t n = 0;
    // The bound is tested before the entry is read, because a completely filled list has no end
    // marker.
    while (std::size_t(n) < N && list[n] != ICAL_RECURRENCE_ARRAY_MAX)
        ++n;
    return n;
}

template <std::size_t N>
bool repeats(const short (&list)[N])
{
    // Each entry is compared with those before it: {1, 15, 1} repeats at its third entry.
    for (std::size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (list[j] == list[i])
                return true;
        }
    }
    return false;
}

bool leapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int month, int year)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

// 1 Sunday … 7 Saturday, as libical numbers week days.
int weekday(int year, int month, int day)
{
    static const int shift[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year. For 2025-03-01 the sum is 2519, remainder 6, so the result is 7, Saturday.
    if (month < 3)
        --year;
    const int sunday0 = (year + year / 4 - year / 100 + year / 400 + shift[month - 1] + day) % 7;
    return (sunday0 + 7) % 7 + 1;
}

} // namespace

bool hasLimit(const icalrecurrencetype& rule)
{
    const icalrecurrencetype_frequency f = rule.freq;
    // Each flag includes the finer frequencies, since a part limits only rules that step by its
    // own unit or a smaller one. BYHOUR on a daily rule adds times instead of dropping steps, so
    // it is not counted.
    const bool limitsSeconds = f == ICAL_SECONDLY_RECURRENCE;
    const bool limitsMinutes = limitsSeconds || f == ICAL_MINUTELY_RECURRENCE;
    const bool limitsHours = limitsMinutes || f == ICAL_HOURLY_RECURRENCE;
    const bool limitsDays = limitsHours || f == ICAL_DAILY_RECURRENCE;
    if (f != ICAL_SECONDLY_RECURRENCE && f != ICAL_MINUTELY_RECURRENCE &&
        f != ICAL_HOURLY_RECURRENCE && f != ICAL_DAILY_RECURRENCE && f != ICAL_WEEKLY_RECURRENCE)
        return false;
    return (limitsSeconds && present(rule.by_second)) || (limitsMinutes && present(rule.by_minute)) ||
           (limitsHours && present(rule.by_hour)) || (limitsDays && present(rule.by_day)) ||
           present(rule.by_month_day) || present(rule.by_year_day) || present(rule.by_week_no) ||
           present(rule.by_month) || present(rule.by_set_pos);
}

bool skipsLoseRhythm(const icalrecurrencetype& rule)
{
    // With INTERVAL=7 from 00:00 and BYHOUR=9, the first step in rhythm is 09:06 (78 × 7 = 546
    // minutes), which depends on the start. At an interval of 1 every step is hit and there is no
    // rhythm to lose.
    if (rule.interval <= 1)
        return false;
    if (rule.freq == ICAL_MINUTELY_RECURRENCE)
        return present(rule.by_hour);
    if (rule.freq == ICAL_SECONDLY_RECURRENCE)
        return present(rule.by_hour) || present(rule.by_minute);
    return false;
}

Occurs mayOccur(const icalrecurrencetype& rule, const icaltimetype& start, int years,
                std::int64_t* work, std::int64_t limit)
{
    const bool monthly = rule.freq == ICAL_MONTHLY_RECURRENCE;
    // Rules not judged here are answered before any day is counted, so `*work` stays as it was.
    if ((!monthly && rule.freq != ICAL_YEARLY_RECURRENCE) || present(rule.by_year_day) ||
        present(rule.by_week_no) ||
        (rule.rscale && *rule.rscale && strcasecmp(rule.rscale, "GREGORIAN") != 0))
        return Occurs::yes;

    const bool someDays = present(rule.by_month_day);
    const bool someWeekDays = present(rule.by_day);
    bool months[13] = {};
    const bool someMonths = present(rule.by_month);
    if (someMonths) {
        for (const short v : rule.by_month) {
            if (v == ICAL_RECURRENCE_ARRAY_MAX)
                break;
            const int m = icalrecurrencetype_month_month(v);
            // Leap months and numbers outside 1 to 12 mark nothing; if no entry is left, no month
            // is searched and the answer is never.
            if (!icalrecurrencetype_month_is_leap(v) && m >= 1 && m <= 12)
                months[m] = true;
        }
    } else if (!monthly && (someDays || !someWeekDays)) {
        months[std::clamp(start.month, 1, 12)] = true; // libical keeps to DTSTART's month
    } else {
        std::fill(std::begin(months), std::end(months), true);
    }
    // BYSETPOS picks from the occurrences of one month (monthly) or year (yearly): the days
    // found times the times of day the rule expands each day to. A part that names a value
    // twice may count a day twice: then every entry is taken for a day of its own.
    std::int64_t perDay = std::max<std::int64_t>(1, countOf(rule.by_hour)) *
                          std::max<std::int64_t>(1, countOf(rule.by_minute)) *
                          std::max<std::int64_t>(1, countOf(rule.by_second));
    // Raising the count can only turn a never into a yes. BYMONTHDAY=1,1 with BYSETPOS=2 finds one
    // day but counts it as two, so the second position is taken to exist.
    if (repeats(rule.by_month_day) || repeats(rule.by_day) || repeats(rule.by_month))
        perDay *= std::max<std::int64_t>(1, countOf(rule.by_month_day)) *
                  std::max<std::int64_t>(1, countOf(rule.by_day)) *
                  std::max<std::int64_t>(1, countOf(rule.by_month));
    const auto picks = [&](std::int64_t days) {
        if (!present(rule.by_set_pos))
            return days > 0;
        for (const short p : rule.by_set_pos) {
            if (p == ICAL_RECURRENCE_ARRAY_MAX)
                break;
            // Negative positions count from the end, so only the size matters: with one day and
            // one time, both 2 and -2 pick nothing.
            if (p != 0 && std::abs(p) <= days * perDay)
                return true;
        }
        return false;
    };

    // BYDAY positions count within the month for monthly rules and for yearly ones that
    // name months, else within the year.
    const bool positionInMonth = monthly || someMonths;
    for (int year = start.year; year < start.year + years; ++year) {
        const int yearLength = leapYear(year) ? 366 : 365;
        int yearDay = 0;
        std::int64_t inYear = 0;
        for (int month = 1; month <= 12; ++month) {
            const int length = daysInMonth(month, year);
            if (!months[month]) {
                // Skipped months still advance the day of the year, or yearly BYDAY positions
                // after them would be wrong.
                yearDay += length;
                continue;
            }
            std::int64_t inMonth = 0;
            int wd = weekday(year, month, 1);
            for (int day = 1; day <= length; ++day, wd = wd % 7 + 1) {
                ++yearDay;
                // The second test covers days counted from the end: the 31st of a 31-day month is
                // -1. Without BYMONTHDAY or BYDAY only DTSTART's day passes, so a start on the
                // 31st finds nothing in April.
                if (someDays ? !contains(rule.by_month_day, day) &&
                                   !contains(rule.by_month_day, day - length - 1)
                             : !someWeekDays && day != start.day)
                    continue;
                if (someWeekDays) {
                    // The 15th of a 31-day month is the third of its weekday from the start and,
                    // by (31 - 15) / 7 + 1, also the third from the end. Neither count passes 5
                    // within a month, so a sixth Monday never matches.
                    const int first = positionInMonth ? (day - 1) / 7 + 1 : (yearDay - 1) / 7 + 1;
                    const int last = positionInMonth ? -((length - day) / 7 + 1)
                                                     : -((yearLength - yearDay) / 7 + 1);
                    bool named = false;
                    for (const short v : rule.by_day) {
                        if (v == ICAL_RECURRENCE_ARRAY_MAX)
                            break;
                        const int position = icalrecurrencetype_day_position(v);
                        // Position 0 means every such weekday of the period.
                        if (int(icalrecurrencetype_day_day_of_week(v)) == wd &&
                            (position == 0 || position == first || position == last)) {
                            named = true;
                            break;
                        }
                    }
                    if (!named)
                        continue;
                }
                ++inMonth;
            }
            *work += length;
            // A monthly rule is settled month by month, while a yearly one has to gather all its
            // months first, because BYSETPOS counts over the whole period.
            if (monthly && picks(inMonth))
                return Occurs::yes;
            inYear += inMonth;
        }
        if (!monthly && picks(inYear))
            return Occurs::yes;
        // The limit is checked after each full year, so the count may overshoot it, and a yes
        // found in that year still wins. The count adds to what the caller passed in, so several
        // calls can share one budget.
        if (*work >= limit)
            return Occurs::unknown;
    }
    return Occurs::never;
}

} // namespace moxiwell::libical
