/*
 * Drives a GoogleCalendar client through sign-in, token refresh, disconnect and start-up, with a
 * fake server, an in-memory keychain and a clock that stands still until a test moves it. A test
 * usually connects first, then arranges a failure or sets nowMs, awaits the call, and compares
 * what the client holds, what the keychain holds and what the server received. Tests of
 * overlapping work hold back one answer, start the second operation, and only then release the
 * first. Client, keychain and server keep their state within a test, so the order of its steps
 * matters.
 */
#include "google_fixture.h"

#include <QSignalSpy>
#include <QUrlQuery>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// The body is joined as plain text without JSON escaping, so error and description must hold no
// quotes or backslashes. oauthError(400, "invalid_grant", "Bad Request") gives
// {"error":"invalid_grant","error_description":"Bad Request"}.
FakeGoogle::Reply oauthError(int status, const char* error, const char* description)
{
    return {status, std::string(R"({"error":")") + error + R"(","error_description":")" + description + "\"}"};
}

} // namespace

TEST_F(GoogleTest, ConnectSignsInStoresTheTokensAndANewClientReadsThemBack)
{
    // A new client is Unknown until its first keychain read is answered; checking for Disconnected
    // before this would be too early.
    await(client->loaded());
    EXPECT_EQ(client->state(), GoogleCalendar::State::Disconnected);
    QSignalSpy emailChanged(client.get(), &GoogleCalendar::emailChanged);
    connectAccount();

    ASSERT_TRUE(client->tokens());
    const GoogleTokens tokens = *client->tokens();
    EXPECT_EQ(tokens.refresh.toStdString(), fake.liveRefreshToken());
    EXPECT_FALSE(tokens.access.isEmpty());
    // The clock is in milliseconds and the expiry in seconds: 1750000000000 / 1000 + 3599 =
    // 1750003599. The clock does not move during the sign-in, so the sum is exact.
    EXPECT_DOUBLE_EQ(tokens.expires, nowMs / 1000.0 + 3599);
    EXPECT_EQ(tokens.email, QStringLiteral("tester@example.com"));
    EXPECT_EQ(client->email(), QStringLiteral("tester@example.com"));
    EXPECT_EQ(client->state(), GoogleCalendar::State::Connected);
    EXPECT_EQ(emailChanged.count(), 1);
    EXPECT_EQ(stored(), tokens);

    // The exchange carried the verifier of the page's challenge (the fake checked it), the
    // redirect URI of the page, and the client's secret.
    const auto exchange = fake.requests("/token").at(0);
    EXPECT_EQ(exchange.formValue("grant_type"), "authorization_code");
    EXPECT_EQ(exchange.formValue("client_secret"), FakeGoogle::clientSecret);
    EXPECT_EQ(exchange.formValue("redirect_uri"),
              QUrlQuery(opened.at(0)).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded).toStdString());
    EXPECT_EQ(signIn.port(), 0) << "the listener closed";

    // The second client shares only the keychain with the first, so whatever it knows after
    // loading was read from the stored item.
    auto again = makeClient();
    EXPECT_EQ(again->state(), GoogleCalendar::State::Unknown);
    EXPECT_FALSE(again->email());
    await(again->loaded());
    EXPECT_EQ(again->state(), GoogleCalendar::State::Connected);
    EXPECT_EQ(again->tokens(), tokens);
    EXPECT_EQ(again->email(), QStringLiteral("tester@example.com"));

    // A token answer without expires_in lasts an hour; without an e-mail the label is "Google".
    fake.setExpiresIn(std::nullopt);
    fake.setEmail(std::nullopt);
    // With the clock 5 s on, the new expiry is 1750000005 + 3600 = 1750003605 against 1750003599
    // before, so tokens left from the first sign-in cannot pass.
    nowMs += 5000;
    connectAccount();
    EXPECT_DOUBLE_EQ(client->tokens()->expires, nowMs / 1000.0 + 3600);
    EXPECT_EQ(client->email(), QStringLiteral("Google"));
}

