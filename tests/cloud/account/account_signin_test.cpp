// The account's Google sign-in end to end over loopback peers: the fake Google (its page
// sends the browser back with a code, its token endpoint answers a signed identity token),
// the backend peer (which checks that token's signature, audience and nonce), and a
// "browser" that the test drives: it follows the page when told to, or the test sends the
// redirect itself. Then the backend sign-in and linking on their own.
#include "cloud/account/account.h"
#include "cloud/account/google_signin.h"
#include "cloud/backend/supabase.h"
#include "platform/browser_signin/browser_signin.h"
#include "support/backend_peer/peer_process.h"
#include "support/fake_google/fake_google.h"
#include "support/fake_secrets.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::BackendPeer;
using moxiwell::test::FakeGoogle;
using moxiwell::test::FakeSecrets;
using moxiwell::test::LogCapture;
using moxiwell::test::runTask;

namespace {

// Runs the real Account, Supabase client and BrowserSignIn against local peers, with settings in a
// temporary file and secrets in memory. A test calls start() or startSignedIn() first: the account
// pointer is null until then, and settle() and waitForSignIn() use it unchecked. With follow set,
// a sign-in runs through by itself; with follow cleared it stops at the opened page, and the test
// plays the browser with visit() and redirectWith().
class GoogleSignIn : public ::testing::Test {
protected:
    // The backend takes the peer's address and the network manager here, so both must be declared
    // above it: members are built in the order of declaration, not in the order of this list.
    GoogleSignIn() : backend(network, {peer.baseUrl(), BackendPeer::key()})
    {
        // The three Google addresses point at the fake, so no request of a flow leaves the
        // machine. A flow reads these settings when it starts, which is why tests can change them
        // after start().
        defaults.setValue("googleAccountsBase", google.base());
        defaults.setValue("googleOAuthBase", google.base());
        defaults.setValue("googleApiBase", google.base());
        defaults.setValue("googleClientId", FakeGoogle::clientId);
        defaults.setValue("googleClientSecret", FakeGoogle::clientSecret);
        checkGoogleTokens();
    }
    // The peer checks identity tokens against the fake Google's key.
    void checkGoogleTokens()
    {
        // The check lives in the peer process and is gone after a restart, so a test that restarts
        // the peer must call this again before the next sign-in.
        peer.setIdTokenCheck({{"provider", "google"},
                              {"audience", FakeGoogle::clientId},
                              {"issuer", FakeGoogle::issuer},
                              {"public_key", QString::fromStdString(google.publicKeyPem())}});
    }
    ~GoogleSignIn() override
    {
        // The account goes first, because it holds pointers to the browser and the network
        // manager. Cancelling then ends a flow that a test left waiting, with no account there to
        // take its result, and clearing the caches drops the connections kept open to the peers.
        account.reset();
        browser.cancel();
        network.clearConnectionCache();
        browserNetwork.clearConnectionCache();
    }

    // May be called again in one test: the new account replaces the old one, and references to the
    // old one dangle. Settings and secrets belong to the fixture and carry over, as they would to
    // a new start of the program. The stored session has been read when this returns.
    Account& start()
    {
        account = std::make_unique<Account>(Account::Services{
            .defaults = &defaults, .secrets = &secrets, .backend = &backend,
            .browser = &browser, .network = &network});
        runTask(account->load());
        return *account;
    }
    // Lets the peer create the user and puts the session made from its reply into the secrets, as
    // an earlier run would have left it. This has to happen before start(), whose load() reads the
    // item. The peer knows the session, so later requests with it are accepted.
    Account& startSignedIn(const QJsonObject& user = {})
    {
        const QJsonObject reply = peer.signedInUser(user);
        secrets.items.insert("session", CloudSession::fromReply(QJsonValue(reply), "google",
                                                                std::nullopt, nowSeconds())
                                            ->toJson());
        return start();
    }
    static double nowSeconds() { return double(QDateTime::currentSecsSinceEpoch()); }

