/*
 * Sends requests through the program's own Supabase layer to a local backend peer and checks its
 * answers on row ownership, sync stamps, paging, sign-in and sessions. Calls made with send come
 * back as an Outcome, and push and pull build the upsert and the ordered read on it. Where a bare
 * status or a header matters, onTheWire uses a plain HTTP client instead. Tables are also read by
 * SQL through peer.query, which shows the rows of all users. Each test gets a new peer from the
 * fixture, so users and tokens are created inside the test.
 */
#include "outcome.h"
#include "support/backend_peer/peer_process.h"
#include "support/print_qstring.h"
#include "support/signing_key.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>

#include <httplib.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

using moxiwell::BackendConfig;
using moxiwell::Supabase;
using moxiwell::test::attempt;
using moxiwell::test::BackendPeer;
using moxiwell::test::Outcome;
using moxiwell::test::SigningKey;

namespace {

// Asks the REST server to leave the written rows out of its reply, so a successful write has no
// body.
const QString minimal = QStringLiteral("return=minimal");
// Together with on_conflict this turns a POST into an upsert; without it, a row whose key exists
// would be refused as a duplicate.
const QString upsert = QStringLiteral("resolution=merge-duplicates,return=minimal");

// A task row as the program uploads it.
QJsonObject taskRow(const QString& id, const QString& title = QStringLiteral("Buy milk"))
{
    // The row carries neither user_id nor synced_at, because the server supplies both. Tests that
    // want to claim one of them insert it afterwards.
    return {{"id", id},          {"project_id", QJsonValue()}, {"title", title},
            {"notes", ""},       {"effort", 1},               {"priority", 2},
            {"created_at", 1000}, {"completed_at", QJsonValue()}, {"due_at", QJsonValue()},
            {"remind_before", QJsonValue()}, {"repeat", QJsonValue()}, {"updated_at", 2000},
            {"deleted_at", QJsonValue()}};
}

// Builds the REST filter for a list of ids. Backslashes are doubled before quotes are escaped; the
// other way round, the backslashes added for the quotes would be doubled too. The ids a"b and a,b
// give in.("a\"b","a,b"), where the quotes keep the second id's comma from splitting it.
QString inList(const QStringList& ids)
{
    QStringList quoted;
    for (QString id : ids)
        quoted << '"' + id.replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\"")) + '"';
    return QStringLiteral("in.(") + quoted.join(',') + ')';
}

class BackendPeerTest : public ::testing::Test {
protected:
    BackendPeerTest()
        : supabase(network, {peer.baseUrl(), BackendPeer::key()})
    {
    }
    // Runs before the members are destroyed, so kept-alive connections are dropped while the peer
    // is still there.
    ~BackendPeerTest() override { network.clearConnectionCache(); }

    // Without a token the request carries only the publishable key. A body of {} means no body at
    // all, whereas QJsonObject{} sends an empty JSON object, which the function call in the
    // deletion test relies on.
    Outcome send(const QString& method, const QString& path, const Supabase::Query& query = {},
                 const std::optional<QJsonValue>& body = {},
                 const std::optional<QString>& token = {},
                 const std::optional<QString>& prefer = {})
    {
        return attempt(supabase, method, path, query, body, token, prefer);
    }
    // The conflict key is the pair of user and id, so two users can hold rows with the same id,
    // and pushing one's own id again updates that row.
    Outcome push(const QString& table, const QJsonArray& rows, const QString& token)
    {
        return send("POST", "/rest/v1/" + table, {{"on_conflict", "user_id,id"}}, rows, token, upsert);
    }
    // Sorted by the server's stamp, with the id deciding between equal stamps, so the order is
    // fixed. A failed read is recorded but does not stop the test: the caller then gets an empty
    // array.
    QJsonArray pull(const QString& table, const QString& select, const std::optional<QString>& token)
    {
        const Outcome out = send("GET", "/rest/v1/" + table,
                                 {{"select", select}, {"order", "synced_at.asc,id.asc"}}, {}, token);
        EXPECT_TRUE(out.ok) << out.description.toStdString();
        return out.value.value_or(QJsonValue()).toArray();
    }
    // One request as it goes over the wire, for what the request layer does not show.
    httplib::Result onTheWire(const char* method, const std::string& target,
                              const QString& token, const std::string& body = {},
                              BackendPeer* to = nullptr)
    {
        // Without a peer in the last argument the request goes to the fixture's own.
        httplib::Client client((to ? to : &peer)->baseUrl().toStdString());
        const httplib::Headers headers{{"apikey", BackendPeer::key().toStdString()},
                                       {"Authorization", "Bearer " + token.toStdString()}};
        // Any method other than POST is sent as a GET, and its body is dropped.
        if (std::string(method) == "POST")
            return client.Post(target, headers, body, "application/json");
        return client.Get(target, headers);
    }
    // Keeps the order of the rows, so comparing the result also checks the sorting. Rows without
    // an id show up as empty strings.
    static QStringList ids(const QJsonArray& rows)
    {
        QStringList out;
        for (const QJsonValue& row : rows)
            out << row.toObject().value("id").toString();
        return out;
    }

