/*
 * Sends requests through the connected client to the fake server and compares both directions:
 * what the client put on the wire, and what it made of each answer. A handler registered for a
 * method and path records the request and returns a prepared reply, and the same path is
 * registered again when the next case needs another answer. The client must be connected first,
 * since otherwise a read fails before anything is sent. Outcomes are read through failureOf, where
 * an empty string stands for no failure. Single requests are covered first, then the paged reads
 * that gather items over several requests.
 */
#include "google_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

using Reply = FakeGoogle::Reply;

// No whitespace between tokens, because the result is compared byte for byte with the body the
// server received.
std::string compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

TEST_F(GoogleTest, RequestStatusesBecomeObjectsOrFailures)
{
    // Without an account the cases below would fail with "not connected" instead of reaching the
    // handler.
    connectAccount();
    struct Case {
        const char* method;
        Reply reply;
        // Compared only when failure is empty, so the failing rows leave it blank.
        QJsonObject result;
        QString failure;
    };
    // An empty result beside an empty failure means success with an empty object. That holds for a
    // 204 even when a body follows, for a DELETE answered 404 or 410 (the event is gone either
    // way), and for a 200 whose body is empty, an array or plain text. The same 404 on a GET is a
    // failure carrying the body text, and a 302 is a failure too, not a redirect to follow.
    const Case cases[] = {
        {"GET", {200, R"({"a":1,"b":[true]})"}, QJsonObject{{"a", 1}, {"b", QJsonArray{true}}}, {}},
        {"POST", {204, R"({"ignored":1})"}, {}, {}},
        {"DELETE", {404, "gone"}, {}, {}},
        {"DELETE", {410, "gone"}, {}, {}},
        {"GET", {404, "Not here ї"}, {}, QStringLiteral("Google Calendar 404: Not here ї")},
        {"PUT", {401, R"({"error":"x"})"}, {}, QStringLiteral(R"(Google Calendar 401: {"error":"x"})")},
        {"GET", {500, ""}, {}, QStringLiteral("Google Calendar 500: ")},
        {"GET", {200, ""}, {}, {}},
        {"GET", {200, "[1,2]"}, {}, {}},
        {"GET", {200, "plain text", "text/plain"}, {}, {}},
        {"GET", {302, "", "text/plain", "/calendar/v3/moved"}, {}, QStringLiteral("Google Calendar 302: ")},
    };
    int calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.reply.status) + " " + c.reply.body);
        // The reply is copied into the handler, while the counter is shared by reference so that
        // it goes on across cases.
        fake.onApi(c.method, "/calendars/c/events", [&calls, reply = c.reply](const FakeGoogle::Request&) {
            ++calls;
            return reply;
        });
        // The counter runs over the whole table; the difference isolates this case.
        const int before = calls;
        network.clearConnectionCache(); // a 204 with a body leaves its body on the connection
        const auto answer = await(client->request(QString::fromLatin1(c.method), QStringLiteral("/calendars/c/events"), {}));
        // This covers the 401 and 500 rows as well: neither an expired-looking bearer nor a server
        // error leads to a second attempt here.
        EXPECT_EQ(calls - before, 1) << "one request, never retried";
        EXPECT_EQ(failureOf(answer), c.failure);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(answer.value, c.result);
        }
    }
    // The path is the Location of the 302 row; following it would have left a request here.
    EXPECT_TRUE(fake.requests("/calendar/v3/moved").empty()) << "the bearer went nowhere else";
}

TEST_F(GoogleTest, RequestsCarryTheBearerTheBodyAndAQueryThatReadsBackTheSame)
{
    connectAccount();
    FakeGoogle::Request seen;
    fake.onApi("POST", "/calendars/c/events", [&seen](const FakeGoogle::Request& r) {
        seen = r;
        return Reply{200, R"({"id":"e1"})"};
    });
    const QJsonObject body{{"summary", "Зустріч & \"план\""}};
    // The first value holds the characters that break a badly encoded query: a bare & would start
    // a new parameter, a bare + could read back as a space, and %d could be taken for an escape.
    // The second pair checks that a key with an empty value is still sent.
    const GoogleCalendar::Query query{{QStringLiteral("q"), QStringLiteral("a&b=c%d+e f/ї")},
                                      {QStringLiteral("x y"), QStringLiteral("")}};
    const auto answer = await(client->request(QStringLiteral("POST"), QStringLiteral("/calendars/c/events"), query, body));
    EXPECT_EQ(answer.value, (QJsonObject{{"id", "e1"}}));
    EXPECT_EQ(seen.headers["Authorization"], "Bearer " + client->tokens()->access.toStdString());
    EXPECT_EQ(seen.headers["Content-Type"], "application/json");
    EXPECT_EQ(seen.body, compact(body));
    // Compared after the server has decoded it, so the test fixes the meaning of the query and not
    // one particular encoding.
    EXPECT_EQ(seen.query, (FakeGoogle::Params{{"q", "a&b=c%d+e f/ї"}, {"x y", ""}}));

    // The handler assigns the whole request, so nothing of the POST above remains in the checks
    // that follow.
    fake.onApi("GET", "/calendars/c/events", [&seen](const FakeGoogle::Request& r) {
        seen = r;
        return Reply{200, "{}"};
    });
    await(client->request(QStringLiteral("GET"), QStringLiteral("/calendars/c/events"), {}));
    EXPECT_EQ(seen.target, "/calendar/v3/calendars/c/events") << "an empty query adds no \"?\"";
    EXPECT_EQ(seen.headers.count("Content-Type"), 0u);
    EXPECT_TRUE(seen.body.empty());
}