    // The browser at a URL: follows the redirects and gives the last reply's status (0:
    // no connection).
    int visit(const QUrl& url)
    {
        // Redirects must be followed here, since the fake Google's page answers with one that
        // leads to the listener. This policy refuses a step from https down to http; the loopback
        // addresses are http throughout, so it does not get in the way.
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(browserNetwork.get(request));
        (void)QTest::qWaitFor([&] { return reply->isFinished(); }, 10000);
        // Without an HTTP answer the attribute is an invalid QVariant, and toInt() makes 0 of it.
        // A visit that is still unanswered after ten seconds gives 0 too.
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    // The last page opened: its query, and the redirect URI with a query of our own.
    QUrlQuery page() const { return QUrlQuery(opened.back()); }
    QUrl redirectWith(const QString& path, const QString& query) const
    {
        // The address comes from the last opened page, so it carries the port of that flow's
        // listener even after the flow has ended. Needs at least one opened page. The value is
        // percent-encoded inside the page's query and has to be fully decoded to be a URL again.
        QUrl url(page().queryItemValue("redirect_uri", QUrl::FullyDecoded));
        url.setPath(path);
        url.setQuery(query);
        return url;
    }
    // Waits until no Google flow runs and nothing is left to do in the event loop.
    void settle()
    {
        (void)QTest::qWaitFor([&] { return !account->googleSignInRunning(); }, 10000);
        QTest::qWait(200);
    }
    // Waits until a sign-in has run to its end: signed in and the linked identities read,
    // its last step. A test that ended before would leave the flow waiting half-way.
    bool waitForSignIn()
    {
        // The condition already holds for an account that is signed in with its identities read,
        // so this marks the end of a sign-in only when the test began signed out.
        return QTest::qWaitFor(
            [&] { return account->hasSession() && !account->linked().isEmpty(); }, 10000);
    }
    bool signedInAs(const QString& email) const
    {
        // The user is tested first, so a signed-out account gives false.
        return account->user() && account->user()->email == email;
    }
    // How many requests the peer has had to a path.
    int peerRequestsTo(const char* path)
    {
        // Matches by prefix, so a target with a query or a longer path counts too:
        // "/auth/v1/user?x=1" is counted for "/auth/v1/user". The peer's list keeps growing, so
        // compare with an earlier count rather than with a fixed number.
        int n = 0;
        for (const QJsonValue& r : peer.requests())
            n += r.toObject().value("target").toString().startsWith(path) ? 1 : 0;
        return n;
    }

    // The order of the members matters: the peers come before the clients that talk to them, and
    // the account comes last because it points at the members above it.
    FakeGoogle google;
    BackendPeer peer;
    QNetworkAccessManager network;
    // The browser has a manager of its own, so its connections stay apart from those of the
    // account and the backend, as a separate program's would.
    QNetworkAccessManager browserNetwork;
    Supabase backend;
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("d.conf"), QSettings::IniFormat};
    FakeSecrets secrets;
    std::vector<QUrl> opened;
    bool follow = true; // the browser goes through the page at once
    // The hooks stand in for the desktop: opening a page records its URL, and the prompt hook
    // gives a null pointer, so no window appears.
    BrowserSignIn browser{BrowserSignIn::Hooks{
        .open =
            [this](const QUrl& url) {
                opened.push_back(url);
                // Read at each opening, so a test can change it between flows. Changing it later
                // does nothing for a page that is already open.
                if (follow) {
                    QNetworkRequest request(url);
                    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                         QNetworkRequest::NoLessSafeRedirectPolicy);
                    // The request is only started here; the reply deletes itself once finished.
                    // The sign-in goes on in the event loop, so a test has to wait for its
                    // outcome.
                    QNetworkReply* reply = browserNetwork.get(request);
                    QObject::connect(reply, &QNetworkReply::finished, reply,
                                     &QObject::deleteLater);
                }
                return true;
            },
        .prompt = [] { return std::unique_ptr<SignInPrompt>(); },
        .random = {},
    }};
    std::unique_ptr<Account> account;
};

} // namespace

