#include <QCoreApplication>
#include <gtest/gtest.h>

// Every test binary gets a QCoreApplication so that signals, timers and QSignalSpy work.
// Binaries that need a GUI application create their own main instead.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
