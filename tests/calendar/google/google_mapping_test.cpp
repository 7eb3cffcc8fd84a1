// Google's JSON to the calendar link's records and back, in Kyiv and in Havana (whose clocks
// skip the midnight that starts Sunday 2025-03-09: that day begins at 01:00).
#include "calendar/export/helpers.h"
#include "calendar/google/google_mapping.h"

#include "support/kyiv.h"
#include "support/print_qstring.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;
using Mapping = GoogleMapping;

namespace {

// On 2025-03-09 Kyiv has an ordinary day of 24 hours and Havana one of 23. Code that takes 00:00
// as the start of a day, or adds 24 hours to reach the next, can pass in the first zone and fail
// in the second.
const char* const zones[] = {"Europe/Kyiv", "America/Havana"};
constexpr qint64 hour = 3'600'000;

// A parse error is recorded but does not stop the test: the caller then gets an empty object, as
// it also does for JSON that is not an object. The first failure reported is therefore the one to
// look at.
QJsonObject json(const char* text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// The instant as Qt writes it in UTC, and with a fixed offset: the fixtures' texts do not
// come from the writer under test.
QString utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}
QString withOffset(qint64 ms, int offsetSeconds)
{
    // This form has no milliseconds, so it suits whole seconds only. An offset of 19800 s is
    // written as +05:30.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetSeconds).toString(Qt::ISODate);
}

// The event is a copy, so one base can serve many cases. A member of the same name is replaced
// whole and not merged: an extra "start" drops the old time and zone together. A null value is
// stored as JSON null; the key stays, which matters where the presence of a key counts.
QJsonObject with(QJsonObject event, const QJsonObject& extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it)
        event.insert(it.key(), it.value());
    return event;
}

// The timeZone stays Europe/Kyiv in the Havana runs as well. The instant must come from the offset
// inside dateTime, and a dateTime without one is not rescued by this member.
QJsonObject timed(const QString& start, const QString& end, const QJsonObject& extra = {})
{
    return with({{"id", "e1"},
                 {"iCalUID", "u1@google.com"},
                 {"summary", "Зустріч"},
                 {"start", QJsonObject{{"dateTime", start}, {"timeZone", "Europe/Kyiv"}}},
                 {"end", QJsonObject{{"dateTime", end}, {"timeZone", "Europe/Kyiv"}}}},
                extra);
}

// The end date is exclusive: "2025-03-09" to "2025-03-10" is the single day of the 9th.
QJsonObject allDay(const char* start, const char* end, const QJsonObject& extra = {})
{
    return with({{"id", "e1"},
                 {"summary", "Свято"},
                 {"start", QJsonObject{{"date", start}}},
                 {"end", QJsonObject{{"date", end}}}},
                extra);
}

// The due time of a date-only task: 23:59:59.999 local time. Counting back from the end of the day
// avoids its start, which may not be midnight.
qint64 lastMs(const Calendar& cal, int y, int m, int d)
{
    return local(cal, y, m, d, 23, 59, 59) + 999;
}

} // namespace