// The hash is checked against the well-known SHA-256 value for "abc", in lowercase hex. Two sets
// of secrets must differ in nonce and verifier, or one flow's values would fit another.
TEST(GoogleSignInSecrets, ARandomUuidNonceAndItsHash)
{
    EXPECT_EQ(hashNonce("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const GoogleSignInSecrets one = GoogleSignInSecrets::make(&secureRandomBytes);
    const GoogleSignInSecrets two = GoogleSignInSecrets::make(&secureRandomBytes);
    // The fixed 4 and the 8, 9, A or B are the version and variant marks of a random UUID. The
    // letters must be capitals, which matters because the hash is taken over the text.
    const QRegularExpression uuid(QStringLiteral(
        "^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    EXPECT_TRUE(uuid.match(one.rawNonce).hasMatch()) << one.rawNonce.toStdString();
    EXPECT_EQ(one.hashedNonce, hashNonce(one.rawNonce));
    EXPECT_NE(one.rawNonce, two.rawNonce);
    EXPECT_NE(one.verifier, two.verifier);
    // 43 characters are what 32 bytes give in base64url without padding (256 bits / 6, rounded
    // up), and the shortest verifier that PKCE allows.
    EXPECT_EQ(one.verifier.size(), 43);
}

TEST_F(GoogleSignIn, ThePageCarriesTheChallengeTheHashedNonceAndAState)
{
    // The page stays unvisited, so the flow keeps waiting and its listener's port can be compared
    // with the redirect URI.
    follow = false;
    Account& a = start();
    a.signInWithGoogle();
    ASSERT_EQ(opened.size(), 1u);
    const QUrl url = opened.back();
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), google.base() + "/o/oauth2/v2/auth");
    const QUrlQuery query(url);
    QStringList names;
    for (const auto& [name, value] : query.queryItems())
        names << name;
    // Compared as an ordered list, so an added, missing or moved parameter fails the test.
    EXPECT_EQ(names, QStringList({"client_id", "redirect_uri", "response_type", "scope",
                                  "code_challenge", "code_challenge_method", "nonce", "prompt",
                                  "state"}));
    EXPECT_EQ(query.queryItemValue("client_id"), FakeGoogle::clientId);
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded),
              QStringLiteral("http://127.0.0.1:%1/oauth2redirect").arg(browser.port()));
    EXPECT_EQ(query.queryItemValue("response_type"), "code");
    EXPECT_EQ(query.queryItemValue("scope", QUrl::FullyDecoded), "openid email profile");
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(query.queryItemValue("prompt"), "select_account");
    // A SHA-256 digest has 32 bytes, hence 43 characters of base64url; the nonce below is a digest
    // in hex, hence 64.
    const QRegularExpression urlSafe43(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    EXPECT_TRUE(urlSafe43.match(query.queryItemValue("code_challenge")).hasMatch());
    EXPECT_TRUE(urlSafe43.match(query.queryItemValue("state")).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                    .match(query.queryItemValue("nonce"))
                    .hasMatch());

    // The verifier that Google gets later matches the challenge; the nonce item is the hash
    // of the raw nonce that the backend gets (checked by the peer in the tests below).
    const QString challenge = query.queryItemValue("code_challenge");
    a.signInWithGoogle(); // a new flow: the first one's port closes, its result never comes
    QUrl firstRedirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    // Carries the right state, so a listener that was still open would accept it; status 0 can
    // then only mean that nobody answered.
    firstRedirect.setQuery("code=x&state=" + query.queryItemValue("state"));
    EXPECT_EQ(visit(firstRedirect), 0) << "the first flow's listener is closed";
    EXPECT_NE(page().queryItemValue("code_challenge"), challenge) << "each flow its own pair";
    follow = true;
    // This page was opened while follow was still false, so the test has to visit it itself.
    visit(opened.back());
    ASSERT_TRUE(waitForSignIn());
    const auto exchange = google.requests("/token");
    // One exchange for two flows: the replaced flow did not reach the token endpoint.
    ASSERT_EQ(exchange.size(), 1u);
    const std::string verifier = exchange[0].formValue("code_verifier");
    EXPECT_TRUE(urlSafe43.match(QString::fromStdString(verifier)).hasMatch());
    EXPECT_EQ(exchange[0].formValue("client_secret"), FakeGoogle::clientSecret);
    // The S256 rule of PKCE: the verifier's SHA-256 in unpadded base64url must equal the challenge
    // of the page that was followed, here the second one.
    EXPECT_EQ(QCryptographicHash::hash(QByteArray::fromStdString(verifier),
                                       QCryptographicHash::Sha256)
                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
              page().queryItemValue("code_challenge").toLatin1());
}

TEST_F(GoogleSignIn, SignsInKeepsTheSessionTurnsOnSyncAndReadsTheIdentities)
{
    struct Case {
        const char* mode;
        const char* after;
    };
    // Signing in turns sync on when it was off, and leaves a mode already chosen, such as
    // "icloud", as it is.
    for (const Case c : {Case{"off", "cloud"}, Case{"icloud", "icloud"}}) {
        SCOPED_TRACE(c.mode);
        // The first case leaves its session in the secrets; without this the second account would
        // start signed in.
        secrets.items.clear();
        defaults.setValue("syncMode", c.mode);
        Account& a = start();
        LogCapture logs;
        int userReadsAtSignIn = -1;
        int signIns = 0;
        a.onSignIn = [&] {
            ++signIns;
            userReadsAtSignIn = peerRequestsTo("/auth/v1/user");
        };
        // Both cases share one peer, so its count does not begin at zero in the second.
        const int readsBefore = peerRequestsTo("/auth/v1/user");
        a.signInWithGoogle();
        // Reading the identities is the last step, so the user, sync mode and callback checked
        // below are settled by then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !a.linked().isEmpty(); }, 10000));
        EXPECT_TRUE(signedInAs("tester@example.com"));
        EXPECT_EQ(a.user()->provider, "Google");
        EXPECT_EQ(a.syncMode(), c.after);
        EXPECT_EQ(signIns, 1);
        EXPECT_EQ(userReadsAtSignIn, readsBefore) << "onSignIn runs before the user is read";
        EXPECT_EQ(a.linked(), QStringList{"google"});
        EXPECT_EQ(a.message(), std::nullopt);
        EXPECT_TRUE(logs.lines().isEmpty()) << logs.lines().join('\n').toStdString();
        // The write to the keychain is waited for separately, as it need not be done when the
        // identities arrive.
        ASSERT_TRUE(QTest::qWaitFor([&] { return secrets.items.contains("session"); }, 5000));
        EXPECT_EQ(CloudSession::fromJson(secrets.items.value("session")), a.session());
        // Port 0 means that the listener has closed.
        EXPECT_EQ(browser.port(), 0);
    }
}

TEST_F(GoogleSignIn, TheListenerWaitsForItsOwnStateAndEndsOnGooglesRefusal)
{
    follow = false;
    Account& a = start();
    LogCapture logs;
    a.signInWithGoogle();
    const QString state = page().queryItemValue("state");
    struct Case {
        const char* name;
        QString path;
        QString query;
        int status;
    };
    // The wrong state has the right length, 43 characters, so it is the value that gets it
    // refused. The last case has the right state and fails by its path alone.
    const Case waiting[] = {
        {"a wrong state", "/oauth2redirect", "code=stolen&state=" + QString(43, u'A'), 400},
        {"no state", "/oauth2redirect", "code=stolen", 400},
        {"another path", "/elsewhere", "code=stolen&state=" + state, 404},
    };
    for (const Case& c : waiting) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visit(redirectWith(c.path, c.query)), c.status);
        // A stray request must not end the flow, or any local program could break a sign-in by
        // calling the port.
        EXPECT_TRUE(a.googleSignInRunning());
    }
    EXPECT_EQ(google.tokenRequests(), 0);

    // Google's refusal ends the flow with the Google text and no log line; the port closes,
    // so a second redirect finds nobody.
    const QUrl refused = redirectWith("/oauth2redirect", "error=access_denied&state=" + state);
    // The browser gets an ordinary page with status 200 even though the sign-in failed; the
    // failure shows in the account's message.
    EXPECT_EQ(visit(refused), 200);
    settle();
    EXPECT_EQ(a.message(), Account::googleFailedText);
    EXPECT_FALSE(a.hasSession());
    EXPECT_TRUE(logs.lines().isEmpty());
    EXPECT_EQ(visit(refused), 0);
    EXPECT_EQ(google.tokenRequests(), 0);
}

