// The nine-patch shadow: its image stretches seamlessly, stays small for large shapes, and
// keeps the shape's corners.
#include "app/controls/shadow_box.h"
#include "support/render.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace moxiwell;
using moxiwell::test::OffscreenView;

namespace {

int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

} // namespace

// Stretching repeats the middle row and column. That is seamless only when the middle equals
// what a larger shape would have there: its columns (rows) beside the middle are the same.
TEST(ShadowPatch, MiddleRowAndColumnStretchSeamlessly)
{
    struct Case {
        const char* name;
        QSizeF shape;
        double radius;
        double blur;
        bool squareTop;
    };
    const Case cases[] = {
        {"card", QSizeF(700, 652), 32, 30, true},
        {"tile", QSizeF(236, 150), 24, 20, false},
        {"capsule", QSizeF(132, 40), 20, 20, false},
        {"no blur", QSizeF(300, 200), 12, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShadowPatch patch = shadowPatch(c.shape, c.radius, c.blur, c.squareTop, Qt::black);
        const QImage& image = patch.image;
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(patch.extent, static_cast<int>(std::ceil(c.blur)));
        // Never wider than the shape plus its blur, and far smaller than a large shape.
        EXPECT_LE(image.width(), c.shape.width() + 2 * patch.extent + 1);
        EXPECT_LE(image.width(), 2 * (c.radius + 2 * patch.extent) + 2 + 1);
        EXPECT_LE(image.height(), 2 * (c.radius + 2 * patch.extent) + 2 + 1);
        // The borders leave a middle of one or two pixels.
        const int middleW = image.width() - 2 * patch.horizontal;
        const int middleH = image.height() - 2 * patch.vertical;
        EXPECT_GE(middleW, 1);
        EXPECT_LE(middleW, 2);
        EXPECT_GE(middleH, 1);
        EXPECT_LE(middleH, 2);
        // The middle's own columns and rows agree.
        for (int y = 0; y < image.height(); ++y)
            ASSERT_EQ(alphaAt(image, patch.horizontal, y),
                      alphaAt(image, image.width() - 1 - patch.horizontal, y)) << "row " << y;
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(alphaAt(image, x, patch.vertical),
                      alphaAt(image, x, image.height() - 1 - patch.vertical)) << "column " << x;
        // Without blur the corner ends right at the border; with it, the corner's blur
        // reaches exactly to the border, so the column before the middle is plain edge.
        const bool plainBeside = c.blur > 0;
        if (plainBeside && c.shape.width() + 2 * patch.extent > image.width()) {
            // Stretched across: the column before the middle is the middle's.
            for (int y = 0; y < image.height(); ++y)
                ASSERT_LE(std::abs(alphaAt(image, patch.horizontal - 1, y)
                                   - alphaAt(image, patch.horizontal, y)), 1)
                    << "row " << y;
        }
        if (plainBeside && c.shape.height() + 2 * patch.extent > image.height()) {
            for (int x = 0; x < image.width(); ++x)
                ASSERT_LE(std::abs(alphaAt(image, x, patch.vertical - 1)
                                   - alphaAt(image, x, patch.vertical)), 1)
                    << "column " << x;
        }
    }
}

// The blur fades out past the shape's edge and is solid well inside it; the colour's own
// alpha scales it, premultiplied.
TEST(ShadowPatch, FadesOutwardInTheShadowColour)
{
    const QColor colour = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f);
    const ShadowPatch patch = shadowPatch(QSizeF(236, 150), 24, 20, false, colour);
    const QImage& image = patch.image;
    const int mid = patch.vertical;
    const int e = patch.extent;
    EXPECT_LE(alphaAt(image, 0, mid), 2) << "nothing at the blur's reach";
    EXPECT_NEAR(alphaAt(image, e, mid), 64, 6) << "half at the edge";
    EXPECT_NEAR(alphaAt(image, patch.horizontal, mid), 128, 1) << "the colour's alpha inside";
    for (int x = 1; x <= patch.horizontal; ++x)
        ASSERT_GE(alphaAt(image, x, mid), alphaAt(image, x - 1, mid)) << "rises inward at " << x;
    const QRgb inside = image.pixel(patch.horizontal, mid);
    EXPECT_NEAR(qRed(inside), 26, 1);
    EXPECT_NEAR(qGreen(inside), 51, 1);
    EXPECT_NEAR(qBlue(inside), 77, 1);
}