TEST(GoogleMapping, CalendarListItemsBecomeSources)
{
    const QString domain = QString::fromLatin1(Mapping::googleGroupDomain);
    struct Case {
        const char* item;
        QString domain;
        CalendarSource expected;
    };
    // The account label is the same in all cases, as it depends only on the e-mail passed in.
    const QString account = QStringLiteral("Google \u00B7 me@example.com");
    // The name is the first text among summaryOverride, summary and id, so a null or a number is
    // passed over: the item with "summary":5 is called "c2". The three flags at the end are
    // suggested, writable and primary. Only owner and writer give the second, and only a JSON true
    // gives the third; the text "true" does not. A missing colour becomes #4285F4.
    const Case cases[] = {
        {R"({"id":"me@example.com","summaryOverride":"Моє","summary":"me@example.com",
             "backgroundColor":"#9FE1E7","accessRole":"owner","primary":true})",
         domain, {"g:me@example.com", "Моє", account, "#9FE1E7", true, true, true}},
        {R"({"id":"raw-id","accessRole":"reader"})", domain,
         {"g:raw-id", "raw-id", account, "#4285F4", true, false, false}},
        {R"({"id":"c1","summary":"Робота","accessRole":"writer","primary":false})", domain,
         {"g:c1", "Робота", account, "#4285F4", true, true, false}},
        {R"({"id":"c2","summary":5,"summaryOverride":null,"accessRole":"freeBusyReader","primary":"true"})",
         domain, {"g:c2", "c2", account, "#4285F4", true, false, false}},
        {R"({"summary":"Без id"})", domain, {"g:", "Без id", account, "#4285F4", true, false, false}},
        // Google's built-in group calendars are offered but not suggested; a colleague's is.
        {R"({"id":"uk.ukrainian#holiday@group.v.calendar.google.com","summary":"Свята"})", domain,
         {"g:uk.ukrainian#holiday@group.v.calendar.google.com", "Свята", account, "#4285F4", false, false, false}},
        {R"({"id":"addressbook#contacts@group.v.calendar.google.com"})", domain,
         {"g:addressbook#contacts@group.v.calendar.google.com", "addressbook#contacts@group.v.calendar.google.com",
          account, "#4285F4", false, false, false}},
        {R"({"id":"colleague@example.com"})", domain,
         {"g:colleague@example.com", "colleague@example.com", account, "#4285F4", true, false, false}},
        // The domain's full stops are literal and the domain ends the id; the case counts.
        {R"({"id":"x#weeknum@groupXvXcalendarXgoogleXcom"})", domain,
         {"g:x#weeknum@groupXvXcalendarXgoogleXcom", "x#weeknum@groupXvXcalendarXgoogleXcom", account,
          "#4285F4", true, false, false}},
        {R"({"id":"x#holiday@group.v.calendar.google.com.example"})", domain,
         {"g:x#holiday@group.v.calendar.google.com.example", "x#holiday@group.v.calendar.google.com.example",
          account, "#4285F4", true, false, false}},
        {R"({"id":"x#Holiday@group.v.calendar.google.com"})", domain,
         {"g:x#Holiday@group.v.calendar.google.com", "x#Holiday@group.v.calendar.google.com", account,
          "#4285F4", true, false, false}},
        // The domain is a setting.
        {R"({"id":"x#weeknum@groups.example"})", QStringLiteral("groups.example"),
         {"g:x#weeknum@groups.example", "x#weeknum@groups.example", account, "#4285F4", false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(Mapping::source(json(c.item), QStringLiteral("me@example.com"), c.domain), c.expected);
    }
}

