/*
 * Checks the geometry behind the panel: where its window and card go on a screen, which pointer
 * positions count as hovering or as a click outside, and which parts of the window take input. The
 * cases use plain values and need neither a window nor a scheduler. Screen and panel positions
 * have y growing upwards from the bottom-left, while input rectangles are measured from the
 * window's top-left. Screens include their left and lower edges but not the right and upper ones,
 * so several cases sit exactly on an edge.
 */
#include "app/window/panel_geometry.h"

#include <gtest/gtest.h>

using namespace moxiwell;

namespace {

const QRectF screen1440(0, 0, 1440, 900);

// Builds a screen whose top bar takes menuBar off the visible height. The optional strips lie on
// either side of the camera housing, 38 high and flush with the top, 862 + 38 = 900.
ScreenInfo screenWith(double menuBar, double safeTop, std::optional<double> leftArea,
                      std::optional<double> rightArea)
{
    ScreenInfo s{.frame = screen1440,
                 .visibleFrame = QRectF(0, 0, 1440, 900 - menuBar),
                 .safeAreaTop = safeTop};
    if (leftArea)
        s.auxiliaryTopLeftArea = QRectF(0, 862, *leftArea, 38);
    // Anchored to the right edge: a width of 600 starts at 840, which leaves 240 between two such
    // strips.
    if (rightArea)
        s.auxiliaryTopRightArea = QRectF(1440 - *rightArea, 862, *rightArea, 38);
    return s;
}

} // namespace

