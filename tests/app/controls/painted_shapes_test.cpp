// The small painted shapes, rendered offscreen: where they paint, in which colours.
#include "support/render.h"

#include <QColor>
#include <gtest/gtest.h>

using moxiwell::test::OffscreenView;

namespace {

QColor at(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace

// The gradient runs from the top-left corner to the bottom-right one, inside the rounded
// edge; the tick's stroke covers its points and leaves the rest clear.
TEST(PaintedShapes, GradientBoxAndStrokeLinePaintTheirShapes)
{
    OffscreenView view(QSize(100, 40));
    ASSERT_TRUE(view.load(R"(
        import QtQuick
        import Moxiwell.App.Controls
        Item {
            width: 100; height: 40
            GradientBox { x: 0; y: 0; width: 40; height: 40; radius: 10
                          start: "#ff0000"; end: "#0000ff" }
            StrokeLine { x: 50; y: 0; width: 40; height: 40; lineWidth: 4; color: "#00ff00"
                         points: [Qt.point(4, 20), Qt.point(16, 32), Qt.point(36, 8)] }
        })"));
    ASSERT_TRUE(view.render());
    const QImage image = view.grab();

    // Outside the rounded corner: nothing.
    EXPECT_LT(at(image, 0, 0).alpha(), 30);
    EXPECT_LT(at(image, 39, 39).alpha(), 30);
    // Near the top-left it is the start colour, near the bottom-right the end colour, and
    // the top-right corner is halfway.
    const QColor topLeft = at(image, 6, 6);
    const QColor bottomRight = at(image, 33, 33);
    const QColor topRight = at(image, 33, 6);
    EXPECT_GT(topLeft.red(), 200);
    EXPECT_LT(topLeft.blue(), 60);
    EXPECT_GT(bottomRight.blue(), 200);
    EXPECT_LT(bottomRight.red(), 60);
    EXPECT_NEAR(topRight.red(), topRight.blue(), 20);
    EXPECT_EQ(topRight.alpha(), 255);

    // On the stroke (its corner point and a point along each segment), and off it.
    for (const QPoint p : {QPoint(66, 32), QPoint(60, 26), QPoint(76, 20)}) {
        SCOPED_TRACE(p.x());
        EXPECT_GT(at(image, p.x(), p.y()).green(), 200);
        EXPECT_EQ(at(image, p.x(), p.y()).alpha(), 255);
    }
    EXPECT_LT(at(image, 60, 8).alpha(), 30);
    EXPECT_LT(at(image, 86, 34).alpha(), 30);
}
