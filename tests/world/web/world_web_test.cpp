// The world bridge through the real web engine: the "orbel" scheme, the page's messages over
// the web channel, the payload's road into the page, what may leave the view, and our page's
// figures and picture. Pages are small folders written by each test (a probe page that posts
// "ready" at once and answers orbel.load by sending the payload back as its style), or the
// built-in page.
#include "world/web/engine_view.h"
#include "world/world_model.h"

#include "model/store.h"
#include "support/log_capture.h"
#include "support/manual_scheduler.h"
#include "support/print_qstring.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace moxiwell;
using moxiwell::test::LogCapture;

namespace {

// Slow machines and a cold engine: generous waits.
constexpr int waitMs = 30000;

// The probe: "ready" at once, every load echoed back as {"loads": n, "payload": ...} (the
// payload without its style, which holds the echo before), and read(paths) posting what
// XMLHttpRequest got for each path.
const char* probePage = R"(<!doctype html><meta charset="utf-8"><script>
var loads = 0;
window.orbel = { load: function (p) {
  loads++;
  var echo = { journal: p.journal, open: p.open, wonders: p.wonders };
  window.webkit.messageHandlers.orbel.postMessage({ type: "style", loads: loads, payload: echo });
} };
function read(paths) {
  Promise.all(paths.map(function (path) {
    return new Promise(function (done) {
      var r = new XMLHttpRequest();
      r.open("GET", path);
      r.responseType = "arraybuffer";
      r.onload = function () {
        done({ path: path, status: r.status, type: r.getResponseHeader("Content-Type"),
               bytes: r.response.byteLength });
      };
      r.onerror = function () { done({ path: path, status: 0 }); };
      r.send();
    });
  })).then(function (results) {
    window.webkit.messageHandlers.orbel.postMessage({ type: "style", results: results });
  });
}
window.webkit.messageHandlers.orbel.postMessage({ type: "ready" });
</script>)";

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class WorldWebTest : public ::testing::Test {
protected:
    WorldWebTest()
    {
        window.resize(900, 700);
        window.show();
        world.setWebFactory([](const WorldWebOptions& options) -> std::unique_ptr<WorldWeb> {
            return std::make_unique<EngineView>(options);
        });
        world.setDefaults(&defaults);
        world.setHost(window.contentItem());
    }

    // Opens the page in root (empty: the built-in page) and waits for "ready".
    bool open(const QString& root, bool check = false)
    {
        world.pageRoot = root;
        world.webView(check, 900, 700);
        return QTest::qWaitFor([this] { return world.ready(); }, waitMs);
    }
    QString probe()
    {
        writeFile(pages.filePath("probe/index.html"), probePage);
        return pages.filePath("probe");
    }
    // Posts a message from the page (a script literal) and waits until it has been handled.
    bool post(const QString& literal)
    {
        QSignalSpy handled(&world, &WorldModel::messageHandled);
        world.evaluate("window.webkit.messageHandlers.orbel.postMessage(" + literal + ")");
        return handled.wait(waitMs);
    }
    // Waits for a member of the stored style.
    QJsonValue styleMember(const QString& name)
    {
        (void)QTest::qWaitFor([&] { return world.style().contains(name); }, waitMs);
        return world.style().value(name);
    }
    QVariant result(const QString& script)
    {
        QVariant out;
        bool done = false;
        world.evaluate(script, [&](const QVariant& r) {
            out = r;
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done; }, waitMs);
        return out;
    }
    QObject* pageView() { return world.web()->findChild<QObject*>("worldPageView"); }

    QTemporaryDir pages;
    QSettings defaults{pages.filePath("defaults.conf"), QSettings::IniFormat};
    Store store{QStringLiteral(":memory:")};
    // For the tests that set it on the model (which it outlives).
    moxiwell::test::ManualScheduler scheduler;
    WorldModel world{&store};
    QQuickWindow window;
};

} // namespace

