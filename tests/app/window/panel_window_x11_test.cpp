// The real panel window on an X server (run under xvfb-run, 1440×900, no window manager),
// driven with xdotool like a user would.
#include "app/controls/dropdown.h"
#include "app/entry/panel_check.h"
#include "app/window/staging.h"
#include "app/settings/app_settings.h"
#include "app/window/desktop_platform.h"
#include "app/window/panel_controller.h"
#include "app/window/panel_window.h"
#include "model/store.h"
#include "panel/root/panel_root.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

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

// Whether the X server shows the window (mapped and viewable), asked over a connection of
// its own: what the user sees, not what Qt believes.
bool onScreen(WId id)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(id)), nullptr);
    const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    xcb_disconnect(c);
    return shown;
}

// A window of another X client that covers the screen under the panel and records the
// presses it receives.
class ClientBelow {
public:
    ClientBelow() : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const uint32_t events[] = {XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0,
                          screen->width_in_pixels, screen->height_in_pixels, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                          events);
        xcb_map_window(c_, window_);
        const uint32_t below[] = {XCB_STACK_MODE_BELOW};
        xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, below);
        xcb_aux_sync();
    }
    ~ClientBelow() { xcb_disconnect(c_); }

    // How many presses arrived since the last call.
    int presses()
    {
        int n = 0;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            if ((e->response_type & ~0x80) == XCB_BUTTON_PRESS)
                ++n;
            std::free(e);
        }
        return n;
    }

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
};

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
        engine, PanelViews{.root = panelRootUrl(),
                           .store = &store,
                           .settings = &settings,
                           .staging = &staging}};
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

    // The self-check's item tree shows the card centred at the top and the column 14 to its
    // right, 6 below the top inset (24 on a screen without a camera housing).
    // The opening springs settle (the column follows the card 0.1 s later); under load a
    // frame can take long, so wait for the settled tree rather than a fixed time.
    QStringList tree;
    const auto frameOf = [&](const char* type) {
        const auto found = std::find_if(tree.begin(), tree.end(), [&](const QString& l) {
            return l.startsWith(QStringLiteral("    ") + type);
        });
        return found == tree.end() ? QString() : found->section(' ', 5);
    };
    const QString card = QStringLiteral("(282.0, 0.0, 700.0, 620.0) alpha 1.0 hidden false");
    const QString column = QStringLiteral("(996.0, 30.0, 236.0, 546.0) alpha 1.0 hidden false");
    // The frames themselves are checked below, with the tree in the message.
    (void)QTest::qWaitFor(
        [&] {
            tree = dumpItemTree(window()->contentItem());
            return frameOf("PanelCard") == card && frameOf("WidgetColumn") == column;
        },
        5000);
    EXPECT_EQ(frameOf("PanelCard"), card) << tree.join('\n').toStdString();
    EXPECT_EQ(frameOf("WidgetColumn"), column);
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
    const WId id = window()->winId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(id); }));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !onScreen(id); }, 2000));
}

// The window's transparent margins let presses through: the application below gets them, and
// the panel closes as on any click outside. The card takes its own presses.
TEST_F(PanelWindowX11, OnlyWhatIsDrawnTakesThePointer)
{
    ClientBelow below;
    const struct {
        const char* name;
        int x, y;
        bool reachesBelow;
    } cases[] = {
        {"on the card", 720, 300, false},
        {"left margin", 150, 300, true},
        {"below the card", 720, 640, true},
        {"right of the column", 1340, 300, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!open())
            showAndSettle();
        // The card has grown to its open size.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return window()->inputRegion().value_or(QRegion()).contains(QRect(282, 0, 700, 620));
        }));
        below.presses();
        clickAt(c.x, c.y);
        QTest::qWait(400);
        EXPECT_EQ(below.presses(), c.reachesBelow ? 1 : 0);
        EXPECT_EQ(open(), !c.reachesBelow);
        if (!open()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window()->isVisible(); }, 2000));
        }
    }
}

// The region follows the card: in the wide layout the card reaches 24 points from the
// screen's left edge, where the compact window had nothing.
TEST_F(PanelWindowX11, InputRegionFollowsTheCardIntoTheWideLayout)
{
    ClientBelow below;
    showAndSettle();
    controller->toggleWide();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return window()->geometry() == QRect(0, 0, 1440, 900)
            && window()->inputRegion().value_or(QRegion()).contains(QPoint(60, 300));
    }));
    below.presses();
    clickAt(60, 300);
    QTest::qWait(400);
    EXPECT_EQ(below.presses(), 0);
    EXPECT_TRUE(open());
}

// A press in another program closes an open dropdown, as the desktop reports it.
TEST_F(PanelWindowX11, PressInAnotherProgramClosesADropdown)
{
    ClientBelow below;
    Dropdown::shared().setDesktop(&platform);
    QQuickWindow parent;
    parent.setGeometry(100, 100, 300, 200);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QQmlComponent content(&engine);
    content.setData("import QtQuick\nRectangle { implicitWidth: 100; implicitHeight: 50 }", QUrl());
    int closes = 0;
    Dropdown::shared().show(&content, parent.contentItem(), [&] { ++closes; });
    ASSERT_TRUE(Dropdown::shared().isOpen());
    QTest::qWait(300); // the pointer monitor starts on the next turns

    clickAt(1000, 700);
    EXPECT_TRUE(QTest::qWaitFor([] { return !Dropdown::shared().isOpen(); }, 2000));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(below.presses(), 1);
    Dropdown::shared().setDesktop(nullptr);
}