// Rounded corners shade less at the corner than square ones; squareTop squares only the top.
TEST(ShadowPatch, KeepsRoundedAndSquareCorners)
{
    const ShadowPatch rounded = shadowPatch(QSizeF(700, 652), 32, 30, false, Qt::black);
    const ShadowPatch squareTop = shadowPatch(QSizeF(700, 652), 32, 30, true, Qt::black);
    const int e = rounded.extent;
    const int bottom = rounded.image.height() - 1 - e;
    // At the shape's top-left corner point.
    EXPECT_LT(alphaAt(rounded.image, e, e) + 20, alphaAt(squareTop.image, e, e));
    // The bottom corners are rounded in both.
    EXPECT_EQ(alphaAt(rounded.image, e, bottom), alphaAt(squareTop.image, e, bottom));
    // Left and right mirror each other.
    const int w = rounded.image.width();
    for (int y = 0; y < rounded.image.height(); y += 7)
        ASSERT_LE(std::abs(alphaAt(rounded.image, 3, y) - alphaAt(rounded.image, w - 4, y)), 1) << y;
}

// The card opening and closing: its height moves through the sizes below the 126 points its
// corners and blur need, where each size has an image of its own. One texture serves all the
// steps, drawn squeezed below that size (never folded over itself); once the height rests,
// a small shape gets its exact texture.
TEST(ShadowBox, ReusesOneTextureWhileItsHeightMoves)
{
    OffscreenView view(QSize(700, 800));
    ASSERT_TRUE(view.load(R"(
        import QtQuick
        import Moxiwell.App.Controls
        Item {
            width: 700; height: 800
            ShadowBox { objectName: "shadow"; x: 60; y: 40; width: 500; height: 32
                        radius: 32; blur: 30; squareTop: true; color: "#80000000" }
        })"));
    auto* box = qobject_cast<ShadowBox*>(view.find("shadow"));
    ASSERT_NE(box, nullptr);
    box->setRestInterval(60'000); // no rest between the steps, however slow a frame
    ASSERT_TRUE(view.render());
    EXPECT_EQ(box->textureBuilds(), 1);

    const auto step = [&](double height) {
        box->setHeight(height);
        ASSERT_TRUE(view.render());
    };
    for (double h = 33.5; h < 126; h += 7)
        step(h);
    // Squeezed at 61.5 points: alpha nowhere above the colour's, nothing past the blur.
    step(61.5);
    const QImage squeezed = view.grab();
    for (int y = 0; y < squeezed.height(); ++y) {
        const int alpha = qAlpha(squeezed.pixel(310, y));
        ASSERT_LE(alpha, 129) << "row " << y;
        if (y > 40 + 61.5 + 30 + 1 || y < 40 - 30 - 1)
            ASSERT_EQ(alpha, 0) << "row " << y;
    }
    EXPECT_GT(qAlpha(squeezed.pixel(310, 40 + 30)), 100) << "solid inside the shape";
    for (double h = 126; h <= 650; h += 40)
        step(h);
    for (double h = 650; h >= 32; h -= 23)
        step(h);
    EXPECT_EQ(box->textureBuilds(), 2) << "the first step made the one for the corners' size";

    // At rest: the exact texture for the small shape, once.
    box->setRestInterval(10);
    step(32);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->textureBuilds() == 3; }, 2000));
    QTest::qWait(50);
    ASSERT_TRUE(view.render());
    EXPECT_EQ(box->textureBuilds(), 3);
    // A large shape at rest keeps the one for the corners' size.
    step(400);
    QTest::qWait(50);
    ASSERT_TRUE(view.render());
    EXPECT_EQ(box->textureBuilds(), 4) << "moving from 32 made the corners' one again";
}