    // The order of these three matters: supabase is built from the peer's address and the network
    // manager, so both must exist before it and outlive it.
    BackendPeer peer;
    QNetworkAccessManager network;
    Supabase supabase;
};

TEST_F(BackendPeerTest, EachUserReadsAndWritesOnlyTheirOwnRows)
{
    const QJsonObject a = peer.signedInUser({{"email", "a@example.org"}});
    const QJsonObject b = peer.signedInUser({{"email", "b@example.org"}});
    const QString tokenA = a.value("access_token").toString();
    const QString tokenB = b.value("access_token").toString();
    const Outcome pushed = push("tasks", {taskRow("a1"), taskRow("a2")}, tokenA);
    ASSERT_TRUE(pushed.ok) << pushed.description.toStdString();
    EXPECT_EQ(pushed.value, std::nullopt); // 201 with no body

    EXPECT_EQ(ids(pull("tasks", "id", tokenA)), QStringList({"a1", "a2"}));
    EXPECT_TRUE(pull("tasks", "id", tokenB).isEmpty());
    // Row ownership filters the read instead of refusing it, so the answer is a success with no
    // rows.
    EXPECT_TRUE(pull("tasks", "id", std::nullopt).isEmpty()); // the publishable key alone

    // B can neither take A's row over by its id (B's row of that id is B's own) nor write a
    // row in A's name.
    const Outcome own = push("tasks", {taskRow("a1", "B's title")}, tokenB);
    EXPECT_TRUE(own.ok) << own.description.toStdString();
    EXPECT_EQ(ids(pull("tasks", "id", tokenB)), QStringList({"a1"}));
    QJsonObject forged = taskRow("b1");
    forged.insert("user_id", a.value("user").toObject().value("id"));
    // Naming another owner is an error, unlike the upsert above, which simply landed in B's own
    // rows.
    EXPECT_EQ(push("tasks", {forged}, tokenB).status, 403);

    // A patch of A's ids by B changes nothing, and says so no differently than a patch of B's.
    const Outcome patched = send("PATCH", "/rest/v1/tasks", {{"id", inList({"a1", "a2"})}},
                                 QJsonObject{{"deleted_at", 9}, {"updated_at", 9}}, tokenB,
                                 minimal);
    // The filter does match B's own a1, so this patch changes one row; the SQL below shows that it
    // stopped there.
    EXPECT_TRUE(patched.ok);
    // Read by SQL because B's token would hide A's rows. A title still reading "Buy milk" shows
    // that B's upsert of a1 did not touch A's row either.
    const QJsonArray rows =
        peer.query("select id, title, deleted_at, user_id::text from tasks where user_id = '"
                   + a.value("user").toObject().value("id").toString() + "' order by id");
    ASSERT_EQ(rows.size(), 2);
    for (const QJsonValue& row : rows) {
        EXPECT_EQ(row["title"], "Buy milk");
        EXPECT_TRUE(row["deleted_at"].isNull());
        EXPECT_EQ(row["user_id"], a.value("user").toObject().value("id"));
    }
}

