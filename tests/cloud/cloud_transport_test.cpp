// The hosted backend's pull and push, and the engine around them, against the loopback
// backend peer: the requests, paging, the watermark, chunks, deletions, failures part way,
// and what a sign-out, a deletion or a change of user leaves behind.
#include "cloud/account/account.h"
#include "cloud/backend/supabase.h"
#include "cloud/cloud_transport.h"
#include "cloud/sync.h"
#include "model/store.h"
#include "support/backend_peer/peer_process.h"
#include "support/fake_secrets.h"
#include "support/run_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::BackendPeer;
using moxiwell::test::FakeSecrets;
using moxiwell::test::runTask;

namespace {

// Task ids "t0000", "t0001", … (as many digits as `digits`), in their sort order.
QStringList taskIds(int count, int digits = 4)
{
    // The zero padding makes text order equal number order ("t0999" before "t1000"), as long as
    // the last index fits into the digits.
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("t%1").arg(i, digits, 10, QLatin1Char('0'));
    return ids;
}

TEST(CloudTimestamps, ReadsTheBackendsFormsToTheMillisecond)
{
    const qint64 at = 1'740'820'507'000; // 2025-03-01T09:15:07Z
    struct Case {
        const char* text;
        std::optional<qint64> ms;
    };
    // An offset is subtracted to reach UTC: 14:45:07+05:30 is 09:15:07Z, and +02:00 takes off
    // 7,200,000 ms. Text without a zone and dates that do not exist give no value rather than a
    // guess.
    const Case cases[] = {
        {"2025-03-01T09:15:07.250Z", at + 250},
        {"2025-03-01T09:15:07.123456+02:00", at + 123 - 7'200'000},
        {"2025-03-01T09:15:07.123999+00:00", at + 123}, // cut, not rounded
        {"2025-03-01T09:15:07.12+00:00", at + 120},     // trailing zeros dropped
        {"2025-03-01T09:15:07.1Z", at + 100},
        {"2025-03-01T09:15:07+00:00", at},              // no fraction at whole seconds
        {"2025-03-01T09:15:07Z", at},
        {"2025-03-01T14:45:07+05:30", at},
        {"yesterday", std::nullopt},
        {"2025-02-30T09:15:07Z", std::nullopt},
        {"2025-03-01T09:15:07", std::nullopt}, // no zone
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudTransport::parseTimestamp(c.text), c.ms) << c.text;
    // Formatting writes UTC with three fraction digits, also at a whole second. 09:15:07.250 less
    // 5,000 ms gives 09:15:02.250.
    EXPECT_EQ(CloudTransport::formatTimestamp(at + 250 - 5000), "2025-03-01T09:15:02.250Z");
    EXPECT_EQ(CloudTransport::formatTimestamp(at), "2025-03-01T09:15:07.000Z");
}

TEST(CloudDeletions, IdsAreQuotedAndEscapedAndSplitUnderTheTargetLimit)
{
    EXPECT_EQ(CloudTransport::inFilters("/rest/v1/tasks", {"x", "y", "z"}),
              QStringList{R"(in.("x","y","z"))"});
    EXPECT_EQ(CloudTransport::inFilters("/rest/v1/tasks", {R"(a"b)", R"(a\b)", R"(x","y)"}),
              QStringList{R"(in.("a\"b","a\\b","x\",\"y"))"});
    QStringList ids;
    for (int i = 0; i < 2000; ++i)
        ids << QStringLiteral("%1-0123456789abcdef").arg(i, 4, 10, QLatin1Char('0'));
    // Each id of 21 characters takes 30 once its quotes and comma are percent-encoded, and the
    // path and brackets take 27. So 32 ids make 984 characters, and a 33rd would pass the limit of
    // 1000.
    const QStringList filters = CloudTransport::inFilters("/rest/v1/tasks", ids, 1000);
    EXPECT_GT(filters.size(), 1);
    QStringList back;
    for (const QString& f : filters) {
        // The limit is measured on the encoded target, as that is what is sent; the bare filter is
        // a good deal shorter.
        const QString target = "/rest/v1/tasks?id=" + QUrl::toPercentEncoding(f);
        EXPECT_LE(target.size(), 1000);
        // Drops "in.(" and ")", splits at the commas and strips the quotes of each value. This
        // simple reading works because these ids hold no comma, quote or backslash.
        for (QString v : f.mid(4, f.size() - 5).split(','))
            back << v.mid(1, v.size() - 2);
    }
    EXPECT_EQ(back, ids) << "every id once, in order";
}

// One computer: its store, its account with a session of a peer user, and its engine.
struct Device {
    // The sync mode is written before the account is loaded, and the user is signed in before the
    // engine is created, so the first run() finds a session.
    Device(const Supabase& backend, const QJsonObject& reply)
        : defaults(dir.filePath("d.conf"), QSettings::IniFormat)
        , store(dir.filePath("tasks.db"))
    {
        defaults.setValue("syncMode", "cloud");
        account = std::make_unique<Account>(
            Account::Services{.defaults = &defaults, .secrets = &secrets, .backend = &backend});
        runTask(account->load());
        signIn(reply);
        // The interval of ten minutes is far longer than any wait below, so the timer should add
        // no pass to those a test asks for.
        sync = std::make_unique<Sync>(store, *account, Sync::Options{.intervalMs = 600'000});
    }
    // The reply must describe a valid session: the optional is dereferenced unchecked. The current
    // time is passed in seconds, hence the division by 1000.0. Signing in again replaces the
    // session without going through signOut().
    void signIn(const QJsonObject& reply)
    {
        runTask(account->setSession(*CloudSession::fromReply(
            QJsonValue(reply), "google", std::nullopt, nowMs() / 1000.0)));
    }
    // Blocks until the pass has ended; tests that need to act during a pass await sync->run()
    // themselves.
    void run() { runTask(sync->run()); }
    // Tasks with the given ids, written as the user would (dirty, stamped).
    void addTasks(const QStringList& ids)
    {
        // One transaction for the whole batch keeps inserting thousands of rows fast. The rows
        // bypass the store's own editing calls, so reload() follows the commit.
        store.exec("BEGIN IMMEDIATE");
        for (const QString& id : ids) {
            store.run("INSERT INTO tasks (id, title, effort, created_at) VALUES (?, ?, 1, ?)",
                      {id, QStringLiteral("Завдання ") + id, qint64(1'740'000'000'000)});
        }
        store.exec("COMMIT");
        store.reload(store.now());
    }
    // Removes the rows locally; what still has to reach the backend is then found in
    // store.tombstones().
    void deleteTasks(const QStringList& ids)
    {
        store.exec("BEGIN IMMEDIATE");
        for (const QString& id : ids)
            store.run("DELETE FROM tasks WHERE id = ?", {id});
        store.exec("COMMIT");
        store.reload(store.now());
    }
    // The table name is pasted into the SQL, so pass a known name and never data.
    qint64 count(const QString& table) { return store.scalarInt(("SELECT count(*) FROM " + table).toUtf8()); }
    // Counts changed rows that still exist. Deletions waiting to be sent are not among them, which
    // is why tests check tombstones() as well.
    qint64 dirty()
    {
        qint64 n = 0;
        for (const QString& table : Store::syncedTables())
            n += store.dirtyRows(table).size();
        return n;
    }
    // The total to hold against dirty(): when the two are equal, every synced row is waiting to be
    // pushed.
    qint64 rows()
    {
        qint64 n = 0;
        for (const QString& table : Store::syncedTables())
            n += count(table);
        return n;
    }

    // The order of the members matters. The settings and the database need the directory's path
    // when they are constructed, and destruction runs backwards: the engine goes before the
    // account and the store it was given, and the directory goes last.
    QTemporaryDir dir;
    QSettings defaults;
    FakeSecrets secrets;
    Store store;
    std::unique_ptr<Account> account;
    std::unique_ptr<Sync> sync;
};

// The peer comes first because its address is needed to build the backend, which also refers to
// the network manager. Destruction runs the other way, after the cached connections have been
// dropped.
class CloudSync : public ::testing::Test {
protected:
    explicit CloudSync(BackendPeer::Options options = {})
        : peer(options), backend(network, {peer.baseUrl(), BackendPeer::key()})
    {
    }
    ~CloudSync() override { network.clearConnectionCache(); }

    QJsonObject newUser() { return peer.signedInUser(); }
    // Gives an existing user one more session, so two devices can act for the same user with a
    // session each. With expiresIn 0 the session has expired on arrival, which makes the next pass
    // renew it first.
    QJsonObject sessionOf(const QJsonObject& reply, int expiresIn = 3600)
    {
        return peer.createSession(userId(reply), expiresIn);
    }
    static QString userId(const QJsonObject& reply)
    {
        return reply.value("user").toObject().value("id").toString();
    }
    // The REST requests so far as "METHOD table" with their decoded query items.
    struct Sent {
        QString method, table;
        QUrlQuery query;
        QString target;
        QString body;
    };
    // The table name starts after the nine characters of "/rest/v1/": in "/rest/v1/tasks?limit=5"
    // the mark is at 14, so five characters from 9 give "tasks". Without a query the length -1
    // takes the rest.
    QList<Sent> sent(const QString& prefix = "/rest/v1/")
    {
        QList<Sent> out;
        for (const QJsonValue& r : peer.requests()) {
            const QString target = r["target"].toString();
            if (!target.startsWith(prefix))
                continue;
            const qsizetype mark = target.indexOf('?');
            out.append({r["method"].toString(), target.mid(9, mark < 0 ? -1 : mark - 9),
                        QUrlQuery(mark < 0 ? QString() : target.mid(mark + 1)), target,
                        r["body"].toString()});
        }
        return out;
    }
    // Decodes fully, so a filter or timestamp compares as plain text whatever was escaped in the
    // target.
    static QString item(const Sent& s, const QString& name)
    {
        return s.query.queryItemValue(name, QUrl::FullyDecoded);
    }
    // Rows marked as deleted are counted too unless the condition excludes them. Table and
    // condition go into the SQL as they stand.
    qint64 backendCount(const QString& table, const QJsonObject& owner, const QString& where = "true")
    {
        return peer.query("select id from " + table + " where user_id = '" + userId(owner)
                          + "' and " + where)
            .size();
    }

    BackendPeer peer;
    QNetworkAccessManager network;
    Supabase backend;
};

TEST_F(CloudSync, AFirstSyncPushesEverythingAndTheNextPassOnlyReads)
{
    const QJsonObject user = newUser();
    Device a(backend, user);
    // One more than 1,200, so that the push needs two full chunks of 500 and a last one of 201,
    // and the rows exceed one page of 1,000 when read back.
    const QStringList ids = taskIds(1201);
    a.addTasks(ids);
    a.store.run("INSERT INTO subtasks (id, task_id, title, done, position) VALUES "
                "('s1', 't0000', 'Крок', 1, 0), ('s0', 't0000', 'Крок', 0, 1)");
    a.run();

    const QList<Sent> first = sent();
    ASSERT_GE(first.size(), 4);
    const QStringList tables = Store::syncedTables();
    // With an empty backend one request per table is enough, so the first four are the pulls in
    // the order of syncedTables(), ahead of any push.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(first[i].method, "GET");
        EXPECT_EQ(first[i].table, tables[i]);
        EXPECT_FALSE(first[i].query.hasQueryItem("synced_at")) << "a first sync";
        EXPECT_EQ(item(first[i], "order"), "synced_at.asc,id.asc");
        EXPECT_EQ(item(first[i], "limit"), "1000");
    }
    EXPECT_EQ(item(first[2], "select"), "id,task_id,title,done,position,updated_at,deleted_at,synced_at");
    QList<qsizetype> taskChunks;
    for (const Sent& s : first) {
        if (s.method == "POST" && s.table == "tasks")
            taskChunks << QJsonDocument::fromJson(s.body.toUtf8()).array().size();
    }
    EXPECT_EQ(taskChunks, (QList<qsizetype>{500, 500, 201}));
    EXPECT_EQ(a.dirty(), 0);
    EXPECT_EQ(backendCount("tasks", user), 1201);
    EXPECT_EQ(backendCount("projects", user), a.count("projects"));
    EXPECT_EQ(peer.query("select id from subtasks where done order by id"),
              QJsonArray({QJsonObject{{"id", "s1"}}}));

    // The backend was empty at the first pull: no watermark yet, and the next pull is a
    // first sync again; then the watermark is 5 s before the newest write.
    EXPECT_EQ(a.store.syncValue("pulled_at"), std::nullopt);
    a.run();
    // PostgreSQL works out the expected watermark itself, in the text form the client stores, so
    // the comparison also covers the format and the cut to milliseconds.
    const QJsonArray newest = peer.query(
        "select to_char((max(synced_at) - interval '5 seconds') at time zone 'UTC', "
        "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') as w from (select synced_at from projects union all "
        "select synced_at from tasks union all select synced_at from subtasks) s");
    EXPECT_EQ(a.store.syncValue("pulled_at"), newest[0]["w"].toString());

    // The rows of the last 5 s come again and change nothing.
    peer.forgetRequests();
    a.run();
    // Rows received again must not become dirty, or each pass would push back what it had just
    // read.
    for (const Sent& s : sent())
        EXPECT_EQ(s.method, "GET");
    EXPECT_EQ(a.dirty(), 0);
}

// An idle pass only reads: each table from the watermark on, until a page comes back empty.
TEST_F(CloudSync, AnIdlePassOnlyReadsEachTableFromTheWatermark)
{
    const QJsonObject user = newUser();
    Device a(backend, user);
    a.addTasks({"t1"});
    // Two passes are needed: the first pulls from an empty backend and leaves no watermark, the
    // second reads the pushed row back and sets one.
    a.run();
    a.run();
    const QString watermark = "gt." + *a.store.syncValue("pulled_at");
    peer.forgetRequests();
    a.run();
    QStringList tables;
    for (const Sent& s : sent()) {
        EXPECT_EQ(s.method, "GET");
        // Only the first request of a table is held to the watermark; those that follow it
        // directly for the same table ask for further pages and are skipped.
        if (!tables.isEmpty() && tables.last() == s.table)
            continue;
        tables << s.table;
        EXPECT_EQ(item(s, "synced_at"), watermark) << s.target.toStdString();
    }
    EXPECT_EQ(tables, Store::syncedTables());
}

TEST_F(CloudSync, DeletionsOfAwkwardIdsMarkExactlyThoseRows)
{
    const QJsonObject user = newUser();
    Device a(backend, user);
    const QStringList awkward{R"(a"b)", R"(a\b)", R"(x","y)"};
    // The plain ids are bystanders: a filter that broke "x\",\"y" apart would delete x and y as
    // well, and the comparison below would show it.
    a.addTasks(awkward + QStringList{"a", "b", "x", "y"});
    a.run();
    ASSERT_EQ(backendCount("tasks", user), 7);
    a.deleteTasks(awkward);
    a.run();
    QStringList deleted;
    for (const QJsonValue& r : peer.query("select id from tasks where deleted_at is not null order by id"))
        deleted << r["id"].toString();
    QStringList expected = awkward;
    expected.sort();
    EXPECT_EQ(deleted, expected);
    EXPECT_TRUE(a.store.tombstones().isEmpty());
}

TEST_F(CloudSync, TwoThousandDeletionsGoInRequestsUnderTheTargetLimit)
{
    const QJsonObject user = newUser();
    Device a(backend, user);
    QStringList ids;
    // Each id has 23 characters, so 2,000 of them come to 46,000 before any quoting, far beyond a
    // single target of 8,192 bytes.
    for (int i = 0; i < 2000; ++i)
        ids << QStringLiteral("task-%1-5b1f0e3c-8d9a").arg(i, 4, 10, QLatin1Char('0'));
    a.addTasks(ids);
    a.run();
    a.deleteTasks(ids);
    peer.forgetRequests();
    a.run();
    int patches = 0;
    for (const Sent& s : sent()) {
        if (s.method != "PATCH")
            continue;
        ++patches;
        EXPECT_LT(s.target.toUtf8().size(), 8192);
        EXPECT_TRUE(s.body.contains("\"deleted_at\":")) << s.body.toStdString();
    }
    EXPECT_GT(patches, 1);
    EXPECT_EQ(backendCount("tasks", user, "deleted_at is not null"), 2000);
    // The deletions are spread over several requests but carry one time, so the stamp has to be
    // taken once per table and not once per request.
    EXPECT_EQ(peer.query("select distinct deleted_at from tasks").size(), 1) << "the table's stamp";
    EXPECT_TRUE(a.store.tombstones().isEmpty());
}

TEST_F(CloudSync, AReplyThatIsNotAListFailsThePullAndKeepsTheWatermark)
{
    const QJsonObject user = newUser();
    Device other(backend, sessionOf(user));
    other.addTasks({"o1"});
    other.run();
    Device a(backend, user);
    // The other device has pushed already, so this first pull finds rows and sets a watermark at
    // once.
    a.run();
    const std::optional<QString> watermark = a.store.syncValue("pulled_at");
    ASSERT_TRUE(watermark);
    other.addTasks({"n1"});
    other.run();

    for (const QString& body : {QStringLiteral("{}"), QStringLiteral("[1]"), QString()}) {
        SCOPED_TRACE(body.toStdString());
        // The status is 200, so nothing but the shape of the body can fail the pull: an object, a
        // list whose entry is no object, and nothing at all.
        peer.fail("GET", "/rest/v1/tasks", 200, body);
        a.run();
        EXPECT_EQ(a.store.syncValue("pulled_at"), watermark);
        EXPECT_EQ(a.count("tasks"), 1);
    }
    a.run();
    // Had a failed pull moved the watermark past n1, this pass would no longer ask for it.
    EXPECT_EQ(a.count("tasks"), 2) << "the row the failed pulls did not skip";
}

TEST_F(CloudSync, ARowRewrittenDuringThePullDoesNotHideAnother)
{
    const QJsonObject user = newUser();
    Device other(backend, sessionOf(user));
    // 1,500 rows need two pages of 1,000, which leaves a gap between them to interfere in.
    const QStringList ids = taskIds(1500);
    other.addTasks(ids);
    other.run();

    Device a(backend, user);
    peer.hold("GET", "/rest/v1/tasks", 1); // after the first page
    // Started but not waited for, since the pass cannot end before the held request is released;
    // the loop in qWaitFor keeps events running meanwhile.
    auto pass = moxiwell::test::await(a.sync->run(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.held() == 1; }, 10000));
    // Another client rewrites a row of page one meanwhile.
    // (its push alone: its pull would wait behind the hold too)
    other.store.run("UPDATE tasks SET title = 'Нова назва' WHERE id = 't0005'");
    CloudTransport otherPush(other.store, backend);
    runTask(otherPush.push(other.account->session()->access));
    peer.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.sync->running(); }, 20000));
    EXPECT_EQ(a.count("tasks"), 1500);
    a.run();
    EXPECT_EQ(a.count("tasks"), 1500);
    EXPECT_EQ(a.store.scalarInt("SELECT count(*) FROM tasks WHERE title = 'Нова назва'"), 1);
}