TEST(GoogleMapping, ImportSkipsWhatIsNotATaskToCome)
{
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        const Calendar cal{QString::fromLatin1(zone)};
        // The moment of import is 15:00 on the day whose midnight Havana skips, so "today" is that
        // short day.
        const qint64 from = local(cal, 2025, 3, 9, 15);
        const QString later = utc(from + hour);
        const QString later2 = utc(from + 2 * hour);
        struct Case {
            const char* name;
            QJsonObject event;
            std::optional<qint64> due; // nothing: skipped
        };
        // A timed event counts while its end is later than the import, if only by 1 ms. An all-day
        // event must start today or later, so one that began yesterday is skipped although it
        // still covers today. Damaged optional parts are ignored as a whole: one number among the
        // private properties hides the marker, and one non-object hides the attendees, so both
        // events are imported. A damaged start or a missing end skips the event instead.
        const Case cases[] = {
            {"timed, ends 1 ms after from", timed(utc(from - hour), utc(from + 1)), from - hour},
            {"timed, ends at from", timed(utc(from - hour), utc(from)), std::nullopt},
            {"timed, ended 1 ms before from", timed(utc(from - hour), utc(from - 1)), std::nullopt},
            {"timed with an offset", timed(withOffset(from + hour, 19800), withOffset(from + 2 * hour, -10800)),
             from + hour},
            {"all-day starting today", allDay("2025-03-09", "2025-03-10"), lastMs(cal, 2025, 3, 9)},
            {"all-day from yesterday to tomorrow", allDay("2025-03-08", "2025-03-10"), std::nullopt},
            {"all-day of a date that does not exist", allDay("2025-04-31", "2025-05-01"), std::nullopt},
            {"a date that does not read wins over a dateTime",
             timed(later, later2, {{"start", QJsonObject{{"date", "2025-04-31"}, {"dateTime", later}}}}),
             std::nullopt},
            {"date-times without a zone", timed("2025-03-09T20:00:00", "2025-03-09T21:00:00"), std::nullopt},
            {"confirmed", timed(later, later2, {{"status", "confirmed"}}), from + hour},
            {"cancelled", timed(later, later2, {{"status", "cancelled"}}), std::nullopt},
            {"marker in the private properties",
             timed(later, later2, json(R"({"extendedProperties":{"private":{"moxiwellTask":"t1"}}})")),
             std::nullopt},
            {"private properties with a number are no marker",
             timed(later, later2, json(R"({"extendedProperties":{"private":{"moxiwellTask":"t1","moxiwellV":5}}})")),
             from + hour},
            {"task link in the description",
             timed(later, later2, {{"description", "Нотатка\nMoxiwell: moxiwell://task/t1?v=5"}}), std::nullopt},
            {"declined by the account (second attendee)",
             timed(later, later2, json(R"({"attendees":[{"email":"a@x","responseStatus":"declined"},
                                                       {"email":"me@x","self":true,"responseStatus":"declined"}]})")),
             std::nullopt},
            {"accepted by the account, declined by another",
             timed(later, later2, json(R"({"attendees":[{"self":true,"responseStatus":"accepted"},
                                                       {"self":false,"responseStatus":"declined"}]})")),
             from + hour},
            {"attendees that are not all objects are not read",
             timed(later, later2, json(R"({"attendees":[{"self":true,"responseStatus":"declined"},"x"]})")),
             from + hour},
            {"no end", with(timed(later, later2), {{"end", QJsonValue()}}), std::nullopt},
            {"a start with a member that is no text",
             timed(later, later2, {{"start", QJsonObject{{"dateTime", later}, {"timeZone", 3}}}}), std::nullopt},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const auto event = Mapping::importEvent(c.event, from, QStringLiteral("Подія з календаря"), cal);
            // Stops the test if the outcomes differ, because the due time below is read from both
            // optionals.
            ASSERT_EQ(event.has_value(), c.due.has_value());
            if (event) {
                EXPECT_EQ(text(cal, event->due), text(cal, *c.due));
            }
        }
    }
}