// The scheme serves files inside the page's folder, typed by their extension with the charset
// added, and fails everything else alike: the folder itself, a subfolder, a missing file, and
// a path that climbs out of the folder once decoded (an encoded slash is not a separator to
// the engine, so "..%2F" reaches the scheme as it is).
TEST_F(WorldWebTest, SchemeServesOnlyThePagesFiles)
{
    const QString root = probe();
    writeFile(root + "/data/spots.json", R"({"a": 1})");
    writeFile(root + "/UPPER.JSON", "[]");
    writeFile(root + "/empty.js", "");
    writeFile(pages.filePath("outside/secret.txt"), "secret");
    writeFile(pages.filePath("probe-evil/secret.txt"), "secret");
    ASSERT_TRUE(open(root));

    struct Case {
        const char* path;
        int status;
        const char* type;
        int bytes;
    };
    const Case cases[] = {
        {"data/spots.json", 200, "application/json; charset=utf-8", 8},
        {"data%2Fspots.json", 200, "application/json; charset=utf-8", 8},
        {"UPPER.JSON", 200, "application/octet-stream; charset=utf-8", 2},
        {"empty.js", 200, "text/javascript; charset=utf-8", 0},
        {"/", 0, nullptr, 0},
        {"data", 0, nullptr, 0},
        {"missing.json", 0, nullptr, 0},
        {"../outside/secret.txt", 0, nullptr, 0},
        {"%2e%2e/outside/secret.txt", 0, nullptr, 0},
        {"..%2Foutside%2Fsecret.txt", 0, nullptr, 0},
        {"data/..%2F..%2Foutside/secret.txt", 0, nullptr, 0},
        {"..%2Fprobe-evil%2Fsecret.txt", 0, nullptr, 0},
    };
    QStringList paths;
    for (const Case& c : cases)
        paths << QStringLiteral("\"%1\"").arg(c.path);
    world.evaluate("read([" + paths.join(',') + "])");
    const QJsonArray results = styleMember("results").toArray();
    ASSERT_EQ(results.size(), std::size(cases));
    for (qsizetype i = 0; i < results.size(); ++i) {
        const Case& c = cases[i];
        const QJsonObject got = results.at(i).toObject();
        SCOPED_TRACE(c.path);
        EXPECT_EQ(got["status"].toInt(), c.status);
        if (c.type) {
            EXPECT_EQ(got["type"].toString(), c.type);
            EXPECT_EQ(got["bytes"].toInt(), c.bytes);
        }
    }
}

