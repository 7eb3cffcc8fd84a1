#include "panel/root/panel_layout.h"

#include "app/window/panel_state.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moxiwell;

namespace {

PanelGeometry geometry(bool wide, double topInset = 32, double notch = 200)
{
    return PanelGeometry{.topInset = topInset, .notchWidth = notch,
                         .screenSize = QSizeF(1440, 900), .wide = wide};
}

// The panel window's sizes: compact 1264 × 652, wide the whole screen.
const QSizeF compactRoot(1264, 652);
const QSizeF wideRoot(1440, 900);

} // namespace

TEST(PanelLayout, ClosedCardIsTheNotchRectangleWithItsContentHidden)
{
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        const PanelLayout l = PanelLayout::compute(geometry(wide, 37, 185), false, false,
                                                   wide ? wideRoot : compactRoot);
        EXPECT_EQ(l.cardWidth, 185);
        EXPECT_EQ(l.cardHeight, 37);
        EXPECT_EQ(l.cardRadius, 12);
        EXPECT_EQ(l.cardShift, 0); // the wide shift applies only while open
        EXPECT_EQ(l.cardX, ((wide ? 1440 : 1264) - 185) / 2.0);
        EXPECT_EQ(l.contentOpacity, 0);
        EXPECT_EQ(l.contentBlur, 10);
        EXPECT_EQ(l.shadowOpacity, 0);
        EXPECT_EQ(l.columnOpacity, 0);
        // The content keeps the open size, so it never reflows while the card grows.
        EXPECT_EQ(QSizeF(l.openWidth, l.openHeight),
                  wide ? QSizeF(1142, 876) : QSizeF(700, 620));
    }
}

TEST(PanelLayout, OpenCardAndColumnInBothLayouts)
{
    struct Case {
        bool wide;
        QSizeF root;
        QRectF card;
        double columnX;
    };
    const Case cases[] = {
        // compact: the card centred in the 1264-wide window, the column 14 right of it
        {false, compactRoot, QRectF(282, 0, 700, 620), 996},
        // wide: 24 pt on both sides, the card shifted by −125
        {true, wideRoot, QRectF(24, 0, 1142, 876), 1180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wide);
        const PanelLayout l = PanelLayout::compute(geometry(c.wide), true, false, c.root);
        EXPECT_EQ(QRectF(l.cardX, 0, l.cardWidth, l.cardHeight), c.card);
        EXPECT_EQ(l.cardRadius, 32);
        EXPECT_EQ(l.cardShift, c.wide ? -125 : 0);
        EXPECT_EQ(l.contentOpacity, 1);
        EXPECT_EQ(l.contentBlur, 0);
        EXPECT_EQ(l.shadowOpacity, 0.45);
        EXPECT_EQ(l.columnX, c.columnX);
        EXPECT_EQ(l.columnX - (l.cardX + l.cardWidth), 14);
        EXPECT_EQ(l.columnY, 38);
        EXPECT_EQ(l.columnWidth, 236);
        EXPECT_EQ(l.columnOpacity, 1);
        if (c.wide) {
            EXPECT_EQ(l.columnX + l.columnWidth, 1440 - 24);
        }
    }
}

TEST(PanelLayout, ClosedColumnSits28LeftOfItsOpenPlace)
{
    for (bool wide : {false, true}) {
        const QSizeF root = wide ? wideRoot : compactRoot;
        const PanelLayout open = PanelLayout::compute(geometry(wide, 40), true, false, root);
        const PanelLayout closed = PanelLayout::compute(geometry(wide, 40), false, false, root);
        EXPECT_EQ(closed.columnX, open.columnX - 28) << wide;
        EXPECT_EQ(closed.columnY, 46);
        EXPECT_EQ(open.columnY, 46);
    }
}

TEST(PanelLayout, WorldOpenHidesCardAndColumn)
{
    const PanelLayout l = PanelLayout::compute(geometry(false), true, true, compactRoot);
    EXPECT_EQ(l.cardOpacity, 0);
    EXPECT_EQ(l.cardScale, 0.97);
    EXPECT_EQ(l.columnOpacity, 0);
    EXPECT_EQ(l.worldOpacity, 1);
    EXPECT_EQ(l.worldFull, QRectF(16, 0, 1232, 636));

    const PanelLayout shut = PanelLayout::compute(geometry(false), true, false, compactRoot);
    EXPECT_EQ(shut.cardOpacity, 1);
    EXPECT_EQ(shut.cardScale, 1);
    EXPECT_EQ(shut.worldOpacity, 0);
}

TEST(PanelLayout, WorldFrameGrowsFromTheTileToTheFullRectangle)
{
    // Before the tile reports: 1 by 1 at the origin.
    EXPECT_EQ(PanelLayout::worldFrame(wideRoot, false, QRectF()), QRectF(0, 0, 1, 1));
    const QRectF tile(1180, 626, 236, 176);
    EXPECT_EQ(PanelLayout::worldFrame(wideRoot, false, tile), tile);
    EXPECT_EQ(PanelLayout::worldFrame(wideRoot, true, tile), QRectF(16, 0, 1408, 884));
    // A degenerate root still gives a frame of at least 1 by 1.
    EXPECT_EQ(PanelLayout::worldFrame(QSizeF(20, 10), true, tile), QRectF(16, 0, 1, 1));
}

TEST(PanelLayout, SpringsFollowQmlsSpringStep)
{
    // Response 1 s, critically damped: stiffness 4π², friction 4π, per 16 ms step.
    const SpringParameters s = SpringParameters::of(1.0, 1.0, 100);
    EXPECT_NEAR(s.spring, 4 * M_PI * M_PI * 0.016, 1e-12);
    EXPECT_NEAR(s.damping, 4 * M_PI * 0.016, 1e-12);
    EXPECT_EQ(s.delay, 100);
    // A shorter response is stiffer.
    EXPECT_GT(SpringParameters::of(0.3, 1).spring, SpringParameters::of(0.42, 1).spring);
}

TEST(PanelMotion, TheLastChangeOfTheStateChoosesTheSpring)
{
    PanelState state(std::nullopt, 0);
    PanelMotion motion;
    motion.setState(&state);
    QSignalSpy cardChanged(&motion, &PanelMotion::cardChanged);

    state.setIsOpen(true);
    EXPECT_EQ(motion.card(), PanelMotion::opening());
    EXPECT_EQ(motion.column(), PanelMotion::columnIn());
    EXPECT_EQ(motion.column().delay, 100); // the column follows 0.1 s after the card

    PanelGeometry wide = state.geometry();
    wide.wide = true;
    state.setGeometry(wide);
    EXPECT_EQ(motion.card(), PanelMotion::wideSwitch());
    EXPECT_EQ(motion.column(), PanelMotion::wideSwitch());

    state.setWorldOpen(true);
    EXPECT_EQ(motion.card(), PanelMotion::world());
    EXPECT_EQ(motion.column(), PanelMotion::world());

    // A new screen on opening is no wide switch: the opening spring stays.
    state.setIsOpen(false);
    state.setIsOpen(true);
    PanelGeometry other = state.geometry();
    other.topInset = 40;
    state.setGeometry(other);
    EXPECT_EQ(motion.card(), PanelMotion::opening());

    state.setIsOpen(false);
    EXPECT_EQ(motion.card(), PanelMotion::closing());
    EXPECT_EQ(motion.column().delay, 0); // closing: the column leaves at once
    EXPECT_GE(cardChanged.count(), 4);
}
