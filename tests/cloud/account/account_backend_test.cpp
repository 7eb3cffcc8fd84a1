// The account against the loopback backend peer (rotating one-use refresh tokens), over an
// in-memory keychain: renewals and their outcomes, one renewal at a time, answers that come
// after the session changed, sign-out, deletion and the linked identities.
#include "cloud/account/account.h"
#include "cloud/backend/supabase.h"
#include "cloud/sync.h"
#include "model/store.h"
#include "support/backend_peer/peer_process.h"
#include "support/fake_secrets.h"
#include "support/run_task.h"

#include <QDateTime>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::await;
using moxiwell::test::BackendPeer;
using moxiwell::test::FakeSecrets;
using moxiwell::test::runTask;

namespace {

// Each test has its own backend process, network manager, settings file and keychain, and an
// Account made on demand by start(). The clock is the nowMs member, so a test can let a token
// expire without waiting.
class AccountBackend : public ::testing::Test {
protected:
    AccountBackend() : backend(network, {peer.baseUrl(), BackendPeer::key()}) {}
    ~AccountBackend() override
    {
        // The account goes first because it uses the other members. Then the connections kept open
        // to the peer are closed while the peer still runs.
        account.reset();
        network.clearConnectionCache();
    }

    // The account as the program makes it at start, over the keychain as it is.
    Account& start()
    {
        // Replaces the account of an earlier call, so references from that call must not be used
        // any more. The keychain and the settings stay, which is how a test plays a restart.
        account = std::make_unique<Account>(Account::Services{
            .defaults = &defaults, .secrets = &secrets, .backend = &backend,
            .clock = [this] { return nowMs; }});
        // Reads the stored session, so the keychain has to be filled before start(), as
        // startSignedIn() does.
        runTask(account->load());
        return *account;
    }
    // A new peer user's session as the account makes it from the token reply.
    CloudSession session(int expiresIn = 3600)
    {
        // Each call makes a new user, so two sessions from here belong to different people. An
        // expiresIn of 0 gives a session that is due for renewal at its first use.
        return sessionOf(peer.createUser().value("id").toString(), expiresIn);
    }
    // Another session for a user who already exists, with tokens of its own. The expiry is worked
    // out from nowMs, in seconds, so it agrees with the account's clock.
    CloudSession sessionOf(const QString& userId, int expiresIn = 3600)
    {
        const QJsonObject reply = peer.createSession(userId, expiresIn);
        return *CloudSession::fromReply(QJsonValue(reply), "google", std::nullopt, nowMs / 1000.0);
    }
    // Starts with that session stored.
    Account& startSignedIn(const CloudSession& s)
    {
        secrets.items.insert("session", s.toJson());
        return start();
    }
    // Reads the keychain and not the account, so a test can check that what is stored and what is
    // in memory agree.
    std::optional<CloudSession> item() const
    {
        if (!secrets.items.contains("session"))
            return std::nullopt;
        return CloudSession::fromJson(secrets.items.value("session"));
    }
    // Compares the start of the target, so a path also matches with a query behind it, and
    // "/rest/v1/rpc" counts calls to whichever procedure was asked for.
    int requestsTo(const QString& target)
    {
        int n = 0;
        for (const QJsonValue& r : peer.requests())
            n += r.toObject().value("target").toString().startsWith(target) ? 1 : 0;
        return n;
    }
    // Whether the backend still renews with this refresh token (a fresh client, which uses
    // it up).
    bool refreshWorks(const QString& refresh)
    {
        QNetworkAccessManager net;
        const Supabase other(net, {peer.baseUrl(), BackendPeer::key()});
        QJsonValue body = QJsonObject{{"refresh_token", refresh}};
        const auto done = await(other.request("POST", "/auth/v1/token",
                                              {{"grant_type", "refresh_token"}}, body));
        net.clearConnectionCache();
        return done.done && !done.error;
    }

    // The order of these members matters: the backend is built from the peer's address and the
    // network manager, and the settings file needs its directory, so each must come after what it
    // uses.
    BackendPeer peer;
    QNetworkAccessManager network;
    Supabase backend;
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("d.conf"), QSettings::IniFormat};
    FakeSecrets secrets;
    qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    std::unique_ptr<Account> account;
};

} // namespace

