// The world check over a stand-in web view and a manual scheduler: its set-up (window, demo
// store, page address), the zoom and capture after "ready", the time-out, and the finish step
// that decides the status and writes the PNG.
#include "app/world_check/world_check.h"

#include "model/store.h"
#include "support/fake_world_web.h"
#include "support/manual_scheduler.h"
#include "support/print_qstring.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::world_check;
using moxiwell::test::FakeWorldWebFactory;
using moxiwell::test::ManualScheduler;

namespace {

QByteArray pngBytes()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

const QString initialHud = QStringLiteral(R"(Hud(level: 1, plants: 0, counted: 0, stage: "forest"))");

} // namespace

// The capture's answer as a table: only a PNG data URL writes a file (its exact bytes) and
// gives status 0; every other answer leaves an earlier file as it was and gives status 1. The
// report line counts the whole text and names a non-text result as the error.
TEST(WorldCheckFinish, OnlyAWholePngIsWrittenAndSucceeds)
{
    QTemporaryDir dir;
    const QByteArray png = pngBytes();
    const QString url = "data:image/png;base64," + QString::fromLatin1(png.toBase64());
    const QString blocker = dir.filePath("plain-file");
    QFile(blocker).open(QIODevice::WriteOnly);

    struct Case {
        const char* name;
        QVariant result;
        QString output;
        int status;
        qsizetype chars;
        const char* error;
    };
    const QString out = dir.filePath("out.png");
    const Case cases[] = {
        {"a PNG data URL", url, out, 0, url.size(), "nil"},
        {"no comma", QString::fromLatin1(png.toBase64()), out, 1, png.toBase64().size(), "nil"},
        {"bad Base64", QStringLiteral("data:image/png;base64,iVBOR*w0KGgo="), out, 1, 35, "nil"},
        {"not a PNG", "data:text/plain;base64," + QString::fromLatin1(QByteArray("hello").toBase64()),
         out, 1, 31, "nil"},
        {"a page answering with no text", QVariant(), out, 1, 0,
         "Optional(capture returned no text)"},
        {"a number", QVariant(42), out, 1, 0, "Optional(capture returned no text)"},
        {"an unwritable path", url, blocker + "/out.png", 1, url.size(), "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out);
        QFile earlier(out);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();

        const Outcome outcome = finish(c.result, c.output, WorldModel::Hud{});
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.line, "world check: hud " + initialHud + ", png "
                                    + QString::number(c.chars) + " chars, error "
                                    + QString::fromLatin1(c.error));
        EXPECT_EQ(readAll(c.output),
                  c.status == 0 ? png : (c.output == out ? QByteArray("earlier") : "<none>"));
    }
}

TEST(WorldCheckFinish, HudIsWrittenAsARecord)
{
    EXPECT_EQ(describe({.level = 4, .plants = 120, .counted = 97, .stage = "grove \"old\"\n"}),
              R"(Hud(level: 4, plants: 120, counted: 97, stage: "grove \"old\"\n"))");
}

namespace {

class WorldCheckRun : public ::testing::Test {
protected:
    Options options()
    {
        return {.output = dir.filePath("world.png"),
                .clock = [this] { return now; },
                .random = &random,
                .pageRoot = {},
                .web = webs.factory(),
                .scheduler = &scheduler,
                .print = [this](const QString& line) { printed << line; },
                .delays = {}};
    }
    void ready() { webs.last->post(QJsonObject{{"type", "ready"}}); }

    QTemporaryDir dir;
    qint64 now = 1'760'000'000'000;
    QRandomGenerator random{7};
    FakeWorldWebFactory webs;
    ManualScheduler scheduler;
    QStringList printed;
};

} // namespace

