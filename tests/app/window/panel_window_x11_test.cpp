// The real panel window on an X server (run under xvfb-run, 1440×900, no window manager),
// driven with xdotool like a user would.
#include "app/entry/staging.h"
#include "app/settings/appsettings.h"
#include "app/window/desktopplatform.h"
#include "app/window/panelcontroller.h"
#include "app/window/panelwindow.h"
#include "model/store.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(MoxiwellPlugin)

using namespace moxiwell;

namespace {

void xdotool(const QStringList& args)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

void clickAt(int x, int y)
{
    xdotool({"mousemove", QString::number(x), QString::number(y), "click", "1"});
}

class PanelWindowX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run with xcb";
        QQuickWindow::setDefaultAlphaBuffer(true);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        xdotool({"mousemove", "700", "500"});
        controller = std::make_unique<PanelController>(platform, scheduler, nullptr);
    }

    PanelWindow* window() const { return dynamic_cast<PanelWindow*>(controller->panel()); }
    bool open() { return controller->state().isOpen(); }
    void showAndSettle()
    {
        controller->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window()->isExposed() && window()->isActive(); }));
        QTest::qWait(300); // the pointer monitors start on the next turns
    }

    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.conf"), QSettings::IniFormat};
    Store store{QStringLiteral(":memory:")};
    AppSettings settings{AppSettings::Services{.defaults = &defaults,
                                               .loginItem = Autostart(dir.filePath("autostart"),
                                                                         "moxiwell.desktop",
                                                                         "/usr/bin/moxiwell")}};
    Staging staging;
    QQmlEngine engine;
    DesktopPanelPlatform platform{
        engine, PanelViews{.store = &store, .settings = &settings, .staging = &staging}};
    QtScheduler scheduler;
    std::unique_ptr<PanelController> controller;
};

} // namespace

TEST_F(PanelWindowX11, ShowsAtTheTopCentreWithTheKeyboard)
{
    showAndSettle();
    EXPECT_EQ(window()->geometry(), QRect(88, 0, 1264, 652));
    EXPECT_EQ(controller->panel()->frame(), QRectF(88, 248, 1264, 652));
    EXPECT_EQ(QGuiApplication::focusWindow(), window());
    EXPECT_TRUE(window()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window()->flags().testFlag(Qt::FramelessWindowHint));

    xdotool({"type", "--delay", "20", "milk"});
    // The card holds the capture line, which takes the keyboard on opening.
    auto* line = window()->card()->findChild<QQuickItem*>(QStringLiteral("line"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->property("text").toString() == "milk"; }));

    // The card reports the size it was drawn at, for the draw check.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return controller->state().cardDrawn() == QSizeF(700, 620); }));
}

TEST_F(PanelWindowX11, ClickInsideKeepsItOpenAndClickOutsideClosesIt)
{
    showAndSettle();
    clickAt(720, 300);
    QTest::qWait(400);
    EXPECT_TRUE(open());

    clickAt(100, 800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window()->isVisible(); }, 2000));
}

TEST_F(PanelWindowX11, EscapeClosesIt)
{
    showAndSettle();
    xdotool({"key", "Escape"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open(); }, 2000));
}
