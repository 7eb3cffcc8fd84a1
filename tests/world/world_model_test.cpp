// The world bridge without a web engine: the view stands in (support/fake_world_web.h), so
// these cases see what is made, loaded and sent. The page's side and the messages through the
// real engine are in web/world_web_test.cpp.
#include "world/world_model.h"
#include "world/world_protocol.h"

#include "model/store.h"
#include "support/fake_world_web.h"
#include "support/log_capture.h"
#include "support/manual_scheduler.h"
#include "support/print_qstring.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

QJsonValue json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

class WorldModelTest : public ::testing::Test {
protected:
    WorldModelTest() { world.setWebFactory(webs.factory()); }

    FakeWorldWeb& view()
    {
        world.webView(false, 800, 600);
        return *webs.last;
    }
    // The payload the last orbel.load call carried.
    QJsonObject loaded()
    {
        const QString call = view().scripts.last();
        EXPECT_TRUE(call.startsWith("orbel.load(") && call.endsWith(")")) << call.toStdString();
        return QJsonDocument::fromJson(call.mid(11, call.size() - 12).toUtf8()).object();
    }

    Store store{QStringLiteral(":memory:")};
    FakeWorldWebFactory webs;
    WorldModel world{&store};
};

} // namespace

TEST(WorldProtocol, PageAddressAndScriptCalls)
{
    EXPECT_EQ(worldPageUrl(38, false), "orbel://world/index.html?top=38");
    EXPECT_EQ(worldPageUrl(38.9, true), "orbel://world/index.html?top=38&check");
    EXPECT_EQ(worldPageUrl(std::nan(""), false), "orbel://world/index.html?top=0");

    struct Case {
        std::optional<QString> call;
        const char* expected;
    };
    const Case cases[] = {
        {zoomCall(0), "orbel.zoom(1.0)"},
        {zoomCall(0.05), "orbel.zoom(1.05)"},
        {turnCall(90), "orbel.turn(-1.5707963267948966)"},
        {turnCall(1), "orbel.turn(-0.017453292519943295)"},
        {turnCall(-720), "orbel.turn(12.566370614359172)"},
        {zoomCall(1e20), "orbel.zoom(1e+20)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_TRUE(c.call);
        EXPECT_EQ(*c.call, c.expected);
    }
    EXPECT_FALSE(zoomCall(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(turnCall(std::nan("")));
}

// The payload's JSON is written by hand (for speed): each text and value reads back as it was,
// an unpaired surrogate as U+FFFD, and nothing in it breaks a line of a script.
TEST(WorldProtocol, JsonReadsBackAsWritten)
{
    struct Case {
        QString text;
        QString readBack;
    };
    const QChar lone(0xD800);
    const Case cases[] = {
        {"plain", "plain"},
        {"\"quoted\" \\ back", "\"quoted\" \\ back"},
        {"</script>\n\r\t\x01", "</script>\n\r\t\x01"},
        {QString::fromUtf8("line\u2028para\u2029"), QString::fromUtf8("line\u2028para\u2029")},
        {QString("a") + lone + "b" + QChar(0xDC00), QString::fromUtf8("a\uFFFDb\uFFFD")},
        {QString::fromUtf8("\U0001F333 пара"), QString::fromUtf8("\U0001F333 пара")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readBack.toStdString());
        QString out;
        appendJson(out, QJsonObject{{"t", c.text}, {"n", 1'700'000'000'123.0}, {"f", 2.5},
                                    {"null", QJsonValue::Null}, {"list", QJsonArray{true, false}}});
        EXPECT_FALSE(out.contains('\n') || out.contains(QChar(0x2028)) || out.contains(lone));
        const QJsonObject back = QJsonDocument::fromJson(out.toUtf8()).object();
        EXPECT_EQ(back["t"].toString(), c.readBack);
        EXPECT_EQ(back, (QJsonObject{{"t", c.readBack}, {"n", 1'700'000'000'123.0}, {"f", 2.5},
                                     {"null", QJsonValue::Null}, {"list", QJsonArray{true, false}}}));
    }
}

TEST_F(WorldModelTest, GesturesSendTheChangeSinceTheLastUpdate)
{
    FakeWorldWeb& web = view();
    web.onGestureStarted();
    web.onGestureMoved(1.5, 0);
    web.onGestureMoved(3, 0);
    web.onGestureMoved(3, -90); // 90° anticlockwise on screen
    web.onGestureStarted();
    web.onGestureMoved(0.5, 0);
    EXPECT_EQ(web.scripts, QStringList({"orbel.zoom(1.5)", "orbel.zoom(2.0)",
                                        "orbel.turn(-1.5707963267948966)", "orbel.zoom(0.5)"}));
}

TEST_F(WorldModelTest, OneViewLoadedOnceWhateverTheArguments)
{
    world.topInset = 31.7;
    QObject* first = world.webView(true, 100, 100);
    QObject* second = world.webView(false, 300, 300);
    EXPECT_EQ(first, second);
    EXPECT_EQ(webs.made, 1);
    EXPECT_EQ(webs.last->options.url, QUrl("orbel://world/index.html?top=31&check"));
    EXPECT_EQ(webs.last->options.size, QSizeF(100, 100));
}

TEST_F(WorldModelTest, WithoutAFactoryThereIsNoView)
{
    WorldModel bare(&store);
    EXPECT_EQ(bare.webView(false, 10, 10), nullptr);
    bare.push();
    bare.evaluate("orbel.home()");
    EXPECT_FALSE(bare.ready());
}

// Messages count only while the view shows the world page: a page reached any other way could
// otherwise rewrite the page's settings, open tasks and write the log.
TEST_F(WorldModelTest, MessagesOnlyFromTheWorldPage)
{
    FakeWorldWeb& web = view();
    int opened = 0;
    world.onOpenTask = [&](const QString&) { ++opened; };
    for (const char* address : {"http://127.0.0.1:8080/", "orbel://elsewhere/index.html",
                                "data:text/html,x", "about:blank"}) {
        SCOPED_TRACE(address);
        web.shown = QUrl(address);
        web.post(json(R"({"type": "style", "season": "winter"})"));
        web.post(json(R"({"type": "ready"})"));
        web.post(json(R"({"type": "open", "id": "t1"})"));
        EXPECT_TRUE(world.style().isEmpty());
        EXPECT_FALSE(world.ready());
        EXPECT_EQ(opened, 0);
    }
    web.shown = QUrl("orbel://world/index.html?top=38");
    web.post(json(R"({"type": "open", "id": "t1"})"));
    EXPECT_EQ(opened, 1);
}

// Nothing is sent before "ready"; "ready" sends the whole payload once: the journal, the open
// tasks (a task whose category is gone gets the plain colour and no category), no wonders and
// an empty style.
TEST_F(WorldModelTest, PayloadGoesOnReadyAndOnEachPush)
{
    const QString work = store.projects().at(0).id;
    const QString gone = store.projects().at(1).id;
    const auto a = store.addTask({.title = "a", .dueAt = 1'700'000'000'000, .projectId = work});
    const auto b = store.addTask({.title = "b", .projectId = gone});
    const auto done = store.addTask({.title = "done"});
    store.setDone(*done, true);
    store.deleteProject(gone);

    FakeWorldWeb& web = view();
    world.push();
    EXPECT_TRUE(web.scripts.isEmpty());
    web.post(json(R"({"type": "ready"})"));
    ASSERT_EQ(web.scripts.size(), 1);
    const QJsonObject payload = loaded();

    const QJsonArray journal = payload.value("journal").toArray();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal.at(0)["id"], *done);
    EXPECT_EQ(journal.at(0)["effort"], 1);
    const QJsonArray open = payload.value("open").toArray();
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open.at(0).toObject(),
              QJsonObject({{"id", *a}, {"title", "a"}, {"dueAt", 1'700'000'000'000.0},
                           {"completedAt", QJsonValue::Null},
                           {"color", store.projects().at(0).color},
                           {"category", store.projects().at(0).name}}));
    EXPECT_EQ(open.at(1).toObject(),
              QJsonObject({{"id", *b}, {"title", "b"}, {"dueAt", QJsonValue::Null},
                           {"completedAt", QJsonValue::Null}, {"color", "#C8B79C"},
                           {"category", QJsonValue::Null}}));
    EXPECT_TRUE(payload.value("wonders").isNull());
    EXPECT_EQ(payload.value("style"), QJsonObject());

    world.push();
    EXPECT_EQ(web.scripts.size(), 2);
}

// pause() and resume() reach a ready page, and the last of them is kept for the next page: one
// that reports "ready" while it is to be held still (the world closed as it loaded, or loaded
// again after its renderer ended) is held still before its payload, since the engine, which
// never sees its view hidden, would draw it for nobody.
TEST_F(WorldModelTest, APageReadyWhileHeldStillIsHeldStill)
{
    FakeWorldWeb& web = view();
    const auto ready = [&] { web.post(json(R"({"type": "ready"})")); };
    struct Step {
        const char* name;
        std::function<void()> act;
        QStringList sent; // orbel.load calls as "orbel.load("
    };
    const Step steps[] = {
        {"held still while loading: nothing to send", [&] { world.pause(); }, {}},
        {"ready: held still, then its payload", ready, {"orbel.pause()", "orbel.load("}},
        {"resumed", [&] { world.resume(); }, {"orbel.resume()"}},
        {"held still", [&] { world.pause(); }, {"orbel.pause()"}},
        {"the renderer ends", [&] { web.endRenderer(); }, {}},
        {"the new page ready: held still", ready, {"orbel.pause()", "orbel.load("}},
        {"resumed while the next page loads", [&] {
             web.endRenderer();
             world.resume();
         }, {}},
        {"that page ready: its payload alone", ready, {"orbel.load("}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        web.scripts.clear();
        step.act();
        QStringList sent;
        for (const QString& script : web.scripts)
            sent << (script.startsWith("orbel.load(") ? QStringLiteral("orbel.load(") : script);
        EXPECT_EQ(sent, step.sent);
    }
}

// One payload at a time is in flight, until the page's orbel.load has returned: "ready"
// meanwhile sends nothing, a push (the world opened) one more payload once it is back. Once it
// is back, "ready" (the page loaded again) gets a payload again.
TEST_F(WorldModelTest, OnePayloadInFlightAtATime)
{
    FakeWorldWeb& web = view();
    QList<std::function<void(const QVariant&)>> waiting;
    web.answer = [&](const QString&, std::function<void(const QVariant&)> done) {
        waiting << std::move(done);
    };
    const auto answer = [&] {
        ASSERT_FALSE(waiting.isEmpty());
        waiting.takeFirst()(QVariant());
    };
    const auto loads = [&] {
        return std::count_if(web.scripts.cbegin(), web.scripts.cend(),
                             [](const QString& s) { return s.startsWith("orbel.load("); });
    };
    for (int i = 0; i < 2000; ++i)
        web.post(json(R"({"type": "ready"})"));
    EXPECT_EQ(loads(), 1);
    world.push();
    world.push();
    EXPECT_EQ(loads(), 1);
    answer();
    EXPECT_EQ(loads(), 2);
    web.post(json(R"({"type": "ready"})"));
    answer();
    EXPECT_EQ(loads(), 2);
    EXPECT_TRUE(waiting.isEmpty());
    web.post(json(R"({"type": "ready"})"));
    EXPECT_EQ(loads(), 3);
}

// When the page's renderer ends the page is not ready and is loaded again: at once the first
// time; within the hold-off since the last such load (10 s, doubled each time) only at the first
// opening of the world after it; a page that ran 10 min ends the series. Meanwhile nothing is
// sent to the dead page, whatever was in flight, and the new page's "ready" gets the payload.
TEST_F(WorldModelTest, TheRendererEndingLoadsThePageAgainWithAHoldOff)
{
    ManualScheduler scheduler;
    world.setScheduler(&scheduler);
    // The model outlives this scheduler: its steps go to its own timers first.
    const auto detach = qScopeGuard([&] { world.setScheduler(nullptr); });
    FakeWorldWeb& web = view();
    // The payload's answer is kept: the view ends it (invalid) after telling of the renderer's end.
    std::function<void(const QVariant&)> waiting;
    web.answer = [&](const QString&, std::function<void(const QVariant&)> done) {
        waiting = std::move(done);
    };
    const auto loads = [&] {
        return std::count_if(web.scripts.cbegin(), web.scripts.cend(),
                             [](const QString& s) { return s.startsWith("orbel.load("); });
    };
    const auto ready = [&] {
        web.post(json(R"({"type": "ready"})"));
        if (waiting)
            std::exchange(waiting, nullptr)(QVariant());
    };
    const auto end = [&] {
        web.endRenderer();
        if (waiting)
            std::exchange(waiting, nullptr)(QVariant());
    };
    const auto open = [&] { world.webView(false, 800, 600); };
    const auto wait = [&](qint64 ms) { return [&scheduler, ms] { scheduler.advance(ms); }; };

    web.post(json(R"({"type": "ready"})")); // a payload in flight, not answered
    world.push();                           // the world opened meanwhile: one more once it is back
    ASSERT_EQ(loads(), 1);
    struct Step {
        const char* name;
        std::function<void()> act;
        int reloads;  // the page's loads again so far
        bool ready;
        int payloads; // sent in the step: one for each "ready", none to the dead page
    };
    const Step steps[] = {
        {"the first end loads the page again at once", end, 1, false, 0},
        {"a push meanwhile", [&] { world.push(); }, 1, false, 0},
        {"the new page is ready", ready, 1, true, 1},
        {"an end 5 s later", [&] { scheduler.advance(5000); end(); }, 1, false, 0},
        {"an opening within the hold-off", open, 1, false, 0},
        {"the hold-off over, the world closed", wait(5000), 1, false, 0},
        {"the next opening", open, 2, false, 0},
        {"ready, and the next end at once", [&] { ready(); end(); }, 2, false, 1},
        {"an opening 1 ms before the hold-off of 20 s is over", [&] {
             scheduler.advance(19'999);
             open();
         }, 2, false, 0},
        {"an opening as it ends", [&] { scheduler.advance(1); open(); }, 3, false, 0},
        {"an end after the hold-off of 40 s", [&] {
             ready();
             scheduler.advance(40'000);
             end();
         }, 4, false, 1},
        {"an end within the hold-off of 80 s", [&] {
             ready();
             scheduler.advance(79'000);
             end();
             open();
         }, 4, false, 1},
        {"an opening after it", [&] { scheduler.advance(1000); open(); }, 5, false, 0},
        {"a page that ran 10 min ends the series: loaded again at once", [&] {
             ready();
             scheduler.advance(600'000);
             end();
         }, 6, false, 1},
        {"the hold-off is 10 s again", [&] {
             ready();
             end();
             scheduler.advance(10'000);
             open();
         }, 7, false, 1},
        {"ready", ready, 7, true, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const qsizetype before = loads();
        step.act();
        EXPECT_EQ(web.reloads, step.reloads);
        EXPECT_EQ(world.ready(), step.ready);
        EXPECT_EQ(loads() - before, step.payloads);
    }
}

// "log" is one line of the log (and of the world check's output) whatever the text holds.
TEST_F(WorldModelTest, LogLinesStayOneLine)
{
    EXPECT_EQ(escapeControls(QString::fromUtf8("a\nb\r\tc\x1b d\u0085 é\u2028")),
              QString::fromUtf8("a\\nb\\r\\tc\\u001b d\\u0085 é\u2028"));

    FakeWorldWeb& web = view();
    LogCapture log;
    world.echoLog = true;
    testing::internal::CaptureStdout();
    web.post(json(R"j({"type": "log", "text": "broke\nworld check: hud Hud(level: 99)"})j"));
    web.post(json(R"({"type": "log", "text": 7})"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "world log: broke\\nworld check: hud Hud(level: 99)\nworld log: \n");
    EXPECT_EQ(log.lines(), QStringList({"world: broke\\nworld check: hud Hud(level: 99)",
                                        "world: "}));
}

// The page's messages put at most 20 lines a second in the log, its "log" lines and the notes
// of its messages dropped alike; the rest are counted in one line when the second is over, and
// the next second has 20 again.
TEST_F(WorldModelTest, PageLinesInTheLogAreLimited)
{
    ManualScheduler scheduler;
    world.setScheduler(&scheduler);
    FakeWorldWeb& web = view();
    const QJsonObject line{{"type", "log"}, {"text", "broke"}};
    const QJsonObject tooLarge{{"type", "hud"}, {"stage", QString(5000, QLatin1Char('x'))}};
    const struct {
        const char* name;
        int lines;     // "log" messages posted, then
        int tooLarge;  // messages over the bound
        int logged;    // lines of the page in the log
        int notes;     // notes of dropped messages in the log
        const char* summary;
    } cases[] = {
        {"as many as may be", 20, 0, 20, 0, nullptr},
        {"10,000 lines", 10'000, 0, 20, 0,
         "world: 9980 more lines about the page's messages dropped (20 a second at most)"},
        {"notes of dropped messages count too", 15, 10, 15, 5,
         "world: 5 more lines about the page's messages dropped (20 a second at most)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            LogCapture page;
            for (int i = 0; i < c.lines; ++i)
                web.post(line);
            EXPECT_EQ(page.lines().size(), c.logged);
        }
        LogCapture notes("moxiwell.world");
        for (int i = 0; i < c.tooLarge; ++i)
            web.post(tooLarge);
        EXPECT_EQ(notes.lines().size(), c.notes);
        notes.clear();
        scheduler.advance(999);
        EXPECT_TRUE(notes.lines().isEmpty());
        scheduler.advance(1);
        EXPECT_EQ(notes.lines(), c.summary ? QStringList{c.summary} : QStringList{});
    }
}

// Every message is bounded, whatever its type: 4096 bytes of compact JSON and 4 levels of
// nesting. A message at the bound is taken; one over it is dropped with one line naming its type
// and size (or depth) before it is acted on, and what was stored stays.
TEST_F(WorldModelTest, EveryMessageIsBounded)
{
    FakeWorldWeb& web = view();
    QString opened;
    int closed = 0;
    world.onOpenTask = [&](const QString& id) { opened = id; };
    world.onClose = [&] { ++closed; };
    // A message whose compact JSON is exactly `bytes` long: make(pad) with pad grown to fit.
    const auto sized = [](qsizetype bytes, const std::function<QJsonObject(const QString&)>& make) {
        const qsizetype bare = QJsonDocument(make(QString())).toJson(QJsonDocument::Compact).size();
        return make(QString(bytes - bare, QLatin1Char('x')));
    };
    // A value nested `levels` deep: [[...[1]...]].
    const auto nested = [](int levels) {
        QJsonValue v = 1;
        for (int i = 0; i < levels; ++i)
            v = QJsonArray{v};
        return v;
    };
    const auto style = [](const QString& pad) {
        return QJsonObject{{"type", "style"}, {"season", pad}};
    };
    const auto wonders = [](const QString& pad) {
        return QJsonObject{{"type", "wonders"}, {"spots", QJsonObject{{"pond", pad}}}};
    };
    const auto logged = [](const QString& pad) { return QJsonObject{{"type", "log"}, {"text", pad}}; };
    const auto hud = [](const QString& pad) { return QJsonObject{{"type", "hud"}, {"stage", pad}}; };
    const auto open = [](const QString& pad) { return QJsonObject{{"type", "open"}, {"id", pad}}; };
    const auto close = [](const QString& pad) { return QJsonObject{{"type", "close"}, {"x", pad}}; };
    const auto ready = [](const QString& pad) { return QJsonObject{{"type", "ready"}, {"x", pad}}; };

    struct Case {
        const char* name;
        QJsonObject message;
        const char* dropped; // the line in the log, or null when the message is taken
    };
    const Case cases[] = {
        {"style at the bound", sized(4096, style), nullptr},
        {"style a byte over", sized(4097, style), "world: style message dropped: 4097 bytes"},
        {"style 4 deep", {{"type", "style"}, {"tint", nested(3)}}, nullptr},
        {"style 5 deep", {{"type", "style"}, {"tint", nested(4)}},
         "world: style message dropped: nested more than 4 deep"},
        {"wonders at the bound", sized(4096, wonders), nullptr},
        {"wonders a byte over", sized(4097, wonders), "world: wonders message dropped: 4097 bytes"},
        {"wonders 5 deep", {{"type", "wonders"}, {"spots", QJsonObject{{"pond", nested(3)}}}},
         "world: wonders message dropped: nested more than 4 deep"},
        {"log at the bound", sized(4096, logged), nullptr},
        {"log of 20 MB", sized(20'000'000, logged), "world: log message dropped: 20000000 bytes"},
        {"log 5 deep", {{"type", "log"}, {"text", "t"}, {"more", nested(4)}},
         "world: log message dropped: nested more than 4 deep"},
        {"hud at the bound", sized(4096, hud), nullptr},
        {"hud of 50 MB", sized(50'000'000, hud), "world: hud message dropped: 50000000 bytes"},
        {"open at the bound", sized(4096, open), nullptr},
        {"open a byte over", sized(4097, open), "world: open message dropped: 4097 bytes"},
        {"ready at the bound", sized(4096, ready), nullptr},
        {"ready with a member over the bound", sized(4097, ready),
         "world: ready message dropped: 4097 bytes"},
        {"close with a member over the bound", sized(4097, close),
         "world: close message dropped: 4097 bytes"},
        {"close 5 deep", {{"type", "close"}, {"x", nested(4)}},
         "world: close message dropped: nested more than 4 deep"},
        {"a type of none of ours, over the bound", sized(4097, [](const QString& pad) {
             return QJsonObject{{"type", "other"}, {"x", pad}};
         }), nullptr},
    };
    world.echoLog = true; // a log line taken shows on standard output
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject storedStyle{{"season", "winter"}};
        const QJsonObject storedSpots{{"pond", QJsonArray{0.5, 1}}};
        web.post(json(R"({"type": "style", "season": "winter"})"));
        web.post(json(R"({"type": "wonders", "spots": {"pond": [0.5, 1]}})"));
        web.post(json(R"({"type": "hud", "stage": "grove"})"));
        opened.clear();
        closed = 0;
        const qsizetype scripts = web.scripts.size();
        LogCapture worldLog("moxiwell.world");
        testing::internal::CaptureStdout();
        web.post(c.message);
        const bool echoed = !testing::internal::GetCapturedStdout().empty();

        const QString type = c.message.value("type").toString();
        QJsonObject members = c.message;
        members.remove("type");
        EXPECT_EQ(world.style(), type == "style" && !c.dropped ? members : storedStyle);
        EXPECT_EQ(world.loadWonders(),
                  type == "wonders" && !c.dropped ? members.value("spots") : storedSpots);
        EXPECT_EQ(world.hud().stage,
                  type == "hud" && !c.dropped ? members.value("stage").toString() : "grove");
        EXPECT_EQ(opened, type == "open" && !c.dropped ? members.value("id").toString() : "");
        EXPECT_EQ(closed, type == "close" && !c.dropped ? 1 : 0);
        EXPECT_EQ(web.scripts.size() - scripts, type == "ready" && !c.dropped ? 1 : 0);
        EXPECT_EQ(echoed, type == "log" && !c.dropped);
        EXPECT_EQ(worldLog.lines(), c.dropped ? QStringList{c.dropped} : QStringList{});
    }
}

// Every write of the defaults rewrites their whole file. So a value equal to the one held
// writes nothing, and changes are held (and read back) and written together a second after the
// first, or when the model goes; styles that keep changing are written all the same, each
// second (a change does not start the wait again). These defaults count their file's writes;
// the defaults write a moment after they change (on the next turn of the event loop, "settle").
TEST_F(WorldModelTest, SettingsAreWrittenAtMostOnceASecondAndOnlyWhenChanged)
{
    static int writes = 0;
    static const QSettings::Format counted = QSettings::registerFormat(
        "counted",
        [](QIODevice& in, QSettings::SettingsMap& map) {
            QDataStream stream(&in);
            stream >> map;
            return true;
        },
        [](QIODevice& out, const QSettings::SettingsMap& map) {
            ++writes;
            QDataStream stream(&out);
            stream << map;
            return true;
        });
    writes = 0;
    QTemporaryDir dir;
    const QString file = dir.filePath("defaults.counted");
    const auto settle = [] {
        QCoreApplication::sendPostedEvents();
        return writes;
    };
    ManualScheduler scheduler;
    QSettings defaults(file, counted);
    world.setScheduler(&scheduler);
    world.setDefaults(&defaults);
    FakeWorldWeb& web = view();

    for (int i = 0; i < 10; ++i) {
        web.post(QJsonObject{{"type", "style"}, {"season", i % 2 ? "winter" : "autumn"}});
        EXPECT_EQ(settle(), 0);
    }
    web.post(json(R"({"type": "wonders", "spots": {"pond": [0.5, 1]}})"));
    EXPECT_EQ(world.style(), json(R"({"season": "winter"})"));
    scheduler.advance(999);
    EXPECT_EQ(settle(), 0);
    scheduler.advance(1);
    EXPECT_EQ(settle(), 1);
    EXPECT_EQ(QSettings(file, counted).value("wonderSpots"), R"({"pond":[0.5,1]})");

    for (int i = 0; i < 10; ++i) {
        web.post(json(R"({"type": "style", "season": "winter"})"));
        web.post(json(R"({"type": "wonders", "spots": {"pond": [0.5, 1.0]}})"));
        settle();
    }
    scheduler.advance(5000);
    EXPECT_EQ(settle(), 1);

    {
        WorldModel brief(&store);
        brief.setScheduler(&scheduler);
        brief.setDefaults(&defaults);
        brief.handle(json(R"({"type": "style", "season": "spring"})"));
        EXPECT_EQ(settle(), 1);
    }
    EXPECT_EQ(settle(), 2);
    EXPECT_EQ(QSettings(file, counted).value("worldStyle").toMap().value("season"), "spring");

    // A new style every 100 ms for 3 s: written 1, 2 and 3 s after the first, the last with it.
    const qint64 start = scheduler.now();
    QList<qint64> written;
    for (int step = 1; step <= 30; ++step) {
        web.post(QJsonObject{{"type", "style"}, {"step", step}});
        const int before = writes;
        scheduler.advance(100);
        if (settle() > before)
            written << scheduler.now() - start;
    }
    EXPECT_EQ(written, (QList<qint64>{1000, 2000, 3000}));
    EXPECT_EQ(QSettings(file, counted).value("worldStyle").toMap().value("step").toInt(), 30);
}

// The style's members are kept as the page sent them, nulls too, across a real settings file;
// the wonder spots as compact JSON text.
TEST_F(WorldModelTest, SavedSettingsSurviveTheSettingsFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("defaults.conf");
    {
        QSettings defaults(file, QSettings::IniFormat);
        world.setDefaults(&defaults);
        FakeWorldWeb& web = view();
        web.post(json(R"({"type": "style", "season": null, "tint": [1, null, {"x": null}]})"));
        web.post(json(R"({"type": "wonders", "spots": {"pond": [0.5, 1.25]}})"));
        world.setDefaults(nullptr); // writes what is held into these defaults
    }
    QSettings reread(file, QSettings::IniFormat);
    EXPECT_EQ(reread.value("wonderSpots").toString(), R"({"pond":[0.5,1.25]})");
    WorldModel again(&store);
    again.setDefaults(&reread);
    EXPECT_EQ(again.style(), json(R"({"season": null, "tint": [1, null, {"x": null}]})"));
    const QString payload = again.payload();
    EXPECT_TRUE(payload.contains(R"("style":{"season":null,"tint":[1,null,{"x":null}]})"))
        << payload.toStdString();
    EXPECT_TRUE(payload.contains(R"("wonders":{"pond":[0.5,1.25]})")) << payload.toStdString();

    // Text that is not JSON goes to the page as null and stays stored.
    reread.setValue("wonderSpots", "{not json");
    EXPECT_FALSE(again.loadWonders());
    EXPECT_EQ(reread.value("wonderSpots").toString(), "{not json");
}
