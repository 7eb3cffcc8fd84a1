// The calendar operations against the fake Google on 127.0.0.1: the calendar list, the events
// of the chosen calendars, the events the export wrote, and writing a plan.
#include "google_fixture.h"

#include "support/kyiv.h"
#include "support/log_capture.h"
#include "support/print_qstring.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace moxiwell;
using namespace moxiwell::test;
using CalendarExport::Draft;
using CalendarExport::OwnEvent;

namespace {

using Reply = FakeGoogle::Reply;
// Milliseconds, the unit of every qint64 time passed around below.
constexpr qint64 hour = 3'600'000;

// Gives the form in which the client's own timeMin and timeMax are compared too: midnight in Kyiv
// on 15 June 2025 plus 123 ms becomes "2025-06-14T21:00:00.123Z".
QString utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Builds an event with the bare minimum of fields. It has no status and no extended properties, so
// a test adds what it needs: "cancelled" by insert, the export's marks through exported().
QJsonObject timedEvent(const QString& id, const QString& summary, qint64 start, qint64 end)
{
    return {{"id", id},
            {"summary", summary},
            {"start", QJsonObject{{"dateTime", utc(start)}}},
            {"end", QJsonObject{{"dateTime", utc(end)}}}};
}

// Works on its own copy of the event, so the caller's object stays unmarked. The two private
// properties are what tell an event written by the export from a foreign one; moxiwellV is a
// string here, while the OwnEvent read back is expected to carry the number 1.
QJsonObject exported(QJsonObject event, const QString& taskId)
{
    event.insert("extendedProperties",
                 QJsonObject{{"private", QJsonObject{{"moxiwellTask", taskId}, {"moxiwellV", "1"}}}});
    return event;
}

// Keeps the Calendar API requests in the order they arrived and drops those to other paths, so
// that requests made for signing in do not disturb a comparison. The target is used rather than
// the path because the id test needs the percent escapes as they were sent.
std::vector<std::string> methodsAndTargets(const std::vector<FakeGoogle::Request>& requests)
{
    std::vector<std::string> seen;
    for (const auto& r : requests) {
        // rfind with position 0 is a test for the prefix. The prefix matched ends in a slash and
        // the part cut off does not, so "/calendar/v3/calendars/out/events" becomes
        // "/calendars/out/events".
        if (r.path.rfind("/calendar/v3/", 0) == 0)
            seen.push_back(r.method + " " + r.target.substr(std::string("/calendar/v3").size()));
    }
    return seen;
}

// Reduces events to their titles in the order received, so a comparison checks order and count as
// well.
QStringList titles(const QList<CalendarEvent>& events)
{
    QStringList out;
    for (const CalendarEvent& e : events)
        out.append(e.title);
    return out;
}

} // namespace

// Checks both sides of the connection: an empty list that is still a result while disconnected,
// then two pages joined into one list.
TEST_F(GoogleTest, CalendarsAreListedOnlyWhileConnected)
{
    await(client->loaded());
    const auto none = await(client->calendars());
    ASSERT_TRUE(none.done);
    // The value must be present and empty: a missing value would not compare equal to an empty
    // list.
    EXPECT_EQ(none.value, QList<CalendarSource>());
    EXPECT_TRUE(fake.requests().empty()) << "no request while disconnected";

    connectAccount();
    std::vector<FakeGoogle::Request> seen;
    // Answers by page: a request without pageToken gets the first page and the token "p2", any
    // other gets the last page, which carries no token and so ends the paging. The handler keeps a
    // reference to seen, which therefore has to outlive the requests.
    fake.onApi("GET", "/users/me/calendarList", [&seen](const FakeGoogle::Request& r) {
        seen.push_back(r);
        if (r.queryValue("pageToken").empty())
            return Reply{200, R"({"items":[{"id":"b","summary":"Друга","accessRole":"owner","primary":true}],
                                  "nextPageToken":"p2"})"};
        return Reply{200, R"({"items":[{"id":"a","summary":"Перша"},
                                       {"id":"uk.ukrainian#holiday@group.v.calendar.google.com"}]})"};
    });
    const auto listed = await(client->calendars());
    ASSERT_FALSE(listed.error) << failureOf(listed).toStdString();
    const QString account = QStringLiteral("Google \u00B7 tester@example.com");
    // Each id gets the prefix "g:", and a calendar without a summary is titled by its id, as the
    // holiday one shows. The replies name no colour, yet all three are expected with the same one.
    const QList<CalendarSource> expected{
        {"g:b", "Друга", account, "#4285F4", true, true, true},
        {"g:a", "Перша", account, "#4285F4", true, false, false},
        {"g:uk.ukrainian#holiday@group.v.calendar.google.com", "uk.ukrainian#holiday@group.v.calendar.google.com",
         account, "#4285F4", false, false, false},
    };
    EXPECT_EQ(listed.value, expected) << "Google's order, nothing dropped or sorted";
    // One request for each page; the loop below makes sure that the second page is asked for with
    // the same access filter as the first.
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& r : seen) {
        EXPECT_EQ(r.queryValue("minAccessRole"), "reader");
    }
}