TEST(GoogleMapping, ImportedIdsTitlesAndChanges)
{
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        // One case expects a different day in each zone.
        const bool kyivZone = QString::fromLatin1(zone) == u"Europe/Kyiv";
        const Calendar cal{QString::fromLatin1(zone)};
        const qint64 from = local(cal, 2025, 3, 9, 15);
        // Two days after the import, so none of the events below is skipped for being over.
        const qint64 start = local(cal, 2025, 3, 11, 10);
        const QString s = utc(start);
        const QString e = utc(start + hour);
        // An empty object stands for no originalStartTime at all, which is a different case from
        // one that cannot be read.
        const auto instance = [&](const QJsonObject& original) {
            QJsonObject extra{{"recurringEventId", "series"}};
            if (!original.isEmpty())
                extra.insert("originalStartTime", original);
            return timed(s, e, extra);
        };
        struct Case {
            const char* name;
            QJsonObject event;
            QString identity;
        };
        // The identity is the iCalUID, else the id, else empty. If the key recurringEventId is
        // present, even as null, "|" and the scheduled day follow. The day is a local one: 23:30Z
        // on the 10th is 01:30 on the 11th in Kyiv and 19:30 on the 10th in Havana. When the
        // scheduled start is absent or unreadable, the event's own start gives the day.
        const Case cases[] = {
            {"iCalUID", timed(s, e), "u1@google.com"},
            {"id without iCalUID", with(timed(s, e), {{"iCalUID", QJsonValue()}}), "e1"},
            {"neither", with(timed(s, e), {{"iCalUID", QJsonValue()}, {"id", QJsonValue()}}), ""},
            // Instances: the day they were scheduled for, kept when one is moved.
            {"instance on its day", instance({{"dateTime", utc(local(cal, 2025, 3, 11, 10))}}), "u1@google.com|2025-03-11"},
            {"instance moved from the day before", instance({{"dateTime", utc(local(cal, 2025, 3, 10, 10))}}),
             "u1@google.com|2025-03-10"},
            {"instance of an all-day series", instance({{"date", "2025-03-04"}}), "u1@google.com|2025-03-04"},
            {"the scheduled day is local",
             instance({{"dateTime", "2025-03-10T23:30:00Z"}}),
             kyivZone ? "u1@google.com|2025-03-11" : "u1@google.com|2025-03-10"},
            {"no scheduled start: the start's day", instance({}), "u1@google.com|2025-03-11"},
            {"a scheduled start that does not read: the start's day, not today",
             instance({{"dateTime", "2025-03-05T10:00:00"}}), "u1@google.com|2025-03-11"},
            {"recurringEventId of any value", with(timed(s, e), {{"recurringEventId", QJsonValue()}}),
             "u1@google.com|2025-03-11"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const auto event = Mapping::importEvent(c.event, from, QStringLiteral("Подія"), cal);
            ASSERT_TRUE(event);
            // The id is computed from the identity alone, so importing an event again gives the
            // same id, and an instance moved to another day keeps the one it had.
            EXPECT_EQ(event->id, QStringLiteral("cal") + CalendarExport::hashId(c.identity));
        }
        // The loop above gets its expectation from hashId itself and would not notice a change in
        // it. This fixed text would: such a change would give events already imported new ids.
        EXPECT_EQ(Mapping::importEvent(with(timed(s, e), {{"iCalUID", QJsonValue()}, {"id", QJsonValue()}}),
                                       from, {}, cal)->id,
                  QStringLiteral("calcbf29ce484222325"));

        // White space, including the line separator U+2028, is cut at both ends and kept between
        // words. A title that is blank, null or a number is replaced by the fallback text passed
        // in.
        const struct {
            QJsonValue summary;
            QString title;
        } titles[] = {
            {" \n Зустріч з Олею\t\n", "Зустріч з Олею"},
            {" \n\t \u2028", "Подія"},
            {QJsonValue(), "Подія"},
            {42, "Подія"},
        };
        for (const auto& t : titles) {
            SCOPED_TRACE(t.title.toStdString());
            EXPECT_EQ(Mapping::importEvent(with(timed(s, e), {{"summary", t.summary}}), from,
                                           QStringLiteral("Подія"), cal)->title, t.title);
        }

        const qint64 stamp = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
        // An offset is applied and fractions are rounded: 12:00:00.4996+02:00 is 10:00:00 UTC plus
        // 499.6 ms, which gives 500. A time without a zone, or one that cannot be read, counts as
        // changed at the moment of import.
        const struct {
            QJsonValue updated;
            qint64 changed;
        } changes[] = {
            {"2025-03-01T10:00:00.123Z", stamp + 123},
            {"2025-03-01T10:00:00Z", stamp},
            {"2025-03-01T12:00:00.4996+02:00", stamp + 500},
            {"2025-03-01T10:00:00", from},
            {"вчора", from},
            {QJsonValue(), from},
        };
        for (const auto& c : changes) {
            SCOPED_TRACE(c.updated.toString().toStdString());
            EXPECT_EQ(Mapping::importEvent(with(timed(s, e), {{"updated", c.updated}}), from, {}, cal)->changed,
                      c.changed);
        }
    }
}

