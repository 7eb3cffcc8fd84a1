// The web engine's share context when it is made after the application object (the program
// does so to keep loading the OpenGL driver out of its start): the attribute the engine checks
// is set, the context is there before any window, made once, and Qt's warning about the late
// attribute is not printed.
#include "world/world_web.h"

#include "support/log_capture.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <gtest/gtest.h>

using namespace moxiwell;

TEST(WorldShareContext, MadeOnceAfterTheApplicationObjectWithoutAWarning)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    ASSERT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    ASSERT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));

    moxiwell::test::LogCapture warnings("default");
    prepareWorldWebEngine();
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join(u'\n').toStdString();
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    ASSERT_NE(context, nullptr);

    prepareWorldWebEngine();
    EXPECT_EQ(QOpenGLContext::globalShareContext(), context);
}