// The page's messages as the page posts them, through the channel, one table.
TEST_F(WorldWebTest, MessagesFromThePage)
{
    ASSERT_TRUE(open(probe()));
    // The page's answer to the payload of "ready" first; then one message at a time.
    ASSERT_EQ(styleMember("loads"), 1);
    QString opened;
    int closed = 0;
    world.onOpenTask = [&](const QString& id) { opened = id; };
    world.onClose = [&] { ++closed; };
    QSignalSpy scripts(&world, &WorldModel::scriptRequested);

    using Hud = WorldModel::Hud;
    struct Case {
        const char* name;
        QStringList posts;
        std::function<void()> check;
    };
    LogCapture log;
    const Case cases[] = {
        {"hud with only a stage", {R"({type: "hud", level: 4})", R"({type: "hud", stage: "grove"})"},
         [&] { EXPECT_EQ(world.hud(), (Hud{1, 0, 0, "grove"})); }},
        {"hud with a fraction, a text and a Boolean",
         {R"({type: "hud", level: 2.5, plants: 3, counted: "7", stage: 5})",
          R"({type: "hud", level: 2.5, plants: 3, counted: true})"},
         [&] { EXPECT_EQ(world.hud(), (Hud{1, 3, 0, "forest"})); }},
        {"hud whole numbers", {R"({type: "hud", level: 7, plants: 140, counted: 2.0, stage: "x"})"},
         [&] { EXPECT_EQ(world.hud(), (Hud{7, 140, 2, "x"})); }},
        {"style replaced as a whole",
         {R"({type: "style", season: "winter", zoom: 2})", R"({type: "style", zoom: null})"},
         [&] { EXPECT_EQ(world.style(), QJsonObject({{"zoom", QJsonValue::Null}})); }},
        {"wonders without spots, or with spots that are no array or object",
         {R"({type: "wonders", spots: [[0.5, 1]]})", R"({type: "wonders"})",
          R"({type: "wonders", spots: 5})", R"({type: "wonders", spots: null})"},
         [&] { EXPECT_EQ(world.loadWonders(), QJsonValue(QJsonArray{QJsonArray{0.5, 1}})); }},
        {"log with a number", {R"({type: "log", text: 7})"},
         [&] { EXPECT_EQ(log.lines(), QStringList{"world: "}); }},
        {"open with and without an id",
         {R"({type: "open", id: 5})", R"({type: "open"})", R"({type: "open", id: "t7"})"},
         [&] { EXPECT_EQ(opened, "t7"); }},
        {"hud with a stage over the bound",
         {R"({type: "hud", stage: "kept"})", R"({type: "hud", stage: "x".repeat(5000)})"},
         [&] { EXPECT_EQ(world.hud(), (Hud{1, 0, 0, "kept"})); }},
        {"open with an id over the bound",
         {R"({type: "open", id: "t8"})", R"({type: "open", id: "x".repeat(5000)})"},
         [&] { EXPECT_EQ(opened, "t8"); }},
        {"close", {R"({type: "close"})"}, [&] { EXPECT_EQ(closed, 1); }},
        {"home", {R"({type: "home"})"},
         [&] { EXPECT_EQ(scripts.last().at(0).toString(), "orbel.home()"); }},
        {"what is not a message",
         {R"({type: "Close"})", R"({type: 3})", R"("close")", "null", R"([{type: "close"}])"},
         [&] { EXPECT_EQ(closed, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings fresh(pages.filePath(QString("%1.conf").arg(c.name)), QSettings::IniFormat);
        world.setDefaults(&fresh);
        // The case's settings are let go before they are.
        const auto detach = qScopeGuard([&] { world.setDefaults(&defaults); });
        log.clear();
        for (const QString& body : c.posts)
            ASSERT_TRUE(post(body)) << body.toStdString();
        c.check();
    }
}

// Posts made before the channel is up are kept and delivered in order, before later ones.
TEST_F(WorldWebTest, EarlyPostsArriveInOrder)
{
    writeFile(pages.filePath("early/index.html"), R"(<!doctype html><script>
window.orbel = { load: function () {} };
for (var i = 2; i <= 6; i++)
  window.webkit.messageHandlers.orbel.postMessage({ type: "hud", level: i });
window.webkit.messageHandlers.orbel.postMessage({ type: "ready" });
setTimeout(function () { window.webkit.messageHandlers.orbel.postMessage({ type: "hud", level: 7 }); }, 50);
</script>)");
    QList<qint64> levels;
    QObject::connect(&world, &WorldModel::hudChanged, [&] { levels << world.hud().level; });
    ASSERT_TRUE(open(pages.filePath("early")));
    (void)QTest::qWaitFor([&] { return levels.size() == 6; }, waitMs);
    EXPECT_EQ(levels, (QList<qint64>{2, 3, 4, 5, 6, 7}));
}

// Nothing goes before "ready"; "ready" sends the payload once, each push again. Titles arrive
// as they are written, a lone surrogate as U+FFFD; a task whose category is gone gets the
// plain colour and no category.
TEST_F(WorldWebTest, PayloadReachesThePageIntact)
{
    const QString title = QString("quote \" backslash \\ </script> line") + QChar(0x2028)
        + "sep lone " + QChar(0xD800) + " end";
    const QString gone = store.projects().at(2).id;
    store.addTask({.title = title, .projectId = gone});
    store.deleteProject(gone);

    world.pageRoot = probe();
    world.webView(false, 900, 700);
    world.push(); // the page is still loading
    ASSERT_TRUE(QTest::qWaitFor([this] { return world.style().contains("loads"); }, waitMs));
    QTest::qWait(300);
    EXPECT_EQ(world.style().value("loads"), 1);
    const QJsonObject entry =
        world.style().value("payload").toObject().value("open").toArray().at(0).toObject();
    QString expected = title;
    expected.replace(QChar(0xD800), QChar(0xFFFD));
    EXPECT_EQ(entry["title"].toString(), expected);
    EXPECT_EQ(entry["color"], "#C8B79C");
    EXPECT_TRUE(entry["category"].isNull());

    world.push();
    EXPECT_TRUE(QTest::qWaitFor([this] { return world.style().value("loads") == 2; }, waitMs));
}

// One payload at a time is in flight, until the page's orbel.load has returned: a burst of
// "ready" gets one; the page loaded again after its payload gets one again, and so does the
// page that the model loads again after its renderer ended while a payload was in flight (no
// answer comes from an ended renderer).
TEST_F(WorldWebTest, OnePayloadInFlightAtATime)
{
    ASSERT_TRUE(open(probe()));
    ASSERT_EQ(styleMember("loads"), 1);
    QSignalSpy scripts(&world, &WorldModel::scriptRequested);
    const auto loads = [&] {
        return std::count_if(scripts.cbegin(), scripts.cend(), [](const QList<QVariant>& call) {
            return call.at(0).toString().startsWith("orbel.load(");
        });
    };
    const auto reload = [&] {
        pageView()->setProperty("url", QUrl("orbel://world/index.html?top=38"));
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        qsizetype loads; // payloads sent for it
    };
    const Case cases[] = {
        {"a burst of ready",
         [&] {
             world.evaluate("for (var i = 0; i < 500; i++) "
                            "window.webkit.messageHandlers.orbel.postMessage({ type: 'ready' })");
         },
         1},
        {"the page loaded again", reload, 1},
        {"the renderer ended with a payload in flight",
         [&] {
             world.evaluate("orbel.load = function () { var t = Date.now(); "
                            "while (Date.now() - t < 60000); }; "
                            "window.webkit.messageHandlers.orbel.postMessage({ type: 'ready' })");
             ASSERT_TRUE(QTest::qWaitFor([&] { return loads() > 0; }, waitMs));
             const qint64 renderer = pageView()->property("renderProcessPid").toLongLong();
             ASSERT_GT(renderer, 0);
             ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripts.clear();
        c.act();
        (void)QTest::qWaitFor([&] { return loads() >= c.loads; }, waitMs);
        QTest::qWait(1000); // for any payload more
        EXPECT_EQ(loads(), c.loads);
    }
}

// The world comes back after its renderer ends (killed here, as the out-of-memory killer does):
// the model hears of it, the page is loaded again at once, reports "ready" and gets the
// payload, and is heard, and looks as at its first load: transparent over the window's dark
// colour (the engine gives a new renderer's view a white background of its own), with the
// keyboard. Killed again within the hold-off it stays down (no renderer is started), also at
// an opening of the world, until an opening after the hold-off.
TEST_F(WorldWebTest, TheWorldComesBackAfterItsRendererEnds)
{
    world.setScheduler(&scheduler);
    const QColor dark(0x10, 0x20, 0x30);
    window.setColor(dark);
    ASSERT_TRUE(open(probe()));
    // The probe page draws nothing of its own: every pixel is the view's background.
    const auto backdrop = [&] { return window.grabWindow().pixelColor(20, 20); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return backdrop() == dark; }, waitMs)) << backdrop().name().toStdString();
    const auto withKeyboard = [&] {
        for (QQuickItem* item = window.activeFocusItem(); item; item = item->parentItem()) {
            if (item == pageView())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(withKeyboard());
    QSignalSpy scripts(&world, &WorldModel::scriptRequested);
    const auto loads = [&] {
        return std::count_if(scripts.cbegin(), scripts.cend(), [](const QList<QVariant>& call) {
            return call.at(0).toString().startsWith("orbel.load(");
        });
    };
    const auto renderer = [&] { return pageView()->property("renderProcessPid").toLongLong(); };
    const auto killRenderer = [&] {
        const qint64 pid = renderer();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !world.ready(); }, waitMs));
    };
    const auto openWorld = [&] { world.webView(false, 900, 700); };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool back; // the page comes back; else it stays down
    };
    const Step steps[] = {
        {"killed", killRenderer, true},
        {"killed again at once", killRenderer, false},
        {"an opening 1 ms before the hold-off is over", [&] {
             scheduler.advance(9'999);
             openWorld();
         }, false},
        {"an opening as it ends", [&] {
             scheduler.advance(1);
             openWorld();
         }, true},
        {"killed within the longer hold-off", [&] {
             scheduler.advance(10'000);
             killRenderer();
             openWorld();
         }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        scripts.clear();
        step.act();
        if (step.back) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return world.ready(); }, waitMs));
            EXPECT_GT(renderer(), 0);
            EXPECT_EQ(loads(), 1);
            world.evaluate(QString(R"(window.webkit.messageHandlers.orbel.postMessage(
                {type: "hud", stage: "%1"}))").arg(step.name));
            EXPECT_TRUE(QTest::qWaitFor([&] { return world.hud().stage == step.name; }, waitMs));
            EXPECT_TRUE(QTest::qWaitFor([&] { return backdrop() == dark; }, 2000))
                << backdrop().name().toStdString();
            EXPECT_TRUE(withKeyboard());
        } else {
            QTest::qWait(2000); // a renderer started for the page would be up by now
            EXPECT_FALSE(world.ready());
            EXPECT_EQ(renderer(), 0);
            EXPECT_EQ(loads(), 0);
        }
    }
}

