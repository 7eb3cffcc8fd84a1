#include "platform/render_loop.h"

#include <QApplication>
#include <gtest/gtest.h>

// Test binaries that create windows or QML items get a QApplication: Qt Test's mouse and key
// helpers take qApp for one. They render offscreen unless the environment names another
// platform (the X11 tests run under Xvfb, with the render loop the program picks there).
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        moxiwell::chooseRenderLoop();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
