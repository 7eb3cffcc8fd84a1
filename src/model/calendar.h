#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace moxiwell {

// Wall-clock fields of one instant in a calendar's time zone.
struct DateFields {
    int year = 0;
    int month = 0;   // 1…12
    int day = 0;     // 1…31
    int hour = 0;    // 0…23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 0; // 1 Sunday … 7 Saturday
};

// The one place for calendar arithmetic: a Gregorian calendar in one time zone.
// Instants are milliseconds since 1970 UTC. A wall time that does not exist (the skipped
// hour of a daylight-saving jump) resolves to the next existing time; a wall time that
// exists twice resolves to the first. Day boundaries always come from here, never from
// adding 86,400,000 ms.
//
// Not thread-safe: it keeps one ICU calendar that every call reuses. Copies are independent.
class Calendar {
public:
    // The user's current calendar: the process's default time zone.
    Calendar();
    // A calendar in the named IANA time zone ("Europe/Kyiv").
    explicit Calendar(const QString& timeZoneId);
    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    [[nodiscard]] QString timeZoneId() const;

    [[nodiscard]] DateFields fields(qint64 ms) const;
    // 1 Sunday … 7 Saturday.
    [[nodiscard]] int weekday(qint64 ms) const;

    // The first instant of the local day holding ms.
    [[nodiscard]] qint64 startOfDay(qint64 ms) const;
    // The first instant of the local day after the one holding ms.
    [[nodiscard]] qint64 startOfNextDay(qint64 ms) const;
    // The first instant of the local date `days` dates after the one holding ms (before it
    // when negative): the date is counted, then its start taken, so a day whose midnight
    // was skipped does not carry its late start to other days.
    [[nodiscard]] qint64 startOfDayAfter(qint64 ms, int days) const;
    // The last millisecond of the local day holding ms (23:59:59.999 local).
    [[nodiscard]] qint64 endOfDay(qint64 ms) const;
    // The same wall time on the local date n days later (n may be negative), counted on
    // dates: a skipped date is counted like any other.
    [[nodiscard]] qint64 addDays(qint64 ms, int n) const;
    [[nodiscard]] qint64 addMonths(qint64 ms, int n) const;
    [[nodiscard]] qint64 addYears(qint64 ms, int n) const;
    // hour:minute:second.000 on the local day holding dayMs.
    [[nodiscard]] qint64 setTime(qint64 dayMs, int hour, int minute, int second = 0) const;
    // The start of the day year-month-day, read leniently: 31.02 is the 3rd of March
    // (the 2nd in a leap year), month 13 is January of the next year.
    [[nodiscard]] qint64 dateFromYmd(int year, int month, int day) const;
    // The local day's number (days since a fixed epoch), for counting days between dates.
    [[nodiscard]] qint64 dayNumber(qint64 ms) const;
    // Whole local days from a to b (b's day number minus a's).
    [[nodiscard]] qint64 daysBetween(qint64 a, qint64 b) const;
    [[nodiscard]] bool isSameDay(qint64 a, qint64 b) const;

private:
    // The instant of a local wall time (month 0…11), read leniently and resolved by the
    // skipped and repeated wall-time rules.
    [[nodiscard]] qint64 atWallTime(int year, int month0, int day, int hour, int minute,
                                    int second, int millisecond) const;

    std::unique_ptr<icu::Calendar> cal_;
};

} // namespace moxiwell
