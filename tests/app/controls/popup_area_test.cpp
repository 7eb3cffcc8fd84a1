#include "app/controls/popup_area.h"

#include <gtest/gtest.h>

using namespace moxiwell;

// A popup keeps 4 inside the part of its window that takes the pointer, or inside the window.
TEST(PopupMargins, KeepThePopupInsideTheClickArea)
{
    struct Case {
        const char* name;
        std::optional<QRectF> area;
        PopupMargins expected;
    };
    const QSizeF window(1264, 652);
    const Case cases[] = {
        {"no click area: the window", std::nullopt, {4, 4, 4, 4}},
        {"the panel's card", QRectF(282, 0, 700, 620), {286, 4, 286, 36}},
        {"an area reaching past the window is clipped", QRectF(-50, 600, 400, 100),
         {4, 604, 918, 4}},
        {"an empty area: the window", QRectF(), {4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(popupMargins(window, c.area, PopupArea::gap), c.expected);
    }
}

// A menu drops below its anchor, or above it where there is no room below.
TEST(PopupMargins, AMenuDropsBelowItsAnchorOrAboveIt)
{
    struct Case {
        const char* name;
        qreal anchorTop, height;
        qreal expected;
    };
    // A 28-high anchor in an area from 0 to 620, 4 apart.
    const Case cases[] = {
        {"room below", 100, 204, 32},
        {"just room below", 380, 204, 32},
        {"no room below: above", 381, 204, -208},
        {"no room either way: below", 100, 600, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dropOffset(c.anchorTop, c.anchorTop + 28, c.height, 0, 620, 4), c.expected);
    }
}
