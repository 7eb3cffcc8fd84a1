// The world check through the real web engine, offscreen, with the delays shortened: a page
// root without the page times out not ready; a page that never answers the capture times out
// ready; with the clock and the random source pinned two runs write the same picture.
#include "app/world_check/world_check.h"

#include "support/print_qstring.h"
#include "world/web/engine_view.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::world_check;

namespace {

struct CheckRun {
    int status = -1;
    QStringList printed;
};

CheckRun runCheck(const QString& root, const QString& output, Delays delays, int seed = 0)
{
    QRandomGenerator random(seed);
    CheckRun run;
    WorldCheck check({.output = output,
                      .clock = [] { return qint64(1'760'000'000'000); },
                      .random = &random,
                      .pageRoot = root,
                      .web = [](const WorldWebOptions& options) -> std::unique_ptr<WorldWeb> {
                          return std::make_unique<EngineView>(options);
                      },
                      .scheduler = nullptr,
                      .print = [&run](const QString& line) { run.printed << line; },
                      .delays = delays});
    QSignalSpy finished(&check, &WorldCheck::finished);
    check.start();
    if (finished.wait(delays.timeout + 30000))
        run.status = finished.at(0).at(0).toInt();
    return run;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(WorldCheckEngine, TimesOutNotReadyWithoutThePageAndReadyWithoutACapture)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("empty"));
    const CheckRun missing = runCheck(dir.filePath("empty"), dir.filePath("a.png"),
                                 {.zoom = 100, .capture = 300, .timeout = 4000});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.printed, QStringList{"world check: timed out (ready false)"});

    // Ready at once; its capture never returns (the page's script spins until the time-out
    // has ended the check).
    QDir().mkpath(dir.filePath("stuck"));
    writeFile(dir.filePath("stuck/index.html"), R"(<!doctype html><script>
window.orbel = { load: function () {}, zoom: function () {},
  capture: function () { var end = Date.now() + 8000; while (Date.now() < end) {} return ""; } };
window.webkit.messageHandlers.orbel.postMessage({ type: "ready" });
</script>)");
    const CheckRun stuck = runCheck(dir.filePath("stuck"), dir.filePath("b.png"),
                               {.zoom = 100, .capture = 300, .timeout = 4000});
    EXPECT_EQ(stuck.status, 1);
    EXPECT_EQ(stuck.printed, QStringList{"world check: timed out (ready true)"});
    EXPECT_FALSE(QFile::exists(dir.filePath("a.png")) || QFile::exists(dir.filePath("b.png")));
}

// Our page, pinned: two runs give the same pixels, with the figures of the demo journal.
TEST(WorldCheckEngine, PinnedRunsWriteTheSamePicture)
{
    QTemporaryDir dir;
    const Delays quick{.zoom = 200, .capture = 800, .timeout = 60000};
    const CheckRun first = runCheck({}, dir.filePath("1.png"), quick, 11);
    const CheckRun second = runCheck({}, dir.filePath("2.png"), quick, 11);
    ASSERT_EQ(first.status, 0) << first.printed.join('\n').toStdString();
    ASSERT_EQ(second.status, 0) << second.printed.join('\n').toStdString();
    EXPECT_EQ(first.printed.last(), second.printed.last());
    const QImage one(dir.filePath("1.png"));
    const QImage two(dir.filePath("2.png"));
    EXPECT_EQ(one.size(), QSize(1200, 800));
    EXPECT_TRUE(one == two) << "the pinned runs drew different pictures";

    // Another seed, another forest.
    const CheckRun other = runCheck({}, dir.filePath("3.png"), quick, 12);
    ASSERT_EQ(other.status, 0);
    EXPECT_FALSE(QImage(dir.filePath("3.png")) == one);
}
