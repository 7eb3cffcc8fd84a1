/*
 * Translates between Google Calendar's JSON and the program's own records, in both directions and
 * without shared state. A calendar list entry becomes a CalendarSource; an event becomes either an
 * imported CalendarEvent or, when the program wrote it, an OwnEvent, and eventBody makes the JSON
 * for writing one. exportMarker keeps the two event paths apart: importEvent drops what carries a
 * marker, and ownEvent drops what does not. Both read times through millis, so all-day and timed
 * events end up as one kind of number. Unreadable times give no event rather than a guessed one.
 */
#include "calendar/google/google_mapping.h"

#include "calendar/export/helpers.h"
#include "calendar/records/json_read.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <limits>

namespace moxiwell {

namespace {

constexpr qint64 julianDayOfEpoch = 2440588; // 1970-01-01
constexpr qint64 msPerDay = 86'400'000;

// A member that is a JSON object whose members are all strings; one member of another type
// makes the whole object absent.
std::optional<QJsonObject> textObject(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::nullopt;
    QJsonObject inner = value.toObject();
    for (auto it = inner.constBegin(); it != inner.constEnd(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
    }
    // From here on callers may read a member that is present with toString() and need no type
    // check.
    return inner;
}

// A member that is a JSON array of objects only.
std::optional<QJsonArray> objectArray(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    QJsonArray array = value.toArray();
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    return array;
}

// An optional sign, then one or more ASCII digits, within the signed 64-bit range.
std::optional<qint64> signedInteger(QStringView s)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i == s.size())
        return std::nullopt;
    // Gathered as a negative number: the range's negative side is one larger.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Division rounds towards zero, so this refuses exactly the digits that would pass the
        // lower limit. With -922337203685477580 gathered, an 8 still fits and gives the lowest
        // value; for a 9 the bound becomes -922337203685477579 and the text is refused before the
        // multiplication can overflow.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The lowest value has no positive counterpart, so negating it would overflow:
    // "-9223372036854775808" is accepted above, the same digits without the minus are not.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

// `count` ASCII digits at `at`.
bool digitsAt(QStringView s, qsizetype at, int count, int& out)
{
    // Text that is too short is an ordinary failure, so callers may ask for positions past the
    // end. On failure `out` keeps its old value.
    if (at + count > s.size())
        return false;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    out = value;
    return true;
}

} // namespace

CalendarSource GoogleMapping::source(const QJsonObject& item, const QString& email,
                                     const QString& groupDomain)
{
    const QString raw = json::string(item, QLatin1String("id")).value_or(QString());
    // The domain is escaped so that its dots match only dots, and "\z" ties the match to the very
    // end of the id. An id ending in "#holiday@" plus the domain therefore matches and is not
    // suggested.
    const QRegularExpression group(QStringLiteral("#(holiday|contacts|weeknum)@")
                                   + QRegularExpression::escape(groupDomain)
                                   + QStringLiteral("\\z"));
    CalendarSource source;
    source.id = QStringLiteral("g:") + raw;
    // The name the user gave the calendar comes first, then its own name, then the raw id, so a
    // calendar without names can still be told apart.
    source.title = json::string(item, QLatin1String("summaryOverride"))
                       .value_or(json::string(item, QLatin1String("summary")).value_or(raw));
    source.source = QStringLiteral("Google \u00B7 ") + email;
    source.color = json::string(item, QLatin1String("backgroundColor")).value_or(QStringLiteral("#4285F4"));
    source.suggested = !group.match(raw).hasMatch();
    const QString role = json::string(item, QLatin1String("accessRole")).value_or(QString());
    // Any other role, or none, leaves the calendar read-only.
    source.writable = role == u"owner" || role == u"writer";
    // Only the JSON value true counts; a missing member or the text "true" does not.
    source.isDefault = item.value(QLatin1String("primary")) == QJsonValue(true);
    return source;
}

// Gives nothing for an event without usable times, and for one that is cancelled, exported by this
// program, declined by the user or already past. `from` is the moment that decides what is past,
// and it also stands in for a missing change time.
std::optional<CalendarEvent> GoogleMapping::importEvent(const QJsonObject& event, qint64 from,
                                                        const QString& defaultTitle,
                                                        const Calendar& calendar)
{
    const std::optional<QJsonObject> start = textObject(event, QLatin1String("start"));
    const std::optional<QJsonObject> end = textObject(event, QLatin1String("end"));
    if (!start || !end)
        return std::nullopt;
    if (json::string(event, QLatin1String("status")) == u"cancelled")
        return std::nullopt;
    // Without this check an exported task would come back as an imported event.
    if (exportMarker(event))
        return std::nullopt; // written by the export
    // A list holding anything but objects is treated as absent, so the event is kept.
    if (const auto attendees = objectArray(event, QLatin1String("attendees"))) {
        for (const QJsonValue& attendee : *attendees) {
            if (declinedBySelf(attendee.toObject()))
                return std::nullopt;
        }
    }
    if (start->contains(QLatin1String("date"))) {
        // An all-day event that began on an earlier day is not imported, even while it runs.
        const auto day = parseDay(start->value(QLatin1String("date")).toString(), calendar);
        // The comparison is with the start of the day and not with `from` itself, so an event
        // dated today still counts in the afternoon.
        if (!day || *day < calendar.startOfDay(from))
            return std::nullopt;
    } else {
        const std::optional<qint64> ends = millis(*end, calendar);
        // A timed event is judged by its end: with `from` at 10:00, one from 9:30 to 10:30 is kept
        // and one that ends at 10:00 sharp is not.
        if (!ends || *ends <= from)
            return std::nullopt;
    }
    // For a timed event this is the moment it starts; for an all-day event millis gives the end of
    // its first day.
    const std::optional<qint64> due = millis(*start, calendar);
    if (!due)
        return std::nullopt;

    // The instances of a repeating event share one iCalUID, so by itself it would give them all
    // the same id. The day added below tells them apart, for example "abc|2024-05-01" for an
    // all-day instance.
    QString identity = json::string(event, QLatin1String("iCalUID"))
                           .value_or(json::string(event, QLatin1String("id")).value_or(QString()));
    if (event.contains(QLatin1String("recurringEventId"))) {
        // Each instance of a repeating event keeps the day it was scheduled for, also when
        // moved; without a readable one, the day it starts on (always readable here).
        std::optional<QString> key;
        if (const auto original = textObject(event, QLatin1String("originalStartTime")))
            key = occurrenceKey(*original, calendar);
        if (!key)
            key = occurrenceKey(*start, calendar);
        identity += u'|' + key.value_or(QString());
    }

    CalendarEvent out;
    // The title takes no part in the hash, so a renamed event keeps its id.
    out.id = QStringLiteral("cal") + CalendarExport::hashId(identity);
    out.title = json::string(event, QLatin1String("summary")).value_or(QString()).trimmed();
    // Tested after trimming, so a title of blanks gets the default too.
    if (out.title.isEmpty())
        out.title = defaultTitle;
    out.due = *due;
    const auto updated = json::string(event, QLatin1String("updated"));
    // A change time that is missing or unreadable becomes `from`.
    out.changed = (updated ? parseDate(*updated) : std::nullopt).value_or(from);
    return out;
}

// Reads back an event that the export wrote. Unlike importEvent it takes no `from`, so past events
// are returned as well.
std::optional<CalendarExport::OwnEvent> GoogleMapping::ownEvent(const QJsonObject& event,
                                                                const Calendar& calendar)
{
    const std::optional<Marker> marker = exportMarker(event);
    if (!marker)
        return std::nullopt;
    const std::optional<QJsonObject> start = textObject(event, QLatin1String("start"));
    const std::optional<qint64> due = start ? millis(*start, calendar) : std::nullopt;
    if (!due)
        return std::nullopt;
    if (json::string(event, QLatin1String("status")) == u"cancelled")
        return std::nullopt;
    const std::optional<QString> id = json::string(event, QLatin1String("id"));
    if (!id)
        return std::nullopt;
    CalendarExport::OwnEvent own;
    own.eventId = *id;
    own.uid = json::string(event, QLatin1String("iCalUID")).value_or(*id);
    own.taskId = marker->taskId;
    own.v = marker->v;
    own.title = json::string(event, QLatin1String("summary")).value_or(QString());
    // A timed event comes back in whole seconds, because eventBody cuts the milliseconds: a draft
    // due at 1,500 ms was written as 1,000. An all-day event comes back as the end of its day.
    own.due = *due;
    return own;
}

// Looks in two places: the private properties first, then the link in the description, so an event
// that lost its properties but kept its text is still recognised. If the properties name a task,
// the description is not read.
std::optional<GoogleMapping::Marker> GoogleMapping::exportMarker(const QJsonObject& event)
{
    const QJsonValue properties = event.value(QLatin1String("extendedProperties"));
    if (properties.isObject()) {
        const auto own = textObject(properties.toObject(), QLatin1String("private"));
        if (own && own->contains(QLatin1String("moxiwellTask"))) {
            const auto version = json::string(*own, QLatin1String("moxiwellV"));
            // A version that is missing or no number counts as 0 here, and the marker still
            // stands.
            return Marker{own->value(QLatin1String("moxiwellTask")).toString(),
                          (version ? signedInteger(*version) : std::nullopt).value_or(0)};
        }
    }
    const std::optional<QString> description = json::string(event, QLatin1String("description"));
    if (!description)
        return std::nullopt;
    // The first link decides: a version beyond 64 bits makes no marker.
    const std::optional<CalendarExport::TaskLink> link = CalendarExport::findTaskLink(*description);
    if (!link)
        return std::nullopt;
    return Marker{link->taskId, link->v};
}

// Writes the task id and version twice, as a link in the description and as private properties,
// which are the two places exportMarker reads. A change to either form must be made there too.
QJsonObject GoogleMapping::eventBody(const CalendarExport::Draft& draft, const QString& timeZone,
                                     const Calendar& calendar)
{
    const QString link = CalendarExport::taskLinkText(draft.taskId, draft.v);
    QJsonObject start;
    QJsonObject end;
    if (CalendarExport::hasTime(draft.due, calendar)) {
        // Whole seconds; every exported timed event lasts 30 minutes.
        const qint64 s = draft.due / 1000 * 1000;
        // isoText writes UTC, so the instant is fixed without the zone name sent beside it. The
        // end is 1,800,000 ms later.
        start = {{QStringLiteral("dateTime"), isoText(s)}, {QStringLiteral("timeZone"), timeZone}};
        end = {{QStringLiteral("dateTime"), isoText(s + 1'800'000)},
               {QStringLiteral("timeZone"), timeZone}};
    } else {
        // An all-day event ends on the following date.
        start = {{QStringLiteral("date"), CalendarExport::dayKey(draft.due, calendar)}};
        // The calendar finds the next day, since adding 24 hours would go wrong on a day when the
        // clocks change. A task due on 1 May gets the start date 1 May and the end date 2 May.
        end = {{QStringLiteral("date"),
                CalendarExport::dayKey(calendar.startOfDayAfter(draft.due, 1), calendar)}};
    }
    // The version goes out as text because textObject rejects an object with a member that is not
    // a string; as a JSON number it would hide the task id beside it from exportMarker. The empty
    // override list, with useDefault false, leaves the event without reminders.
    return {
        {QStringLiteral("summary"), draft.title},
        {QStringLiteral("start"), start},
        {QStringLiteral("end"), end},
        {QStringLiteral("description"), QStringLiteral("Moxiwell: ") + link},
        {QStringLiteral("reminders"),
         QJsonObject{{QStringLiteral("useDefault"), false},
                     {QStringLiteral("overrides"), QJsonArray()}}},
        {QStringLiteral("extendedProperties"),
         QJsonObject{{QStringLiteral("private"),
                      QJsonObject{{QStringLiteral("moxiwell"), QStringLiteral("1")},
                                  {QStringLiteral("moxiwellTask"), draft.taskId},
                                  {QStringLiteral("moxiwellV"), QString::number(draft.v)}}}}},
    };
}

// A missing member equals neither value, so an attendee counts as declined only when both are
// stated.
bool GoogleMapping::declinedBySelf(const QJsonObject& attendee)
{
    return attendee.value(QLatin1String("self")) == QJsonValue(true)
           && attendee.value(QLatin1String("responseStatus")) == QJsonValue(QStringLiteral("declined"));
}

// Reads a date and time with fixed positions up to the seconds, then an optional fraction, then a
// required zone, and accepts nothing after it. The result is in milliseconds since 1970 in UTC.
std::optional<qint64> GoogleMapping::parseDate(QStringView t)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test comes before the first t[4], so the separators can be indexed freely. Twenty
    // characters is the shortest valid form, as in "2024-05-01T12:00:00Z".
    if (!digitsAt(t, 0, 4, year) || t.size() < 20 || t[4] != u'-' || !digitsAt(t, 5, 2, month)
        || t[7] != u'-' || !digitsAt(t, 8, 2, day) || t[10] != u'T' || !digitsAt(t, 11, 2, hour)
        || t[13] != u':' || !digitsAt(t, 14, 2, minute) || t[16] != u':'
        || !digitsAt(t, 17, 2, second))
        return std::nullopt;
    // A leap second, written as 60, is refused as well.
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    qsizetype i = 19;