// The view never leaves the world page and no request but one for the page's own files goes
// out: a link, a new window, a typed address and every kind of request from the page to a
// loopback server never reach it, and the server's page (which would post a style) never runs.
TEST_F(WorldWebTest, NothingLeavesForTheNetwork)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        ++connections;
        QTcpSocket* s = server.nextPendingConnection();
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                 "<script>window.webkit.messageHandlers.orbel.postMessage("
                 "{type: 'style', from: 'http'})</script>");
        s->disconnectFromHost();
    });
    ASSERT_TRUE(open(probe()));
    const QString base = QString("http://127.0.0.1:%1/").arg(server.serverPort());

    pageView()->setProperty("url", QUrl(base + "typed"));
    for (const QString& script :
         {"fetch('" + base + "fetch').catch(function () {})",
          "var x = new XMLHttpRequest(); x.open('GET', '" + base + "xhr'); x.send()",
          "new Image().src = '" + base + "image.png'",
          "try { new WebSocket('ws://127.0.0.1:" + QString::number(server.serverPort())
              + "/ws') } catch (e) {}",
          "var f = document.createElement('iframe'); f.src = '" + base
              + "frame'; document.body.appendChild(f)",
          "window.open('" + base + "window')", "location.href = '" + base + "link'"})
        world.evaluate(script);
    QTest::qWait(1500);
    ASSERT_TRUE(post(R"({type: "hud", stage: "still here"})"));
    EXPECT_EQ(world.hud().stage, "still here");
    EXPECT_EQ(connections, 0);
    EXPECT_EQ(pageView()->property("url").toUrl().toString(), "orbel://world/index.html?top=38");
    EXPECT_FALSE(world.style().contains("from"));
}

