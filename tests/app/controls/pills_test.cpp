/*
 * Checks the pill controls at two levels: the C++ rules for badges, shortcuts and hit areas are
 * called directly, while the picker and the button are loaded from inline QML into an offscreen
 * window. Both picker tests use one scene whose root owns the selection: a pick makes the root
 * store the index, and the binding hands it back to the picker, so results are read from the
 * root's properties. The palette is one shared instance, so the test that switches it to light
 * sets it back to dark at its end.
 */
#include "app/controls/pills.h"
#include "app/theme/palette.h"
#include "support/render.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::findItem;
using moxiwell::test::OffscreenView;

TEST(PillRules, CountBadgeAndShortcutDigit)
{
    EXPECT_FALSE(showsCount(std::nullopt));
    EXPECT_FALSE(showsCount(0));
    EXPECT_FALSE(showsCount(-2));
    EXPECT_TRUE(showsCount(1));
    EXPECT_TRUE(showsCount(120));
    // From QML: undefined, null and 0 show no badge.
    EXPECT_EQ(PillRules::countText(QVariant()), "");
    // A QML null arrives as a valid variant holding nullptr, while undefined arrives as an invalid
    // one, so the two need separate checks.
    EXPECT_EQ(PillRules::countText(QVariant::fromValue(nullptr)), "");
    EXPECT_EQ(PillRules::countText(0), "");
    EXPECT_EQ(PillRules::countText(7), "7");

    struct Case {
        int index;
        bool shortcuts;
        QString sequence;
    };
    // The digit is the zero-based index plus one: index 2 gives Ctrl+3 and index 8 gives Ctrl+9,
    // the last single digit. Index 9 would need a 10, so it gets no sequence, like a negative
    // index or a picker with shortcuts off.
    const Case cases[] = {{0, true, "Ctrl+1"}, {2, true, "Ctrl+3"}, {8, true, "Ctrl+9"},
                          {9, true, ""},       {0, false, ""},      {-1, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(shortcutSequence(c.index, c.shortcuts), c.sequence);
    }
}

TEST(PillRules, CapsuleHitArea)
{
    // The ends are half circles of radius 14, half the height, centred at (14, 14) and (66, 14).
    // The point (1, 1) is about 18.4 from the first centre and so outside, while (0, 14) is
    // exactly 14 away: the outline itself counts as inside.
    const QSizeF pill(80, 28);
    EXPECT_TRUE(capsuleContains(pill, {40, 14}));
    EXPECT_TRUE(capsuleContains(pill, {14, 0}));   // top of the left end's circle
    EXPECT_TRUE(capsuleContains(pill, {40, 0}));   // straight edge
    EXPECT_FALSE(capsuleContains(pill, {1, 1}));   // the corner outside the round end
    EXPECT_FALSE(capsuleContains(pill, {79, 27}));
    EXPECT_FALSE(capsuleContains(pill, {81, 14})); // beyond the end
    EXPECT_TRUE(capsuleContains(pill, {0, 14}));
    // A square is a circle.
    EXPECT_TRUE(capsuleContains({22, 22}, {11, 0}));
    // The circle has radius 11 around (11, 11), and (2, 2) is about 12.7 from that centre.
    EXPECT_FALSE(capsuleContains({22, 22}, {2, 2}));
    // An empty size contains nothing, not even its own origin, though a plain distance test of 0
    // against a radius of 0 would accept it.
    EXPECT_FALSE(capsuleContains({0, 0}, {0, 0}));
}

namespace {

// The three options cover a count that shows, a count of 0 and no count at all. `picks` counts the
// signals separately from `chosen`, because picking the selected pill again leaves `chosen` as it
// was.
constexpr auto pickerScene = R"(
    import QtQuick
    import Moxiwell.App.Controls
    import Moxiwell.App.Theme
    Rectangle {
        color: AppPalette.background
        width: 360; height: 60
        property int chosen: 1
        property int picks: 0
        property alias picker: picker
        PillPicker {
            id: picker
            objectName: "picker"
            x: 10; y: 10
            options: [{ title: "Всі", count: 12 }, { title: "Сьогодні", count: 0 },
                      { title: "Календар" }]
            selection: parent.chosen
            shortcuts: true
            tint: AppPalette.text
            onPicked: index => { parent.picks++; parent.chosen = index }
        }
    })";

// Activation is only requested here and takes effect later, so the events are processed until this
// window has the focus; false means that it never came within the wait's time limit.
bool focus(QQuickWindow& window)
{
    window.requestActivate();
    return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &window; });
}

} // namespace