TEST(GoogleMapping, ParseDateReadsOnlyZonedInternetDateTimes)
{
    const qint64 base = QDateTime(QDate(2025, 3, 9), QTime(10, 15, 30), Qt::UTC).toMSecsSinceEpoch();
    // Rounding applies to the signed total, not to the fraction alone. For 23:59:59.9995 before
    // 1970 the total is -1000 + 999.5 = -0.5 ms, which goes to -1; rounding the fraction first
    // would give -1000 + 1000 = 0. Offsets are subtracted, so 15:45:30+05:30 is 10:15:30 UTC.
    // Seconds, a capital T and Z, and the colon in the offset are required, and nothing may
    // surround the text. Second 60 is refused like any other value out of range.
    const struct {
        const char* text;
        std::optional<qint64> ms;
    } cases[] = {
        {"2025-03-09T10:15:30Z", base},
        {"2025-03-09T10:15:30.750Z", base + 750},
        {"2025-03-09T10:15:30.7Z", base + 700},
        {"2025-03-09T10:15:30.123456789Z", base + 123},
        {"2025-03-09T10:15:30.0005Z", base + 1},   // half a millisecond: away from zero
        {"2025-03-09T10:15:30.00049999Z", base},
        {"2025-03-09T12:15:30+02:00", base},
        {"2025-03-09T05:15:30.250-05:00", base + 250},
        {"2025-03-09T15:45:30+05:30", base},
        {"2025-03-09T10:15:30-00:00", base},
        {"1969-12-31T23:59:59.9995Z", -1},         // -0.5 ms: away from zero
        {"1969-12-31T23:59:59.9996Z", 0},
        {"2024-02-29T00:00:00Z", QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()},
        // Not instants, or not of this form.
        {"2025-03-09T10:15:30", std::nullopt},
        {"2025-03-09T10:15:30.750", std::nullopt},
        {"2025-03-09t10:15:30z", std::nullopt},
        {"2025-03-09 10:15:30Z", std::nullopt},
        {"2025-03-09T10:15Z", std::nullopt},
        {"2025-3-09T10:15:30Z", std::nullopt},
        {"2025-03-09T10:15:30.Z", std::nullopt},
        {"2025-03-09T10:15:30+0200", std::nullopt},
        {"2025-03-09T10:15:30+02", std::nullopt},
        {"2025-03-09T10:15:30Z ", std::nullopt},
        {" 2025-03-09T10:15:30Z", std::nullopt},
        {"2025-03-09", std::nullopt},
        {"", std::nullopt},
        // Every field within its range.
        {"2025-02-29T10:15:30Z", std::nullopt},
        {"2025-13-09T10:15:30Z", std::nullopt},
        {"2025-00-09T10:15:30Z", std::nullopt},
        {"2025-03-00T10:15:30Z", std::nullopt},
        {"2025-03-09T24:00:00Z", std::nullopt},
        {"2025-03-09T10:60:30Z", std::nullopt},
        {"2025-03-09T10:15:60Z", std::nullopt},
        {"2025-03-09T10:15:30+24:00", std::nullopt},
        {"2025-03-09T10:15:30+02:60", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Mapping::parseDate(QString::fromLatin1(c.text)), c.ms);
    }
}