TEST_F(AccountBackend, RenewalOutcomes)
{
    // One reply of the token endpoint and what it must lead to. When neither flag is set, the
    // caller gets no token, yet the session stays and nothing is thrown.
    struct Case {
        const char* name;
        int status;
        const char* body;
        bool throws;      // a passing failure, the session kept
        bool signsOut;    // the token refused: the session ends
    };
    const Case cases[] = {
        {"400: refused", 400, R"({"error_code":"refresh_token_already_used"})", false, true},
        {"401: refused", 401, R"({"error_code":"bad_jwt"})", false, true},
        {"408: passing", 408, "", true, false},
        {"429: passing", 429, R"({"error_code":"over_request_rate_limit"})", true, false},
        {"500: passing", 500, "", true, false},
        {"200 without refresh_token: nothing", 200, R"({"access_token":"x","user":{"id":"u"}})",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        secrets.items.clear();
        const CloudSession old = session(0); // expired: renewed at the next call
        Account& a = startSignedIn(old);
        a.setSyncMode("cloud");
        a.setLastSync(1234);
        int signOuts = 0;
        a.onSignOut = [&](bool) -> QCoro::Task<> { ++signOuts; co_return; };
        // Answers a single request: CallersDuringARenewalShareIt relies on this when the call
        // after its 503 succeeds.
        peer.fail("POST", "/auth/v1/token", c.status, c.body);

        const auto token = await(a.validAccessToken());
        ASSERT_TRUE(token.done);
        // Two levels are checked: whether the task threw, and if not, whether its value holds a
        // token. A refusal is an ordinary empty result, while a passing failure comes as an
        // exception with its status.
        if (c.throws) {
            const auto failure = token.failure<Supabase::Failure>();
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->status(), c.status);
        } else {
            EXPECT_FALSE(token.error);
            ASSERT_TRUE(token.value);
            EXPECT_EQ(*token.value, std::nullopt);
        }
        // Memory, keychain and user must agree: a refusal empties all three, and the other
        // outcomes leave the old session exactly as it was.
        EXPECT_EQ(a.session(), c.signsOut ? std::nullopt : std::optional(old));
        EXPECT_EQ(item(), c.signsOut ? std::nullopt : std::optional(old));
        EXPECT_EQ(a.user().has_value(), !c.signsOut);
        // Nothing else changes, and the sync engine's sign-out is not involved.
        EXPECT_EQ(a.syncMode(), "cloud");
        EXPECT_EQ(a.lastSync(), 1234);
        EXPECT_EQ(signOuts, 0);
    }
}

TEST_F(AccountBackend, ARenewalReplacesTheSessionAndKeepsItsName)
{
    CloudSession old = session(0);
    // The renewal's reply does not carry this name, so it has to be taken over from the session
    // being replaced.
    old.name = "Ганна";
    Account& a = startSignedIn(old);
    const std::optional<QString> token = runTask(a.validAccessToken());
    ASSERT_TRUE(token);
    EXPECT_NE(*token, old.access);
    ASSERT_TRUE(a.session());
    EXPECT_EQ(a.session()->access, *token);
    EXPECT_NE(a.session()->refresh, old.refresh);
    EXPECT_EQ(a.session()->name, "Ганна");
    // Exact equality works because the clock stands still: the expiry is nowMs in seconds plus the
    // 3600 seconds of the new token.
    EXPECT_EQ(a.session()->expires, nowMs / 1000.0 + 3600);
    EXPECT_EQ(item(), a.session());
    // The new token works; the old refresh token was used up.
    EXPECT_EQ(runTask(a.validAccessToken()), token);
    EXPECT_FALSE(refreshWorks(old.refresh));
}

TEST_F(AccountBackend, ATokenIsUsedUntilSixtySecondsBeforeItExpires)
{
    struct Case {
        qint64 leftMs;
        bool renewed;
    };
    // The limit itself counts as too late: with exactly 60 seconds left the token is renewed, with
    // 61 it is still used.
    for (const Case c : {Case{61'000, false}, Case{60'000, true}}) {
        SCOPED_TRACE(c.leftMs);
        secrets.items.clear();
        const CloudSession s = session();
        Account& a = startSignedIn(s);
        // Moves the clock, not the session, to the wanted distance before the expiry. It is set
        // back at the end of the pass so that the next session starts from the present.
        nowMs = qint64(s.expires * 1000) - c.leftMs;
        peer.forgetRequests();
        const std::optional<QString> token = runTask(a.validAccessToken());
        EXPECT_EQ(requestsTo("/auth/v1/token"), c.renewed ? 1 : 0);
        EXPECT_EQ(token != s.access, c.renewed);
        nowMs = QDateTime::currentMSecsSinceEpoch();
    }
}