// Set-up: the demo store (history and three tasks with the Work, Sport and Home categories,
// due now, a day and two days ago), an almost invisible 1200×800 window that takes neither
// input nor focus, and the page with "&check".
TEST_F(WorldCheckRun, SetsUpTheDemoStoreAndTheWindow)
{
    WorldCheck check(options());
    check.start();
    ASSERT_NE(webs.last, nullptr);
    EXPECT_TRUE(webs.last->options.url.toString().endsWith("&check"));
    EXPECT_EQ(webs.last->options.size, QSizeF(1200, 800));
    EXPECT_EQ(webs.last->host, static_cast<QObject*>(check.window()->contentItem()));

    QQuickWindow* window = check.window();
    EXPECT_EQ(window->geometry(), QRect(0, 0, 1200, 800));
    EXPECT_DOUBLE_EQ(window->opacity(), 0.02);
    for (const Qt::WindowType flag : {Qt::FramelessWindowHint, Qt::WindowTransparentForInput,
                                      Qt::WindowDoesNotAcceptFocus, Qt::Tool})
        EXPECT_TRUE(window->flags().testFlag(flag)) << flag;

    const QJsonObject payload = QJsonDocument::fromJson(check.model()->payload().toUtf8()).object();
    EXPECT_GT(payload["journal"].toArray().size(), 100);
    const QJsonArray open = payload["open"].toArray();
    ASSERT_EQ(open.size(), 3);
    const char* names[] = {"Work", "Sport", "Home"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject task = open.at(i).toObject();
        const auto project = check.store()->project(check.store()->task(task["id"].toString())->projectId);
        ASSERT_TRUE(project);
        EXPECT_EQ(task["title"].toString(), "Задача " + QString::number(i));
        EXPECT_EQ(task["category"].toString(), names[i]);
        EXPECT_EQ(task["color"].toString(), project->color);
        EXPECT_EQ(task["dueAt"].toInteger(), now - i * 86'400'000LL);
    }
}

// After "ready" (payload first), the zoom 2 s and the capture 6 s later; the answer ends the
// check with the report line and status 0, and the PNG is on disk.
TEST_F(WorldCheckRun, ZoomsAndCapturesAfterReadyThenEnds)
{
    const QByteArray png = pngBytes();
    WorldCheck check(options());
    QSignalSpy finished(&check, &WorldCheck::finished);
    check.start();
    webs.last->answer = [&](const QString&, std::function<void(const QVariant&)> done) {
        done("data:image/png;base64," + QString::fromLatin1(png.toBase64()));
    };
    scheduler.advance(1000);
    ready();
    ASSERT_EQ(webs.last->scripts.size(), 1);
    EXPECT_TRUE(webs.last->scripts.at(0).startsWith("orbel.load("));
    webs.last->post(QJsonObject{{"type", "hud"}, {"level", 3}, {"plants", 40}, {"counted", 38},
                                {"stage", "grove"}});

    scheduler.advance(1999);
    EXPECT_EQ(webs.last->scripts.size(), 1);
    scheduler.advance(1);
    EXPECT_EQ(webs.last->scripts.last(), "orbel.zoom(3)");
    scheduler.advance(3999);
    EXPECT_TRUE(finished.isEmpty());
    scheduler.advance(1);
    EXPECT_EQ(webs.last->scripts.last(), "orbel.capture()");

    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    EXPECT_EQ(readAll(dir.filePath("world.png")), png);
    EXPECT_EQ(printed, QStringList{R"(world check: hud Hud(level: 3, plants: 40, counted: 38, stage: "grove"), png )"
                                   + QString::number(22 + png.toBase64().size())
                                   + " chars, error nil"});
    // The time-out that follows changes nothing.
    scheduler.advance(60000);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(printed.size(), 1);
}

// The time-out 40 s after set-up: false without "ready", true when the capture never answers.
TEST_F(WorldCheckRun, TimesOutWithWhetherThePageWasReady)
{
    for (const bool pageReady : {false, true}) {
        SCOPED_TRACE(pageReady);
        printed.clear();
        WorldCheck check(options());
        QSignalSpy finished(&check, &WorldCheck::finished);
        check.start();
        webs.last->answer = [](const QString&, std::function<void(const QVariant&)>) {};
        if (pageReady)
            ready();
        scheduler.advance(39999);
        EXPECT_TRUE(finished.isEmpty());
        scheduler.advance(1);
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
        EXPECT_EQ(printed, QStringList{pageReady ? "world check: timed out (ready true)"
                                                 : "world check: timed out (ready false)"});
        EXPECT_FALSE(QFile::exists(dir.filePath("world.png")));
    }
}

// With the clock and the random source pinned, the page gets the same payload each run; the
// page's settings stay with the check.
TEST_F(WorldCheckRun, PinnedClockAndRandomGiveTheSamePayload)
{
    QString first;
    for (int run = 0; run < 2; ++run) {
        random.seed(7);
        WorldCheck check(options());
        check.start();
        ready();
        webs.last->post(QJsonObject{{"type", "style"}, {"sky", "night"}});
        const QString payload = webs.last->scripts.at(0);
        // The open tasks' ids are the store's own; the journal decides the forest.
        const QString journal = payload.left(payload.indexOf(R"("open":)"));
        if (run == 0)
            first = journal;
        else
            EXPECT_EQ(journal, first);
        EXPECT_TRUE(payload.contains(R"("style":{})")) << "a run's style leaks into the next";
    }
}