    // The fraction: its first three digits are milliseconds; of the rest it matters whether
    // they make at least half a millisecond, or more than half.
    int millis = 0;
    bool halfOrMore = false;
    bool moreThanHalf = false;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        const qsizetype first = i;
        bool restNonZero = false;
        for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
            const int digit = t[i].unicode() - u'0';
            const qsizetype place = i - first;
            if (place < 3) {
                millis = millis * 10 + digit;
            } else if (place == 3) {
                // The fourth digit decides about the half: ".1234" is below it, ".1235" exactly on
                // it and ".1236" above.
                halfOrMore = digit >= 5;
                moreThanHalf = digit > 5;
            } else if (digit != 0) {
                restNonZero = true;
            }
        }
        if (i == first)
            return std::nullopt; // a full stop without digits
        // Fills up short fractions: ".5" was gathered as 5 and becomes 500.
        for (qsizetype place = i - first; place < 3; ++place)
            millis *= 10;
        // Later digits matter only after a 5: ".12351" is more than half, while ".12341" stays
        // below it.
        if (halfOrMore && restNonZero)
            moreThanHalf = true;
    }

    int offsetMinutes = 0;
    if (i < t.size() && t[i] == u'Z') {
        ++i;
    } else if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        const int sign = t[i] == u'-' ? -1 : 1;
        int oh = 0, om = 0;
        // The length is tested before t[i + 3] is read. The colon is required, so "+0200" is
        // refused.
        if (!digitsAt(t, i + 1, 2, oh) || i + 3 >= t.size() || t[i + 3] != u':'
            || !digitsAt(t, i + 4, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        offsetMinutes = sign * (oh * 60 + om);
        i += 6;
    } else {
        return std::nullopt; // no zone: not an instant
    }
    if (i != t.size())
        return std::nullopt;

    const qint64 days = QDate(year, month, day).toJulianDay() - julianDayOfEpoch;
    // Subtracting the offset leads to UTC: 12:00 at +02:00 is 10:00.
    const qint64 seconds = days * 86'400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    // The fraction counts forwards before 1970 too: 23:59:59.250 on 1969-12-31 is -1000 + 250 =
    // -750.
    const qint64 ms = seconds * 1000 + millis;
    // Halves away from zero: up from a positive value, down (kept) from a negative one.
    const bool up = ms >= 0 ? halfOrMore : moreThanHalf;
    // For example, half a millisecond after the epoch gives 0 and is raised to 1, while 1.5 ms
    // before it was gathered as -2 and stays there.
    return ms + (up ? 1 : 0);
}