TEST_F(CloudSync, AnotherUserAfterARefusedRenewalGetsEveryRowBothWays)
{
    const QJsonObject userA = newUser();
    const QJsonObject userB = newUser();
    // B's older rows, from B's other computer.
    Device otherB(backend, userB);
    // Pushed before the device gets its watermark from A's rows, so a watermark carried over to B
    // would hide this row.
    otherB.addTasks({"b-old"});
    otherB.run();

    Device d(backend, userA);
    d.addTasks({"mine"});
    d.run();
    // The second pass sets the watermark and leaves "mine" clean, the state in which a change of
    // user could go wrong both ways.
    d.run();
    ASSERT_EQ(backendCount("tasks", userA, "id = 'mine'"), 1);
    ASSERT_TRUE(d.store.syncValue("pulled_at"));

    // A's refresh token is refused: the account drops the session without the sign-out.
    d.signIn(sessionOf(userA, 0));
    peer.fail("POST", "/auth/v1/token", 400, R"({"error":"invalid_grant"})", 2);
    d.run();
    EXPECT_FALSE(d.account->hasSession());

    d.signIn(userB);
    d.run();
    // The row was clean because A's backend rows had it; for B it counts as unsent, so the change
    // of user must have made it dirty again.
    EXPECT_EQ(backendCount("tasks", userB, "id = 'mine'"), 1) << "our clean rows went to B";
    EXPECT_EQ(d.store.scalarInt("SELECT count(*) FROM tasks WHERE id = 'b-old'"), 1)
        << "B's older rows arrived";
    EXPECT_EQ(d.dirty(), 0);
}