TEST(PanelGeometry, FromScreen)
{
    struct Case {
        const char* name;
        std::optional<ScreenInfo> screen;
        double topInset;
        double notchWidth;
    };
    // topInset is the largest of the top bar, the safe area and 24, so 24 and 38 give 38.
    // notchWidth is what both strips leave free, 1440 − 560 − 600 = 280, or 200 if either is
    // absent.
    const Case cases[] = {
        {"no screen", std::nullopt, 32, 200},
        {"hidden top bar, no safe area: never below 24", screenWith(0, 0, {}, {}), 24, 200},
        {"top bar taller than 24", screenWith(30, 0, {}, {}), 30, 200},
        {"camera housing taller than the top bar", screenWith(24, 38, 600, 600), 38, 240},
        {"both side strips give the housing's width", screenWith(37, 32, 560, 600), 37, 280},
        {"only one side strip: 200", screenWith(24, 0, 600, {}), 24, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelGeometry g = PanelGeometry::fromScreen(c.screen);
        EXPECT_EQ(g.topInset, c.topInset);
        EXPECT_EQ(g.screenSize, QSizeF(1440, 900));
        EXPECT_FALSE(g.wide);
        EXPECT_EQ(g.notchWidth, c.notchWidth);
    }
}

TEST(PanelGeometry, ScreenUnderPointer)
{
    const ScreenInfo left{.frame = screen1440};
    const ScreenInfo right{.frame = QRectF(1440, 100, 1920, 1080)};
    struct Case {
        const char* name;
        QPointF pointer;
        std::optional<ScreenInfo> main;
        std::optional<ScreenInfo> expected;
    };
    // In the first three cases the main screen is not the expected one, so a mistaken fallback
    // would show.
    const Case cases[] = {
        {"on the second screen", {2000, 500}, left, right},
        {"left edge of the second screen is inside it", {1440, 500}, left, right},
        {"lower edge is inside", {100, 0}, right, left},
        {"upper edge is outside: main screen", {100, 900}, right, right},
        {"outside every screen: main screen", {-50, -50}, left, left},
        {"outside every screen and no main screen", {-50, -50}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(screenUnderPointer({left, right}, c.main, c.pointer), c.expected);
    }
}

TEST(PanelGeometry, HoverZone)
{
    const ScreenInfo plain{.frame = screen1440};
    ScreenInfo notched = screenWith(38, 38, 600, 600); // housing 240 wide
    // Only the frame moves; the strip widths still add up to 1200, so the housing stays 240 wide.
    notched.frame.moveLeft(1440);
    const ScreenInfo above{.frame = QRectF(0, 900, 1440, 900)}; // stacked over the first
    struct Case {
        const char* name;
        QPointF pointer;
        bool inside;
    };
    // The band starts 3 points below the top edge, 900 − 3 = 897, and reaches half the notch width
    // from the centre, ends included: 720 ± 100 on the plain screen, 2160 ± 120 on the notched
    // one. The stacked screen has its own band from 1797.
    const Case cases[] = {
        {"top centre", {720, 899.5}, true},
        {"band's lower edge is inside", {720, 897}, true},
        {"just below the band", {720, 896.9}, false},
        {"half-width 100 from the centre is inside", {620, 899}, true},
        {"just beyond the half-width", {820.5, 899}, false},
        {"housing half-width 120 on the notched screen", {1440 + 720 + 120, 899}, true},
        {"beyond the housing", {1440 + 720 + 121, 899}, false},
        {"mid-screen", {720, 450}, false},
        {"on a screen stacked above, over the lower one's centre", {720, 1500}, false},
        {"top centre of the screen stacked above", {720, 1799.5}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inHoverZone({plain, notched, above}, c.pointer), c.inside);
    }
}

TEST(PanelGeometry, FramesAndCard)
{
    EXPECT_EQ(compactFrame(screen1440), QRectF(88, 248, 1264, 652));
    EXPECT_EQ(compactFrame(QRectF(1440, 100, 1920, 1080)), QRectF(1440 + 328, 528, 1264, 652));
    EXPECT_EQ(wideFrame(screen1440, {1440, 900}), screen1440);

    // The card hangs from the window's top centre: x is 88 + (1264 − 700) / 2 = 370, y is 900 −
    // 620 = 280.
    EXPECT_EQ(cardRectIn(QRectF(88, 248, 1264, 652), {1440, 900}, false),
              QRectF(370, 280, 700, 620));
    // Wide: 24 from the left edge, room for the gap and the widget column on the right.
    EXPECT_EQ(cardRectIn(screen1440, {1440, 900}, true), QRectF(24, 24, 1142, 876));

    // The width is 1440 less the left margin 24, the gap 14, the column 236 and the right margin
    // 24; the height is 900 − 24.
    PanelGeometry wide{.screenSize = {1440, 900}, .wide = true};
    EXPECT_EQ(expectedCardSize(wide), QSizeF(1142, 876));
    EXPECT_EQ(expectedCardSize(PanelGeometry{}), QSizeF(700, 620));
}

// Only what the window draws takes the pointer: the card and the column beside it (the
// compact window is 1264 × 652, the card 700 × 620 at its top centre).
TEST(PanelGeometry, InputRegionIsTheCardAndTheColumn)
{
    const QSizeF compact(1264, 652);
    const QSizeF screen(1440, 900);
    const PanelGeometry plain{.topInset = 24};
    const PanelGeometry wide{.topInset = 24, .screenSize = screen, .wide = true};
    const QRectF card(282, 0, 700, 620);
    struct Case {
        const char* name;
        QSizeF window;
        PanelGeometry geometry;
        bool open;
        bool world;
        QSizeF cardDrawn;
        // Unset means no size was reported and the column takes its whole box; a zero size adds no
        // rectangle.
        std::optional<QSizeF> column;
        QList<QRectF> rects;
    };
    // The column starts at 282 + 700 + 14 = 996 and 30 down, so its whole box is 652 − 30 = 622
    // high. Narrower shapes stay centred: a growing card at (1264 − 350) / 2 = 457, the closed
    // notch at (1264 − 200) / 2 = 532. An open world replaces card and column with one rectangle.
    const Case cases[] = {
        {"open, the column reports its size", compact, plain, true, false, {700, 620},
         QSizeF(236, 536), {card, QRectF(996, 30, 236, 536)}},
        {"open, no column reported: its whole box", compact, plain, true, false, {700, 620},
         std::nullopt, {card, QRectF(996, 30, 236, 622)}},
        {"open, a view without a column", compact, plain, true, false, {700, 620}, QSizeF(0, 0),
         {card}},
        {"card not drawn yet: its open size", compact, plain, true, false, {}, QSizeF(0, 0),
         {card}},
        {"card growing", compact, plain, true, false, {350, 310}, QSizeF(0, 0),
         {QRectF(457, 0, 350, 310)}},
        {"closed: the notch only", compact, plain, false, false, {700, 620}, QSizeF(236, 536),
         {QRectF(532, 0, 200, 24)}},
        {"wide: the card from 24, the column up to 24 before the edge", screen, wide, true,
         false, {1142, 876}, QSizeF(236, 536),
         {QRectF(24, 0, 1142, 876), QRectF(1180, 30, 236, 536)}},
        {"world open: its frame", screen, plain, true, true, {700, 620}, QSizeF(236, 536),
         {QRectF(16, 0, 1408, 884)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panelInputRects(c.window, c.geometry, c.open, c.world, c.cardDrawn, c.column),
                  c.rects);
    }
}

TEST(PanelGeometry, FrozeThreshold)
{
    struct Case {
        double drawn;
        QSizeF expected;
        bool froze;
    };
    // The limit is 0.6 of the expected width, 420 of 700 and 685.2 of 1142, and a card exactly at
    // the limit is not frozen.
    const Case cases[] = {
        {419, {700, 620}, true},   {420, {700, 620}, false}, {0, {700, 620}, true},
        {685.1, {1142, 876}, true}, {685.2, {1142, 876}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawn);
        // The height stays 620 even where 876 is expected, and 685.2 still passes, so the width
        // decides.
        EXPECT_EQ(cardFroze({c.drawn, 620}, c.expected), c.froze);
    }
}

TEST(PanelGeometry, OutsideClick)
{
    const QList<QRectF> own{QRectF(88, 248, 1264, 652), QRectF(1100, 100, 280, 120)};
    EXPECT_FALSE(isOutsideClick({720, 500}, own));
    EXPECT_FALSE(isOutsideClick({1200, 150}, own)); // a desk widget of ours
    EXPECT_TRUE(isOutsideClick({100, 100}, own));
    EXPECT_TRUE(isOutsideClick({1352, 500}, own)); // right edge belongs to the neighbour
    EXPECT_TRUE(isOutsideClick({720, 500}, {}));
}

TEST(PanelGeometry, DesktopConversion)
{
    // A 1440×900 primary screen; Qt's window at the top centre is the panel's compact frame.
    EXPECT_EQ(flipRect(QRectF(88, 0, 1264, 652), 900), QRectF(88, 248, 1264, 652));
    // Flipping twice restores the rectangle: y = 5 becomes 900 − 5 − 11 = 884, and 900 − 884 − 11
    // is 5 again.
    EXPECT_EQ(flipRect(flipRect(QRectF(3, 5, 7, 11), 900), 900), QRectF(3, 5, 7, 11));
    // Pixels map to their centres: the top row is inside the screen and in the hover band,
    // and the band holds exactly three rows.
    EXPECT_EQ(pointerToPanel({0, 0}, 900), QPointF(0.5, 899.5));
    // Without the half-pixel shift the top row would map to y = 900, the excluded upper edge.
    EXPECT_TRUE(frameContains(screen1440, pointerToPanel({719, 0}, 900)));
    const ScreenInfo s{.frame = screen1440};
    // Row 2 maps to 897.5, inside the band that starts at 897; row 3 maps to 896.5, below it.
    EXPECT_TRUE(inHoverZone({s}, pointerToPanel({720, 2}, 900)));
    EXPECT_FALSE(inHoverZone({s}, pointerToPanel({720, 3}, 900)));
    // Column 620 maps to 620.5 and column 619 to 619.5, either side of the band's left end at 620.
    EXPECT_TRUE(inHoverZone({s}, pointerToPanel({620, 0}, 900)));
    EXPECT_FALSE(inHoverZone({s}, pointerToPanel({619, 0}, 900)));
}
