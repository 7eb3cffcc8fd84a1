// The sync engine's schedule over a scripted transport: debounced edits, passes owed to a
// run, the gates of a run, failures, the bookkeeping of the mode and of the user, and the
// sign-out and deletion that wait for the run in progress.
#include "cloud/account/account.h"
#include "cloud/backend/supabase.h"
#include "cloud/sync.h"
#include "model/store.h"
#include "platform/cloud_database/cloud_database.h"
#include "support/fake_secrets.h"
#include "support/gate.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::FakeSecrets;
using moxiwell::test::LogCapture;
using moxiwell::test::runTask;

namespace {

// Records each call ("pull A", "push A": the call and its token) with the watermark the
// store held then; a held call waits until release(); a call named in `failWith` throws.
class ScriptedTransport final : public SyncTransport {
public:
    explicit ScriptedTransport(Store& store) : store_(store) {}

    QCoro::Task<> pull(QString token) override { return step(QStringLiteral("pull ") + token); }
    QCoro::Task<> push(QString token) override { return step(QStringLiteral("push ") + token); }

    void release() { gate_.open(); }

    QStringList calls;
    // Runs parallel to `calls`: entry i is what "pulled_at" held when call i began.
    QList<std::optional<QString>> watermarks;
    // Read when a call starts. A test has to clear it before release(), or the next call of the
    // same run would come to the gate as well.
    bool hold = false;
    // Calls now standing at the gate. Tests wait for 1 to be certain that a run is under way
    // before they disturb it.
    int waiting = 0;
    QString failOn;   // a call ("push A") that throws
    int failStatus = 500;
    int failCloudCode = 0; // nonzero: the failing call throws the private database's error

private:
    // The call is recorded before it can wait, so a held call is already in the list, and it fails
    // only after the gate. The cloud code is tested first and therefore wins over the HTTP status
    // when both are set.
    QCoro::Task<> step(QString call)
    {
        calls << call;
        watermarks << store_.syncValue(QStringLiteral("pulled_at"));
        if (hold) {
            ++waiting;
            co_await gate_.wait();
            --waiting;
        }
        if (call == failOn && failCloudCode != 0)
            throw CloudError(failCloudCode, QStringLiteral("boom"));
        if (call == failOn)
            throw Supabase::Failure(failStatus, QStringLiteral("boom"));
    }

    Store& store_;
    test::Gate gate_;
};

// The account and the engine are pointers because make() builds them anew, while settings,
// secrets, store and transport last for the whole test. Leftovers of an earlier make() therefore
// stay until the test clears them.
class SyncSchedule : public ::testing::Test {
protected:
    SyncSchedule()
        : defaults(dir.filePath("d.conf"), QSettings::IniFormat)
        , store(dir.filePath("tasks.db"))
        , transport(store)
    {
    }

    // The account in `mode`, signed in as `user` (none: signed out), and the engine over
    // the scripted transport.
    Sync& make(const QString& mode, const std::optional<QString>& user = QStringLiteral("A"))
    {
        defaults.setValue("syncMode", mode);
        if (user) {
            // The user's name doubles as the access token, so "pull A" shows whose session was
            // used. The expiry lies far ahead, which keeps token renewal out of these tests.
            const CloudSession session{*user, "R", 4'000'000'000.0, *user, std::nullopt,
                                       std::nullopt, "google"};
            secrets.items.insert("session", session.toJson());
        }
        account = std::make_unique<Account>(
            Account::Services{.defaults = &defaults, .secrets = &secrets});
        // The session has to be loaded before the engine is built, so that the engine meets an
        // account already signed in.
        runTask(account->load());
        // The interval of ten minutes is far longer than a test, so the periodic timer does not
        // add runs of its own. The fixed clock makes a finished run recognisable by a last sync of
        // 777.
        sync = std::make_unique<Sync>(store, *account,
                                      Sync::Options{.debounceMs = 200, .intervalMs = 600'000,
                                                    .cloud = &transport,
                                                    .clock = [] { return qint64(777); }});
        return *sync;
    }
    void settle(int ms = 50) { QTest::qWait(ms); }
    // Summed over all synced tables, so zero means that nothing at all is left to push.
    qint64 dirtyCount()
    {
        qint64 n = 0;
        for (const QString& table : Store::syncedTables())
            n += store.dirtyRows(table).size();
        return n;
    }