TEST_F(BackendPeerTest, DeletingTheAccountRemovesExactlyTheCaller)
{
    const QJsonObject a = peer.signedInUser({{"name", "Ann"}});
    const QJsonObject b = peer.signedInUser({{"name", "Bob"}});
    const QString idB = b.value("user").toObject().value("id").toString();
    for (const QJsonObject& session : {a, b}) {
        const QString token = session.value("access_token").toString();
        // The start of the user's id goes into the row ids, so the two users' rows can be told
        // apart.
        const QString owner = session.value("user").toObject().value("id").toString().left(8);
        ASSERT_TRUE(push("projects",
                         {QJsonObject{{"id", "p-" + owner}, {"name", "Home"}, {"color", "#FF5B1F"},
                                      {"icon", "house.fill"}, {"species", "oak"},
                                      {"created_at", 1}, {"updated_at", 1},
                                      {"deleted_at", QJsonValue()}}},
                         token)
                        .ok);
        ASSERT_TRUE(push("tasks", {taskRow("t-" + owner)}, token).ok);
        ASSERT_TRUE(push("subtasks",
                         {QJsonObject{{"id", "s-" + owner}, {"task_id", "t-" + owner},
                                      {"title", "Step"}, {"done", true}, {"position", 0},
                                      {"updated_at", 1}, {"deleted_at", QJsonValue()}}},
                         token)
                        .ok);
        ASSERT_TRUE(push("task_groups",
                         {QJsonObject{{"id", "g-" + owner}, {"name", "Errands"},
                                      {"task_ids", "[]"}, {"created_at", 1}, {"updated_at", 1},
                                      {"deleted_at", QJsonValue()}}},
                         token)
                        .ok);
    }

    // The key alone may not call it; the caller's call answers 204 with no body, as the
    // REST server answers a function without a result.
    EXPECT_EQ(send("POST", "/rest/v1/rpc/delete_my_account", {}, QJsonObject{}).status, 401);
    // Goes over the wire because the exact 204 and the empty body are what is being checked.
    const httplib::Result deleted = onTheWire("POST", "/rest/v1/rpc/delete_my_account",
                                              a.value("access_token").toString(), "{}");
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->status, 204);
    EXPECT_TRUE(deleted->body.empty());

    // One query over the three auth tables and the four data tables. It uses union all, so that
    // leftover rows of the same kind would each be counted.
    const QString owners = QStringLiteral(
        "select 'user' as kind, id::text as owner from auth.users "
        "union all select 'identity', user_id::text from auth.identities "
        "union all select 'session', user_id::text from auth.sessions "
        "union all select 'projects', user_id::text from projects "
        "union all select 'tasks', user_id::text from tasks "
        "union all select 'subtasks', user_id::text from subtasks "
        "union all select 'task_groups', user_id::text from task_groups");
    const QJsonArray left = peer.query(owners);
    // Bob has one user, one identity, one session and one row in each of the four data tables,
    // which makes seven. A larger count means something of Ann's was left, and the loop names its
    // kind.
    EXPECT_EQ(left.size(), 7);
    for (const QJsonValue& row : left)
        EXPECT_EQ(row["owner"], idB) << row["kind"].toString().toStdString();
    // Bob's session must still work after the deletion, not just his rows exist.
    EXPECT_EQ(pull("tasks", "id", b.value("access_token").toString()).size(), 1);
}