TEST_F(GoogleTest, AFailedConnectKeepsTheAccountHeldBefore)
{
    connectAccount();
    const GoogleTokens before = *client->tokens();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
        std::optional<QString> code;
    };
    // The arrange step runs just before its connect. A code is expected only where the answer is
    // an OAuth error object; an HTML page or a redirect is reported by its status alone, and a
    // local failure by its own text.
    const Case cases[] = {
        {"consent refused", [&] { fake.setRefuseConsent(true); },
         QStringLiteral("Google returned no code"), std::nullopt},
        {"exchange refused",
         [&] { fake.failNext("/token", oauthError(400, "invalid_grant", "Bad Request")); },
         QStringLiteral("Bad Request"), QStringLiteral("invalid_grant")},
        {"a 503 page", [&] { fake.failNext("/token", {503, "<html>Unavailable</html>", "text/html"}); },
         QStringLiteral("Google 503"), std::nullopt},
        {"no refresh token",
         [&] { fake.failNext("/token", {200, R"({"access_token":"ya29.x","expires_in":3599})"}); },
         QStringLiteral("Google returned no refresh token"), std::nullopt},
        {"a redirect is not followed",
         [&] { fake.failNext("/token", {307, "", "text/plain", fake.base().toStdString() + "/elsewhere"}); },
         QStringLiteral("Google 307"), std::nullopt},
        {"the keychain refuses the write", [&] { secrets.writesFail = true; },
         QStringLiteral("Google keychain unavailable"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto connected = await(client->connect());
        ASSERT_TRUE(connected.done);
        const auto failure = connected.failure<GoogleFailure>();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_EQ(failure->code(), c.code);
        // Memory and keychain are both compared with the old tokens: new ones may replace them
        // only once they are complete and stored. In the keychain case the exchange itself
        // succeeds, and the account must still not change.
        EXPECT_EQ(client->tokens(), before);
        EXPECT_EQ(client->email(), QStringLiteral("tester@example.com"));
        EXPECT_EQ(stored(), before);
        // Both switches stay on until they are cleared; left on, they would make the later cases
        // fail for the wrong reason.
        fake.setRefuseConsent(false);
        secrets.writesFail = false;
    }
    // The redirect pointed back at the fake server, so a client that followed it would have left a
    // request here.
    EXPECT_TRUE(fake.requests("/elsewhere").empty());
}

TEST_F(GoogleTest, ConnectWithoutAClientIdOrWithAPlainHttpEndpointFailsBeforeTheBrowser)
{
    GoogleConfig noId = fake.config();
    noId.clientId.clear();
    GoogleConfig plain = fake.config();
    plain.oauthBase = QUrl(QStringLiteral("http://oauth.example"));
    // Each config has one thing wrong. The plain one keeps its client id, because a missing id is
    // reported ahead of a bad endpoint.
    for (const auto& [config, message] :
         {std::pair{noId, QStringLiteral("Google client id is not configured")},
          std::pair{plain, QStringLiteral("Google endpoints must be https, or http to 127.0.0.1")}}) {
        auto configured = makeClient(config);
        EXPECT_EQ(failureOf(await(configured->connect())), message);
    }
    // The sign-in hook records the pages it is asked to open, so an empty list shows that both
    // configs were refused before that step.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(GoogleTest, CancelOrASecondConnectEndsTheSignInWithFalse)
{
    browse = false; // the user has not finished in the browser yet
    auto first = client->connect();
    // The port is read without awaiting anything, so connect() must have its listener up by the
    // time it returns.
    const quint16 port = signIn.port();
    ASSERT_NE(port, 0);
    signIn.cancel(); // the window's Cancel, or closing it
    const auto cancelled = await(std::move(first));
    // A cancelled sign-in is an ordinary result, false, and not an error, so a caller can tell it
    // from a failure.
    EXPECT_EQ(cancelled.value, false);
    EXPECT_FALSE(cancelled.error);
    EXPECT_EQ(signIn.port(), 0);

    auto older = client->connect();
    auto newer = client->connect();
    EXPECT_EQ(await(std::move(older)).value, false);
    // Ending the older sign-in must not take the newer one's listener down with it.
    EXPECT_TRUE(signIn.running());
    browse = true;
    // Plays the user finishing in the browser. The last opened page is the newer sign-in's; the
    // page before it belongs to a sign-in that has already ended.
    QNetworkReply* reply = browser.get(QNetworkRequest(opened.last()));
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    EXPECT_EQ(await(std::move(newer)).value, true);
    EXPECT_EQ(client->state(), GoogleCalendar::State::Connected);
    // Of the three sign-ins only the finished one reached the code exchange.
    EXPECT_EQ(fake.requests("/token").size(), 1u);
}

TEST_F(GoogleTest, TheAccessTokenIsReusedUntilSixtySecondsBeforeItsExpiry)
{
    connectAccount();
    const GoogleTokens first = *client->tokens();
    const struct {
        const char* name;
        double secondsLeft;
        bool refreshes;
    } cases[] = {{"60.001 s left", 60.001, false}, {"60 s left", 60, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GoogleTokens held = *client->tokens();
        // With an expiry of 1750003599 s the two cases set the clock to 1750003538999 and
        // 1750003539000 ms. They are one millisecond apart, so the product is rounded: cutting off
        // a floating-point error could turn one case into the other.
        nowMs = qRound64((held.expires - c.secondsLeft) * 1000);
        const int requests = fake.tokenRequests();
        QSignalSpy emailChanged(client.get(), &GoogleCalendar::emailChanged);
        const auto token = await(client->accessToken());
        ASSERT_TRUE(token.value) << failureOf(token).toStdString();
        EXPECT_EQ(fake.tokenRequests() - requests, c.refreshes ? 1 : 0);
        // The token handed out equals the held one exactly when no refresh took place, so a client
        // that refreshed but returned the old token fails too.
        EXPECT_EQ(*token.value == held.access, !c.refreshes);
        if (c.refreshes) {
            EXPECT_EQ(emailChanged.count(), 1) << "republished on every refresh";
            EXPECT_EQ(client->tokens()->refresh, first.refresh);
            EXPECT_DOUBLE_EQ(client->tokens()->expires, nowMs / 1000.0 + 3599);
            // The keychain may be written after accessToken() has answered, so the item is polled
            // for up to 2 s.
            EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == client->tokens(); }, 2000));
            // The refresh token (with "/" and "+") arrived whole in the form.
            EXPECT_EQ(fake.requests("/token").back().formValue("refresh_token"), first.refresh.toStdString());
        }
    }
}

