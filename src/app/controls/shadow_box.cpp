/*
 * A soft shadow is drawn as a nine-patch: shadowPatch() paints the shape, blurs its alpha and
 * tints it into an image, and updatePaintNode() stretches that image around the item. The image is
 * only as large as the corners and blur need, so most size changes reuse it. A resize clears
 * resting_ and starts a timer; until it fires, an existing node uses one common texture size, and
 * rest() then asks for a frame at the exact size. Setters store, signal and call update(), leaving
 * the rebuild decision to the key kept in the node.
 */
#include "app/controls/shadow_box.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGNinePatchNode>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace moxiwell {

namespace {

// One pass of a normalised Gaussian over `count` values `stride` apart, starting at `first`.
void blurLine(std::vector<float>& values, std::size_t first, std::size_t stride, int count,
              const std::vector<float>& kernel, std::vector<float>& scratch)
{
    // The kernel has an odd length, with its peak in the middle: 41 weights reach 20 values to
    // each side.
    const int reach = static_cast<int>(kernel.size() / 2);
    scratch.assign(static_cast<std::size_t>(count), 0.f);
    for (int i = 0; i < count; ++i) {
        float sum = 0;
        for (int k = -reach; k <= reach; ++k) {
            const int j = i + k;
            // Neighbours beyond either end count as zero, as if the image were surrounded by
            // transparency; the weights are not rescaled there.
            if (j >= 0 && j < count)
                sum += kernel[static_cast<std::size_t>(k + reach)]
                       * values[first + static_cast<std::size_t>(j) * stride];
        }
        scratch[static_cast<std::size_t>(i)] = sum;
    }
    // Results go back only once the whole line is summed, since later sums still need the
    // unblurred values.
    for (int i = 0; i < count; ++i)
        values[first + static_cast<std::size_t>(i) * stride] = scratch[static_cast<std::size_t>(i)];
}

} // namespace

ShadowPatch shadowPatch(QSizeF shape, double radius, double blur, bool squareTop,
                        const QColor& color)
{
    const int extent = std::max(0, static_cast<int>(std::ceil(blur)));
    const int width = std::max(1, static_cast<int>(std::ceil(shape.width())));
    const int height = std::max(1, static_cast<int>(std::ceil(shape.height())));
    const int r = std::clamp(static_cast<int>(std::lround(radius)), 0, std::min(width, height) / 2);
    // The corners and the blur's reach on both sides, and two points of plain edge between.
    const int enough = 2 * (r + extent) + 2;
    // With radius 10 and blur 20, enough is 62. A 400 by 30 shape then gives a core of 62 by 30
    // and, with 20 added on each side, an image of 102 by 70.
    const int coreWidth = std::min(width, enough);
    const int coreHeight = std::min(height, enough);
    const int imageWidth = coreWidth + 2 * extent;
    const int imageHeight = coreHeight + 2 * extent;

    QImage mask(imageWidth, imageHeight, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read back.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF core(extent, extent, coreWidth, coreHeight);
        path.addRoundedRect(core, r, r);
        // A strip as high as the radius covers both rounded top corners and leaves the bottom ones
        // round.
        if (squareTop)
            path.addRect(QRectF(core.x(), core.y(), core.width(), std::min<double>(r, coreHeight / 2.0)));
        // The strip overlaps the rounded rectangle; the default odd-even rule would leave that
        // overlap unfilled.
        path.setFillRule(Qt::WindingFill);
        painter.fillPath(path, Qt::white);
    }

    std::vector<float> alpha(static_cast<std::size_t>(imageWidth) * imageHeight);
    for (int y = 0; y < imageHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < imageWidth; ++x)
            alpha[static_cast<std::size_t>(y) * imageWidth + x] = qAlpha(line[x]) / 255.f;
    }
    if (extent > 0) {
        const double deviation = (blur + 1) / 3.3333;
        std::vector<float> kernel(static_cast<std::size_t>(2 * extent + 1));
        double total = 0;
        for (int k = -extent; k <= extent; ++k) {
            const double w = std::exp(-(k * k) / (2 * deviation * deviation));
            kernel[static_cast<std::size_t>(k + extent)] = static_cast<float>(w);
            total += w;
        }
        // Weights that sum to 1 keep fully covered areas at full alpha, whatever the blur.
        for (float& w : kernel)
            w = static_cast<float>(w / total);
        std::vector<float> scratch;
        // A Gaussian splits into a pass along rows and one down columns, which costs far less than
        // a square kernel. The second pass works on the results of the first.
        for (int y = 0; y < imageHeight; ++y)
            blurLine(alpha, static_cast<std::size_t>(y) * imageWidth, 1, imageWidth, kernel, scratch);
        for (int x = 0; x < imageWidth; ++x)
            blurLine(alpha, static_cast<std::size_t>(x), static_cast<std::size_t>(imageWidth),
                     imageHeight, kernel, scratch);
    }

    QImage image(imageWidth, imageHeight, QImage::Format_ARGB32_Premultiplied);
    const float a = static_cast<float>(color.alphaF());
    const float red = static_cast<float>(color.redF());
    const float green = static_cast<float>(color.greenF());
    const float blue = static_cast<float>(color.blueF());
    for (int y = 0; y < imageHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < imageWidth; ++x) {
            // The clamp catches float sums slightly above 1. The image format is premultiplied, so
            // each colour channel is scaled by v too: opaque red at coverage 0.25 becomes red 64
            // with alpha 64.
            const float v = std::clamp(alpha[static_cast<std::size_t>(y) * imageWidth + x], 0.f, 1.f) * a;
            line[x] = qRgba(qRound(red * v * 255), qRound(green * v * 255), qRound(blue * v * 255),
                            qRound(v * 255));
        }
    }
    // These paddings leave one or two pixels in the middle to stretch: a width of 102 gives 50 on
    // each side and 2 between.
    return {.image = image,
            .horizontal = (imageWidth - 1) / 2,
            .vertical = (imageHeight - 1) / 2,
            .extent = extent};
}

