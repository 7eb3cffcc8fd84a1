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
    cal_ = makeCalendar(icu::TimeZone::createTimeZone(id));
}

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
    f.year = field(*cal_, UCAL_EXTENDED_YEAR);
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

qint64 Calendar::startOfDay(qint64 ms) const
{
    return setTime(ms, 0, 0, 0);
}

qint64 Calendar::addDays(qint64 ms, int n) const
{
    setInstant(*cal_, ms);
    UErrorCode status = U_ZERO_ERROR;
    cal_->add(UCAL_DATE, n, status);
    return instant(*cal_);
}

qint64 Calendar::addMonths(qint64 ms, int n) const
{
    setInstant(*cal_, ms);
    UErrorCode status = U_ZERO_ERROR;
    cal_->add(UCAL_MONTH, n, status);
    return instant(*cal_);
}

qint64 Calendar::addYears(qint64 ms, int n) const
{
    setInstant(*cal_, ms);
    UErrorCode status = U_ZERO_ERROR;
    cal_->add(UCAL_YEAR, n, status);
    return instant(*cal_);
}

qint64 Calendar::setTime(qint64 dayMs, int hour, int minute, int second) const
{
    setInstant(*cal_, dayMs);
    const int y = field(*cal_, UCAL_EXTENDED_YEAR);
    const int m = field(*cal_, UCAL_MONTH);
    const int d = field(*cal_, UCAL_DATE);
    cal_->clear();
    cal_->set(UCAL_EXTENDED_YEAR, y);
    cal_->set(UCAL_MONTH, m);
    cal_->set(UCAL_DATE, d);
    cal_->set(UCAL_HOUR_OF_DAY, hour);
    cal_->set(UCAL_MINUTE, minute);
    cal_->set(UCAL_SECOND, second);
    cal_->set(UCAL_MILLISECOND, 0);
    return instant(*cal_);
}

qint64 Calendar::dateFromYmd(int year, int month, int day) const
{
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