TEST_F(GoogleTest, RefreshFailures)
{
    connectAccount();
    struct Case {
        const char* name;
        FakeGoogle::Reply reply;
        QString message;
        std::optional<QString> code;
        bool disconnects;
    };
    // The invalid_grant case must stay last: it clears the tokens, and the loop reads the client's
    // tokens at the start of each round. The first two failures may pass, so they leave the
    // account connected.
    const Case cases[] = {
        {"503 page", {503, "<html>Service Unavailable</html>", "text/html"}, QStringLiteral("Google 503"), std::nullopt, false},
        {"200 without access_token", {200, R"({"expires_in":3599,"token_type":"Bearer"})"},
         QStringLiteral("Google returned no access token"), std::nullopt, false},
        {"invalid_grant", oauthError(400, "invalid_grant", "Token has been expired or revoked."),
         QStringLiteral("Token has been expired or revoked."), QStringLiteral("invalid_grant"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GoogleTokens held = *client->tokens();
        // The clock stands at the expiry itself, inside the 60 s margin, so accessToken() has to
        // refresh and meets the prepared reply.
        nowMs = qRound64(held.expires * 1000);
        fake.failNext("/token", c.reply);
        const auto token = await(client->accessToken());
        const auto failure = token.failure<GoogleFailure>();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_EQ(failure->code(), c.code);
        QTest::qWait(20); // let a keychain write land
        if (c.disconnects) {
            EXPECT_FALSE(client->tokens());
            EXPECT_FALSE(client->email());
            EXPECT_FALSE(stored());
        } else {
            EXPECT_EQ(client->tokens(), held) << "the tokens stay";
            EXPECT_EQ(stored(), held);
        }
    }
    EXPECT_EQ(failureOf(await(client->accessToken())), QStringLiteral("Google Calendar is not connected"));
}

TEST_F(GoogleTest, ARefreshThatEndsAfterADisconnectStoresNothing)
{
    connectAccount();
    const QString refresh = client->tokens()->refresh;
    nowMs = qRound64(client->tokens()->expires * 1000);
    fake.holdTokens();
    const int before = fake.tokenRequests();
    auto token = client->accessToken();
    // The disconnect must wait until the refresh has reached the server. Sooner, the refresh might
    // not have been sent yet, and the overlap would not be tested.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.tokenRequests() > before; }, 5000));
    EXPECT_TRUE(await(client->disconnect()).done);
    fake.release();
    // The late answer is a good one, yet the caller gets a failure: tokens that arrive after a
    // disconnect must not bring the account back.
    EXPECT_EQ(failureOf(await(std::move(token))), QStringLiteral("Google Calendar was disconnected"));
    EXPECT_FALSE(client->tokens());
    EXPECT_FALSE(stored());
    EXPECT_EQ(client->state(), GoogleCalendar::State::Disconnected);
}

TEST_F(GoogleTest, DisconnectForgetsTheTokensAndRevokesTheGrantInTheBody)
{
    connectAccount();
    const QString refresh = client->tokens()->refresh;
    // A slash has to be escaped in a form, so the comparison of the revoked token below proves the
    // encoding only if the token has one.
    ASSERT_TRUE(refresh.contains(u'/'));
    QSignalSpy emailChanged(client.get(), &GoogleCalendar::emailChanged);
    EXPECT_TRUE(await(client->disconnect()).done);
    EXPECT_FALSE(client->email());
    EXPECT_EQ(emailChanged.count(), 1);
    EXPECT_FALSE(stored());
    // disconnect() finishes without waiting for the revocation, so its request is polled for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.revoked().empty(); }, 5000));
    EXPECT_EQ(fake.revoked(), std::vector<std::string>{refresh.toStdString()});
    EXPECT_EQ(fake.requests("/revoke").at(0).target, "/revoke") << "no token in the URL";

    // Not connected: nothing to revoke, and the item is deleted all the same.
    const int removes = secrets.removes;
    // The item is unreadable on purpose: removal must not depend on finding tokens in it.
    secrets.items.insert(GoogleCalendar::keychainAccount(), "not tokens");
    EXPECT_TRUE(await(client->disconnect()).done);
    EXPECT_EQ(secrets.removes, removes + 1);
    EXPECT_FALSE(secrets.items.contains(GoogleCalendar::keychainAccount()));
    // Gives a stray revocation 50 ms to arrive before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(fake.requests("/revoke").size(), 1u);
}

TEST_F(GoogleTest, AnUnreadableItemStartsDisconnected)
{
    GoogleTokens tokens{QStringLiteral("r"), QStringLiteral("a"), 1.0, QStringLiteral("e")};
    QByteArray json = tokens.toJson();
    // Leaves valid JSON that lacks one member. This relies on toJson() writing compact text with
    // the e-mail after another member; otherwise nothing is replaced, the item loads, and the test
    // fails.
    json.replace(R"(,"email":"e")", "");
    secrets.items.insert(GoogleCalendar::keychainAccount(), json);
    auto started = makeClient();
    await(started->loaded());
    EXPECT_EQ(started->state(), GoogleCalendar::State::Disconnected);
    EXPECT_FALSE(started->email());
}

TEST_F(GoogleTest, ALockedKeychainLeavesTheStateUnknownAndIsAskedAgainOnTheNextCall)
{
    connectAccount();
    const GoogleTokens tokens = *client->tokens();
    // Both switches are set before the client is made, because a new client starts reading the
    // keychain at once.
    secrets.readsFail = true;
    secrets.hold();
    auto started = makeClient();
    auto loaded = started->loaded();
    QTest::qWait(30);
    EXPECT_FALSE(loaded.isReady()) << "the first answer is awaited";
    secrets.release();
    // loaded() finishes even though the read failed; the failure shows only in the state.
    EXPECT_TRUE(await(std::move(loaded)).done);

    EXPECT_EQ(started->state(), GoogleCalendar::State::Unknown);
    EXPECT_FALSE(started->email()) << "not published as disconnected either";
    const int reads = secrets.reads;
    const int apiCalls = static_cast<int>(fake.requests().size());
    EXPECT_EQ(failureOf(await(started->accessToken())), QStringLiteral("Google keychain unavailable"));
    EXPECT_EQ(failureOf(await(started->request(QStringLiteral("GET"), QStringLiteral("/users/me/calendarList"), {}))),
              QStringLiteral("Google keychain unavailable"));
    EXPECT_EQ(secrets.reads, reads + 2) << "each call asks the keychain again";
    EXPECT_EQ(static_cast<int>(fake.requests().size()), apiCalls) << "no request without tokens";

    secrets.readsFail = false; // unlocked
    QSignalSpy emailChanged(started.get(), &GoogleCalendar::emailChanged);
    const auto token = await(started->accessToken());
    // The clock has not moved since the sign-in, so the stored access token is still good and is
    // returned without a refresh.
    EXPECT_EQ(token.value, tokens.access);
    EXPECT_EQ(started->state(), GoogleCalendar::State::Connected);
    EXPECT_EQ(started->email(), QStringLiteral("tester@example.com"));
    EXPECT_EQ(emailChanged.count(), 1);
}

TEST_F(GoogleTest, AKeychainAnswerOlderThanAConnectIsDropped)
{
    await(client->loaded());
    secrets.hold(); // the first read of a new start is slow to answer
    auto started = makeClient();
    // Replaces and destroys the fixture's first client, whose own read was awaited above, so the
    // held read is the new client's. connectAccount() then has to succeed while that read is still
    // unanswered.
    client = std::move(started);
    connectAccount();
    secrets.release();
    await(client->loaded());
    EXPECT_EQ(client->state(), GoogleCalendar::State::Connected);
    EXPECT_EQ(client->email(), QStringLiteral("tester@example.com"));
}