TEST_F(CloudSync, SignOutDuringAPassLeavesEveryRowDirtyAndNoWatermark)
{
    const QJsonObject user = newUser();
    Device a(backend, user);
    a.addTasks({"t1", "t2"});
    a.run();
    a.run();
    a.sync->start();
    // Two passes came from run() and the third from start(). Waiting for it to end makes sure the
    // pass held below is the one triggered there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.sync->passes() == 3 && !a.sync->running(); }, 10000));
    ASSERT_EQ(a.dirty(), 0);
    ASSERT_TRUE(a.store.syncValue("pulled_at"));

    peer.hold("GET", "/rest/v1/tasks");
    // The logout is held too, so that if it were sent early it would show as a second held
    // request.
    peer.hold("POST", "/auth/v1/logout");
    a.sync->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.held() == 1; }, 10000));
    auto out = moxiwell::test::await(a.account->signOut(), 0);
    // Gives a premature logout time to arrive; without the pause the count of 1 would prove
    // little.
    QTest::qWait(300);
    EXPECT_EQ(peer.held(), 1) << "the logout waits for the pass under way";
    peer.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.account->ending(); }, 20000));
    // A trigger after the sign-out must send nothing, which the last recorded request confirms.
    a.sync->trigger();
    QTest::qWait(200);

    EXPECT_EQ(a.store.syncValue("pulled_at"), std::nullopt);
    // All rows are dirty again, so whoever signs in next receives the complete set.
    EXPECT_EQ(a.dirty(), a.rows());
    const QList<Sent> all = sent("/");
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.last().target, "/auth/v1/logout") << "no sync request after the logout";
}