ShadowBox::ShadowBox(QQuickItem* parent)
    : QQuickItem(parent), rest_(new QTimer(this))
{
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents);
    rest_->setSingleShot(true);
    rest_->setInterval(restMs);
    connect(rest_, &QTimer::timeout, this, &ShadowBox::rest);
}

void ShadowBox::setRestInterval(int ms)
{
    rest_->setInterval(ms);
}

void ShadowBox::rest()
{
    // The new frame lets updatePaintNode() replace the common texture with one of the exact size,
    // if they differ.
    resting_ = true;
    update();
}

void ShadowBox::setRadius(double radius)
{
    if (radius_ == radius)
        return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

void ShadowBox::setBlur(double blur)
{
    if (blur_ == blur)
        return;
    blur_ = blur;
    emit blurChanged();
    update();
}

void ShadowBox::setColor(const QColor& color)
{
    if (color_ == color)
        return;
    color_ = color;
    emit colorChanged();
    update();
}

void ShadowBox::setSquareTop(bool squareTop)
{
    if (squareTop_ == squareTop)
        return;
    squareTop_ = squareTop;
    emit squareTopChanged();
    update();
}

void ShadowBox::geometryChange(const QRectF& now, const QRectF& before)
{
    QQuickItem::geometryChange(now, before);
    // A mere move keeps the texture as it is. Each resize restarts the timer, so rest() runs only
    // after a full interval without another.
    if (now.size() != before.size()) {
        resting_ = false;
        rest_->start();
        update();
    }
}

namespace {

// The nine-patch under a transform that squeezes it into a shape smaller than the one its
// texture was made for, and what that texture was made from, so that a change of size alone
// (the card growing) only moves vertices.
class ShadowNode : public QSGTransformNode {
public:
    // A scene graph node owns its children by default, so deleting this node deletes the patch as
    // well.
    explicit ShadowNode(QSGNinePatchNode* patch) : patch(patch) { appendChildNode(patch); }

    QSGNinePatchNode* patch;
    QString made;  // radius, blur, squareTop and colour of the texture; empty: none yet
    QSize shape;   // the shape's size the texture was made for
    int extent = 0;
};

} // namespace

QSGNode* ShadowBox::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<ShadowNode*>(old);
    // Nothing would be visible, or there is no window to create nodes with. The old node has to be
    // deleted here before null is returned.
    if (width() <= 0 || height() <= 0 || color_.alpha() == 0 || !window()) {
        delete node;
        return nullptr;
    }
    const int extent = std::max(0, static_cast<int>(std::ceil(blur_)));
    // This must match the limit in shadowPatch(); beyond it a larger shape would yield the same
    // image, so a rebuild would be wasted.
    const int enough = 2 * (static_cast<int>(std::lround(radius_)) + extent) + 2;
    // The radius is rounded just as shadowPatch() rounds it, so a change too small to alter the
    // corners does not rebuild the texture.
    const QString key = QStringLiteral("%1 %2 %3 %4")
                            .arg(std::lround(radius_))
                            .arg(blur_)
                            .arg(squareTop_)
                            .arg(color_.name(QColor::HexArgb));
    // The texture depends on the shape's size only below what its corners and blur need.
    const QSize exact(std::min(static_cast<int>(std::ceil(width())), enough),
                      std::min(static_cast<int>(std::ceil(height())), enough));
    if (!node)
        node = new ShadowNode(window()->createNinePatchNode());
    // While the size moves, one texture serves every step: the one for the size the corners
    // need, which stretches to any larger shape.
    const bool moving = !resting_ && !node->made.isEmpty();
    // With enough at 62, a box 200 wide growing from 40 to 100 high switches from a 62 by 40
    // texture to 62 by 62 at the first step, then keeps it, even after coming to rest.
    const QSize shape = moving ? QSize(enough, enough) : exact;
    if (node->made != key || node->shape != shape) {
        const ShadowPatch patch = shadowPatch(shape, radius_, blur_, squareTop_, color_);
        // The node owns the texture and deletes the one it had.
        node->patch->setTexture(window()->createTextureFromImage(patch.image));
        node->patch->setPadding(patch.horizontal, patch.vertical, patch.horizontal, patch.vertical);
        node->made = key;
        node->shape = shape;
        node->extent = patch.extent;
        ++textureBuilds_;
    }
    // The image was made in item units, so one of its pixels, and one unit of padding, stands for
    // one unit of the item.
    node->patch->setDevicePixelRatio(1);
    const double e = node->extent;
    // Rounding up matches how the exact size is formed: a width of 40.5 with a texture made for 41
    // does not count as narrower.
    const bool narrower = node->shape.width() > std::ceil(width());
    const bool shorter = node->shape.height() > std::ceil(height());
    QMatrix4x4 matrix;
    if (!narrower && !shorter) {
        // The shadow spills past the item by the extent: 20 around a 200 by 100 item gives a 240
        // by 140 rectangle starting at (-20, -20).
        node->patch->setBounds(QRectF(-e, -e, width() + 2 * e, height() + 2 * e));
    } else {
        // The texture at its own size where the shape is smaller, scaled down to the shape.
        const double drawnWidth = narrower ? node->shape.width() : width();
        const double drawnHeight = shorter ? node->shape.height() : height();
        // The bounds start at the origin so that scaling keeps that corner fixed and the
        // translation alone places it. A width of 30 with a shape of 62 and extent of 20 draws 102
        // units scaled to 70, from -20 to 50.
        node->patch->setBounds(QRectF(0, 0, drawnWidth + 2 * e, drawnHeight + 2 * e));
        matrix.translate(static_cast<float>(-e), static_cast<float>(-e));
        matrix.scale(static_cast<float>((width() + 2 * e) / (drawnWidth + 2 * e)),
                     static_cast<float>((height() + 2 * e) / (drawnHeight + 2 * e)));
    }
    // Comparing first avoids marking the transform dirty each frame; an identity matrix here also
    // undoes an earlier squeeze.
    if (node->matrix() != matrix)
        node->setMatrix(matrix);
    // The patch rebuilds its vertices from the values set above, so this call has to come after
    // them.
    node->patch->update();
    return node;
}

} // namespace moxiwell