TEST_F(BackendPeerTest, SyncedAtIsTheServersAndGrowsWithEveryWrite)
{
    const QString token = peer.signedInUser().value("access_token").toString();
    // The fraction is optional and of varying length because Postgres drops trailing zeros, so a
    // stamp may have from none to six digits.
    static const QRegularExpression shape(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,6})?\+00:00$)"));
    QStringList stamps;
    // Reads the single row's stamp as a client sees it and appends it. A missing row adds an empty
    // string, so the list keeps one entry for each write.
    const auto stamp = [&] {
        const QJsonArray rows = pull("tasks", "id,synced_at", token);
        const QString text = rows.isEmpty() ? QString() : rows[0]["synced_at"].toString();
        EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
        stamps << text;
    };
    QJsonObject row = taskRow("t1");
    row.insert("synced_at", "2000-01-01T00:00:00Z"); // the client's word does not count
    ASSERT_TRUE(push("tasks", {row}, token).ok);
    stamp();
    ASSERT_TRUE(push("tasks", {taskRow("t1", "Buy bread")}, token).ok);
    stamp();
    ASSERT_TRUE(send("PATCH", "/rest/v1/tasks", {{"id", "in.(\"t1\")"}},
                     QJsonObject{{"deleted_at", 5}, {"updated_at", 5}}, token, minimal)
                    .ok);
    stamp();
    ASSERT_EQ(stamps.size(), 3);
    const auto at = [](const QString& text) { return QDateTime::fromString(text, Qt::ISODateWithMs); };
    // The row was sent with a stamp from the year 2000, so a time within the last minute can only
    // be the server's.
    EXPECT_GT(at(stamps[0]), QDateTime::currentDateTimeUtc().addSecs(-60));
    // Compared in Postgres because Qt keeps milliseconds only, and two writes may lie closer
    // together than that. lag sorts the values itself, so this proves the stamps differ rather
    // than their order. The first row has no predecessor and yields null, which is why the checks
    // start at index 1.
    const QJsonArray times = peer.query(
        "select (synced_at - lag(synced_at) over (order by synced_at)) > interval '0' as later "
        "from (values ('" + stamps.join("'::timestamptz), ('") + "'::timestamptz)) v(synced_at)");
    EXPECT_TRUE(times[1]["later"].toBool());
    EXPECT_TRUE(times[2]["later"].toBool());
    // Comparing the text gives the time order even when fractions differ in length: the plus sign
    // of the offset sorts before the dot and the digits, so 05+00:00 precedes 05.1+00:00, and
    // .5+00:00 precedes .51+00:00.
    EXPECT_LT(stamps[0], stamps[1]);
    EXPECT_LT(stamps[1], stamps[2]);
}

TEST_F(BackendPeerTest, PullsByWatermarkInPages)
{
    const QString token = peer.signedInUser().value("access_token").toString();
    // Pushed one at a time, in an order that is not alphabetical, so each gets its own stamp and
    // sorting by stamp gives a different result from sorting by id.
    for (const char* id : {"c", "a", "b"})
        ASSERT_TRUE(push("tasks", {taskRow(id)}, token).ok);
    // A column that does not exist fails the whole read; it is not skipped.
    EXPECT_EQ(send("GET", "/rest/v1/tasks", {{"select", "id,gone"}}, {}, token).status, 400);

    const QJsonArray ordered = pull("tasks", "id,synced_at", token);
    ASSERT_EQ(ids(ordered), QStringList({"c", "a", "b"}));
    // The stamp of c, the oldest row. The filter is strictly greater, so a and b remain, and an
    // offset of 1 with a limit of 1 leaves b.
    const QString watermark = ordered[0]["synced_at"].toString();
    const Outcome page = send("GET", "/rest/v1/tasks",
                              {{"select", "id,title,created_at,completed_at,deleted_at"},
                               {"order", "synced_at.asc,id.asc"},
                               {"limit", "1"},
                               {"offset", "1"},
                               {"synced_at", "gt." + watermark}},
                              {}, token);
    ASSERT_TRUE(page.ok) << page.description.toStdString();
    const QJsonArray rows = page.value->toArray();
    ASSERT_EQ(rows.size(), 1);
    // Whole objects are compared, so a column that was not selected would fail the test, as would
    // a null that was left out.
    EXPECT_EQ(rows[0].toObject(),
              QJsonObject({{"id", "b"}, {"title", "Buy milk"}, {"created_at", 1000},
                           {"completed_at", QJsonValue()}, {"deleted_at", QJsonValue()}}));
}

