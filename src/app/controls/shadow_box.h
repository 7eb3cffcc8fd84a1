#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <atomic>

class QTimer;

namespace moxiwell {

// A blurred rounded shape as a nine-patch: the image and the border on each side that stays
// unscaled. Stretching the middle row and column to any size at least as large as the shape
// the image was made for gives the blur of that larger shape.
struct ShadowPatch {
    QImage image;          // premultiplied ARGB
    int horizontal = 0;    // the unscaled border on the left and on the right
    int vertical = 0;      // the unscaled border at the top and at the bottom
    int extent = 0;        // how far the blur reaches past the shape on each side
};

// The shadow of a rounded rectangle of `shape` size with corner `radius` (square top corners
// when `squareTop`), blurred with a Gaussian of deviation (blur + 1) / 3.3333 over blur points
// each side, in `color`. The image holds the shape only up to the size its corners and blur
// need, so it stays small whatever the shape's size.
[[nodiscard]] ShadowPatch shadowPatch(QSizeF shape, double radius, double blur, bool squareTop,
                                      const QColor& color);

// The soft shadow of a rounded rectangle the size of the item, drawn from a small nine-patch
// texture: no render target and no shader of its own, so it costs a few kilobytes whatever
// its size. Its blur reaches `blur` points past the item; place it where the shadow falls
// (the shape's rectangle moved by the offset) and fade it with `opacity`.
//
// Below the size its corners and blur need (see shadowPatch), the image depends on the size.
// While the size keeps changing (the card opening or closing), the texture made for the
// size the corners need is reused instead, stretched or squeezed to each step; once the size
// has rested for restMs, a shape smaller than that gets its own texture again.
class ShadowBox : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY blurChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool squareTop READ squareTop WRITE setSquareTop NOTIFY squareTopChanged)

public:
    static constexpr int restMs = 150;

    explicit ShadowBox(QQuickItem* parent = nullptr);

    // How many textures the item has made so far.
    [[nodiscard]] int textureBuilds() const { return textureBuilds_.load(); }
    // How long the size must stay unchanged before a small shape gets its own texture
    // (default restMs).
    void setRestInterval(int ms);

    [[nodiscard]] double radius() const { return radius_; }
    [[nodiscard]] double blur() const { return blur_; }
    [[nodiscard]] QColor color() const { return color_; }
    [[nodiscard]] bool squareTop() const { return squareTop_; }

    void setRadius(double radius);
    void setBlur(double blur);
    void setColor(const QColor& color);
    void setSquareTop(bool squareTop);

signals:
    void radiusChanged();
    void blurChanged();
    void colorChanged();
    void squareTopChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    void rest();

    QTimer* rest_ = nullptr;
    bool resting_ = true; // the size has not changed for restMs
    std::atomic<int> textureBuilds_ = 0;
    double radius_ = 12;
    double blur_ = 20;
    QColor color_ = Qt::black;
    bool squareTop_ = false;
};

} // namespace moxiwell
