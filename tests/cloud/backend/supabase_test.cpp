/*
 * Drives the Supabase request layer end to end against real HTTP servers on the loopback interface
 * and checks both what the caller gets back and what went over the wire. A test stores a reply
 * under a path, sends through the fixture's run(), which ends in attempt(), and then compares the
 * Outcome or reads the requests the server recorded. The server answers on threads of its own
 * while the test thread waits, so the replies and the record sit behind one mutex. The last test
 * needs no server and reads backend settings from a temporary INI file.
 */
#include "outcome.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <httplib.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using moxiwell::BackendConfig;
using moxiwell::Supabase;
using moxiwell::test::attempt;
using moxiwell::test::Outcome;

namespace {

// A plain character pointer serves both uses below: QString::fromLatin1() for the config, and
// comparison by content against the std::string headers the server recorded.
constexpr auto key = "sb_publishable_testKeyForTheRequestLayer_0000001";

// An HTTP server on 127.0.0.1 in a thread of its own: answers every request with the reply
// set for its path (404 otherwise) and keeps what it received.
class LoopbackServer {
public:
    // Filled by position in the tests, as in {401, body, type, headers}, so the order of the
    // fields matters. With an empty body the handler never reads contentType.
    struct Canned {
        int status = 200;
        std::string body{};
        std::string contentType = "application/json";
        httplib::Headers headers{};
    };
    // Holds copies, since the request object belongs to httplib and is gone once the handler
    // returns. The target is the raw path and query, still percent-encoded; params holds the same
    // query decoded, so a test can check either form.
    struct Seen {
        std::string method;
        std::string target;
        httplib::Headers headers;
        httplib::Params params;
        std::string body;
    };