TEST(PillPicker, LayoutBadgesAndHighlight)
{
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        // Set before the scene is loaded, so each round renders in its own theme from the first
        // frame.
        Palette::instance()->setLight(light);
        OffscreenView view(QSize(360, 60));
        QQuickItem* root = view.load(pickerScene);
        ASSERT_TRUE(root);
        ASSERT_TRUE(view.render());
        QQuickItem* picker = view.find("picker");
        QQuickItem* pills[3] = {findItem(root, "pill0"), findItem(root, "pill1"),
                                findItem(root, "pill2")};
        for (QQuickItem* pill : pills)
            ASSERT_TRUE(pill);

        // 34 is a pill of 28 with 3 above and below. The scene puts the picker at (10, 10), which
        // is why the first pill starts at 13.
        EXPECT_EQ(picker->height(), 34);
        EXPECT_EQ(view.rectOf(pills[0]).topLeft(), QPointF(13, 13)); // 3 inside the capsule
        EXPECT_EQ(view.rectOf(pills[1]).left(), view.rectOf(pills[0]).right() + 2);
        // The right edge is in window coordinates, so the picker's own x of 10 is taken off before
        // the closing inset of 3 is added.
        EXPECT_EQ(picker->width(), view.rectOf(pills[2]).right() - 10 + 3);
        for (QQuickItem* pill : pills)
            EXPECT_EQ(pill->height(), 28);

        // Only a count of at least 1 shows, and it adds 5 + its width to the pill.
        auto* count0 = findItem(pills[0], "pillCount");
        auto* title0 = findItem(pills[0], "pillTitle");
        EXPECT_TRUE(count0->isVisible());
        EXPECT_EQ(count0->property("text").toString(), "12");
        EXPECT_DOUBLE_EQ(pills[0]->width(), title0->width() + 5 + count0->width() + 24);
        EXPECT_FALSE(findItem(pills[1], "pillCount")->isVisible());
        EXPECT_FALSE(findItem(pills[2], "pillCount")->isVisible());
        // The same 24 around the title as in the first pill, but without the 5: a hidden badge
        // must leave no gap behind.
        EXPECT_DOUBLE_EQ(pills[2]->width(), findItem(pills[2], "pillTitle")->width() + 24);

        // The selected pill's title takes the tint, the others secondary text.
        EXPECT_EQ(findItem(pills[1], "pillTitle")->property("color").value<QColor>(),
                  Palette::instance()->text());
        EXPECT_EQ(title0->property("color").value<QColor>(), Palette::instance()->secondaryText());
        EXPECT_EQ(count0->property("color").value<QColor>(), Palette::instance()->tertiaryText());
        EXPECT_TRUE(view.writePng(light ? "pill-picker-light" : "pill-picker-dark"));
    }
    // Later tests in the same process share this palette, and the button test below saves its
    // picture as the dark one.
    Palette::instance()->setLight(false);
}

TEST(PillPicker, TapsAndShortcutsPickByPosition)
{
    OffscreenView view(QSize(360, 60));
    QQuickItem* root = view.load(pickerScene);
    ASSERT_TRUE(root && view.render());
    ASSERT_TRUE(focus(view.window()));

    // A tap on the selected pill still reports it.
    QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                      view.rectOf(findItem(root, "pill1")).center().toPoint());
    // Pill 1 was already selected, so `chosen` stays 1 and only the counter proves that the tap
    // was reported.
    EXPECT_EQ(root->property("picks").toInt(), 1);
    EXPECT_EQ(root->property("chosen").toInt(), 1);

    QTest::keyClick(&view.window(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(root->property("chosen").toInt(), 2);
    QTest::keyClick(&view.window(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(root->property("chosen").toInt(), 0);
    // One tap and two key presses.
    EXPECT_EQ(root->property("picks").toInt(), 3);
    // A selection that matches no pill highlights none.
    root->setProperty("chosen", 7);
    // This `chosen` is each pill's own highlight flag, not the root's index of the same name.
    for (const char* name : {"pill0", "pill1", "pill2"})
        EXPECT_FALSE(findItem(root, name)->property("chosen").toBool());

    // Without shortcuts the digits do nothing.
    view.find("picker")->setProperty("shortcuts", false);
    QTest::keyClick(&view.window(), Qt::Key_2, Qt::ControlModifier);
    // A working Ctrl+2 would have stored 1; 7 is an index that no pill can report, so it shows
    // that nothing was picked.
    EXPECT_EQ(root->property("chosen").toInt(), 7);
}

TEST(PillButtonStyle, LooksAndPressedOpacity)
{
    OffscreenView view(QSize(240, 60));
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Moxiwell.App.Controls
        import Moxiwell.App.Theme
        Rectangle {
            color: AppPalette.background
            width: 240; height: 60
            property int clicks: 0
            Row {
                x: 10; y: 16; spacing: 8
                PillButtonStyle { objectName: "on"; text: "Завтра"; on: true; onClicked: clicks++ }
                PillButtonStyle { objectName: "off"; text: "Без дати" }
            }
        })");
    ASSERT_TRUE(root && view.render());
    QQuickItem* on = view.find("on");
    QQuickItem* off = view.find("off");
    EXPECT_EQ(on->height(), 28);
    EXPECT_DOUBLE_EQ(on->width(), on->property("contentItem").value<QQuickItem*>()->implicitWidth() + 24);
    // The two states use different colour pairs: a button that is on draws its label in the
    // background colour on a capsule in the text colour, one that is off draws secondary text on
    // the surface colour.
    EXPECT_EQ(on->property("labelColor").value<QColor>(), Palette::instance()->background());
    EXPECT_EQ(off->property("labelColor").value<QColor>(), Palette::instance()->secondaryText());
    EXPECT_EQ(findItem(on, "pillButtonCapsule")->property("color").value<QColor>(),
              Palette::instance()->text());
    EXPECT_EQ(findItem(off, "pillButtonCapsule")->property("color").value<QColor>(),
              Palette::instance()->surface());
    EXPECT_TRUE(view.writePng("pill-buttons-dark"));

    // Press and release are sent separately so that the opacity can be read while the button is
    // held; the release at the same point then completes the one click.
    const QPoint centre = view.rectOf(on).center().toPoint();
    QTest::mousePress(&view.window(), Qt::LeftButton, {}, centre);
    EXPECT_DOUBLE_EQ(on->opacity(), 0.7);
    QTest::mouseRelease(&view.window(), Qt::LeftButton, {}, centre);
    EXPECT_DOUBLE_EQ(on->opacity(), 1.0);
    EXPECT_EQ(root->property("clicks").toInt(), 1);
    // The capsule's rounded corner outside the ends takes no click.
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, view.rectOf(on).topLeft().toPoint() + QPoint(1, 1));
    // That point lies about 18.4 from the centre of the end's circle of radius 14, the same
    // geometry as (1, 1) in the hit area test, so the count stays at 1.
    EXPECT_EQ(root->property("clicks").toInt(), 1);
}
