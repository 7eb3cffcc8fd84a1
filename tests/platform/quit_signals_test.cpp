#include "platform/quit_signals.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>

using namespace moxiwell;

TEST(QuitSignals, EachQuitSignalArrivesOnTheEventLoop)
{
    QuitSignals signals_;
    QSignalSpy spy(&signals_, &QuitSignals::received);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        spy.clear();
        ASSERT_EQ(std::raise(signal), 0); // the process lives on
        ASSERT_TRUE(spy.wait(2000));
        EXPECT_EQ(spy.first().first().toInt(), signal);
    }
}

// nohup ignores SIGHUP so that the program outlives its terminal: it stays ignored.
TEST(QuitSignals, SignalIgnoredAtStartStaysIgnored)
{
    auto* before = std::signal(SIGHUP, SIG_IGN);
    {
        QuitSignals signals_;
        QSignalSpy spy(&signals_, &QuitSignals::received);
        ASSERT_EQ(std::raise(SIGHUP), 0);
        EXPECT_FALSE(spy.wait(300));
    }
    EXPECT_EQ(std::signal(SIGHUP, before), SIG_IGN);
}