// The main frame does not stay off the world page where the view is asked nothing: page script
// and a link to the top frame reach about:blank and about:srcdoc past the navigation check. The
// world page is loaded again each time (its "ready" gets a payload) and is heard.
TEST_F(WorldWebTest, TheMainFrameComesBackToTheWorldPage)
{
    ASSERT_TRUE(open(probe()));
    QSignalSpy scripts(&world, &WorldModel::scriptRequested);
    const auto loads = [&] {
        return std::count_if(scripts.cbegin(), scripts.cend(), [](const QList<QVariant>& call) {
            return call.at(0).toString().startsWith("orbel.load(");
        });
    };
    const char* cases[] = {
        "location.href = 'about:blank'",
        "location.replace('about:srcdoc')",
        "var a = document.createElement('a'); a.href = 'about:blank'; a.target = '_top'; "
        "document.body.appendChild(a); a.click()",
        "window.open('about:srcdoc', '_top')",
    };
    for (const char* script : cases) {
        SCOPED_TRACE(script);
        scripts.clear();
        world.evaluate(script);
        ASSERT_TRUE(QTest::qWaitFor([&] { return loads() > 0; }, waitMs));
        EXPECT_EQ(result("location.href").toString(), "orbel://world/index.html?top=38");
        ASSERT_TRUE(post(QString(R"({type: "hud", stage: "%1"})").arg(script)));
        EXPECT_EQ(world.hud().stage, script);
    }
}

