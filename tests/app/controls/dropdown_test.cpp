#include "app/controls/dropdown.h"
#include "app/window/fake_panel_platform.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;

TEST(DropdownPosition, Placement)
{
    const QRectF screen(0, 0, 800, 600);
    const QSizeF size(204, 104); // content 200 x 100 plus the margin
    struct Case {
        const char* name;
        QRectF anchor;
        std::optional<QRectF> visible;
        QPointF expected;
    };
    const Case cases[] = {
        {"room below", {100, 100, 80, 20}, screen, {98, 124}},
        {"exactly fits below", {100, 472, 80, 20}, screen, {98, 496}},
        {"no room below", {100, 473, 80, 20}, screen, {98, 473 - 104 - 4}},
        {"right edge", {700, 100, 80, 20}, screen, {800 - 204, 124}},
        {"left edge", {1, 100, 80, 20}, screen, {0, 124}},
        {"wider than the screen: right edge wins", {10, 10, 20, 20}, QRectF(0, 0, 150, 600), {150 - 204, 34}},
        {"small screen: goes above, top not clamped", {10, 40, 20, 20}, QRectF(0, 0, 300, 120), {8, 40 - 104 - 4}},
        {"screen not at the origin", {1000, 100, 80, 20}, QRectF(1024, 30, 800, 600), {1024, 124}},
        {"no screen: nothing clamped", {-50, 900, 80, 20}, std::nullopt, {-52, 924}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dropdownPosition(c.anchor, size, c.visible), c.expected);
    }
}

namespace {

// Offscreen, isActive() also answers true for a transient child of the focus window.
bool focus(QQuickWindow* window)
{
    window->requestActivate();
    return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window; });
}

// A parent window with an anchor, a counter of the clicks and keys it receives, and the
// dropdown's content, which counts the keys it receives.
constexpr auto scene = R"(
    import QtQuick
    Window {
        id: win
        width: 400; height: 300; visible: true
        property int clicks: 0
        property int keys: 0
        property int shortcuts: 0
        property alias anchor: anchor
        property alias content: content
        Shortcut { sequence: "Escape"; onActivated: win.shortcuts++ }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onPressed: win.clicks++ }
        Item { id: keysink; focus: true; Keys.onPressed: win.keys++ }
        Item { id: anchor; x: 50; y: 40; width: 80; height: 20 }
        Component {
            id: content
            Rectangle {
                implicitWidth: 120; implicitHeight: 60
                property int keys: 0
                focus: true
                Keys.onPressed: keys++
            }
        }
    })";

struct Scene {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    int closes = 0;

