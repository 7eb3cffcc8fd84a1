#include "support/db_file.h"
#include "support/print_qstring.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace moxiwell {
namespace {

// Runs the pass tool to its end; its exit code, or -1 when it did not end normally.
int runTool(const QStringList& args)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral(ICLOUD_PASS_TOOL), args);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    return tool.exitCode();
}

qint64 number(const QString& path, const char* query)
{
    const QStringList values = test::readColumn(path, query);
    return values.isEmpty() ? -1 : values.first().toLongLong();
}

// A process killed (SIGKILL) in the middle of pushing 10,000 tasks: the next run completes
// the push, every task reaches the zone once, and another device gets them all.
TEST(ICloudPassKilled, TheNextRunCompletesThePushWithNothingLostOrDoubled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString store = dir.filePath("a.db");
    const QString zone = dir.filePath("zone.db");
    constexpr int tasks = 10'000;
    ASSERT_EQ(runTool({store, zone, "seed", QString::number(tasks)}), 0);

    QProcess pass;
    pass.start(QStringLiteral(ICLOUD_PASS_TOOL), {store, zone, "sync"});
    ASSERT_TRUE(pass.waitForStarted(10000));
    // Killed once some of the tasks, not all, are in the zone.
    const char* saved = "SELECT count(*) FROM records WHERE type = 'tasks'";
    QElapsedTimer clock;
    clock.start();
    qint64 atKill = 0;
    while (clock.elapsed() < 60000 && pass.state() == QProcess::Running) {
        atKill = number(zone, saved);
        if (atKill > 0)
            break;
        QThread::msleep(2);
    }
    pass.kill();
    ASSERT_TRUE(pass.waitForFinished(10000));
    ASSERT_EQ(pass.exitStatus(), QProcess::CrashExit) << "the pass ended before it was killed";
    atKill = number(zone, saved);
    EXPECT_GT(atKill, 0);
    EXPECT_LT(atKill, tasks);
    EXPECT_EQ(number(store, "SELECT count(*) FROM tasks WHERE dirty = 1"), tasks);

    ASSERT_EQ(runTool({store, zone, "sync"}), 0);
    EXPECT_EQ(number(zone, saved), tasks);
    EXPECT_EQ(number(zone, "SELECT count(DISTINCT name) FROM records WHERE type = 'tasks'"), tasks);
    EXPECT_EQ(number(store, "SELECT count(*) FROM tasks WHERE dirty = 1"), 0);

    const QString other = dir.filePath("b.db");
    ASSERT_EQ(runTool({other, zone, "sync"}), 0);
    EXPECT_EQ(number(other, "SELECT count(*) FROM tasks"), tasks);
}

} // namespace
} // namespace moxiwell