// WebRTC's sockets are the engine's own, past the request filter: a page that asks a STUN
// server on the loopback for its address sends it nothing.
TEST_F(WorldWebTest, NoUdpLeavesTheEngine)
{
    QUdpSocket stun;
    ASSERT_TRUE(stun.bind(QHostAddress::LocalHost, 0));
    int datagrams = 0;
    QObject::connect(&stun, &QUdpSocket::readyRead, [&] {
        while (stun.hasPendingDatagrams()) {
            (void)stun.receiveDatagram();
            ++datagrams;
        }
    });
    ASSERT_TRUE(open(probe()));
    world.evaluate(QString(R"(
var post = function (body) { window.webkit.messageHandlers.orbel.postMessage(body); };
try {
  var connection = new RTCPeerConnection({ iceServers: [{ urls: "stun:127.0.0.1:%1" }] });
  connection.createDataChannel("d");
  connection.onicegatheringstatechange = function () {
    if (connection.iceGatheringState === "complete")
      post({ type: "style", gathered: true });
  };
  connection.createOffer().then(function (offer) { return connection.setLocalDescription(offer); });
} catch (e) {
  post({ type: "style", gathered: String(e) });
}
)").arg(stun.localPort()));
    // Once gathering has ended the server would have been asked; a datagram ends the wait too.
    (void)QTest::qWaitFor([&] { return datagrams > 0 || world.style().contains("gathered"); },
                          waitMs);
    QTest::qWait(500);
    EXPECT_EQ(datagrams, 0);
    EXPECT_EQ(world.style().value("gathered"), true);
}

// WebTransport's QUIC sockets are the engine's own too, past the request filter: a page that
// opens one to an address, to a host name or from a worker sends no datagram. The engine runs
// in a process of its own (this test again) where a host-name rule of the engine answers for
// the name with the loopback: a lookup never leaves for the system's resolver, and datagrams
// sent after one would arrive here.
TEST_F(WorldWebTest, NoQuicLeavesTheEngine)
{
    writeFile(pages.filePath("probe/worker.js"), R"(
onmessage = function (event) {
  try {
    new WebTransport(event.data).ready.then(function () { postMessage("ready"); },
                                            function (e) { postMessage("rejected: " + e); });
  } catch (e) {
    postMessage("threw: " + e);
  }
};)");
    // Runs in the process of its own: the engine starts there, with the rule.
    const auto run = [&] {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")
                    + R"( --host-resolver-rules="MAP some-name.example 127.0.0.1")");
        const struct {
            const char* name;
            const char* url; // %1: the port of the case's socket
            bool fromWorker;
        } cases[] = {
            {"an address", "https://127.0.0.1:%1/x", false},
            {"a host name", "https://some-name.example:%1/", false},
            {"a worker", "https://127.0.0.1:%1/w", true},
        };
        std::vector<std::unique_ptr<QUdpSocket>> sockets;
        int datagrams = 0;
        QString script = R"(
var outcomes = {};
var report = function (name, what) {
  outcomes[name] = what;
  window.webkit.messageHandlers.orbel.postMessage({ type: "style", outcomes: outcomes });
};
var transport = function (name, url) {
  try {
    new WebTransport(url).ready.then(function () { report(name, "ready"); },
                                     function (e) { report(name, "rejected: " + e); });
  } catch (e) {
    report(name, "threw: " + e);
  }
};
var work = function (name, url) {
  var worker = new Worker("worker.js");
  worker.onmessage = function (event) { report(name, event.data); };
  worker.postMessage(url);
};
)";
        for (const auto& c : cases) {
            QUdpSocket* socket = sockets.emplace_back(std::make_unique<QUdpSocket>()).get();
            if (!socket->bind(QHostAddress::LocalHost, 0))
                std::_Exit(2);
            QObject::connect(socket, &QUdpSocket::readyRead, [&datagrams, socket, &c] {
                while (socket->hasPendingDatagrams()) {
                    (void)socket->receiveDatagram();
                    ++datagrams;
                    std::fprintf(stderr, "datagram from %s\n", c.name);
                }
            });
            script += QString("%1(\"%2\", \"%3\");\n")
                          .arg(c.fromWorker ? "work" : "transport", c.name,
                               QString(c.url).arg(socket->localPort()));
        }
        const bool opened = open(probe());
        world.evaluate(script);
        (void)QTest::qWaitFor([&] { return datagrams > 0; }, 5000);
        std::fprintf(stderr, "opened %d, %d datagrams, outcomes %s\n", opened, datagrams,
                     QJsonDocument(world.style().value("outcomes").toObject())
                         .toJson(QJsonDocument::Compact)
                         .constData());
        std::_Exit(opened && datagrams == 0 ? 0 : 1);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// Only documents of our page are heard. After a missing file the engine shows its error page
// (chrome-error://chromewebdata/) while the view's address still reads orbel://world/: what
// that page posts, through the page's handler or the channel's own transport, is dropped; our
// page, loaded again, is heard.
TEST_F(WorldWebTest, OnlyOurPagesDocumentsAreHeard)
{
    ASSERT_TRUE(open(probe()));
    int closed = 0;
    world.onClose = [&] { ++closed; };
    const QString postClose = R"(
try { window.webkit.messageHandlers.orbel.postMessage({ type: "close" }); } catch (e) {}
try {
  qt.webChannelTransport.send(JSON.stringify({ type: 6, object: "orbel", method: 0,
                                               args: [{ type: "close" }], id: 1 }));
} catch (e) {}
try {
  new QWebChannel(qt.webChannelTransport, function (c) { c.objects.orbel.post({ type: "close" }); });
} catch (e) {}
)";

    pageView()->setProperty("url", QUrl("orbel://world/other.html"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return result("location.href").toString() == "chrome-error://chromewebdata/"; },
        waitMs));
    EXPECT_TRUE(isWorldPage(world.web() ? pageView()->property("url").toUrl() : QUrl()));
    world.evaluate(postClose);
    QTest::qWait(1000);

    QSignalSpy handled(&world, &WorldModel::messageHandled);
    pageView()->setProperty("url", QUrl("orbel://world/index.html?top=38"));
    ASSERT_TRUE(handled.wait(waitMs)); // "ready" again
    world.evaluate(postClose);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed > 0; }, waitMs));
    QTest::qWait(300);
    EXPECT_EQ(closed, 1);
}