TEST_F(GoogleTest, NothingIsSentWhileNotConnected)
{
    // Loading has to finish first, so that the failure below comes from a settled state without an
    // account.
    await(client->loaded());
    EXPECT_EQ(failureOf(await(client->getAll(QStringLiteral("/users/me/calendarList"), {}))),
              QStringLiteral("Google Calendar is not connected"));
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(GoogleTest, GetAllFollowsThePages)
{
    connectAccount();
    // Pages by the token they answer; "" is the first.
    struct Case {
        const char* name;
        // A token without an entry here is answered with a 500, which is how a row makes a page
        // fail.
        std::map<std::string, std::string> pages;
        GoogleCalendar::Query query;
        QStringList ids;              // the items gathered, by id
        QString failure;
        std::vector<std::string> tokensSent; // pageToken of each request ("" for none)
    };
    // In the first row the request without a token gives a and t1, the page for t1 gives no items
    // but still names t2, and t2 gives b and c and ends the read: three requests, three ids. In
    // the last row the page for t1 names t1 again; following it would loop without end, so the
    // read fails after two requests.
    const Case cases[] = {
        {"three pages, the middle one without items",
         {{"", R"({"items":[{"id":"a"}],"nextPageToken":"t1"})"},
          {"t1", R"({"nextPageToken":"t2"})"},
          {"t2", R"({"items":[{"id":"b"},{"id":"c"}]})"}},
         {{QStringLiteral("maxResults"), QStringLiteral("2500")}},
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}, {"", "t1", "t2"}},
        {"an item that is no object is skipped on its own",
         {{"", R"({"items":[5,{"id":"a"},null,"x",[{"id":"y"}],{"id":"c"}],"nextPageToken":"t1"})"},
          {"t1", R"({"items":[{"id":"b"}]})"}},
         {}, {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}, {}, {"", "t1"}},
        {"a numeric nextPageToken ends the paging",
         {{"", R"({"items":[{"id":"a"}],"nextPageToken":7})"}}, {}, {QStringLiteral("a")}, {}, {""}},
        {"the caller's pageToken is for the first page only",
         {{"mine", R"({"items":[{"id":"a"}],"nextPageToken":"t1"})"}, {"t1", R"({"items":[{"id":"b"}]})"}},
         {{QStringLiteral("pageToken"), QStringLiteral("mine")}},
         {QStringLiteral("a"), QStringLiteral("b")}, {}, {"mine", "t1"}},
        {"a failing second page drops the first",
         {{"", R"({"items":[{"id":"a"}],"nextPageToken":"t1"})"}}, {}, {},
         QStringLiteral(R"(Google Calendar 500: {"error":"t1"})"), {"", "t1"}},
        {"a page token sent before fails the read",
         {{"", R"({"items":[{"id":"a"}],"nextPageToken":"t1"})"},
          {"t1", R"({"items":[{"id":"b"}],"nextPageToken":"t1"})"}},
         {}, {}, QStringLiteral("Google Calendar repeated a page of /users/me/calendarList"), {"", "t1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FakeGoogle::Request> seen;
        fake.onApi("GET", "/users/me/calendarList", [&seen, pages = c.pages](const FakeGoogle::Request& r) {
            seen.push_back(r);
            const auto page = pages.find(r.queryValue("pageToken"));
            // The body repeats the token asked for, so the failure text of the failing row shows
            // which page broke.
            if (page == pages.end())
                return Reply{500, R"({"error":")" + r.queryValue("pageToken") + "\"}"};
            return Reply{200, page->second};
        });
        const auto items = await(client->getAll(QStringLiteral("/users/me/calendarList"), c.query));
        EXPECT_EQ(failureOf(items), c.failure);
        QStringList ids;
        // A failed read has no value, so ids stays empty: the items of earlier pages are not
        // handed out as a partial list.
        for (const QJsonObject& item : items.value.value_or(QList<QJsonObject>()))
            ids.append(item.value(QLatin1String("id")).toString());
        EXPECT_EQ(ids, c.ids);
        std::vector<std::string> sent;
        for (const auto& r : seen) {
            sent.push_back(r.queryValue("pageToken"));
            // Every page asks with the caller's parameters.
            for (auto it = c.query.cbegin(); it != c.query.cend(); ++it) {
                // The page token differs from page to page by design; its sequence is compared as
                // a whole below.
                if (it.key() != u"pageToken") {
                    EXPECT_EQ(r.queryValue(it.key().toStdString()), it.value().toStdString());
                }
            }
        }
        EXPECT_EQ(sent, c.tokensSent);
    }
}