// Reads are cut at the project's row cap whatever their limit, and Content-Range says which
// rows a reply holds.
TEST_F(BackendPeerTest, CutsReadsAtItsRowCapAndSaysWhichRowsAReplyHolds)
{
    BackendPeer capped({.maxRows = 2});
    const QString token = capped.signedInUser().value("access_token").toString();
    // Needs its own request layer because the address differs; the key is the same for both peers.
    Supabase cappedBackend(network, {capped.baseUrl(), BackendPeer::key()});
    QJsonArray rows;
    for (const char* id : {"a", "b", "c", "d", "e"})
        rows.append(taskRow(id));
    // Five rows go in although the cap is two: the cap applies to reads, not writes.
    ASSERT_TRUE(moxiwell::test::attempt(cappedBackend, "POST", "/rest/v1/tasks",
                                        {{"on_conflict", "user_id,id"}}, rows, token, upsert)
                    .ok);
    // The same rows also go to the fixture's peer, which has no such low cap, for the last case.
    const QString tokenHere = peer.signedInUser().value("access_token").toString();
    ASSERT_TRUE(push("tasks", rows, tokenHere).ok);

    struct Case {
        const char* query;
        bool capped;
        QStringList ids;
        const char* range;
    };
    const Case cases[] = {
        {"limit=1000", true, {"a", "b"}, "0-1/*"},
        {"", true, {"a", "b"}, "0-1/*"},
        {"limit=1", true, {"a"}, "0-0/*"},
        {"limit=1000&offset=4", true, {"e"}, "4-4/*"},
        {"limit=1000&offset=5", true, {}, "*/*"},
        {"limit=1000&id=gt.b", true, {"c", "d"}, "0-1/*"},
        {"limit=1000", false, {"a", "b", "c", "d", "e"}, "0-4/*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.capped ? " (capped)" : ""));
        const std::string target =
            std::string("/rest/v1/tasks?select=id&order=id.asc") + (*c.query ? "&" : "") + c.query;
        const httplib::Result reply =
            onTheWire("GET", target, c.capped ? token : tokenHere, {}, c.capped ? &capped : nullptr);
        // False when no reply came at all; reading the status would then be invalid.
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(ids(QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).array()),
                  c.ids);
        EXPECT_EQ(reply->get_header_value("Content-Range"), c.range);
    }
    // capped ends with this test while network lives on in the fixture, so connections to it are
    // dropped first.
    network.clearConnectionCache();
}

TEST_F(BackendPeerTest, AnInListOfQuotedIdsMatchesExactlyThoseRows)
{
    const QString token = peer.signedInUser().value("access_token").toString();
    // Quotes, backslashes, commas and parentheses all have a meaning in the list syntax, and the
    // last id is not ASCII.
    const QStringList awkward{R"(a"b)", R"(a\b)", "a,b", "a)b", "(a)", "ключ"};
    // Ids that a wrongly parsed list could hit: "a,b" split at its comma would match a and b, and
    // a lost escape could turn a\b into ab.
    const QStringList others{"a", "b", "ab", R"(a\)", "plain"};
    QJsonArray rows;
    for (const QString& id : awkward + others)
        rows.append(taskRow(id));
    ASSERT_TRUE(push("tasks", rows, token).ok);

    const Outcome patched = send("PATCH", "/rest/v1/tasks", {{"id", inList(awkward)}},
                                 QJsonObject{{"deleted_at", 7}, {"updated_at", 7}}, token, minimal);
    ASSERT_TRUE(patched.ok) << patched.description.toStdString();
    // The database's collation may order these ids differently from Qt, so both lists are sorted
    // again before they are compared.
    const QJsonArray marked = peer.query("select id from tasks where deleted_at = 7 order by id");
    QStringList expected = awkward;
    expected.sort();
    QStringList got = ids(marked);
    got.sort();
    EXPECT_EQ(got, expected);

    // The same filter on a read, since it must select the same rows for a GET as for a PATCH.
    const Outcome read = send("GET", "/rest/v1/tasks", {{"select", "id"}, {"id", inList(awkward)}},
                              {}, token);
    ASSERT_TRUE(read.ok);
    got = ids(read.value->toArray());
    got.sort();
    EXPECT_EQ(got, expected);
}