TEST_F(CloudSync, DeletionDuringAPassLeavesOnlyTheDefaultCategories)
{
    const QJsonObject user = newUser();
    Device a(backend, user);
    a.addTasks({"t1", "t2"});
    a.run();
    a.sync->start();
    // One pass from run() and one from start(); the held pass is the third.
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.sync->passes() == 2 && !a.sync->running(); }, 10000));

    peer.hold("GET", "/rest/v1/tasks");
    a.sync->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.held() == 1; }, 10000));
    auto out = moxiwell::test::await(a.account->deleteAccount(), 0);
    QTest::qWait(100);
    // The deletion is requested while the pull is still held, so rows arriving afterwards must not
    // bring the erased tasks back.
    peer.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.account->ending(); }, 20000));
    QTest::qWait(100);
    EXPECT_EQ(a.count("tasks"), 0);
    // The store is not left empty: the projects table holds the default categories again, and the
    // missing watermark makes the next sync a first one.
    EXPECT_EQ(a.count("projects"), qint64(Store::defaultCategories.size()));
    EXPECT_EQ(a.store.syncValue("pulled_at"), std::nullopt);
}

TEST_F(CloudSync, AFailurePartWayKeepsWhatWasNotDone)
{
    const QJsonObject user = newUser();
    Device other(backend, sessionOf(user));
    Device a(backend, user);
    a.addTasks({"t1", "t2"});
    a.store.run("INSERT INTO subtasks (id, task_id, title, done, position) VALUES ('s1', 't1', 'Крок', 0, 0)");
    a.run();
    a.run();
    const std::optional<QString> watermark = a.store.syncValue("pulled_at");
    ASSERT_TRUE(watermark);
    other.addTasks({"n1"});
    other.run();

    // A 401 on the third table's page: nothing applied, the watermark kept; the next pass
    // renews the token first and completes.
    peer.fail("GET", "/rest/v1/subtasks", 401, R"({"message":"JWT expired"})");
    a.run();
    EXPECT_EQ(a.count("tasks"), 2) << "n1 not applied";
    EXPECT_EQ(a.store.syncValue("pulled_at"), watermark);
    peer.forgetRequests();
    a.run();
    const QList<Sent> next = sent("/");
    ASSERT_FALSE(next.isEmpty());
    // The session had not run out by its own clock; the 401 is what makes the next pass renew it.
    EXPECT_TRUE(next.first().target.startsWith("/auth/v1/token")) << "renewed first";
    EXPECT_EQ(a.count("tasks"), 3);

    // A refused POST of subtasks: the tables before it are clean, the rest dirty, the
    // tombstones kept; the next pass sends the rest.
    a.deleteTasks({"t2"});
    a.addTasks({"t3"});
    a.store.run("UPDATE subtasks SET done = 1");
    a.store.run("UPDATE projects SET name = name || '!'");
    peer.fail("POST", "/rest/v1/subtasks", 500);
    a.run();
    EXPECT_TRUE(a.store.dirtyRows("projects").isEmpty());
    EXPECT_TRUE(a.store.dirtyRows("tasks").isEmpty());
    EXPECT_EQ(a.store.dirtyRows("subtasks").size(), 1);
    // The deletion of t2 is still waiting although the tasks themselves went through, so deletions
    // are sent after the rows of all tables.
    EXPECT_EQ(a.store.tombstones().size(), 1);
    a.run();
    EXPECT_EQ(a.dirty(), 0);
    EXPECT_TRUE(a.store.tombstones().isEmpty());
    EXPECT_EQ(backendCount("tasks", user, "id = 't2' and deleted_at is not null"), 1);
    EXPECT_EQ(backendCount("subtasks", user, "done"), 1);
}