// A pinch and a rotation over the view reach the page as orbel.zoom and orbel.turn calls of
// the change since the previous update: together the whole gesture once the handler has it
// (twice as far apart, then a quarter turn clockwise on screen, which is a positive turn).
TEST_F(WorldWebTest, PinchAndRotateReachThePage)
{
    ASSERT_TRUE(open(probe()));
    QSignalSpy scripts(&world, &WorldModel::scriptRequested);
    // The test owns the device it makes; deleting it also unregisters it.
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice* const touch = device.get();
    const QPointF centre(450, 350);
    const auto at = [&](double radius, double degrees) {
        const double a = degrees * M_PI / 180;
        return (centre + radius * QPointF(std::cos(a), std::sin(a))).toPoint();
    };
    const auto place = [&](double radius, double degrees) {
        QTest::touchEvent(&window, touch)
            .move(0, at(radius, degrees))
            .move(1, at(radius, degrees + 180));
    };
    QTest::touchEvent(&window, touch).press(0, at(100, 0)).press(1, at(100, 180));
    // Past the drag threshold the handler takes the gesture; from here on every change counts.
    for (int radius = 110; radius <= 150; radius += 10)
        place(radius, 0);
    // The window holds touch moves back until its next frame: let that frame take them, so
    // that the update at 150 is in before counting starts.
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    window.update();
    ASSERT_TRUE(frames.wait(waitMs));
    scripts.clear();
    for (int step = 1; step <= 10; ++step)
        place(150 + 15 * step, 0);
    for (int step = 1; step <= 9; ++step)
        place(300, 10 * step);
    QTest::touchEvent(&window, touch).release(0, at(300, 90)).release(1, at(300, 270));

    double scale = 1, turn = 0;
    for (const auto& call : scripts) {
        const QString script = call.at(0).toString();
        if (script.startsWith("orbel.zoom("))
            scale *= script.mid(11).chopped(1).toDouble();
        else if (script.startsWith("orbel.turn("))
            turn += script.mid(11).chopped(1).toDouble();
    }
    EXPECT_NEAR(scale, 2, 0.1);
    EXPECT_NEAR(turn, M_PI / 2, 0.1);
}

