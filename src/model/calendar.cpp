/*
 * Does date arithmetic on local wall-clock fields, using one ICU calendar as scratch space. A
 * query loads an instant into it and reads fields back; the day-based methods hand those fields to
 * atWallTime, which overwrites the same object and resolves a new instant. So even the const
 * methods change shared state, and nothing may rely on what an earlier call left in it.
 */
#include "model/calendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace moxiwell {

namespace {

std::unique_ptr<icu::Calendar> makeCalendar(icu::TimeZone* zone)
{
    UErrorCode status = U_ZERO_ERROR;
    auto cal = std::make_unique<icu::GregorianCalendar>(zone, status); // adopts zone
    if (U_FAILURE(status))
        throw std::runtime_error("cannot create a Gregorian calendar");
    cal->setLenient(true);
    // With clocks jumping from 02:00 to 03:00, 02:30 resolves to 03:00. ICU honours this option
    // only in lenient mode.
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // Weeks start on Monday throughout the interface.
    cal->setFirstDayOfWeek(UCAL_MONDAY);
    return cal;
}

void setInstant(icu::Calendar& cal, qint64 ms)
{
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(static_cast<UDate>(ms), status);
}

qint64 instant(const icu::Calendar& cal)
{
    UErrorCode status = U_ZERO_ERROR;
    const UDate d = cal.getTime(status);
    // UDate is a double; whole milliseconds convert exactly up to 2^53.
    return static_cast<qint64>(d);
}

int field(const icu::Calendar& cal, UCalendarDateFields f)
{
    UErrorCode status = U_ZERO_ERROR;
    return cal.get(f, status);
}

} // namespace

Calendar::Calendar()
    : cal_(makeCalendar(icu::TimeZone::createDefault()))
{
}

Calendar::Calendar(const QString& timeZoneId)
{
    const icu::UnicodeString id(reinterpret_cast<const char16_t*>(timeZoneId.utf16()),
                                static_cast<int32_t>(timeZoneId.size()));
    // ICU does not fail on an unknown id: it returns its unknown zone, which behaves as GMT.
    cal_ = makeCalendar(icu::TimeZone::createTimeZone(id));
}

// The clone carries the zone, leniency and wall-time options along, so makeCalendar is not needed
// again.
Calendar::Calendar(const Calendar& other)
    : cal_(other.cal_->clone())
{
}

Calendar& Calendar::operator=(const Calendar& other)
{
    if (this != &other)
        cal_.reset(other.cal_->clone());
    return *this;
}

// A moved-from calendar holds no ICU object; it may only be assigned to or destroyed.
Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

QString Calendar::timeZoneId() const
{
    icu::UnicodeString id;
    cal_->getTimeZone().getID(id);
    return QString(reinterpret_cast<const QChar*>(id.getBuffer()), id.length());
}

DateFields Calendar::fields(qint64 ms) const
{
    setInstant(*cal_, ms);
    DateFields f;
    // The extended year runs on through zero and below, with no era to track; atWallTime sets the
    // same field, so the values round-trip.
    f.year = field(*cal_, UCAL_EXTENDED_YEAR);
    // ICU counts months from 0.
    f.month = field(*cal_, UCAL_MONTH) + 1;
    f.day = field(*cal_, UCAL_DATE);
    f.hour = field(*cal_, UCAL_HOUR_OF_DAY);
    f.minute = field(*cal_, UCAL_MINUTE);
    f.second = field(*cal_, UCAL_SECOND);
    f.millisecond = field(*cal_, UCAL_MILLISECOND);
    f.weekday = field(*cal_, UCAL_DAY_OF_WEEK);
    return f;
}

int Calendar::weekday(qint64 ms) const
{
    setInstant(*cal_, ms);
    return field(*cal_, UCAL_DAY_OF_WEEK);
}

// Where clocks jump from 00:00 to 01:00, the result is 01:00, the day's first existing instant.
qint64 Calendar::startOfDay(qint64 ms) const
{
    return setTime(ms, 0, 0, 0);
}

qint64 Calendar::startOfNextDay(qint64 ms) const
{
    return startOfDayAfter(ms, 1);
}