TEST_F(GoogleSignIn, CancelIsSilentAndALaterFlowsResultAloneCounts)
{
    follow = false;
    Account& a = start();
    LogCapture logs;
    a.signInWithGoogle();
    const quint16 port = browser.port();
    ASSERT_NE(port, 0);
    browser.cancel(); // the window's Cancel
    settle();
    EXPECT_EQ(a.message(), std::nullopt);
    // The URL still names the cancelled flow's port, because redirectWith() reads the last page
    // opened.
    EXPECT_EQ(visit(redirectWith("/oauth2redirect", "code=x")), 0) << "the port is closed";

    // A flow whose token exchange is still out when a new flow starts: its answer is dropped.
    follow = true;
    // Holding the answer keeps the first flow past the browser step: its code has been sent, but
    // no token has come back.
    google.holdTokens();
    a.signInWithGoogle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return google.tokenRequests() == 1; }, 10000));
    // The newer flow stops at its page, so a session appearing after the release could only come
    // from the older one.
    follow = false;
    a.signInWithGoogle();
    google.release();
    // There is no event to wait for when an answer is dropped, so the late reply gets a fixed time
    // to do harm.
    QTest::qWait(500);
    EXPECT_FALSE(a.hasSession());
    EXPECT_EQ(a.message(), std::nullopt);
    EXPECT_TRUE(logs.lines().isEmpty());
    // The dropped answer must not end the newer flow either.
    EXPECT_TRUE(a.googleSignInRunning());
}