TEST_F(BackendPeerTest, SessionsRefreshWithRotatingTokensAndEnd)
{
    const QJsonObject first = peer.signedInUser({{"email", "a@example.org"}, {"name", "Ann"}});
    const QString refresh = first.value("refresh_token").toString();
    // Sent without an access token: the refresh token in the body is the only proof of the
    // session.
    const auto renew = [&](const QString& token) {
        return send("POST", "/auth/v1/token", {{"grant_type", "refresh_token"}},
                    QJsonObject{{"refresh_token", token}});
    };
    const Outcome renewed = renew(refresh);
    ASSERT_TRUE(renewed.ok) << renewed.description.toStdString();
    const QJsonObject second = renewed.value->toObject();
    EXPECT_NE(second.value("refresh_token"), first.value("refresh_token"));
    EXPECT_NE(second.value("access_token"), first.value("access_token"));
    EXPECT_EQ(second.value("expires_in"), 3600);
    EXPECT_EQ(second["user"]["user_metadata"]["full_name"], "Ann");
    EXPECT_EQ(renew(refresh).status, 400); // a refresh token works once

    const QString access = second.value("access_token").toString();
    const Outcome user = send("GET", "/auth/v1/user", {}, {}, access);
    ASSERT_TRUE(user.ok);
    EXPECT_EQ((*user.value)["email"], "a@example.org");
    EXPECT_EQ((*user.value)["identities"][0]["provider"], "google");
    // Renewing does not end the session, so the first access token keeps working beside the new
    // one.
    EXPECT_TRUE(send("GET", "/auth/v1/user", {}, {}, first.value("access_token").toString()).ok);

    const Outcome named = send("PUT", "/auth/v1/user", {},
                               QJsonObject{{"data", QJsonObject{{"full_name", "Ann Lee"}}}}, access);
    ASSERT_TRUE(named.ok);
    EXPECT_EQ((*named.value)["user_metadata"]["full_name"], "Ann Lee");

    EXPECT_TRUE(send("POST", "/auth/v1/logout", {}, {}, access).ok);
    // The access token was issued for an hour, but logging out ends its session at once, and the
    // refresh token goes with it.
    EXPECT_EQ(send("GET", "/auth/v1/user", {}, {}, access).status, 401);
    EXPECT_EQ(renew(second.value("refresh_token").toString()).status, 400);

    const QString expired = peer.signedInUser({}).value("access_token").toString();
    // A session created with 0 here has a token that is refused from the start, while the ordinary
    // session before it can read tasks.
    const QString stale =
        peer.createSession(peer.createUser().value("id").toString(), 0).value("access_token").toString();
    EXPECT_TRUE(send("GET", "/rest/v1/tasks", {{"select", "id"}}, {}, expired).ok);
    EXPECT_EQ(send("GET", "/rest/v1/tasks", {{"select", "id"}}, {}, stale).status, 401);
}

const QString nonce = QStringLiteral("2B1F0C8E-5A34-4C1B-9D3E-7F6A5B4C3D2E");

