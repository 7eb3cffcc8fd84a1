#include "app/controls/wheel_rows.h"

#include <gtest/gtest.h>

using namespace moxiwell;

// One notch of the wheel is one row; finer wheels move by their share; a touchpad by its pixels.
TEST(WheelRows, ANotchIsOneRow)
{
    struct Case {
        const char* name;
        QPoint angle, pixels;
        qreal expected;
    };
    // Rows 32 apart, scrolled to 200 of [−4, 500].
    const Case cases[] = {
        {"a notch towards the user scrolls one row down", {0, -120}, {}, 232},
        {"a notch away scrolls one row up", {0, 120}, {}, 168},
        {"three notches at once", {0, -360}, {}, 296},
        {"a fine wheel's eighth of a notch", {0, -15}, {}, 204},
        {"a touchpad's pixels win", {0, -120}, {0, -10}, 210},
        {"clamped at the top", {0, 1200}, {}, -4},
        {"clamped at the bottom", {0, -2400}, {}, 500},
        {"a sideways turn does not scroll", {-120, 0}, {}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wheelScroll(200, c.angle, c.pixels, 32, -4, 500), c.expected);
    }
}
