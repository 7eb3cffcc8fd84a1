/*
 * Plays two starts of the program in one process: the first takes the lock in a shared directory
 * and listens, the second fails to lock and asks the first to open. The directory is what ties the
 * two together.
 */
#include "platform/single_instance.h"

#include <QFutureWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

using namespace moxiwell;

TEST(SingleInstance, SecondStartAsksTheFirstToOpen)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_TRUE(first.tryLock());
    first.listen();
    QSignalSpy opened(&first, &SingleInstance::openRequested);

    SingleInstance second(dir.path());
    EXPECT_FALSE(second.tryLock());
    // The second start blocks on its request while the first answers from its event loop.
    QFuture<bool> answer = QtConcurrent::run([&] { return second.notifyRunning(3000); });
    QFutureWatcher<bool> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcher<bool>::finished);
    // The spy is connected before the future is set, so a quick answer cannot slip past it.
    // Waiting on the spy also runs the event loop that the first instance needs to answer.
    watcher.setFuture(answer);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(answer.result());
    EXPECT_EQ(opened.count(), 1);
}

TEST(SingleInstance, NobodyListeningMeansNoAnswer)
{
    QTemporaryDir dir;
    SingleInstance lone(dir.path());
    EXPECT_FALSE(lone.notifyRunning(300));
}