    LoopbackServer()
    {
        // Runs on the server's threads, while reply() and seen() are called from the test thread;
        // the lock covers the recording and the lookup alike.
        const auto handler = [this](const httplib::Request& in, httplib::Response& out) {
            const std::lock_guard lock(mutex_);
            // Recorded before the lookup, so a request that ends in 404 is also seen.
            seen_.push_back({in.method, in.target, in.headers, in.params, in.body});
            // Looked up by the path without its query: "/rest/v1/tasks?on_conflict=id" finds the
            // reply set for "/rest/v1/tasks".
            const auto canned = replies_.find(in.path);
            if (canned == replies_.end()) {
                out.status = 404;
                return;
            }
            out.status = canned->second.status;
            for (const auto& [name, value] : canned->second.headers)
                out.set_header(name.c_str(), value);
            if (!canned->second.body.empty())
                out.set_content(canned->second.body, canned->second.contentType.c_str());
        };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        server_.Patch(".*", handler);
        server_.Put(".*", handler);
        // Binding here rather than in the thread means the port is known, and url() valid, before
        // the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) // stop() does nothing before the server listens
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The thread must be joined before the members go: destroying a joinable std::thread
    // terminates the program, and the handler uses the mutex and both containers.
    ~LoopbackServer()
    {
        server_.stop();
        thread_.join();
    }

    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    // Replaces an earlier reply for the same path, which stays in force until the next call; the
    // table test below sets one path anew for each case.
    void reply(const std::string& path, Canned canned)
    {
        const std::lock_guard lock(mutex_);
        replies_[path] = std::move(canned);
    }
    // Returns a copy, so a test can look through it without holding the lock.
    [[nodiscard]] std::vector<Seen> seen()
    {
        const std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Canned> replies_;
    std::vector<Seen> seen_;
};

// The server is declared before the network manager and so outlives it. Clearing the connection
// cache first closes idle keep-alive connections before the server's destructor waits for its
// thread.
class SupabaseRequest : public ::testing::Test {
protected:
    ~SupabaseRequest() override { network.clearConnectionCache(); }

    // The temporary Supabase lives until the end of the full expression, and attempt() waits for
    // the request inside it, so the object outlasts the request.
    Outcome run(const BackendConfig& config, const QString& method, const QString& path,
                const Supabase::Query& query = {}, const std::optional<QJsonValue>& body = {},
                const std::optional<QString>& token = {},
                const std::optional<QString>& prefer = {})
    {
        return attempt(Supabase(network, config), method, path, query, body, token, prefer);
    }
    // The same request against the fixture's own server, with the test key.
    Outcome run(const QString& method, const QString& path, const Supabase::Query& query = {},
                const std::optional<QJsonValue>& body = {},
                const std::optional<QString>& token = {},
                const std::optional<QString>& prefer = {})
    {
        return run({server.url(), QString::fromLatin1(key)}, method, path, query, body, token,
                   prefer);
    }

    LoopbackServer server;
    QNetworkAccessManager network;
};

TEST_F(SupabaseRequest, RepliesBecomeValuesOrFailures)
{
    // The two long bodies tell letters from code units. The Cyrillic one has 300 units and is
    // expected cut at 200; the accented one has 600 units and is expected cut at 400, which is
    // again 200 letters, none parted from its accent.
    const QString cyrillic300 = QString(300, QChar(0x0436));       // ж
    const QString accented300 = QStringLiteral("e\u0301").repeated(300); // two code units each
    struct Case {
        const char* name;
        LoopbackServer::Canned reply;
        bool ok;
        std::optional<QJsonValue> value;
        int status; // of a failure; -1: an error that is not a failure
        QString body;
        QString description;
    };
    // The body of a failure is expected whole, also where the description is shortened or has its
    // tokens masked. A success must hold one JSON value or nothing: "1,2" and an HTML page are
    // errors despite the status 200.
    const std::vector<Case> cases{
        {"204 without a body", {204}, true, std::nullopt, 0, {}, {}},
        {"200 with an empty body", {200}, true, std::nullopt, 0, {}, {}},
        {"201 with an array", {201, R"([{"id":"a"}])"}, true,
         QJsonArray{QJsonObject{{"id", "a"}}}, 0, {}, {}},
        {"200 null (a function without a result)", {200, "null"}, true, QJsonValue(), 0, {}, {}},
        {"200 with a bare text", {200, R"("done")"}, true, QJsonValue("done"), 0, {}, {}},
        {"200 with an HTML page", {200, "<html>hi</html>", "text/html"}, false, std::nullopt, -1,
         {}, {}},
        {"200 with two values", {200, "1,2"}, false, std::nullopt, -1, {}, {}},
        {"401 with an error body and a challenge",
         {401, R"({"msg":"bad jwt"})", "application/json",
          {{"WWW-Authenticate", R"(Bearer error="invalid_token")"}}},
         false, std::nullopt, 401,
         R"({"msg":"bad jwt"})", R"(HTTP 401: {"msg":"bad jwt"})"},
        {"500 with 300 Cyrillic letters", {500, cyrillic300.toStdString(), "text/plain"}, false,
         std::nullopt, 500, cyrillic300, "HTTP 500: " + cyrillic300.left(200)},
        {"500 with 300 letters and their accents", {500, accented300.toStdString(), "text/plain"},
         false, std::nullopt, 500, accented300, "HTTP 500: " + accented300.left(400)},
        {"400 with bytes that are not UTF-8", {400, "ok \xff\xfe end", "text/plain"}, false,
         std::nullopt, 400, QStringLiteral("ok \uFFFD\uFFFD end"),
         QStringLiteral("HTTP 400: ok \uFFFD\uFFFD end")},
        {"400 holding tokens",
         {400, R"({"access_token": "eyJ.secret.1", "refresh_token":"r-secret-2", "error":"x"})"},
         false, std::nullopt, 400,
         R"({"access_token": "eyJ.secret.1", "refresh_token":"r-secret-2", "error":"x"})",
         R"(HTTP 400: {"access_token": "[hidden]", "refresh_token":"[hidden]", "error":"x"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/rest/v1/case", c.reply);
        const Outcome out = run("GET", "/rest/v1/case");
        EXPECT_EQ(out.ok, c.ok);
        // Compares optionals, so a reply without a body (no value) and the reply "null" (a value
        // that is JSON null) stay distinct.
        EXPECT_EQ(out.value, c.value);
        if (c.ok)
            continue;
        // attempt() sets the flag for a Supabase::Failure alone; the cases with -1 must end in the
        // other error type, whose text is not pinned, just required.
        EXPECT_EQ(out.failure, c.status >= 0);
        if (c.status < 0) {
            EXPECT_FALSE(out.description.isEmpty());
            continue;
        }
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.body, c.body);
        EXPECT_EQ(out.description, c.description);
    }
}

TEST_F(SupabaseRequest, SendsTheHeadersTheBodyAndTheQueryAsGiven)
{
    server.reply("/rest/v1/tasks", {201});
    ASSERT_TRUE(run("POST", "/rest/v1/tasks", {{"on_conflict", "id"}},
                    QJsonArray{QJsonObject{{"id", "a"}, {"done", true}}}, QStringLiteral("tok-1"),
                    QStringLiteral("resolution=merge-duplicates,return=minimal"))
                    .ok);
    server.reply("/auth/v1/user", {200, "{}"});
    ASSERT_TRUE(run("GET", "/auth/v1/user").ok);
    const QString awkward = QStringLiteral("a b+c&d=\"e\" ключ");
    ASSERT_TRUE(run("GET", "/auth/v1/user", {{"x y", awkward}, {"next", "2"}}).ok);

    const std::vector<LoopbackServer::Seen> seen = server.seen();
    ASSERT_EQ(seen.size(), 3U);
    // A header that was not sent reads as "(none)", which keeps it apart from one sent empty.
    const auto header = [](const LoopbackServer::Seen& s, const char* name) {
        const auto it = s.headers.find(name);
        return it == s.headers.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/rest/v1/tasks?on_conflict=id");
    EXPECT_EQ(header(seen[0], "apikey"), key);
    EXPECT_EQ(header(seen[0], "Authorization"), "Bearer tok-1");
    EXPECT_EQ(header(seen[0], "Content-Type"), "application/json");
    EXPECT_EQ(header(seen[0], "Prefer"), "resolution=merge-duplicates,return=minimal");
    // QJsonObject keeps its keys sorted, hence "done" before "id" although the test wrote them the
    // other way round.
    EXPECT_EQ(seen[0].body, R"([{"done":true,"id":"a"}])");

    // No token: the publishable key stands in; a GET still says it speaks JSON.
    EXPECT_EQ(seen[1].target, "/auth/v1/user");
    EXPECT_EQ(header(seen[1], "Authorization"), std::string("Bearer ") + key);
    EXPECT_EQ(header(seen[1], "Content-Type"), "application/json");
    EXPECT_EQ(header(seen[1], "Prefer"), "(none)");
    EXPECT_TRUE(seen[1].body.empty());

    // Every value arrives as it was, "+" included (a server reads a bare "+" as a blank).
    EXPECT_NE(seen[2].target.find("x%20y="), std::string::npos) << seen[2].target;
    const auto value = [&](const char* name) {
        const auto it = seen[2].params.find(name);
        return it == seen[2].params.end() ? QString() : QString::fromStdString(it->second);
    };
    EXPECT_EQ(value("x y"), awkward);
    EXPECT_EQ(value("next"), "2");
    // The query keeps the order it was given in; sorting by name would put "next" before "x y".
    EXPECT_LT(seen[2].target.find("x%20y"), seen[2].target.find("next"));
}

TEST_F(SupabaseRequest, ARedirectIsAFailureAndTheOtherHostHearsNothing)
{
    // A second server on another port counts as another host. It would answer 200, so a followed
    // redirect would show both in the outcome and in its record.
    LoopbackServer elsewhere;
    elsewhere.reply("/steal", {200, "{}"});
    server.reply("/rest/v1/tasks",
                 {302, {}, {}, {{"Location", elsewhere.url().toStdString() + "/steal"}}});
    const Outcome out = run("GET", "/rest/v1/tasks", {}, {}, QStringLiteral("secret-token"));
    EXPECT_TRUE(out.failure);
    EXPECT_EQ(out.status, 302);
    EXPECT_TRUE(elsewhere.seen().empty());
}

TEST_F(SupabaseRequest, AnUnusableAddressSendsNothing)
{
    // Each config is paired with whether it is usable. Plain http passes for the loopback names
    // and is refused for example.com; an empty address, an empty key, another scheme and a query
    // in the address are refused too.
    const std::vector<std::pair<BackendConfig, bool>> configs{
        {{{}, QString::fromLatin1(key)}, false},
        {{server.url(), {}}, false},
        {{QStringLiteral("http://example.com"), QString::fromLatin1(key)}, false},
        {{QStringLiteral("ftp://127.0.0.1"), QString::fromLatin1(key)}, false},
        {{QStringLiteral("https://x.supabase.co?a=b"), QString::fromLatin1(key)}, false},
        {{QStringLiteral("https://x.supabase.co"), QString::fromLatin1(key)}, true},
        {{QStringLiteral("http://localhost:54321"), QString::fromLatin1(key)}, true},
        {{QStringLiteral("http://[::1]:54321"), QString::fromLatin1(key)}, true},
    };
    for (const auto& [config, usable] : configs) {
        SCOPED_TRACE(config.baseUrl.toStdString() + " / " + config.key.toStdString());
        EXPECT_EQ(Supabase::configProblem(config).isEmpty(), usable);
        // Usable configs stop at the check, since a request would go to a real address or to a
        // port nothing here listens on.
        if (usable)
            continue;
        const Outcome out = run(config, "GET", "/rest/v1/tasks");
        EXPECT_TRUE(out.failure);
        // Status 0 marks a failure raised before any HTTP reply; an Outcome that met no failure
        // would still hold -1.
        EXPECT_EQ(out.status, 0);
    }
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(SupabaseRequest, NoConnectionIsAnErrorButNoFailure)
{
    // Listening and closing again yields a port that was free a moment ago, so the connection is
    // refused at once instead of running into a timeout.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    const Outcome out = run({QStringLiteral("http://127.0.0.1:%1").arg(closedPort),
                             QString::fromLatin1(key)},
                            "GET", "/rest/v1/tasks");
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.failure);
    EXPECT_FALSE(out.description.isEmpty());
}

TEST(BackendConfig, SettingsOverrideTheBuiltInValues)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    // The INI file does not exist yet, so both values must fall back to the built-in ones.
    EXPECT_EQ(BackendConfig::fromSettings(settings).baseUrl, BackendConfig::builtIn().baseUrl);
    EXPECT_EQ(BackendConfig::fromSettings(settings).key, BackendConfig::builtIn().key);

    settings.setValue(QStringLiteral("backendUrl"), QStringLiteral(" https://p.example.org/ "));
    settings.setValue(QStringLiteral("backendKey"), QStringLiteral("sb_publishable_abc"));
    const BackendConfig config = BackendConfig::fromSettings(settings);
    // The blanks around the address and its trailing slash are gone, so a path beginning with "/"
    // can be appended without doubling it.
    EXPECT_EQ(config.baseUrl, "https://p.example.org");
    EXPECT_EQ(config.key, "sb_publishable_abc");
}

} // namespace