TEST_F(AccountBackend, CallersDuringARenewalShareIt)
{
    const CloudSession old = session(0);
    Account& a = startSignedIn(old);
    // The peer keeps the request unanswered until release(), which guarantees that the second call
    // arrives while the first renewal is under way.
    peer.hold("POST", "/auth/v1/token");
    auto first = a.validAccessToken();
    auto second = a.validAccessToken();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.held() == 1; }, 5000));
    // Gives a second request time to show up. It would matter: a refresh token works once, so two
    // renewals with the same one would compete for it.
    QTest::qWait(100);
    EXPECT_EQ(peer.held(), 1) << "the second caller sent no request of its own";
    peer.release();
    const std::optional<QString> a1 = runTask(std::move(first));
    const std::optional<QString> a2 = runTask(std::move(second));
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(requestsTo("/auth/v1/token"), 1);
    EXPECT_TRUE(a.session() && a.session()->access == *a1);

    // A passing failure reaches every caller, and the next call tries again.
    nowMs += 3600'000;
    peer.fail("POST", "/auth/v1/token", 503);
    auto third = await(a.validAccessToken());
    EXPECT_TRUE(third.failure<Supabase::Failure>());
    EXPECT_TRUE(runTask(a.validAccessToken()));
}

TEST_F(AccountBackend, ARenewalAnswerAppliesOnlyToTheSessionItRenewed)
{
    // Signed out while the renewal was under way: it does not bring the session back.
    {
        // The sign-out finishes while the renewal is held, so the reply that comes after it
        // carries valid tokens for a session that is gone. The waiting caller gets no token, and
        // nothing is written back to the keychain.
        Account& a = startSignedIn(session(0));
        a.setSyncMode("cloud");
        peer.hold("POST", "/auth/v1/token");
        auto renewing = a.validAccessToken();
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.held() == 1; }, 5000));
        runTask(a.signOut());
        peer.release();
        EXPECT_EQ(runTask(std::move(renewing)), std::nullopt);
        EXPECT_FALSE(a.session());
        EXPECT_FALSE(a.user());
        EXPECT_FALSE(secrets.items.contains("session"));
    }
    // A refusal of the old session does not end the one that replaced it.
    secrets.items.clear();
    Account& a = startSignedIn(session(0));
    peer.fail("POST", "/auth/v1/token", 400, R"({"error_code":"refresh_token_not_found"})");
    // Held as well as failed: the refusal is fixed now but delivered at release(), after the
    // session has been replaced.
    peer.hold("POST", "/auth/v1/token");
    auto renewing = a.validAccessToken();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.held() == 1; }, 5000));
    const CloudSession newer = session();
    runTask(a.setSession(newer));
    peer.release();
    // The caller who waited on the old session is given the newer one's token, although its own
    // renewal was refused.
    EXPECT_EQ(runTask(std::move(renewing)), newer.access);
    EXPECT_EQ(a.session(), newer);
    EXPECT_EQ(item(), newer);
}