// Linking is an intent set before the flow. Were it to outlive the cancelled flow, the next
// sign-in would be taken as a link, and a link without a session does nothing.
TEST_F(GoogleSignIn, ACancelledLinkLeavesNothingForTheNextSignIn)
{
    follow = false;
    Account& a = startSignedIn({{"email", "first@example.org"}});
    a.setLinking(true);
    a.signInWithGoogle();
    EXPECT_FALSE(a.linking()) << "the flow holds its intent";
    browser.cancel();
    settle();
    runTask(a.signOut());
    ASSERT_FALSE(a.hasSession());

    follow = true;
    a.signInWithGoogle();
    ASSERT_TRUE(waitForSignIn());
    // The address is that of the fake Google's user, not of the account signed out above.
    EXPECT_TRUE(signedInAs("tester@example.com"));
}

TEST_F(GoogleSignIn, ExchangeFailuresShowTheGoogleTextAndLogOneLine)
{
    struct Case {
        const char* name;
        std::optional<FakeGoogle::Reply> reply; // none: the token endpoint cannot be reached
        QString line;                           // the log line, or its start
        bool whole;                             // the line is exactly that
    };
    // In the first case the made-up field "x" must be missing from the log line, which keeps just
    // the error and its description. In the second the line must end after the prefix, so that the
    // tokens in the reply do not reach the log.
    const Case cases[] = {
        {"400 with Google's error",
         FakeGoogle::Reply{400, R"({"error":"invalid_grant","error_description":"Bad code.","x":"y"})"},
         R"(google sign-in failed: HTTP 0: {"error":"invalid_grant","error_description":"Bad code."})",
         true},
        {"200 with tokens and no id_token",
         FakeGoogle::Reply{200, R"({"access_token":"ya29.leaked","refresh_token":"1//leaked","expires_in":3599})"},
         "google sign-in failed: HTTP 0: ", true},
        {"not JSON", FakeGoogle::Reply{502, "<html>Bad Gateway</html>", "text/html"},
         "google sign-in failed: ", false},
        {"no connection", std::nullopt, "google sign-in failed: ", false},
        // Not followed: the code and the verifier go to the token endpoint alone.
        {"a redirect", FakeGoogle::Reply{307, "", "text/plain", "/token"}, "google sign-in failed: ",
         false},
    };
    Account& a = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since the wait below would otherwise end at once on the previous
        // case's message.
        a.setMessage(std::nullopt);
        if (c.reply)
            google.failNext("/token", *c.reply);
        // The case without a reply sends the exchange to a loopback port where no server is
        // expected. The others put the fake's address back.
        defaults.setValue("googleOAuthBase", c.reply ? google.base() : "http://127.0.0.1:9");
        LogCapture logs;
        a.signInWithGoogle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return a.message().has_value(); }, 10000));
        EXPECT_EQ(a.message(), Account::googleFailedText);
        ASSERT_EQ(logs.lines().size(), 1) << logs.lines().join('\n').toStdString();
        const QString line = logs.lines().front();
        // Where the detail depends on the network or the parser, just the start is fixed, but some
        // detail must follow it.
        if (c.whole)
            EXPECT_EQ(line, c.line);
        else
            EXPECT_TRUE(line.startsWith(c.line) && line.size() > c.line.size()) << line.toStdString();
        EXPECT_FALSE(a.hasSession());
    }
    // Five cases less the one without a connection. Following the redirect would have made a fifth
    // request.
    EXPECT_EQ(google.tokenRequests(), 4) << "one exchange for each case that reached Google";
}

