/*
 * Turns instants and counts into the Ukrainian texts the interface shows. Date texts go through
 * formatDate, which takes a cached ICU formatter, set to the calendar's time zone, and converts
 * its output to a QString; the titles and due labels then trim, capitalise or join those pieces.
 * Which day an instant falls on is decided by the calendar, while the countdown works on the bare
 * millisecond difference. The formatter cache is shared by all callers and has no lock.
 */
#include "app/theme/formatters.h"

#include "model/records.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <memory>

namespace moxiwell {

namespace {

icu::UnicodeString toIcu(const QString& s)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString& s)
{
    // The ICU buffer need not end in a null character, so the length is passed along; the QString
    // makes its own copy.
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// One formatter per format, built on first use from the locale's best pattern, and the
// time zone it currently formats in.
struct CachedFormat {
    std::unique_ptr<icu::SimpleDateFormat> format;
    QString zoneId;
};

// Returns a reference into the static cache. A later call for the same format with another
// calendar changes the zone of that same object, so use the result at once and do not keep it.
icu::SimpleDateFormat& formatterFor(DateFormat which, const Calendar& calendar)
{
    static const icu::Locale locale("uk_UA");
    static std::array<CachedFormat, 5> cache;
    CachedFormat& slot = cache.at(std::size_t(which));
    if (!slot.format) {
        // Indexed by the DateFormat value, so the order must follow the enum. A new format needs
        // an entry here and a larger size in both arrays.
        static const std::array<const char16_t*, 5> templates{
            u"HH:mm", u"d MMM", u"EEEE d MMMM", u"EEE d MMMM", u"LLLL yyyy"};
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        // If the pattern generator cannot be created, the template itself serves as the pattern.
        const icu::UnicodeString pattern =
            U_SUCCESS(status) ? generator->getBestPattern(templates.at(std::size_t(which)), status)
                              : icu::UnicodeString(templates.at(std::size_t(which)));
        // ICU calls do nothing when handed a status that already holds an error, so an earlier
        // failure must be cleared before the formatter is built.
        status = U_ZERO_ERROR;
        slot.format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    }
    const QString zoneId = calendar.timeZoneId();
    if (slot.zoneId != zoneId) {
        // The formatter takes ownership of the zone object and deletes the previous one. An
        // identifier ICU does not know yields a zone that behaves as GMT.
        slot.format->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(zoneId)));
        slot.zoneId = zoneId;
    }
    return *slot.format;
}

QString upperFirst(QString s)
{
    if (!s.isEmpty())
        s.replace(0, 1, s.left(1).toUpper());
    return s;
}

} // namespace

QString formatDate(DateFormat format, qint64 ms, const Calendar& calendar)
{
    icu::UnicodeString out;
    formatterFor(format, calendar).format(UDate(ms), out);
    return fromIcu(out);
}

QString monthTitle(qint64 ms, const Calendar& calendar)
{
    // The locale ends the text with the year mark "р." after a (narrow no-break) space.
    QString text = formatDate(DateFormat::MonthTitle, ms, calendar);
    static const QString yearMark = QStringLiteral("р.");
    // The size test comes first so that the index before the mark is never negative. Text without
    // the mark, or without a space before it, stays whole.
    if (text.endsWith(yearMark) && text.size() > yearMark.size()
        && text.at(text.size() - yearMark.size() - 1).isSpace())
        text.chop(yearMark.size() + 1);
    return upperFirst(text);
}

QString relativeDueText(qint64 dueMs, qint64 nowMs, const Calendar& calendar)
{
    const QString time =
        hasTime(dueMs, calendar) ? formatDate(DateFormat::Time, dueMs, calendar) : QString();
    const qint64 days = calendar.daysBetween(nowMs, dueMs);
    if (days == 0)
        return time.isEmpty() ? QStringLiteral("сьогодні") : time;
    if (days == 1)
        return time.isEmpty() ? QStringLiteral("завтра") : QStringLiteral("завтра ") + time;
    if (days == -1)
        return QStringLiteral("вчора");
    // Reached two or more days away in either direction, so an older due with a time still shows
    // that time.
    const QString date = formatDate(DateFormat::ShortDate, dueMs, calendar);
    return time.isEmpty() ? date : date + QLatin1Char(' ') + time;
}

QString dayTitle(qint64 dayMs, qint64 nowMs, const Calendar& calendar)
{
    if (calendar.daysBetween(nowMs, dayMs) == 1)
        return QStringLiteral("Завтра");
    return upperFirst(formatDate(DateFormat::LongDay, dayMs, calendar));
}

QString countdownText(qint64 dueMs, qint64 nowMs)
{
    // Whole minutes, rounded up. The difference of two 64-bit instants fits in 64 unsigned
    // bits once the later one is known, so no pair of instants can overflow here.
    qint64 m = 0;
    if (dueMs > nowMs) {
        // Converted before subtracting: unsigned arithmetic wraps, so the distance is exact even
        // when nowMs is negative and dueMs positive.
        const quint64 diff = quint64(dueMs) - quint64(nowMs);
        // 60 000 ms gives 1 minute, 60 001 ms gives 2.
        m = qint64(diff / 60'000 + (diff % 60'000 != 0 ? 1 : 0));
    }
    if (m < 60)
        return QStringLiteral("через %1 хв").arg(m);
    // Minutes appear only below three hours: 61 gives 1 and 1, 120 falls through to plain hours,
    // and 239 reads as 3 hours. Hours and days are rounded down, so 2879 minutes is 1 day.
    if (m < 180 && m % 60 != 0)
        return QStringLiteral("через %1 год %2 хв").arg(m / 60).arg(m % 60);
    if (m < 1440)
        return QStringLiteral("через %1 год").arg(m / 60);
    return QStringLiteral("через %1 дн.").arg(m / 1440);
}

const QStringList& weekdayShortNames()
{
    static const QStringList names{QStringLiteral("Пн"), QStringLiteral("Вт"),
                                   QStringLiteral("Ср"), QStringLiteral("Чт"),
                                   QStringLiteral("Пт"), QStringLiteral("Сб"),
                                   QStringLiteral("Нд")};
    return names;
}

QString taskCountText(qint64 count)
{
    // The last digit picks the plural form, and the last two digits catch the teens: 21 takes the
    // form of 1 and 22 that of 2, but 11 and 112 take the form of 5.
    const qint64 d = count % 10;
    const qint64 h = count % 100;
    QString word;
    if (d == 1 && h != 11)
        word = QStringLiteral("задача");
    else if (d >= 2 && d <= 4 && !(h >= 12 && h <= 14))
        word = QStringLiteral("задачі");
    else
        word = QStringLiteral("задач");
    return QString::number(count) + QLatin1Char(' ') + word;
}

QString dueLabel(qint64 dueMs, const Calendar& calendar)
{
    const QString date = formatDate(DateFormat::ShortDate, dueMs, calendar);
    if (!hasTime(dueMs, calendar))
        return date;
    return date + QStringLiteral(" · ") + formatDate(DateFormat::Time, dueMs, calendar);
}

} // namespace moxiwell