TEST_F(AccountBackend, SignOut)
{
    // The sync mode before and after: signing out turns "cloud" off, with or without a session,
    // and leaves "icloud" as it is.
    struct Case {
        const char* name;
        const char* mode;
        bool session;
        const char* modeAfter;
    };
    const Case cases[] = {
        {"cloud, signed in", "cloud", true, "off"},
        {"private database, signed in", "icloud", true, "icloud"},
        {"cloud, no session", "cloud", false, "off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        secrets.items.clear();
        const CloudSession s = session();
        Account& a = c.session ? startSignedIn(s) : start();
        a.setSyncMode(c.mode);
        a.setLastSync(1000);
        // Fills the linked providers first, so that finding them empty after the sign-out means
        // they were cleared. Without a session there is nothing to read.
        runTask(a.refreshUser());
        EXPECT_EQ(a.linked(), c.session ? QStringList{"google"} : QStringList{});
        // The engine's handler runs first, with the session and before the backend ends it.
        std::vector<std::pair<bool, bool>> handled; // (deleted, had the session)
        // Starts at −1 so that the 0 expected below also proves the handler ran, and ran before
        // the logout request.
        int logoutsBeforeHandler = -1;
        a.onSignOut = [&](bool deleted) -> QCoro::Task<> {
            handled.emplace_back(deleted, a.hasSession());
            logoutsBeforeHandler = requestsTo("/auth/v1/logout");
            co_return;
        };
        peer.forgetRequests();

        runTask(a.signOut());
        EXPECT_EQ(handled, (std::vector<std::pair<bool, bool>>{{false, c.session}}));
        EXPECT_EQ(logoutsBeforeHandler, 0);
        // Without a session the handler still runs, but there is nothing to end at the backend, so
        // no request is sent.
        EXPECT_EQ(requestsTo("/auth/v1/logout"), c.session ? 1 : 0);
        EXPECT_FALSE(a.session());
        EXPECT_FALSE(a.user());
        EXPECT_FALSE(secrets.items.contains("session"));
        EXPECT_EQ(a.lastSync(), std::nullopt);
        EXPECT_TRUE(a.linked().isEmpty());
        EXPECT_EQ(a.syncMode(), c.modeAfter);
        if (c.session) {
            EXPECT_FALSE(refreshWorks(s.refresh)) << "the backend ended the session";
        }
    }
}

TEST_F(AccountBackend, SignOutAndDeletionRunOnceHoweverOftenTheyAreAsked)
{
    Account& a = startSignedIn(session());
    int handled = 0;
    a.onSignOut = [&](bool) -> QCoro::Task<> {
        ++handled;
        // Keeps the first sign-out busy, so that the second one and the deletion are asked for
        // while it is still running.
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    };
    auto first = a.signOut();
    auto second = a.signOut();
    auto deletion = a.deleteAccount();
    runTask(std::move(second));
    runTask(std::move(deletion));
    runTask(std::move(first));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(requestsTo("/auth/v1/logout"), 1);
    // A deletion asked for during a sign-out is dropped, not queued: the account at the backend is
    // left alone.
    EXPECT_EQ(requestsTo("/rest/v1/rpc"), 0);

    // The second half turns it round: a deletion is held at the backend while another deletion and
    // a sign-out are asked for. Both return before release(), so they do not wait for the first.
    // From here the earlier reference is no longer valid.
    secrets.items.clear();
    Account& b = startSignedIn(session());
    b.onSignOut = [&](bool) -> QCoro::Task<> { ++handled; co_return; };
    peer.hold("POST", "/rest/v1/rpc/delete_my_account");
    auto deleting = b.deleteAccount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.held() == 1; }, 5000));
    runTask(b.deleteAccount());
    runTask(b.signOut());
    peer.release();
    runTask(std::move(deleting));
    EXPECT_EQ(requestsTo("/rest/v1/rpc/delete_my_account"), 1);
    EXPECT_EQ(b.message(), std::nullopt) << "no second deletion failed at the backend";
    // The count goes on from the 1 above, so the deletion called its handler once.
    EXPECT_EQ(handled, 2);
    EXPECT_FALSE(b.session());
}