    QTemporaryDir dir;
    QSettings defaults;
    FakeSecrets secrets;
    Store store;
    ScriptedTransport transport;
    std::unique_ptr<Account> account;
    std::unique_ptr<Sync> sync;
};

// Ten edits 50 ms apart stretch over about half a second, more than twice the debounce of 200 ms.
// A timer that was not restarted by each edit would fire inside the loop and fail the check there.
TEST_F(SyncSchedule, ABurstOfEditsCausesOneRunAfterItsLastEdit)
{
    Sync& s = make("cloud");
    QElapsedTimer clock;
    clock.start();
    qint64 lastEdit = 0;
    for (int i = 0; i < 10; ++i) {
        lastEdit = clock.elapsed();
        s.schedule();
        settle(50);
        EXPECT_TRUE(transport.calls.isEmpty());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transport.calls.isEmpty(); }, 5000));
    // (Qt's coarse timers may fire up to 5 % early.)
    EXPECT_GE(clock.elapsed(), lastEdit + 190) << "not before the debounce after the last edit";
    // Twice the debounce again, long enough for a second run to show itself if the burst had left
    // one behind.
    settle(400);
    EXPECT_EQ(transport.calls, QStringList({"pull A", "push A"}));
    EXPECT_EQ(account->lastSync(), 777);
}

// Waiting for the pass count together with the end of the run matters: a trigger that came while a
// run was still going would be merged into it, and the counts would no longer belong to one cause
// each.
TEST_F(SyncSchedule, StartRunsOnceAndEachModeAssignmentAndSignInRunsAgain)
{
    Sync& s = make("cloud");
    s.start();
    EXPECT_TRUE(s.timerActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.passes() == 1 && !s.running(); }, 5000));
    account->setSyncMode("cloud"); // an assignment of the same mode counts too
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.passes() == 2 && !s.running(); }, 5000));
    ASSERT_TRUE(account->onSignIn);
    account->onSignIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.passes() == 3 && !s.running(); }, 5000));
    ASSERT_TRUE(store.onEdit);
    store.onEdit();
    EXPECT_TRUE(s.debouncing());
    // The account and the store outlive the engine and still hold their callbacks. Calling them
    // now must not reach the destroyed object.
    sync.reset();
    account->onSignIn(); // the engine is gone: nothing happens
    store.onEdit();
    settle();
    // Three passes of one pull and one push each; the callbacks after the reset added none.
    EXPECT_EQ(transport.calls.size(), 6);
}

// A trigger during a run only sets a flag, so three of them cost the same as one: a single further
// pass that picks up whatever changed meanwhile.
TEST_F(SyncSchedule, TriggersDuringARunOweItExactlyOneMorePass)
{
    for (const int triggers : {1, 3}) {
        SCOPED_TRACE(triggers);
        transport.calls.clear();
        Sync& s = make("cloud");
        int lastSyncWrites = 0;
        // Connected to the account that make() has just built; the next round replaces that
        // account and the connection ends with it.
        QObject::connect(account.get(), &Account::lastSyncChanged, [&] { ++lastSyncWrites; });
        transport.hold = true;
        s.trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return transport.waiting == 1; }, 5000));
        for (int i = 0; i < triggers; ++i)
            s.trigger(); // a timer tick, an edit's run, a mode change
        EXPECT_TRUE(s.again());
        transport.hold = false;
        transport.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.running(); }, 5000));
        EXPECT_EQ(transport.calls, QStringList({"pull A", "push A", "pull A", "push A"}));
        EXPECT_EQ(s.passes(), 2);
        // The time is written when the whole run ends and not after each pass, so two passes give
        // one change.
        EXPECT_EQ(lastSyncWrites, 1);
        EXPECT_FALSE(s.again());
    }
}

TEST_F(SyncSchedule, ARunWithNothingToDoChangesNothing)
{
    struct Case {
        const char* mode;
        std::optional<QString> user;
    };
    // Three reasons for having nothing to do: syncing is off, nobody is signed in, or the mode's
    // transport is absent, since make() supplies one for "cloud" only.
    for (const Case& c : {Case{"off", QStringLiteral("A")}, Case{"cloud", std::nullopt},
                          Case{"icloud", QStringLiteral("A")}}) {
        SCOPED_TRACE(c.mode);
        // make() adds a session but does not remove one, so without this the signed-out case would
        // find the session of the case before it.
        secrets.items.clear();
        Sync& s = make(c.mode, c.user);
        EXPECT_FALSE(s.enabled());
        runTask(s.run());
        EXPECT_TRUE(transport.calls.isEmpty());
        EXPECT_EQ(account->lastSync(), std::nullopt);
        // An idle run must not claim the bookkeeping for its mode, or a later real run would take
        // the data for its own.
        EXPECT_EQ(store.syncValue("backend"), std::nullopt);
    }
}