// Our page: its figures for a journal (the rules in docs/world-page.md), and its picture.
TEST_F(WorldWebTest, OurPageReportsItsFiguresAndItsPicture)
{
    ASSERT_TRUE(open(QString()));
    struct Case {
        const char* name;
        QList<QJsonValue> efforts;
        WorldModel::Hud hud;
    };
    const auto times = [](int n, QJsonValue effort) { return QList<QJsonValue>(n, effort); };
    const Case cases[] = {
        {"nothing done", {}, {1, 0, 0, "bare"}},
        {"one", {1}, {1, 1, 1, "sprouts"}},
        {"ten", times(10, 1), {2, 10, 10, "grove"}},
        {"efforts below one count one", QList<QJsonValue>{3, 3, 3, 3, 0, "x"}, {2, 6, 14, "sprouts"}},
        {"sixty", times(60, 1), {4, 60, 60, "forest"}},
        {"two hundred of three", times(200, 3), {11, 200, 600, "wildwood"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonArray journal;
        for (qsizetype i = 0; i < c.efforts.size(); ++i)
            journal.append(QJsonObject{{"id", QString("id%1").arg(i)}, {"title", "t"},
                                       {"effort", c.efforts[i]}, {"createdAt", 0},
                                       {"completedAt", 1'700'000'000'000.0 - i * 3'600'000.0}});
        const QJsonObject payload{{"journal", journal}, {"open", QJsonArray()},
                                  {"wonders", QJsonValue::Null}, {"style", QJsonObject()}};
        QSignalSpy handled(&world, &WorldModel::messageHandled);
        world.evaluate("orbel.load(" + QJsonDocument(payload).toJson(QJsonDocument::Compact) + ")");
        ASSERT_TRUE(QTest::qWaitFor([&] { return world.hud() == c.hud; }, waitMs))
            << world.hud().level << " " << world.hud().plants << " " << world.hud().counted << " "
            << world.hud().stage.toStdString();
    }
    // Levels 3, 5, 8 and 11 reached wonders: their spots were chosen and saved.
    EXPECT_EQ(world.loadWonders().value_or(QJsonValue()).toObject().keys(),
              QStringList({"pond", "stones", "tower"}));

    const QString picture = result("orbel.capture()").toString();
    ASSERT_TRUE(picture.startsWith("data:image/png;base64,")) << picture.left(40).toStdString();
    const QImage image = QImage::fromData(
        QByteArray::fromBase64(picture.section(',', 1).toLatin1()), "PNG");
    EXPECT_EQ(image.size(), QSize(900, 700) * window.devicePixelRatio());
}

// The engine's switches: those already given are kept, the renderer's string compression and
// WebTransport are turned off in the one --disable-features and --disable-blink-features switch
// the engine will read (the last of each), and WebRTC's policy is ours whatever was given.
TEST(WorldChromiumFlags, KeepGivenSwitchesAndAddOurs)
{
    const std::string blinkOff = " --disable-blink-features=WebTransport";
    const std::string udpOff = " --force-webrtc-ip-handling-policy=disable_non_proxied_udp";
    const struct {
        const char* given;
        const char* expected; // followed by blinkOff (unless given) and udpOff
        bool blinkGiven = false;
    } cases[] = {
        {"", "--disable-features=CompressParkableStrings"},
        {"  --enable-logging   --v=1 ", "--enable-logging --v=1 --disable-features=CompressParkableStrings"},
        {"--disable-features=WebUSB", "--disable-features=WebUSB,CompressParkableStrings"},
        {"--disable-features=", "--disable-features=CompressParkableStrings"},
        {"--disable-features=A --x --disable-features=B",
         "--disable-features=A --x --disable-features=B,CompressParkableStrings"},
        {"--disable-features=A,CompressParkableStrings", "--disable-features=A,CompressParkableStrings"},
        {"--disable-features=CompressParkableStringsLater",
         "--disable-features=CompressParkableStringsLater,CompressParkableStrings"},
        {"--force-webrtc-ip-handling-policy=default --v=1 --force-webrtc-ip-handling-policy",
         "--v=1 --disable-features=CompressParkableStrings"},
        {"--force-webrtc-ip-handling-policy-later=1",
         "--force-webrtc-ip-handling-policy-later=1 --disable-features=CompressParkableStrings"},
        {"--disable-blink-features=A --disable-blink-features=B --disable-features=C",
         "--disable-blink-features=A --disable-blink-features=B,WebTransport "
         "--disable-features=C,CompressParkableStrings",
         true},
        {"--disable-blink-features=WebTransport,A",
         "--disable-blink-features=WebTransport,A --disable-features=CompressParkableStrings", true},
        {"--disable-blink-features=", "--disable-blink-features=WebTransport "
         "--disable-features=CompressParkableStrings", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(worldChromiumFlags(c.given).toStdString(),
                  c.expected + (c.blinkGiven ? "" : blinkOff) + udpOff);
}

// The first view sets them before the engine starts: the engine's own account of how it
// started lists the features among those it turned off and WebRTC's policy. The engine starts
// once a process and gives that account then, so the view is made in a process of its own
// (this test run again), whatever ran before it here.
TEST_F(WorldWebTest, EngineStartsWithItsSwitches)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture log("qt.webenginecontext");
            const bool opened = open(probe());
            const QString started = log.lines().join('\n');
            const bool listed =
                QRegularExpression(R"(disable-features \S*\bCompressParkableStrings\b)")
                    .match(started)
                    .hasMatch()
                && QRegularExpression(R"(disable-blink-features \S*\bWebTransport\b)")
                       .match(started)
                       .hasMatch()
                && started.contains("force-webrtc-ip-handling-policy disable_non_proxied_udp");
            std::fprintf(stderr, "opened %d\n%s\n", opened, qPrintable(started));
            std::_Exit(opened && listed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