// Pieces between the hyphens that are empty or not numbers are passed over, so "2024-05-01-x"
// reads as 2024-05-01. Exactly three numbers must remain: "2024-05-01T10:00" leaves two and is
// refused, and so is a fourth number.
std::optional<qint64> GoogleMapping::parseDay(QStringView text, const Calendar& calendar)
{
    QVarLengthArray<qint64, 3> numbers;
    for (QStringView piece : text.split(u'-', Qt::SkipEmptyParts)) {
        if (const std::optional<qint64> n = signedInteger(piece)) {
            if (numbers.size() == 3)
                return std::nullopt;
            numbers.append(*n);
        }
    }
    if (numbers.size() != 3)
        return std::nullopt;
    // The numbers may have up to 64 bits, so this test must come before the conversion to int.
    // QDate then rejects months and days that do not exist.
    const auto inRange = [](qint64 n) { return n >= 1 && n <= 9999; };
    if (!inRange(numbers[0]) || !inRange(numbers[1]) || !inRange(numbers[2]))
        return std::nullopt;
    const int year = int(numbers[0]);
    const int month = int(numbers[1]);
    const int day = int(numbers[2]);
    // Strict: the calendar would roll the 30th of February into March.
    if (!QDate::isValid(year, month, day))
        return std::nullopt;
    return calendar.dateFromYmd(year, month, day);
}

