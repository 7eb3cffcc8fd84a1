// The bridge's rules over plain events: the task link, which events are imported and with
// which ids, own events, what a draft writes, and the sources' objects.
#include "calendar/local/bridge_rules.h"

#include "calendar/export/helpers.h"
#include "support/kyiv.h"
#include "support/print_qstring.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// The tests below expect the task id abc123 and the version 1740000000000 from this link.
const QString linkText = QStringLiteral("moxiwell://task/abc123?v=1740000000000");

// A timed event from 12:00 to 13:00 that passes the import rules as it stands, so a test changes
// only what it is about. The spaces around the title and the two different ids are there to show
// trimming and which id is chosen.
LocalEvent event(const Calendar& cal)
{
    LocalEvent e;
    e.eventId = QStringLiteral("e.ics");
    e.itemId = QStringLiteral("work/e.ics");
    e.externalId = QStringLiteral("uid-1");
    e.title = QStringLiteral(" Lunch \n");
    e.start = local(cal, 2025, 3, 10, 12);
    e.end = local(cal, 2025, 3, 10, 13);
    e.lastModified = 1'700'000'000'000;
    return e;
}

} // namespace

// Only the URL and the notes are set; the rest of the event stays at its defaults.
TEST(BridgeRules, FindsTheTaskLink)
{
    struct Case {
        const char* name;
        std::optional<QString> url;
        std::optional<QString> notes;
        std::optional<CalendarExport::TaskLink> expected;
    };
    const CalendarExport::TaskLink found{QStringLiteral("abc123"), 1'740'000'000'000};
    // The URL is looked at first. If it uses the product's scheme it settles the answer, even when
    // it holds no task link and the notes do; any other URL leaves the decision to the notes. A
    // version of twenty nines does not fit into 64 bits, and then the whole link is refused, not
    // cut down to some other number.
    const Case cases[] = {
        {"in the URL", linkText, std::nullopt, found},
        {"in the notes after other text", std::nullopt, QStringLiteral("Note.\nMoxiwell: ") + linkText, found},
        {"a product URL without a link decides alone", QStringLiteral("moxiwell://other"),
         QStringLiteral("Moxiwell: ") + linkText, std::nullopt},
        {"another URL: the notes are read", QStringLiteral("https://example.org"), linkText, found},
        {"a version beyond 64 bits", std::nullopt,
         QStringLiteral("moxiwell://task/abc?v=99999999999999999999"), std::nullopt},
        {"no link", std::nullopt, QStringLiteral("Moxiwell"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalEvent e;
        e.url = c.url;
        e.notes = c.notes;
        EXPECT_EQ(CalendarExport::taskLink(e), c.expected);
    }
}

TEST(BridgeRules, ChoosesTheEventsToImport)
{
    const Calendar cal = kyiv();
    // Halfway through the plain event, which has started but not ended.
    const qint64 now = local(cal, 2025, 3, 10, 12, 30);
    const qint64 today = cal.startOfDay(now);
    struct Case {
        const char* name;
        // Applied to a fresh event for each case, so changes do not add up.
        std::function<void(LocalEvent&)> change;
        bool imported;
    };
    // In an attendee the first flag marks the user and the second a refusal. A timed event must
    // end after now: one ending at exactly 12:30 is already over. An all-day event is judged by
    // its start instead, so one that began yesterday is left out although it is still running.
    const Case cases[] = {
        {"a plain event still running", [](LocalEvent&) {}, true},
        {"an own event", [](LocalEvent& e) { e.notes = QStringLiteral("Moxiwell: ") + linkText; }, false},
        {"cancelled", [](LocalEvent& e) { e.cancelled = true; }, false},
        {"declined by the user",
         [](LocalEvent& e) { e.attendees = {{false, false}, {true, true}}; }, false},
        {"declined by another", [](LocalEvent& e) { e.attendees = {{false, true}}; }, true},
        {"only the user's first answer counts",
         [](LocalEvent& e) { e.attendees = {{true, false}, {true, true}}; }, true},
        {"ends exactly now", [&](LocalEvent& e) { e.end = now; }, false},
        {"ended a millisecond ago", [&](LocalEvent& e) { e.end = now - 1; }, false},
        {"all-day today",
         [&](LocalEvent& e) { e.allDay = true, e.start = today, e.end = cal.startOfNextDay(now); },
         true},
        {"all-day since yesterday, running today",
         [&](LocalEvent& e) {
             e.allDay = true, e.start = cal.startOfDayAfter(now, -1), e.end = cal.startOfNextDay(now);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalEvent e = event(cal);
        c.change(e);
        EXPECT_EQ(CalendarExport::importDictionary(e, today, now, cal).has_value(), c.imported);
    }
}

TEST(BridgeRules, ImportedObjectsCarryTheirIdentityDueAndChange)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 10, 12, 30);
    const qint64 today = cal.startOfDay(now);
    // Unwraps the result at once, so it is meant for events that the rules import.
    const auto object = [&](const LocalEvent& e) {
        return *CalendarExport::importDictionary(e, today, now, cal);
    };

    LocalEvent e = event(cal);
    QJsonObject o = object(e);
    // The id is built from the external id, so reading the same event again gives the same object.
    EXPECT_EQ(o.value("id").toString(), "cal" + CalendarExport::hashId(QStringLiteral("uid-1")));
    EXPECT_EQ(o.value("title").toString(), "Lunch");
    EXPECT_EQ(o.value("due").toInteger(), e.start);
    EXPECT_EQ(o.value("changed").toInteger(), 1'700'000'000'000);

    // With these gone, the item id takes over as identity, now stands in for the change time, and
    // the title becomes an empty string instead of a missing member.
    e.externalId.clear();
    e.lastModified.reset();
    e.title.reset();
    o = object(e);
    EXPECT_EQ(o.value("id").toString(), "cal" + CalendarExport::hashId(QStringLiteral("work/e.ics")));
    EXPECT_EQ(o.value("changed").toInteger(), now);
    EXPECT_EQ(o.value("title").toString(), "");

    // Occurrences: one id per scheduled date, kept by an occurrence moved to another day.
    LocalEvent occurrence = event(cal);
    // With recurrence the external id is the same for the whole series, so the scheduled date is
    // joined to it before hashing.
    occurrence.hasRecurrenceRules = true;
    occurrence.occurrenceDate = occurrence.start;
    LocalEvent moved = event(cal);
    // A detached occurrence carries no recurrence rules of its own here, yet must still be treated
    // as part of the series.
    moved.detached = true;
    moved.occurrenceDate = occurrence.start;
    moved.start = local(cal, 2025, 3, 11, 9);
    moved.end = moved.start + 3'600'000;
    EXPECT_EQ(object(occurrence).value("id").toString(),
              "cal" + CalendarExport::hashId(QStringLiteral("uid-1|2025-03-10")));
    // Moved from the 10th to the 11th, the occurrence keeps the id of the 10th while its due
    // follows the new start.
    EXPECT_EQ(object(moved).value("id"), object(occurrence).value("id"));
    EXPECT_EQ(object(moved).value("due").toInteger(), moved.start);

    LocalEvent allDay = event(cal);
    allDay.allDay = true;
    allDay.start = local(cal, 2025, 3, 12);
    allDay.end = local(cal, 2025, 3, 13);
    // An all-day event is due at the last millisecond of its first day; its end, midnight of the
    // 13th, is exclusive and plays no part.
    EXPECT_EQ(text(cal, object(allDay).value("due").toInteger()), "2025-03-12 23:59:59.999");
}

TEST(BridgeRules, OwnEventsCarryTheirLink)
{
    const Calendar cal = kyiv();
    LocalEvent e = event(cal);
    const qint64 from = local(cal, 2025, 3, 9);
    EXPECT_FALSE(CalendarExport::ownEventDictionary(e, from, cal)); // no linkText
    e.url = linkText;
    // Without an external id the uid below has to come from the item id.
    e.externalId.clear();
    const QJsonObject o = *CalendarExport::ownEventDictionary(e, from, cal);
    // The title comes back exactly as stored, spaces and line break included, whereas an imported
    // event has it trimmed.
    EXPECT_EQ(o, (QJsonObject{{"eventId", "e.ics"},
                             {"uid", "work/e.ics"},
                             {"taskId", "abc123"},
                             {"v", qint64(1'740'000'000'000)},
                             {"title", " Lunch \n"},
                             {"due", e.start}}));
    // The start is what counts: with from one millisecond after it the event is left out, although
    // it runs on for almost an hour.
    EXPECT_FALSE(CalendarExport::ownEventDictionary(e, e.start + 1, cal)); // began before from
}

TEST(BridgeRules, DraftsBecomeTimedOrAllDayEvents)
{
    const Calendar cal = kyiv();
    // The extra 750 ms must be gone from the event written below.
    const qint64 tenish = local(cal, 2025, 3, 10, 10) + 750;
    // The last instant of a day is how a due without a time is kept, and it is what makes a draft
    // an all-day event.
    const qint64 dateOnly = cal.endOfDay(local(cal, 2025, 3, 11));

    const auto timed = CalendarExport::draftFields(
        QJsonObject{{"taskId", "t1"}, {"v", 5}, {"title", "Call"}, {"due", tenish}}, cal);
    ASSERT_TRUE(timed);
    // The start is 10:00:00.000 and the end 1,800,000 ms later, so a timed draft takes half an
    // hour. The link is written twice, in the URL and in the notes, the two places where taskLink
    // looks for it.
    EXPECT_EQ(*timed, (CalendarExport::EventFields{QStringLiteral("Call"), false, tenish - 750,
                                                   tenish - 750 + 1'800'000,
                                                   QStringLiteral("moxiwell://task/t1?v=5"),
                                                   QStringLiteral("Moxiwell: moxiwell://task/t1?v=5")}));

    const auto allDay = CalendarExport::draftFields(QJsonObject{{"taskId", "t2"}, {"due", dateOnly}}, cal);
    ASSERT_TRUE(allDay);
    EXPECT_TRUE(allDay->allDay);
    EXPECT_EQ(text(cal, allDay->start), "2025-03-11 00:00:00.000");
    // The end is the first instant of the next day, so the event covers the 11th alone.
    EXPECT_EQ(text(cal, allDay->end), "2025-03-12 00:00:00.000");
    EXPECT_EQ(allDay->title, "");
    EXPECT_EQ(allDay->url, QStringLiteral("moxiwell://task/t2?v=0")); // no "v": version 0

    // Any id gives a link that is a valid URL, and titles are written as files keep them.
    const auto spaced = CalendarExport::draftFields(
        QJsonObject{{"taskId", "a b"}, {"title", " Call\r "}, {"due", tenish}}, cal);
    // The space in the id is escaped in both copies of the link, and the title loses its outer
    // spaces and the carriage return.
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->url, "moxiwell://task/a%20b?v=0");
    EXPECT_EQ(spaced->notes, "Moxiwell: moxiwell://task/a%20b?v=0");
    EXPECT_EQ(spaced->title, "Call");

    // A draft needs a task id and a numeric due; without the first, or with the due given as text,
    // there are no fields to write.
    EXPECT_FALSE(CalendarExport::draftFields(QJsonObject{{"due", tenish}}, cal));
    EXPECT_FALSE(CalendarExport::draftFields(QJsonObject{{"taskId", "t"}, {"due", "10"}}, cal));
}

TEST(BridgeRules, SourcesAndTheirColours)
{
    // A colour is taken when it is "#" with six or eight hex digits. It is put in upper case, the
    // last two of eight digits and a trailing line break are dropped, and anything else, the
    // three-digit form included, becomes the grey used for no colour.
    const std::pair<std::optional<QString>, const char*> colours[] = {
        {std::nullopt, "#8E8E93"},        {QStringLiteral("#a1b2c3"), "#A1B2C3"},
        {QStringLiteral("#A1B2C3FF\n"), "#A1B2C3"}, {QStringLiteral("#abc"), "#8E8E93"},
        {QStringLiteral("red"), "#8E8E93"},
    };
    for (const auto& [colour, expected] : colours) {
        SCOPED_TRACE(colour.value_or(QStringLiteral("none")).toStdString());
        EXPECT_EQ(CalendarExport::hexColor(colour), QLatin1String(expected));
    }
    const LocalCalendarInfo work{QStringLiteral("work"), QStringLiteral("Робота"), std::nullopt, false};
    // The second argument is the id of the default calendar; it equals this calendar's own id,
    // hence "default" is true. A missing colour gives the same grey as above.
    EXPECT_EQ(CalendarExport::sourceDictionary(work, QStringLiteral("work")),
              (QJsonObject{{"id", "work"}, {"title", "Робота"}, {"source", ""}, {"color", "#8E8E93"},
                           {"suggested", false}, {"writable", false}, {"default", true}}));
}