    Scene()
    {
        QQmlComponent component(&engine);
        component.setData(scene, QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        EXPECT_TRUE(window) << component.errorString().toStdString();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    ~Scene() { Dropdown::shared().close(); }

    QQuickItem* anchor() const { return window->property("anchor").value<QQuickItem*>(); }
    QQmlComponent* content() const { return window->property("content").value<QQmlComponent*>(); }
    void open()
    {
        Dropdown::shared().show(content(), anchor(), [this] { ++closes; });
    }
    QQuickWindow* dropdown() const { return Dropdown::shared().window(); }
};

} // namespace

TEST(Dropdown, OpensBelowTheAnchorAsAChildWindow)
{
    Scene s;
    s.open();
    QQuickWindow* dropdown = s.dropdown();
    ASSERT_TRUE(dropdown);
    EXPECT_TRUE(dropdown->isVisible());
    EXPECT_EQ(dropdown->transientParent(), s.window.get());
    const QRectF anchor(s.anchor()->mapToGlobal(QPointF(0, 0)), s.anchor()->size());
    const QSizeF size(124, 64);
    const QPointF at = dropdownPosition(anchor, size, QRectF(s.window->screen()->availableGeometry()));
    EXPECT_EQ(dropdown->geometry(), QRectF(at, size).toRect());
    EXPECT_EQ(at.y(), anchor.bottom() + 4);
}

TEST(Dropdown, ClickInsideKeepsItOpenAndClickOutsideClosesItOnce)
{
    Scene s;
    s.open();
    QTest::mouseClick(s.dropdown(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(Dropdown::shared().isOpen());
    EXPECT_EQ(s.closes, 0);

    // A click elsewhere in the parent window closes it and still reaches the parent.
    QTest::mouseClick(s.window.get(), Qt::RightButton, {}, QPoint(300, 250));
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_EQ(s.closes, 1);
    QTest::mouseClick(s.window.get(), Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_EQ(s.window->property("clicks").toInt(), 2);

    Dropdown::shared().close();
    EXPECT_EQ(s.closes, 1);
}

TEST(Dropdown, EscapeClosesItAndGoesNoFurther)
{
    for (const bool inDropdown : {false, true}) {
        SCOPED_TRACE(inDropdown ? "typed in the dropdown" : "typed in the parent window");
        Scene s;
        s.open();
        QQuickWindow* target = inDropdown ? s.dropdown() : s.window.get();
        ASSERT_TRUE(focus(target));
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(Dropdown::shared().isOpen());
        EXPECT_EQ(s.closes, 1);
        EXPECT_EQ(s.window->property("keys").toInt(), 0);
        EXPECT_EQ(s.window->property("shortcuts").toInt(), 0);

        // Closed, the keyboard is the parent's again (handed back when the dropdown had it),
        // and so is Escape.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == s.window.get(); }));
        QTest::keyClick(s.window.get(), Qt::Key_Escape);
        EXPECT_EQ(s.window->property("shortcuts").toInt(), 1);
        EXPECT_EQ(s.closes, 1);
    }
}

TEST(Dropdown, OtherKeysReachTheContent)
{
    Scene s;
    s.open();
    QQuickWindow* dropdown = s.dropdown();
    ASSERT_TRUE(focus(dropdown));
    QQuickItem* content = dropdown->contentItem()->childItems().first();
    QTest::keyClick(dropdown, Qt::Key_A);
    EXPECT_EQ(content->property("keys").toInt(), 1);
    EXPECT_TRUE(Dropdown::shared().isOpen());
}

TEST(Dropdown, NextShowOutsideClickAndAnchorWithoutWindowEachCloseTheOpenOne)
{
    Scene s;
    s.open();
    QQuickWindow* first = s.dropdown();
    int firstClosedBeforeSecond = -1;
    Dropdown::shared().show(s.content(), s.anchor(), [] {});
    firstClosedBeforeSecond = s.closes;
    EXPECT_EQ(firstClosedBeforeSecond, 1);
    EXPECT_NE(s.dropdown(), first);

    Dropdown::shared().outsideClick();
    EXPECT_FALSE(Dropdown::shared().isOpen());

    s.open();
    QQuickItem loose; // in no window
    Dropdown::shared().show(s.content(), &loose, [] {});
    EXPECT_EQ(s.closes, 2);
    EXPECT_FALSE(Dropdown::shared().isOpen());
}

// The desktop's presses in other programs close it; the desktop is watched only while a
// dropdown is open.
TEST(Dropdown, PressInAnotherProgramClosesIt)
{
    test::FakePanelPlatform desktop;
    const auto watched = [&] { return desktop.listeners(&PanelPlatform::mouseDownOutside) > 0; };
    Dropdown::shared().setDesktop(&desktop);
    Scene s;
    EXPECT_FALSE(watched());
    s.open();
    EXPECT_TRUE(watched());
    ASSERT_TRUE(focus(s.dropdown()));
    emit desktop.mouseDownOutside();
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_EQ(s.closes, 1);
    EXPECT_FALSE(watched());
    // The keyboard goes where the press went, not back to the parent.
    QTest::qWait(50);
    EXPECT_NE(QGuiApplication::focusWindow(), s.window.get());
    Dropdown::shared().setDesktop(nullptr);
}

// Another program taking the keyboard leaves it open; the window it belongs to going away
// closes it.
TEST(Dropdown, StaysOpenWhenTheProgramDeactivatesAndClosesWithItsWindow)
{
    Scene s;
    s.open();
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(Dropdown::shared().isOpen());
    EXPECT_EQ(s.closes, 0);

    s.window->hide();
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_EQ(s.closes, 1);
}