// The backend cuts every reply at its row cap (500 here, lowered from its 1,000): a reply
// shorter than the page asked for is not the end of a table, also where more rows than a
// reply share one synced_at across its edge.
class CappedCloudSync : public CloudSync {
protected:
    CappedCloudSync() : CloudSync({.maxRows = 500}) {}
};

TEST_F(CappedCloudSync, EveryRowArrivesThroughTheRowCap)
{
    struct Case {
        const char* name;
        bool oneStamp; // every task's synced_at set to one time after the push
    };
    for (const Case c : {Case{"a stamp each", false}, Case{"one stamp for all", true}}) {
        SCOPED_TRACE(c.name);
        const QJsonObject user = newUser();
        Device other(backend, sessionOf(user));
        // 1,200 tasks come in replies of at most 500 although 1,000 are asked for. Taking the
        // first short reply as the end would stop at 500.
        const QStringList ids = taskIds(1200);
        other.addTasks(ids);
        other.run();
        ASSERT_EQ(backendCount("tasks", user), 1200);
        if (c.oneStamp) {
            // The trigger is off during the update, as it would otherwise write its own stamp.
            // now() stays the same within a transaction, so all rows get one time. After the first
            // 500, another 700 share the stamp of the last row read: going on by synced_at alone
            // would skip them, so the id has to break the tie.
            peer.execute("alter table tasks disable trigger stamp_synced_at;"
                         "update tasks set synced_at = now() where user_id = '"
                         + userId(user) + "';"
                         "alter table tasks enable trigger stamp_synced_at;");
            ASSERT_EQ(peer.query("select distinct synced_at from tasks where user_id = '"
                                 + userId(user) + "'")
                          .size(),
                      1);
        }

        Device a(backend, user);
        a.run();
        EXPECT_EQ(a.count("tasks"), 1200);
        // The second pass reads the overlap again and must neither double nor lose rows.
        a.run();
        EXPECT_EQ(a.count("tasks"), 1200);
        EXPECT_EQ(a.dirty(), 0);
    }
}