TEST_F(GoogleSignIn, AConfigurationThatCannotBeUsedStopsBeforeTheBrowser)
{
    struct Case {
        const char* name;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"no client id", "googleClientId", ""},
        {"a token endpoint in the clear", "googleOAuthBase", "http://example.com"},
    };
    Account& a = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back at the end of the round, so each case has one bad setting and not the previous
        // one's as well.
        const QVariant kept = defaults.value(c.key);
        defaults.setValue(c.key, c.value);
        a.setMessage(std::nullopt);
        LogCapture logs;
        a.signInWithGoogle();
        // Checked without waiting: an unusable configuration is reported before signInWithGoogle()
        // returns. Plain http is refused for this outside host, while the loopback addresses of
        // the other tests pass.
        EXPECT_EQ(a.message(), Account::googleFailedText);
        EXPECT_EQ(logs.lines().size(), 1);
        EXPECT_TRUE(opened.empty());
        defaults.setValue(c.key, kept);
    }
}

TEST_F(GoogleSignIn, BackendRefusalsKeepThePreviousSession)
{
    Account& a = startSignedIn({{"email", "first@example.org"}});
    // A copy, to compare with after each refusal: a failed sign-in must not sign the user out or
    // change the tokens.
    const CloudSession before = *a.session();
    struct Case {
        const char* name;
        std::function<void()> arm;
        QString line;
    };
    const Case cases[] = {
        {"a reply without user",
         [&] {
             // Status 200 is not enough: without a user the reply makes no session, and the log
             // line says HTTP 0 because no HTTP error took place.
             peer.fail("POST", "/auth/v1/token", 200,
                       R"({"access_token":"a","refresh_token":"r","expires_in":3600})");
         },
         "sign-in failed: HTTP 0: no session"},
        {"a token whose nonce is another", [&] { google.setTokenNonce(std::string(64, 'a')); },
         "sign-in failed: HTTP 400: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.setMessage(std::nullopt);
        c.arm();
        LogCapture logs;
        a.signInWithGoogle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return a.message().has_value(); }, 10000));
        EXPECT_EQ(a.message(), Account::signInFailedText);
        ASSERT_EQ(logs.lines().size(), 1);
        EXPECT_TRUE(logs.lines().front().startsWith(c.line)) << logs.lines().front().toStdString();
        EXPECT_EQ(a.session(), before);
        // Back to the nonce of the page, so that the override does not reach a later sign-in.
        google.setTokenNonce(std::nullopt);
    }
}