// Lower-case hex of the SHA-256. The token's nonce claim holds this form while the request carries
// the raw value, so the server has to hash the one to compare it with the other.
QString hashed(const QString& raw)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(raw.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QJsonObject claims(const QString& subject)
{
    return {{"iss", "https://accounts.example"},
            {"aud", "client-1"},
            {"sub", subject},
            {"email", subject + "@example.org"},
            {"name", "Ann Lee"},
            {"nonce", hashed(nonce)},
            {"iat", QDateTime::currentSecsSinceEpoch()},
            {"exp", QDateTime::currentSecsSinceEpoch() + 600}};
}

TEST_F(BackendPeerTest, SignsInWithAnIdentityTokenOnlyWhenItChecksOut)
{
    const SigningKey key;
    const QJsonObject check{{"provider", "google"}, {"audience", "client-1"},
                            {"issuer", "https://accounts.example"},
                            {"public_key", key.publicPem()}};
    peer.setIdTokenCheck(check);
    // A bearer token turns the sign-in into a request to link the identity to that token's user.
    // Without a raw nonce the field is left out entirely, which is a case of its own below.
    const auto signIn = [&](const QString& token, const std::optional<QString>& raw,
                            const std::optional<QString>& bearer = {}) {
        QJsonObject body{{"provider", "google"}, {"id_token", token}};
        if (raw)
            body.insert("nonce", *raw);
        if (bearer)
            body.insert("link_identity", true);
        return send("POST", "/auth/v1/token", {{"grant_type", "id_token"}}, body, bearer);
    };
    // Takes the claims by value and returns the changed copy, so a case differs from the valid set
    // only in the claim it names.
    const auto with = [](QJsonObject c, const char* name, const QJsonValue& value) {
        if (value.isUndefined())
            c.remove(QLatin1String(name));
        else
            c.insert(QLatin1String(name), value);
        return c;
    };
    const SigningKey stranger;
    struct Case {
        const char* name;
        QString token;
        std::optional<QString> raw;
    };
    // Each case spoils one thing, so its refusal can be put down to that. The unspoiled
    // combination is shown to work right after the loop.
    const std::vector<Case> refused{
        {"signed by another key", stranger.sign(claims("g-1")), nonce},
        {"for another audience", key.sign(with(claims("g-1"), "aud", "client-2")), nonce},
        {"from another issuer", key.sign(with(claims("g-1"), "iss", "https://evil.example")), nonce},
        {"expired", key.sign(with(claims("g-1"), "exp", QDateTime::currentSecsSinceEpoch() - 1)),
         nonce},
        {"with another nonce", key.sign(claims("g-1")), QStringLiteral("other")},
        {"without the raw nonce", key.sign(claims("g-1")), std::nullopt},
        {"with a raw nonce the token lacks", key.sign(with(claims("g-1"), "nonce", {})), nonce},
        {"not a token", QStringLiteral("abc.def"), nonce},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(signIn(c.token, c.raw).status, 400);
    }
    // A refused token must not leave a half-created user behind.
    EXPECT_TRUE(peer.query("select id from auth.users").isEmpty());

    const Outcome first = signIn(key.sign(claims("g-1")), nonce);
    ASSERT_TRUE(first.ok) << first.description.toStdString();
    const QJsonObject user = (*first.value)["user"].toObject();
    EXPECT_EQ(user["email"], "g-1@example.org");
    EXPECT_EQ(user["user_metadata"]["full_name"], "Ann Lee");
    const Outcome again = signIn(key.sign(claims("g-1")), nonce);
    ASSERT_TRUE(again.ok);
    // The user is found again by the token's subject, so a second sign-in creates no second
    // account.
    EXPECT_EQ((*again.value)["user"]["id"], user["id"]);

    // Linking is refused while the project's manual linking is off, as on a new project.
    const QString access = (*first.value)["access_token"].toString();
    const Outcome off = signIn(key.sign(claims("g-2")), nonce, access);
    EXPECT_EQ(off.status, 404);
    EXPECT_EQ(QJsonDocument::fromJson(off.body.toUtf8())["error_code"], "manual_linking_disabled");
    // Still only g-1: the refused link left nothing in the table.
    EXPECT_EQ(peer.query("select id from auth.identities").size(), 1);

    // Turned on, linking adds a second identity to the signed-in user, never one that is
    // linked already, to this user or someone else.
    peer.kill();
    // Kept-alive connections lead to the process that was just killed, and the next request must
    // not reuse one.
    network.clearConnectionCache();
    // Manual linking is chosen when the peer starts, hence the restart. Its data survives: the
    // access token issued before it is used for the link below.
    peer.restart(BackendPeer::Options{.manualLinking = true});
    peer.setIdTokenCheck(check);
    ASSERT_TRUE(signIn(key.sign(claims("g-2")), nonce, access).ok);
    const Outcome read = send("GET", "/auth/v1/user", {}, {}, access);
    EXPECT_EQ((*read.value)["identities"].toArray().size(), 2);
    const QString other = peer.signedInUser().value("access_token").toString();
    // g-2 now belongs to the first user, so another user cannot take it, and linking it again to
    // the same user is refused just the same.
    EXPECT_EQ(signIn(key.sign(claims("g-2")), nonce, other).status, 422);
    EXPECT_EQ(signIn(key.sign(claims("g-2")), nonce, access).status, 422);
    EXPECT_EQ(peer.query("select id from auth.identities where provider_id = 'g-2'").size(), 1);
}

TEST_F(BackendPeerTest, ReadsTheProvidersKeysFromItsKeySet)
{
    const SigningKey key;
    httplib::Server provider;
    // The handler runs on the server's threads and holds key by reference, so the server must be
    // stopped before key goes away.
    provider.Get("/certs", [&key](const httplib::Request&, httplib::Response& out) {
        const QJsonObject set{{"keys", QJsonArray{key.jwk("k1")}}};
        out.set_content(QJsonDocument(set).toJson().toStdString(), "application/json");
    });
    // The port is bound here, before the thread starts, because the key set's address given to the
    // peer needs the number.
    const int port = provider.bind_to_any_port("127.0.0.1");
    std::thread serving([&provider] { provider.listen_after_bind(); });
    peer.setIdTokenCheck({{"audience", "client-1"},
                          {"jwks_url", QStringLiteral("http://127.0.0.1:%1/certs").arg(port)}});
    const auto signIn = [&](const QString& token) {
        return send("POST", "/auth/v1/token", {{"grant_type", "id_token"}},
                    QJsonObject{{"provider", "google"}, {"id_token", token}, {"nonce", nonce}});
    };
    // These checks use EXPECT, because an ASSERT would return early and destroy a thread that has
    // not been joined, which ends the whole program.
    EXPECT_TRUE(signIn(key.sign(claims("g-1"), "k1")).ok);
    // The signature is by the right key, but the set lists no key named k2, so the token is
    // refused.
    EXPECT_EQ(signIn(key.sign(claims("g-1"), "k2")).status, 400);
    // Stopping a server whose loop has not begun has no effect, and join would then wait forever.
    while (!provider.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    provider.stop();
    serving.join();
}

// Owns the request for as long as it runs and sets the flag only after it has completed. The flag
// is held by reference, so it must outlive the returned task.
QCoro::Task<> noteTheEnd(QCoro::Task<std::optional<QJsonValue>> request, bool& finished)
{
    co_await std::move(request);
    finished = true;
}

TEST_F(BackendPeerTest, TestControlsFailAndHoldRequests)
{
    const QString token = peer.signedInUser().value("access_token").toString();
    peer.fail("GET", "/rest/v1/tasks", 503, R"({"message":"down"})");
    const Outcome failed = send("GET", "/rest/v1/tasks", {{"select", "id"}}, {}, token);
    EXPECT_EQ(failed.status, 503);
    EXPECT_EQ(failed.body, R"({"message":"down"})");
    // The failure applied to one request only; the same read now reaches the table again.
    EXPECT_TRUE(send("GET", "/rest/v1/tasks", {{"select", "id"}}, {}, token).ok);

    peer.hold("POST", "/rest/v1/tasks");
    bool finished = false;
    QCoro::Task<> task = noteTheEnd(supabase.request("POST", "/rest/v1/tasks", {{"on_conflict", "user_id,id"}},
                                                     QJsonArray{taskRow("h1")}, token, upsert),
                                    finished);
    // The network works on this thread's event loop, so waiting has to process events. After ten
    // seconds the loop gives up, and the check below fails instead of the test hanging.
    QDeadlineTimer deadline(10'000);
    while (peer.held() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(peer.held(), 1);
    EXPECT_FALSE(finished);
    // The request is held before it takes effect, so the row is not there yet.
    EXPECT_TRUE(peer.query("select id from tasks").isEmpty());
    peer.release();
    moxiwell::test::runTask(std::move(task));
    EXPECT_TRUE(finished);
    EXPECT_EQ(peer.query("select id from tasks").size(), 1);

    const QJsonArray seen = peer.requests();
    // The failed read, the good read and the held POST. Signing in a user and the SQL queries are
    // not recorded.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[2]["method"], "POST");
    // The comma in the query value goes over the wire percent-encoded, which also matters for the
    // URL length checked in the next test.
    EXPECT_EQ(seen[2]["target"], "/rest/v1/tasks?on_conflict=user_id%2Cid");
}

TEST_F(BackendPeerTest, RefusesAUrlLongerThan8KiB)
{
    const QString token = peer.signedInUser().value("access_token").toString();
    // Each id takes 22 characters of the URL once encoded: 13, two quotes and a comma.
    QStringList many;
    many.fill(QStringLiteral("0123456789abc"), 400);
    const auto patch = [&](const QStringList& ids) {
        return send("PATCH", "/rest/v1/tasks", {{"id", inList(ids)}},
                    QJsonObject{{"deleted_at", 1}}, token, minimal);
    };
    // 400 ids take 400 × 22 = 8800 characters, over the 8192 allowed, while 360 take 7920, which
    // leaves room for the path and the rest of the list.
    EXPECT_EQ(patch(many).status, 414);
    // None of these rows exist, and a patch that matches nothing still succeeds, so only the
    // length decides here.
    EXPECT_TRUE(patch(many.mid(0, 360)).ok);
}

} // namespace