TEST_F(AccountBackend, Deletion)
{
    // Where the deletion breaks off and what remains. An expiresIn of 0 forces a renewal first, so
    // the token endpoint's failure stops that case before the procedure is called.
    struct Case {
        const char* name;
        bool session;
        int expiresIn;
        const char* failPath; // a request answered 500
        bool deleted;
        bool message;
    };
    const Case cases[] = {
        {"no session: nothing", false, 3600, nullptr, false, false},
        {"the procedure fails", true, 3600, "/rest/v1/rpc/delete_my_account", false, true},
        {"the renewal fails", true, 0, "/auth/v1/token", false, true},
        {"deleted", true, 3600, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        secrets.items.clear();
        const CloudSession s = session(c.expiresIn);
        // A task of the user's at the backend.
        QJsonValue row = QJsonObject{{"id", "t-" + s.userId}, {"title", "Купити хліб"},
                                     {"effort", 1}, {"created_at", 1}, {"updated_at", 1}};
        // Written with a separate session of the same user, so the session under test is not used
        // before the account gets it, even in the case where it has already expired.
        runTask(backend.request("POST", "/rest/v1/tasks", {}, row, sessionOf(s.userId).access,
                                QStringLiteral("return=minimal")));
        Account& a = c.session ? startSignedIn(s) : start();
        a.setSyncMode("cloud");
        std::vector<bool> handled;
        a.onSignOut = [&](bool deleted) -> QCoro::Task<> {
            handled.push_back(deleted);
            co_return;
        };
        if (c.failPath)
            peer.fail("POST", c.failPath, 500);
        peer.forgetRequests();

        runTask(a.deleteAccount());
        // A failed deletion leaves the user signed in, with a message, so it can be tried again.
        // The handler is told only of a deletion that succeeded.
        EXPECT_EQ(a.hasSession(), c.session && !c.deleted);
        EXPECT_EQ(secrets.items.contains("session"), c.session && !c.deleted);
        EXPECT_EQ(a.message(), c.message ? std::optional(Account::deleteFailedText) : std::nullopt);
        EXPECT_EQ(handled, c.deleted ? std::vector<bool>{true} : std::vector<bool>{});
        // Unlike a sign-out, a deletion does not turn the mode off.
        EXPECT_EQ(a.syncMode(), "cloud");
        // Asks the database itself, so the result does not rest on what the account believes.
        // Going through a variant gives the same text whether the count arrives as a number or as
        // a string.
        const QString count = peer.query("select count(*) as n from public.tasks where user_id = '"
                                         + s.userId + "'")
                                  .at(0).toObject().value("n").toVariant().toString();
        EXPECT_EQ(count, c.deleted ? "0" : "1");
        EXPECT_EQ(peer.query("select id from auth.users where id = '" + s.userId + "'").isEmpty(),
                  c.deleted);
        if (!c.session) {
            EXPECT_EQ(peer.requests().size(), 0);
        }
    }
}

TEST_F(AccountBackend, TheUserReadFillsTheLinkedProviders)
{
    struct Case {
        const char* name;
        const char* reply;
        QStringList linked;
    };
    // An entry that is an object but lacks a provider is passed over. An entry that is not an
    // object voids the list as a whole: in the last case even "google" is not kept.
    const Case cases[] = {
        {"in order, without a provider skipped",
         R"({"identities":[{"provider":"google"},{"id":"x"},{"provider":"apple"}]})",
         {"google", "apple"}},
        {"no identities", R"({"id":"u"})", {}},
        {"identities that are not all objects", R"({"identities":[{"provider":"google"},"apple"]})", {}},
    };
    Account& a = startSignedIn(session());
    runTask(a.refreshUser());
    EXPECT_EQ(a.linked(), QStringList{"google"}) << "the peer's own user";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts "google" back before each case, so an empty list must come from the reply under
        // test and not from the case before it.
        runTask(a.refreshUser()); // back to the peer's answer
        peer.fail("GET", "/auth/v1/user", 200, c.reply);
        runTask(a.refreshUser());
        EXPECT_EQ(a.linked(), c.linked);
    }
    // A failed read keeps what was there.
    runTask(a.refreshUser());
    peer.fail("GET", "/auth/v1/user", 500);
    runTask(a.refreshUser());
    EXPECT_EQ(a.linked(), QStringList{"google"});
}

TEST_F(AccountBackend, ARestartedProgramFindsTheSessionAndADeletionResetsTheStore)
{
    const QJsonObject user = peer.createUser({{"email", "olia@example.com"}, {"name", "Оля"}});
    const QJsonObject reply = peer.createSession(user.value("id").toString());
    const std::optional<CloudSession> signedIn =
        CloudSession::fromReply(QJsonValue(reply), "google", std::nullopt, nowMs / 1000.0);
    ASSERT_TRUE(signedIn);
    runTask(start().setSession(*signedIn)); // a sign-in
    // Only the object goes. The keychain and the settings belong to the fixture and are what the
    // next start() finds.
    account.reset();                         // the program ends

    Store store(dir.filePath("tasks.db"));
    ASSERT_TRUE(store.addTask(Capture{.title = "Купити хліб"}));
    Account& a = start();
    // Declared after the store, so it is destroyed before the store it refers to.
    Sync sync(store, a);
    sync.start();
    EXPECT_EQ(a.user(), (AccountUser{"Оля", "olia@example.com", "Google"}));
    EXPECT_EQ(a.syncMode(), "cloud");
    // The read runs in the background after start(), so the result is waited for and not checked
    // at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.linked() == QStringList{"google"}; }, 5000))
        << "the engine's start read the user's identities";

    // The account is given no store among its services, so the emptied task list checked below
    // shows that the deletion reached the store through the sync engine.
    runTask(a.deleteAccount());
    EXPECT_FALSE(a.user());
    EXPECT_FALSE(secrets.items.contains("session"));
    EXPECT_TRUE(peer.query("select id from auth.users where id = '" + signedIn->userId + "'").isEmpty());
    EXPECT_TRUE(store.tasks().isEmpty());
    QStringList names;
    for (const Project& p : store.projects())
        names << p.name;
    // Hides the fixture's settings of the same name for the rest of the test. The lists are
    // compared in order, so the reset must restore the default categories in their own sequence,
    // with nothing added.
    QStringList defaults;
    for (const DefaultCategory& c : Store::defaultCategories)
        defaults << QString::fromUtf8(c.name);
    EXPECT_EQ(names, defaults);
}