// The peer killed (SIGKILL) part way through a first push of 10,000 tasks and started again,
// and PostgreSQL stopped at once (as by a crash) and started again: the next pass completes.
TEST_F(CloudSync, AfterThePeerOrItsDatabaseDiedTheNextPassCompletes)
{
    // Returns the exit code of pg_ctlcluster, 0 on success. The immediate mode stops the server
    // without a clean shutdown, so PostgreSQL goes through recovery at its next start.
    const auto cluster = [](const QString& action) {
        return QProcess::execute("pg_ctlcluster",
                                 {qEnvironmentVariable("PGVERSION", "15"), "regress", action, "-m",
                                  "immediate"});
    };
    for (const bool database : {false, true}) {
        SCOPED_TRACE(database ? "PostgreSQL died" : "the peer died");
        const QJsonObject user = newUser();
        Device a(backend, user);
        const QStringList ids = taskIds(10'000, 5);
        a.addTasks(ids);
        a.run(); // the backend was empty: a first pull with nothing, and the first push
        // After these two steps the device has 100 tombstones and 9,900 changed tasks to send.
        a.deleteTasks(ids.mid(0, 100));
        a.store.run("UPDATE tasks SET title = title || '!'");

        // Three POSTs pass and the fourth is held. At 500 rows a chunk, 1,500 of the 9,900 tasks
        // have gone out when the failure strikes.
        peer.hold("POST", "/rest/v1/tasks", 3);
        auto pass = moxiwell::test::await(a.sync->run(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.held() == 1; }, 20000));
        if (database) {
            ASSERT_EQ(cluster("stop"), 0);
            // Released only after the database is down, so the held request reaches a peer that
            // can no longer store it.
            peer.release();
        } else {
            peer.kill();
        }
        // The pass has to end by itself on the error; the long limit leaves room for it to notice.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !a.sync->running(); }, 90000));
        // The chunks that were never confirmed must still be marked, or the next pass would leave
        // them out.
        EXPECT_GT(a.dirty(), 0);
        if (database)
            ASSERT_EQ(QProcess::execute("pg_ctlcluster",
                                        {qEnvironmentVariable("PGVERSION", "15"), "regress", "start"}),
                      0);
        else
            peer.restart();
        // Connections kept from before the failure lead nowhere, so the next pass has to open new
        // ones.
        network.clearConnectionCache();

        a.run();
        EXPECT_EQ(a.dirty(), 0);
        EXPECT_TRUE(a.store.tombstones().isEmpty());
        EXPECT_TRUE(a.account->lastSync());
        // Nothing doubled or lost: 10,000 rows in the backend, made up of 100 marked as deleted
        // and 9,900 live ones with the changed title, while the device keeps the 9,900.
        EXPECT_EQ(backendCount("tasks", user), 10'000);
        EXPECT_EQ(backendCount("tasks", user, "deleted_at is not null"), 100);
        EXPECT_EQ(backendCount("tasks", user, "deleted_at is null and title like '%!'"), 9'900);
        EXPECT_EQ(a.count("tasks"), 9'900);
    }
}

} // namespace