// A "date" member takes precedence, and if it cannot be read the result is nothing even when a
// "dateTime" stands beside it. An all-day value becomes the end of that day.
std::optional<qint64> GoogleMapping::millis(const QJsonObject& time, const Calendar& calendar)
{
    const QJsonValue date = time.value(QLatin1String("date"));
    if (!date.isUndefined()) {
        const std::optional<qint64> day = parseDay(date.toString(), calendar);
        if (!day)
            return std::nullopt;
        return CalendarExport::endOfDay(*day, calendar);
    }
    const QJsonValue dateTime = time.value(QLatin1String("dateTime"));
    if (!dateTime.isUndefined())
        return parseDate(dateTime.toString());
    return std::nullopt;
}

// An all-day value gives its date text as it stands, without checking it. A timed one gives its
// day in the calendar's zone, which can differ from the day in UTC: 23:30 UTC is already the next
// day at +02:00.
std::optional<QString> GoogleMapping::occurrenceKey(const QJsonObject& time,
                                                    const Calendar& calendar)
{
    const QJsonValue date = time.value(QLatin1String("date"));
    if (!date.isUndefined())
        return date.toString();
    const std::optional<qint64> at = parseDate(time.value(QLatin1String("dateTime")).toString());
    if (!at)
        return std::nullopt;
    return CalendarExport::dayKey(*at, calendar);
}

QString GoogleMapping::isoText(qint64 ms)
{
    qint64 days = ms / msPerDay;
    qint64 rest = ms % msPerDay;
    // Division rounds towards zero, so a time before 1970 must be moved to the day before. For -1
    // ms, day 0 and rest -1 become day -1 and rest 86,399,999, which is 23:59:59.999 on
    // 1969-12-31.
    if (rest < 0) {
        rest += msPerDay;
        --days;
    }
    const QDate date = QDate::fromJulianDay(days + julianDayOfEpoch);
    const int millis = int(rest % 1000);
    // Seconds since midnight, split up below: 45,296 gives 12:34:56.
    const int seconds = int(rest / 1000);
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", date.year(), date.month(),
                             date.day(), seconds / 3600, seconds / 60 % 60, seconds % 60, millis);
}

QString GoogleMapping::zoneName(const Calendar& calendar)
{
    const QString id = calendar.timeZoneId();
    // "Etc/Unknown" stands for a zone that could not be determined. Falling back to UTC does not
    // shift a timed event, as isoText already states its instant in UTC.
    if (id.isEmpty() || id == u"Etc/Unknown")
        return QStringLiteral("UTC");
    return id;
}

} // namespace moxiwell