qint64 Calendar::startOfDayAfter(qint64 ms, int days) const
{
    // The counted date at 00:00; a skipped midnight (or a skipped date) resolves to the next
    // existing instant, which is that day's first.
    setInstant(*cal_, ms);
    // The fields are all read before atWallTime clears the calendar they come from. January 31
    // plus 1 is passed as day 32 and becomes February 1; March 1 minus 1 is passed as day 0 and
    // becomes the last of February.
    return atWallTime(field(*cal_, UCAL_EXTENDED_YEAR), field(*cal_, UCAL_MONTH),
                      field(*cal_, UCAL_DATE) + days, 0, 0, 0, 0);
}

qint64 Calendar::endOfDay(qint64 ms) const
{
    // Working back from the next day's start stays right for days of 23 or 25 hours.
    return startOfNextDay(ms) - 1;
}

qint64 Calendar::addDays(qint64 ms, int n) const
{
    // Counted on the local date, not in 24-hour steps (ICU's add lands a day off across a
    // whole-day offset jump): the same wall time on the date n days on, resolved by the
    // skipped and repeated wall-time rules.
    setInstant(*cal_, ms);
    return atWallTime(field(*cal_, UCAL_EXTENDED_YEAR), field(*cal_, UCAL_MONTH),
                      field(*cal_, UCAL_DATE) + n, field(*cal_, UCAL_HOUR_OF_DAY),
                      field(*cal_, UCAL_MINUTE), field(*cal_, UCAL_SECOND),
                      field(*cal_, UCAL_MILLISECOND));
}

qint64 Calendar::addMonths(qint64 ms, int n) const
{
    setInstant(*cal_, ms);
    UErrorCode status = U_ZERO_ERROR;
    // ICU pins the day to the target month's length: January 31 plus one month is February 28 or
    // 29, so adding and then subtracting may not return to the start.
    cal_->add(UCAL_MONTH, n, status);
    return instant(*cal_);
}

qint64 Calendar::addYears(qint64 ms, int n) const
{
    setInstant(*cal_, ms);
    UErrorCode status = U_ZERO_ERROR;
    // February 29 plus one year is pinned to February 28.
    cal_->add(UCAL_YEAR, n, status);
    return instant(*cal_);
}

qint64 Calendar::setTime(qint64 dayMs, int hour, int minute, int second) const
{
    setInstant(*cal_, dayMs);
    return atWallTime(field(*cal_, UCAL_EXTENDED_YEAR), field(*cal_, UCAL_MONTH),
                      field(*cal_, UCAL_DATE), hour, minute, second, 0);
}

qint64 Calendar::atWallTime(int year, int month0, int day, int hour, int minute, int second,
                            int millisecond) const
{
    // Lenient: a day past the month's end carries into the next month.
    cal_->clear();
    cal_->set(UCAL_EXTENDED_YEAR, year);
    cal_->set(UCAL_MONTH, month0);
    cal_->set(UCAL_DATE, day);
    cal_->set(UCAL_HOUR_OF_DAY, hour);
    cal_->set(UCAL_MINUTE, minute);
    cal_->set(UCAL_SECOND, second);
    cal_->set(UCAL_MILLISECOND, millisecond);
    // Setting fields only records them; reading the time here is what carries overflow and applies
    // the wall-time rules.
    return instant(*cal_);
}

qint64 Calendar::dateFromYmd(int year, int month, int day) const
{
    // Clearing drops fields left by an earlier call, which could otherwise compete with the date
    // set here or leave stray minutes.
    cal_->clear();
    cal_->set(UCAL_EXTENDED_YEAR, year);
    cal_->set(UCAL_MONTH, month - 1);
    cal_->set(UCAL_DATE, day);
    cal_->set(UCAL_HOUR_OF_DAY, 0);
    return instant(*cal_);
}

qint64 Calendar::dayNumber(qint64 ms) const
{
    setInstant(*cal_, ms);
    // ICU's Julian day follows the local date, not UTC: 23:59 and 00:01 two minutes later differ
    // by 1.
    return field(*cal_, UCAL_JULIAN_DAY);
}

qint64 Calendar::daysBetween(qint64 a, qint64 b) const
{
    return dayNumber(b) - dayNumber(a);
}

bool Calendar::isSameDay(qint64 a, qint64 b) const
{
    return dayNumber(a) == dayNumber(b);
}

} // namespace moxiwell