TEST_F(GoogleTest, EventsOfTheChosenCalendarsSkipOneThatFailsUntilTheGrantIsRefused)
{
    const Calendar cal = kyiv();
    client->setCalendar(cal);
    // 15:00 in Kyiv. The events below are placed by whole hours after it, so they fall inside the
    // 30 days asked for.
    const qint64 from = local(cal, 2025, 6, 16, 15);
    const QString title = QStringLiteral("Подія з календаря");

    // Only calendars of this computer: no request, connected or not.
    await(client->loaded());
    // The first pass runs disconnected and the second connected, because calendars of this
    // computer must give the same empty result in both.
    for (int connected = 0; connected < 2; ++connected) {
        if (connected)
            connectAccount();
        // "x:g:2" contains "g:" but does not begin with it, so it must not be taken for a Google
        // calendar.
        const auto local = await(client->events({QStringLiteral("local-1"), QStringLiteral("x:g:2")}, from, 30, title));
        EXPECT_EQ(local.value, QList<CalendarEvent>());
        EXPECT_TRUE(methodsAndTargets(fake.requests()).empty());
        if (!connected) {
            // A Google calendar asked for while disconnected is a failure, not an empty read.
            const auto asked = await(client->events({QStringLiteral("g:a@example.com")}, from, 30, title));
            EXPECT_EQ(failureOf(asked), QStringLiteral("Google Calendar is not connected"));
        }
    }

    fake.addCalendar("a@example.com");
    fake.putEvent("a@example.com", timedEvent("a1", "Перша", from + hour, from + 2 * hour));
    // Same hours as the first event, so its status is the one thing that can keep it out of the
    // titles expected below.
    QJsonObject cancelled = timedEvent("a2", "Скасована", from + hour, from + 2 * hour);
    cancelled.insert("status", "cancelled");
    fake.putEvent("a@example.com", cancelled);
    // An empty summary: the title passed to events() has to stand in for it.
    fake.putEvent("a@example.com", timedEvent("a3", "", from + 3 * hour, from + 4 * hour));
    fake.addCalendar("b");
    fake.putEvent("b", timedEvent("b1", "Друга", from + hour, from + 2 * hour));
    // "g:gone" was never added to the fake and so fails. It stands before "g:b" on purpose: the
    // events of b can appear in the result only if the read goes on past the failure.
    const QStringList sources{QStringLiteral("g:a@example.com"), QStringLiteral("local-1"),
                              QStringLiteral("g:gone"), QStringLiteral("g:b")};
    {
        LogCapture log;
        const auto read = await(client->events(sources, from, 30, title));
        ASSERT_FALSE(read.error) << failureOf(read).toStdString();
        EXPECT_EQ(titles(*read.value), (QStringList{"Перша", title, "Друга"}));
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                                   R"(google calendar skipped: Google Calendar 404: {"error":{"code":404,"message":"Not Found"}})")});
        std::vector<std::string> paths;
        for (const auto& r : fake.requests())
            paths.push_back(r.path);
        // The last request is the one for b, so the 404 did not end the read.
        EXPECT_EQ(paths.back(), "/calendar/v3/calendars/b/events");
    }

    // Google refuses the grant while the read runs (the tokens are refreshed before each
    // calendar): the whole read fails, and the account counts as disconnected.
    fake.setExpiresIn(60);
    // Connecting again after setExpiresIn(60) is what gives the account short-lived tokens; those
    // from the first connection were issued before that call.
    connectAccount();
    // The request that revokes the grant still succeeds itself. The refusal is therefore met on
    // the way to the next Google calendar, "g:gone", and not while reading a.
    fake.onApi("GET", "/calendars/a@example.com/events", [this](const FakeGoogle::Request&) {
        fake.revokeGrants();
        return Reply{200, R"({"items":[]})"};
    });
    // The fake keeps the requests of the earlier read, which did ask for b, so the check below
    // counts from this index on.
    const std::size_t before = fake.requests().size();
    LogCapture log;
    const auto refused = await(client->events(sources, from, 30, title));
    ASSERT_TRUE(refused.done);
    EXPECT_EQ(failureOf(refused), QStringLiteral("Token has been expired or revoked."));
    // No partial result either, although the first calendar had been read without an error.
    EXPECT_FALSE(refused.value);
    EXPECT_FALSE(client->email());
    EXPECT_TRUE(log.lines().isEmpty()) << "not logged as one skipped calendar";
    std::vector<std::string> after;
    for (std::size_t i = before; i < fake.requests().size(); ++i)
        after.push_back(fake.requests()[i].path);
    EXPECT_EQ(std::count(after.begin(), after.end(), "/calendar/v3/calendars/b/events"), 0)
        << "nothing is asked after the refusal";
}