TEST(GoogleMapping, ParseDayReadsThreeNumbersOfARealDate)
{
    // Havana is used because the result is the first instant of the day, which there is not always
    // midnight.
    const Calendar cal{QStringLiteral("America/Havana")};
    // The text is cut at hyphens, empty pieces and pieces that are no number are dropped, and
    // exactly three numbers must remain. So "2025-x-03-05" reads as 2025, 3, 5, while
    // "2025-03-05x" loses its last piece and has two left. A leading hyphen is a separator, not a
    // minus sign. A number too large to hold counts as no number, and year 0 is refused.
    const struct {
        const char* text;
        std::optional<qint64> day;
    } cases[] = {
        {"2025-03-05", local(cal, 2025, 3, 5)},
        {"2025--03-05", local(cal, 2025, 3, 5)},  // two hyphens act as one
        {"-2025-03-05-", local(cal, 2025, 3, 5)},
        {"2025-+3-5", local(cal, 2025, 3, 5)},
        {"2025-x-03-05", local(cal, 2025, 3, 5)}, // a piece that is no number is dropped
        {"2024-02-29", local(cal, 2024, 2, 29)},
        {"2025-03-09", local(cal, 2025, 3, 9, 1)}, // the day's midnight is skipped
        {"2025-03", std::nullopt},
        {"20250305", std::nullopt},
        {"2025-03-05-07", std::nullopt},
        {"2025-03-05x", std::nullopt},
        {"", std::nullopt},
        // Strict: no rolling into the next month or year.
        {"2025-02-30", std::nullopt},
        {"2025-02-29", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"2025-00-10", std::nullopt},
        {"2025-04-31", std::nullopt},
        {"0-03-05", std::nullopt},
        {"2025-03-99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Mapping::parseDay(QString::fromLatin1(c.text), cal), c.day);
    }
}

TEST(GoogleMapping, ExportMarkersAndOwnEvents)
{
    using Marker = Mapping::Marker;
    // The two sources treat a bad version differently. In the properties the task id is enough,
    // and a version that is missing, unreadable or too large becomes 0. In a description link a
    // version too large to hold means no marker. The link also needs a task id and a lower-case
    // scheme, its id is percent-decoded, the first link wins, and text after the digits is
    // ignored.
    const struct {
        const char* event;
        std::optional<Marker> marker;
    } markers[] = {
        {R"({"extendedProperties":{"private":{"moxiwell":"1","moxiwellTask":"t1","moxiwellV":"17"}}})", Marker{"t1", 17}},
        {R"({"extendedProperties":{"private":{"moxiwellTask":"t1","moxiwellV":"+5"}}})", Marker{"t1", 5}},
        {R"({"extendedProperties":{"private":{"moxiwellTask":"t1","moxiwellV":"v2"}}})", Marker{"t1", 0}},
        {R"({"extendedProperties":{"private":{"moxiwellTask":"t1","moxiwellV":"99999999999999999999"}}})", Marker{"t1", 0}},
        {R"({"extendedProperties":{"private":{"moxiwellTask":""}}})", Marker{"", 0}},
        {R"({"extendedProperties":{"private":{"moxiwell":"1"}}})", std::nullopt},
        {R"({"extendedProperties":{"shared":{"moxiwellTask":"t1"}}})", std::nullopt},
        // The properties win over the description.
        {R"({"extendedProperties":{"private":{"moxiwellTask":"t1","moxiwellV":"3"}},
             "description":"Moxiwell: moxiwell://task/t2?v=4"})", Marker{"t1", 3}},
        // Properties that are not all texts do not count; the description still does.
        {R"({"extendedProperties":{"private":{"moxiwellTask":"t1","moxiwellV":3}},
             "description":"Moxiwell: moxiwell://task/t2?v=4"})", Marker{"t2", 4}},
        {R"({"description":"Нотатки\nMoxiwell: moxiwell://task/abc_1-Z9?v=1750000000000 і далі"})",
         Marker{"abc_1-Z9", 1750000000000}},
        {R"({"description":"moxiwell://task/a?v=1 moxiwell://task/b?v=2"})", Marker{"a", 1}},
        {R"({"description":"moxiwell://task/a?v=99999999999999999999"})", std::nullopt},
        {R"({"description":"moxiwell://task/a.b?v=1"})", Marker{"a.b", 1}},
        {R"({"description":"moxiwell://task/a%5Bb%5D?v=-2"})", Marker{"a[b]", -2}},
        {R"({"description":"moxiwell://task/?v=1"})", std::nullopt},
        {R"({"description":"Moxiwell://task/a?v=1"})", std::nullopt},
        {R"({"description":5})", std::nullopt},
    };
    for (const auto& m : markers) {
        SCOPED_TRACE(m.event);
        EXPECT_EQ(Mapping::exportMarker(json(m.event)), m.marker);
    }

    const Calendar cal = kyiv();
    // The event has no end, as only its start is needed here. The spaces around the title are
    // deliberate: they must be kept, whereas importing an event trims them.
    const QJsonObject own = json(R"({"id":"ev_1","iCalUID":"ev_1@google.com","summary":" Купити хліб ",
        "start":{"dateTime":"2025-03-09T08:15:30.000Z","timeZone":"Europe/Kyiv"},
        "extendedProperties":{"private":{"moxiwellTask":"t1","moxiwellV":"17"}}})");
    const qint64 start = QDateTime(QDate(2025, 3, 9), QTime(8, 15, 30), Qt::UTC).toMSecsSinceEpoch();
    // An own event needs a marker, an id and a readable start, and must not be cancelled. The rest
    // has fallbacks: without an iCalUID the id is used twice, and without a summary the title is
    // empty. An all-day start gives the last millisecond of that day as the due time.
    const struct {
        const char* name;
        QJsonObject event;
        std::optional<CalendarExport::OwnEvent> own;
    } cases[] = {
        {"timed", own, CalendarExport::OwnEvent{"ev_1", "ev_1@google.com", "t1", 17, " Купити хліб ", start}},
        {"all-day, without iCalUID or summary",
         with(own, {{"start", QJsonObject{{"date", "2025-03-05"}}}, {"iCalUID", QJsonValue()}, {"summary", QJsonValue()}}),
         CalendarExport::OwnEvent{"ev_1", "ev_1", "t1", 17, "", lastMs(cal, 2025, 3, 5)}},
        {"no marker", with(own, {{"extendedProperties", QJsonValue()}}), std::nullopt},
        {"cancelled", with(own, {{"status", "cancelled"}}), std::nullopt},
        {"no id", with(own, {{"id", QJsonValue()}}), std::nullopt},
        {"no start", with(own, {{"start", QJsonValue()}}), std::nullopt},
        {"a start without a zone", with(own, {{"start", QJsonObject{{"dateTime", "2025-03-09T10:15:30"}}}}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Mapping::ownEvent(c.event, cal), c.own);
    }
}

TEST(GoogleMapping, EventBodiesReadBackAsTheirDrafts)
{
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        const Calendar cal{QString::fromLatin1(zone)};
        // The extra 750 ms show what happens to a part of a second: it is cut off, not rounded up
        // to 10:15:31.
        const qint64 timedDue = local(cal, 2025, 3, 9, 10, 15, 30) + 750;
        const CalendarExport::Draft timedDraft{QStringLiteral("ev_1"), "t1", 1750000000123, "Купити \"хліб\"", timedDue};
        const QJsonObject body = Mapping::eventBody(timedDraft, QString::fromLatin1(zone), cal);
        // The event starts at the due time in whole seconds and lasts 30 minutes, 10:15:30 to
        // 10:45:30 local time. The version is written twice, in the link and in the private
        // properties, there as text, because a number among those properties would make the marker
        // unreadable.
        const QJsonObject expected{
            {"summary", "Купити \"хліб\""},
            {"start", QJsonObject{{"dateTime", utc(timedDue - 750)}, {"timeZone", zone}}},
            {"end", QJsonObject{{"dateTime", utc(timedDue - 750 + 30 * 60'000)}, {"timeZone", zone}}},
            {"description", "Moxiwell: moxiwell://task/t1?v=1750000000123"},
            {"reminders", QJsonObject{{"useDefault", false}, {"overrides", QJsonArray()}}},
            {"extendedProperties",
             QJsonObject{{"private", QJsonObject{{"moxiwell", "1"}, {"moxiwellTask", "t1"}, {"moxiwellV", "1750000000123"}}}}},
        };
        // The whole body is compared, so a member added to it by mistake fails too.
        EXPECT_EQ(body, expected);
        EXPECT_TRUE(body.value("start")["dateTime"].toString().endsWith(u".000Z"));

        // A date-only due ends on the following date, also across the skipped midnight.
        const CalendarExport::Draft dayDraft{std::nullopt, "t2", 7, "Свято", lastMs(cal, 2025, 3, 8)};
        // The zone name is UTC although the calendar is not, because a date-only event takes its
        // day from the calendar. In Havana 23:59:59.999 on the 8th is already 04:59:59.999 on the
        // 9th in UTC, so working in UTC would give the wrong date.
        const QJsonObject dayBody = Mapping::eventBody(dayDraft, QStringLiteral("UTC"), cal);
        EXPECT_EQ(dayBody.value("start"), QJsonObject({{"date", "2025-03-08"}}));
        EXPECT_EQ(dayBody.value("end"), QJsonObject({{"date", "2025-03-09"}}));
        // The dates were compared one by one, so the count shows that the all-day body has as many
        // members as the timed one.
        EXPECT_EQ(dayBody.size(), 6);

        // What the export writes, it reads back as its own event: same task, version, title
        // and due (to the second); from the description alone too, whatever the task's id.
        const CalendarExport::Draft oddDraft{std::nullopt, "a[b] ü?v=1", -3, "Дзвінок", timedDue};
        QJsonObject oddBody = Mapping::eventBody(oddDraft, QString::fromLatin1(zone), cal);
        // Leaves the link in the description as the only source of the marker. The task id holds
        // "?v=1" itself, so without escaping it would end early and the version would read as 1
        // instead of -3.
        oddBody.remove("extendedProperties");
        for (const auto& [draft, written] : {std::pair{timedDraft, body}, std::pair{dayDraft, dayBody},
                                             std::pair{oddDraft, oddBody}}) {
            // A body carries no id of its own, and without one ownEvent() returns nothing, so one
            // is added as if the event had been stored.
            const auto own = Mapping::ownEvent(with(written, {{"id", "ev_9"}}), cal);
            ASSERT_TRUE(own);
            EXPECT_EQ(own->taskId, draft.taskId);
            EXPECT_EQ(own->v, draft.v);
            EXPECT_EQ(own->title, draft.title);
            // Compared in whole seconds, because the timed body lost its 750 ms on writing.
            EXPECT_EQ(own->due / 1000, draft.due / 1000);
            // An import one hour before the due time would accept these events if they had no
            // marker: the timed ones lie ahead and the all-day one starts that same day. The
            // marker is thus the only reason for the empty result.
            EXPECT_FALSE(Mapping::importEvent(with(written, {{"id", "ev_9"}}), draft.due - hour, {}, cal))
                << "an exported event is never imported";
        }
    }
    EXPECT_EQ(Mapping::zoneName(kyiv()), QStringLiteral("Europe/Kyiv"));
    // A calendar made with an unknown zone still has to yield a name that can be written into an
    // event, and that name is UTC.
    EXPECT_EQ(Mapping::zoneName(Calendar(QStringLiteral("No/Such_Zone"))), QStringLiteral("UTC"));
    // One millisecond before 1970 belongs to the second before it. Dividing towards zero would
    // give second 0 and a negative remainder instead of 23:59:59.999.
    EXPECT_EQ(Mapping::isoText(-1), QStringLiteral("1969-12-31T23:59:59.999Z"));
}