TEST_F(GoogleSignIn, LinkingAddsAnIdentityOrSaysWhyNot)
{
    Account& a = startSignedIn({{"email", "first@example.org"}, {"sub", "g-first"}});
    // The stored session does not bring the identities along; this reads them, giving the one that
    // the later count of two builds on.
    runTask(a.refreshUser());
    ASSERT_EQ(a.linked(), QStringList{"google"});
    const CloudSession before = *a.session();
    // Another subject makes this a second Google identity; the first is already linked to the
    // user.
    google.setSubject("g-second");

    // A new project does not allow linking: the message says where it is turned off.
    {
        // The block ends this capture before the next attempt, so each counts its own lines.
        LogCapture logs;
        a.setLinking(true);
        a.signInWithGoogle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return a.message().has_value(); }, 10000));
        EXPECT_EQ(a.message(), Account::linkDisabledText);
        ASSERT_EQ(logs.lines().size(), 1);
        EXPECT_TRUE(logs.lines().front().startsWith("link failed: HTTP 404: "));
        EXPECT_EQ(a.session(), before);
        EXPECT_EQ(a.linked(), QStringList{"google"});
    }

    // Its owner turns manual linking on.
    peer.kill();
    // The connections kept open lead to the process that was killed. The backend client still has
    // the address from the fixture's construction, so the restarted peer has to answer there.
    network.clearConnectionCache();
    peer.restart(BackendPeer::Options{.manualLinking = true});
    // The new process knows nothing of the fake Google's key until it is told again.
    checkGoogleTokens();
    a.setLinking(true);
    a.signInWithGoogle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.linked().size() == 2; }, 10000));
    EXPECT_EQ(a.session(), before) << "linking keeps the session";
    EXPECT_TRUE(signedInAs("first@example.org"));
    // The text of the refused attempt has gone without the test clearing it. The next wait relies
    // on that, as it ends on any message.
    EXPECT_EQ(a.message(), std::nullopt);

    // Refused by the backend: the linking text, one log line, the session kept.
    peer.fail("POST", "/auth/v1/token", 422,
              R"({"error_code":"identity_already_exists","msg":"Identity is already linked"})");
    LogCapture logs;
    a.setLinking(true);
    a.signInWithGoogle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.message().has_value(); }, 10000));
    EXPECT_EQ(a.message(), Account::linkFailedText);
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines().front().startsWith("link failed: HTTP 422: "));
    EXPECT_EQ(a.session(), before);

    // Without a session there is nothing to link to: no request, no message, no log line.
    runTask(a.signOut());
    a.setMessage(std::nullopt);
    logs.clear();
    // Forgets the requests of the sign-out above, so that the empty list speaks for link() alone.
    peer.forgetRequests();
    // Called directly, without the browser flow, to reach the check for a session inside link()
    // itself.
    runTask(a.link(QJsonObject{{"provider", "google"}, {"id_token", "x"}}));
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_EQ(a.message(), std::nullopt);
    EXPECT_TRUE(logs.lines().isEmpty());
}

TEST_F(GoogleSignIn, AppleIsNotAvailableHere)
{
    Account& a = start();
    a.setLinking(true);
    a.signInWithApple();
    // The intent is dropped here too, or a later Google sign-in would be taken as a link.
    EXPECT_FALSE(a.linking());
    EXPECT_EQ(a.message(), Account::appleUnavailableText);
    EXPECT_TRUE(opened.empty());
}