TEST_F(SyncSchedule, AFailureEndsTheRunWithOneLogLineAndTheNextRunStartsAfresh)
{
    Sync& s = make("cloud");
    s.trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transport.calls.isEmpty() && !s.running(); }, 5000));
    // The successful first run has left 777 here. Clearing it lets the checks below see that a
    // failed run does not set it.
    account->setLastSync(std::nullopt);
    transport.calls.clear();

    transport.failOn = "push A";
    LogCapture log;
    runTask(s.run());
    EXPECT_FALSE(s.running());
    EXPECT_EQ(log.lines(), QStringList{"sync failed: HTTP 500: boom"});
    EXPECT_EQ(account->lastSync(), std::nullopt);
    EXPECT_EQ(account->session()->expires, 4'000'000'000.0) << "only a 401 distrusts the token";

    transport.failOn = "pull A";
    transport.failStatus = 401;
    runTask(s.run());
    // An expiry of 0 makes the token unusable at once, although the session itself and its refresh
    // token stay.
    EXPECT_EQ(account->session()->expires, 0) << "the next pass renews the token first";

    transport.failOn.clear();
    transport.calls.clear();
    // The token changes to A2 while the user id stays A, so the calls show that the next run reads
    // the account's present session and not a remembered one.
    runTask(account->setSession(CloudSession{"A2", "R", 4'000'000'000.0, "A", {}, {}, "google"}));
    runTask(s.run());
    EXPECT_EQ(transport.calls, QStringList({"pull A2", "push A2"}));
    EXPECT_EQ(account->lastSync(), 777);
}

// Mode "icloud" runs its own transport; a full private database tells the user, once, and
// the message outlives later runs (only the user's own action clears it).
TEST_F(SyncSchedule, AFullPrivateDatabaseLeavesItsMessage)
{
    make("icloud", std::nullopt);
    // Replaces the engine built by make(), which was given no transport for this mode.
    sync = std::make_unique<Sync>(store, *account,
                                  Sync::Options{.debounceMs = 200, .intervalMs = 600'000,
                                                .icloud = &transport,
                                                .clock = [] { return qint64(777); }});
    const struct {
        int code;
        bool full;
    } cases[] = {{CloudError::ServiceUnavailable, false}, {CloudError::QuotaExceeded, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        account->setMessage(std::nullopt);
        // The trailing space belongs to the name: this mode passes an empty token, so the recorded
        // call is "push " and nothing more.
        transport.failOn = "push ";
        transport.failCloudCode = c.code;
        LogCapture log;
        runTask(sync->run());
        EXPECT_EQ(log.lines().filter("sync failed: ").size(), 1);
        // Both failures are logged, but only the full database is something the user can do
        // anything about, so only that one leaves a message.
        EXPECT_EQ(account->message(), c.full ? std::optional(Sync::quotaText) : std::nullopt);
    }
    transport.failOn.clear();
    transport.calls.clear();
    runTask(sync->run());
    EXPECT_EQ(transport.calls, QStringList({"pull ", "push "}));
    EXPECT_EQ(account->message(), Sync::quotaText);
}

// A watermark is valid only for the mode and the user it was stored under. If either differs or is
// unknown, the run drops the watermark and marks every row dirty, so the new place receives
// everything. In "icloud to cloud" the changed backend is enough, even with no watermark. A fresh
// database has nothing to distrust and marks nothing.
TEST_F(SyncSchedule, TheBookkeepingBelongsToOneModeAndOneUser)
{
    // What a run finds in sync_state, the mode and the user; then whether every row became
    // dirty and what "backend" and "user" hold.
    struct Case {
        const char* name;
        std::optional<QString> backend, pulledAt, owner;
        QString mode, user;
        bool markedDirty;
        QString backendAfter;
    };
    const std::optional<QString> none;
    const Case cases[] = {
        {"fresh database", none, none, none, "cloud", "A", false, "cloud"},
        {"same mode and user", QString("cloud"), QString("2025-03-01T09:15:02.250Z"),
         QString("A"), "cloud", "A", false, "cloud"},
        {"a watermark without backend, run in icloud", none, QString("2025-03-01T09:15:02.250Z"),
         none, "icloud", "", true, "icloud"},
        {"icloud to cloud", QString("icloud"), none, none, "cloud", "A", true, "cloud"},
        {"another user's watermark", QString("cloud"), QString("2025-03-01T09:15:02.250Z"),
         QString("A"), "cloud", "B", true, "cloud"},
        {"a watermark of an unknown user", QString("cloud"), QString("2025-03-01T09:15:02.250Z"),
         none, "cloud", "B", true, "cloud"},
    };
    ScriptedTransport icloud(store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings each case to the same start, with every row clean whatever the case before it
        // left, so a dirty row afterwards can come only from this run.
        store.markAllDirty();
        for (const QString& table : Store::syncedTables())
            store.markClean(table, store.dirtyRows(table));
        ASSERT_EQ(dirtyCount(), 0);
        store.setSyncValue("backend", c.backend);
        store.setSyncValue("pulled_at", c.pulledAt);
        store.setSyncValue(Sync::userKey, c.owner);
        transport.calls.clear();
        transport.watermarks.clear();
        icloud.calls.clear();

        defaults.setValue("syncMode", c.mode);
        secrets.items.clear();
        if (!c.user.isEmpty()) {
            secrets.items.insert("session", CloudSession{c.user, "R", 4'000'000'000.0, c.user, {},
                                                         {}, "google"}
                                                .toJson());
        }
        account = std::make_unique<Account>(
            Account::Services{.defaults = &defaults, .secrets = &secrets});
        runTask(account->load());
        // Both transports are supplied, so the mode alone decides which of them is called.
        Sync s(store, *account, Sync::Options{.cloud = &transport, .icloud = &icloud});
        runTask(s.run());
        EXPECT_EQ(dirtyCount() > 0, c.markedDirty);
        EXPECT_EQ(store.syncValue("backend"), c.backendAfter);
        if (c.mode == QLatin1String("cloud")) {
            EXPECT_EQ(store.syncValue(Sync::userKey), c.user);
            // One entry for the pull and one for the push. The first shows that the old watermark
            // was gone before the pull began, not merely by the end of the run.
            ASSERT_EQ(transport.watermarks.size(), 2);
            EXPECT_EQ(transport.watermarks[0], c.markedDirty ? none : c.pulledAt)
                << "the pull sees no other user's or mode's watermark";
        } else {
            EXPECT_EQ(icloud.calls, QStringList({"pull ", "push "}));
        }
    }
}

TEST_F(SyncSchedule, SignOutAndDeletionWaitForTheRunInProgressAndStartNoOther)
{
    // The order of the rounds matters: the sign-out round keeps its task, so the count of 1 below
    // holds only while that round comes first.
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deletion" : "sign-out");
        ASSERT_TRUE(store.addTask(Capture{.title = "Купити хліб"}));
        transport.calls.clear();
        Sync& s = make("cloud");
        transport.hold = true;
        s.trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return transport.waiting == 1; }, 5000));

        bool ended = false;
        // The lambda takes its values as parameters and captures nothing, because it is a
        // temporary: captures would die with it at the end of this statement, while the coroutine
        // is still suspended. The references point to objects that outlive the wait below.
        [](Sync& sync, bool deleted, bool& ended) -> QCoro::Task<> {
            co_await sync.handleSignOut(deleted);
            ended = true;
        }(s, deleted, ended);
        s.trigger(); // a timer tick meanwhile
        settle();
        EXPECT_FALSE(ended) << "it waits for the pass under way";
        // The pass under way ends: it stores a watermark and marks its rows clean.
        transport.hold = false;
        // The scripted transport does not touch the store, so the test does by hand what a real
        // pass would have done by its end. The clean rows and the watermark are exactly what the
        // bookkeeping must undo afterwards.
        for (const QString& table : Store::syncedTables())
            store.markClean(table, store.dirtyRows(table));
        store.setSyncValue("pulled_at", QString("2025-03-01T09:15:02.250Z"));
        transport.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));

        if (deleted) {
            // A deleted account gets no final pass: the pass under way finishes and nothing more
            // is sent. The trigger made meanwhile is dropped too.
            EXPECT_EQ(transport.calls, QStringList({"pull A", "push A"}));
            EXPECT_TRUE(store.tasks().isEmpty());
            EXPECT_FALSE(store.projects().isEmpty()) << "the default categories";
        } else {
            EXPECT_EQ(transport.calls, QStringList({"pull A", "push A", "pull A", "push A"}))
                << "one final pass, and no pass owed to the tick";
            EXPECT_EQ(store.tasks().size(), 1);
        }
        // Without a watermark and an owner, the next sign-in begins with a full pull, whoever the
        // user is.
        EXPECT_EQ(store.syncValue("pulled_at"), std::nullopt);
        EXPECT_EQ(store.syncValue(Sync::userKey), std::nullopt);
        // Each table must have as many dirty rows as rows, so whatever remains on the device is
        // pushed in full at the next sign-in. After a deletion this covers the default categories
        // as well.
        for (const QString& table : Store::syncedTables()) {
            EXPECT_EQ(store.dirtyRows(table).size(),
                      store.scalarInt(("SELECT count(*) FROM " + table).toUtf8()))
                << table.toStdString();
        }
    }
}

} // namespace