// The number of days counts dates, not spans of 24 hours. From 29 March in Kyiv, midnight at UTC+2
// is 22:00Z the day before, and midnight 30 dates later at UTC+3 is 21:00Z: 719 hours in all.
// Adding 720 hours would end the window an hour late.
TEST_F(GoogleTest, TheEventsWindowRunsFromLocalMidnightToLocalMidnight)
{
    connectAccount();
    fake.addCalendar("c");
    struct Case {
        const char* zone;
        int y, m, d, days;
        const char* timeMin;
        const char* timeMax;
    };
    const Case cases[] = {
        // The day before Kyiv's clocks move forward, and 30 dates on in summer time.
        {"Europe/Kyiv", 2025, 3, 29, 30, "2025-03-28T22:00:00.000Z", "2025-04-27T21:00:00.000Z"},
        {"Europe/Kyiv", 2025, 10, 25, 30, "2025-10-24T21:00:00.000Z", "2025-11-23T22:00:00.000Z"},
        // Havana's 2025-03-09 begins at 01:00: a window may start or end on it, or be one
        // day of 23 hours.
        {"America/Havana", 2025, 3, 8, 30, "2025-03-08T05:00:00.000Z", "2025-04-07T04:00:00.000Z"},
        {"America/Havana", 2025, 2, 7, 30, "2025-02-07T05:00:00.000Z", "2025-03-09T05:00:00.000Z"},
        {"America/Havana", 2025, 3, 9, 1, "2025-03-09T05:00:00.000Z", "2025-03-10T04:00:00.000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.m << "-" << c.d);
        const Calendar cal{QString::fromLatin1(c.zone)};
        client->setCalendar(cal);
        // The time passed in is 15:00 local, so the client has to go back to the start of that
        // date by itself.
        const auto read = await(client->events({QStringLiteral("g:c")}, local(cal, c.y, c.m, c.d, 15), c.days, {}));
        ASSERT_FALSE(read.error) << failureOf(read).toStdString();
        // The requests of all cases pile up in the same fake; the last one belongs to this case.
        const FakeGoogle::Request asked = fake.requests("/calendar/v3/calendars/c/events").back();
        // The whole query is compared, so an extra parameter fails the test as well as a missing
        // one.
        EXPECT_EQ(asked.query, (FakeGoogle::Params{{"singleEvents", "true"},
                                                   {"eventTypes", "default"},
                                                   {"timeMin", c.timeMin},
                                                   {"timeMax", c.timeMax},
                                                   {"maxResults", "2500"}}));
    }
}

// Covers what the time window alone cannot decide: an event that overlaps it but began earlier,
// one without the export's marks, and an all-day one that has no time of its own.
TEST_F(GoogleTest, OwnEventsAreTheExportedOnesThatBeganAtOrAfterFrom)
{
    const Calendar cal = kyiv();
    client->setCalendar(cal);
    connectAccount();
    const qint64 from = local(cal, 2025, 6, 15, 0) + 123; // the milliseconds are part of it
    const qint64 to = local(cal, 2025, 8, 14, 0);
    fake.addCalendar("out");
    // Ends an hour after from, so it reaches into the window; it has to be left out because of its
    // start.
    fake.putEvent("out", exported(timedEvent("running", "Почалась раніше", from - hour, from + hour), "t1"));
    fake.putEvent("out", exported(timedEvent("at-from", "Рівно", from, from + hour), "t2"));
    fake.putEvent("out", timedEvent("foreign", "Чужа", from + hour, from + 2 * hour));
    // The zero times are placeholders: the two inserts replace start and end with dates. The end
    // date is exclusive, so this is the single day of 15 June.
    QJsonObject day = exported(timedEvent("all-day", "Весь день", 0, 0), "t3");
    day.insert("start", QJsonObject{{"date", "2025-06-15"}});
    day.insert("end", QJsonObject{{"date", "2025-06-16"}});
    fake.putEvent("out", day);

    const auto own = await(client->ownEvents(QStringLiteral("g:out"), from, to));
    ASSERT_FALSE(own.error) << failureOf(own).toStdString();
    // An all-day event counts as beginning at the last millisecond of its date, 23:59:59.999.
    // Taken as midnight, it would lie 123 ms before from and be dropped.
    const QList<OwnEvent> expected{
        {"at-from", "at-from", "t2", 1, "Рівно", from},
        {"all-day", "all-day", "t3", 1, "Весь день", local(cal, 2025, 6, 15, 23, 59, 59) + 999},
    };
    EXPECT_EQ(*own.value, expected);
    // Unlike the query of events(), this one has no eventTypes. The 123 ms of from must reach
    // timeMin unrounded.
    EXPECT_EQ(fake.requests("/calendar/v3/calendars/out/events").back().query,
              (FakeGoogle::Params{{"singleEvents", "true"},
                                  {"timeMin", "2025-06-14T21:00:00.123Z"},
                                  {"timeMax", "2025-08-13T21:00:00.000Z"},
                                  {"maxResults", "2500"}}));
}

TEST_F(GoogleTest, IdsInPathsArriveWhole)
{
    connectAccount();
    // Every character that has a meaning in a URL, and the four that never need one.
    const std::string calendarId = "team/a%b?c_d#e@group.calendar.google.com";
    const std::string eventId = "ev/1%2?x#y@z_w-v.u~t";
    fake.addCalendar(calendarId);
    fake.putEvent(calendarId, exported(timedEvent(QString::fromStdString(eventId), "Стара", hour, 2 * hour), "t1"));
    const QString source = QStringLiteral("g:") + QString::fromStdString(calendarId);
    const Draft update{QString::fromStdString(eventId), "t1", 2, "Нова", local(kyiv(), 2025, 6, 20, 10)};

    ASSERT_FALSE(await(client->push(source, {}, {update}, {})).error);
    // Still one event: the update replaced the stored one instead of adding another.
    ASSERT_EQ(fake.events(calendarId).size(), 1u);
    EXPECT_EQ(fake.events(calendarId)[0].value("summary").toString(), QStringLiteral("Нова")) << "the event was found by its id";
    ASSERT_FALSE(await(client->push(source, {}, {}, {QString::fromStdString(eventId)})).error);
    EXPECT_TRUE(fake.events(calendarId).empty());

    // "-", ".", "_" and "~" may travel escaped or as themselves: the same URL (Qt's URLs
    // always send them as themselves).
    std::vector<std::string> sent = methodsAndTargets(fake.requests());
    // Rewrites each target in place. Just these four escapes are undone; undoing "%2F" or "%3F"
    // would hide the very difference the test looks for.
    for (std::string& target : sent) {
        const QString plain = QString::fromStdString(target)
                                  .replace("%2D", "-", Qt::CaseInsensitive)
                                  .replace("%2E", ".", Qt::CaseInsensitive)
                                  .replace("%5F", "_", Qt::CaseInsensitive)
                                  .replace("%7E", "~", Qt::CaseInsensitive);
        target = plain.toStdString();
    }
    // A percent sign in an id is escaped itself: "1%2?x" travels as "1%252%3Fx", and decoding it
    // once gives the id back.
    const std::string eventPath = "/calendars/team%2Fa%25b%3Fc_d%23e%40group.calendar.google.com"
                                  "/events/ev%2F1%252%3Fx%23y%40z_w-v.u~t";
    EXPECT_EQ(sent, (std::vector<std::string>{"PUT " + eventPath, "DELETE " + eventPath}));
}

TEST_F(GoogleTest, AnIdThatIsADotSegmentIsNeverSent)
{
    // Sent, "/events/.." would be resolved to the calendar itself: a delete of the calendar.
    connectAccount();
    fake.addCalendar("out");
    fake.putEvent("out", exported(timedEvent("e1", "Перша", hour, 2 * hour), "t1"));
    const qint64 due = local(kyiv(), 2025, 6, 20, 10);
    struct Case {
        QString id;
        QString asEvent; // the id as an event's path segment
    };
    // Escaping does not help with these two ids, since URL parsers may read "%2E%2E" as ".." as
    // well; hence the expected refusal instead of a request.
    for (const Case& c : {Case{".", "%2E"}, Case{"..", "%2E%2E"}}) {
        const QString& id = c.id;
        SCOPED_TRACE(id.toStdString());
        const QString refused = "Google Calendar path with a dot segment: /calendars/out/events/" + c.asEvent;
        // The id is tried in every place it can take in a path: as an event to delete and to
        // update, then as the calendar of a read and of a create.
        EXPECT_EQ(failureOf(await(client->push("g:out", {}, {}, {id}))), refused);
        EXPECT_EQ(failureOf(await(client->push("g:out", {}, {{id, "t1", 2, "Нова", due}}, {}))), refused);
        const QString calendar = "Google Calendar path with a dot segment: /calendars/" + id + "/events";
        EXPECT_EQ(failureOf(await(client->ownEvents("g:" + id, 0, hour))), calendar);
        EXPECT_EQ(failureOf(await(client->push("g:" + id, {{std::nullopt, "t1", 1, "Нова", due}}, {}, {}))), calendar);
    }
    // All eight calls must fail before anything goes out, and the calendar and its event are still
    // there.
    EXPECT_TRUE(methodsAndTargets(fake.requests()).empty());
    EXPECT_TRUE(fake.hasCalendar("out"));
    EXPECT_EQ(fake.events("out").size(), 1u);
}

TEST_F(GoogleTest, APushStopsAtItsFirstFailure)
{
    const Calendar cal = kyiv();
    client->setCalendar(cal);
    connectAccount();
    // Counts across both pushes of this test, as the handler holds it by reference: the first POST
    // succeeds and each later one gets a 500.
    int posts = 0;
    fake.onApi("POST", "/calendars/out/events", [&posts](const FakeGoogle::Request&) {
        return ++posts == 1 ? Reply{200, R"({"id":"new1"})"} : Reply{500, "backend error"};
    });
    const qint64 due = local(cal, 2025, 6, 20, 10);
    const QList<Draft> creates{{std::nullopt, "t1", 1, "Перша", due},
                               {std::nullopt, "t2", 1, "Друга", due},
                               {std::nullopt, "t3", 1, "Третя", due}};
    const QList<Draft> updates{{QStringLiteral("e4"), "t4", 1, "Четверта", due}};
    const auto pushed = await(client->push(QStringLiteral("g:out"), creates, updates, {QStringLiteral("e5")}));
    ASSERT_TRUE(pushed.done);
    EXPECT_EQ(failureOf(pushed), QStringLiteral("Google Calendar 500: backend error"));
    // The second create fails, so the third, the update of e4 and the delete of e5 are not sent.
    EXPECT_EQ(methodsAndTargets(fake.requests()),
              (std::vector<std::string>{"POST /calendars/out/events", "POST /calendars/out/events"}))
        << "the first create stays, nothing after the failure is sent";

    // An update without an event id cannot be sent: nothing is.
    const std::size_t before = fake.requests().size();
    const QList<Draft> noId{{std::nullopt, "t4", 1, "Четверта", due}};
    // The create in front of the bad update is valid. Were the drafts checked one by one while
    // sending, it would already have gone out, so the ids have to be checked before the first
    // request.
    const auto refused = await(client->push(QStringLiteral("g:out"), {creates[0]}, noId, {}));
    EXPECT_EQ(failureOf(refused), QStringLiteral("Google Calendar update without an event id"));
    EXPECT_EQ(fake.requests().size(), before);
}

// An event that no longer exists is what a delete wants to reach, so it must not stop the push the
// way other failures do.
TEST_F(GoogleTest, DeletesOfEventsAlreadyGoneGoOn)
{
    connectAccount();
    fake.addCalendar("out");
    fake.putEvent("out", timedEvent("e1", "Перша", hour, 2 * hour));
    fake.putEvent("out", timedEvent("e2", "Друга", hour, 2 * hour));
    // "never" was not stored at all, and the second "e1" meets an event that the first has just
    // removed.
    const auto pushed = await(client->push(QStringLiteral("g:out"), {}, {},
                                           {QStringLiteral("never"), QStringLiteral("e1"),
                                            QStringLiteral("e1"), QStringLiteral("e2")}));
    ASSERT_TRUE(pushed.done);
    EXPECT_FALSE(pushed.error) << failureOf(pushed).toStdString();
    // Each id is sent in the order given, the repeated one twice; duplicates are not merged.
    EXPECT_EQ(methodsAndTargets(fake.requests()),
              (std::vector<std::string>{"DELETE /calendars/out/events/never", "DELETE /calendars/out/events/e1",
                                        "DELETE /calendars/out/events/e1", "DELETE /calendars/out/events/e2"}));
    // e2 comes last in the list, so it is gone only if the push went on after both missing events.
    EXPECT_TRUE(fake.events("out").empty());
}
