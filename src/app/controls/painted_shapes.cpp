/*
 * Two painted items share one setter pattern: an equal value is ignored, a new one is stored,
 * announced by its signal and followed by update(), which schedules a later call to paint().
 * Drawing takes place in paint() alone, from the stored fields and, for the gradient, the item's
 * current size. The equality checks also stop a QML binding from looping through a signal for a
 * value that did not change.
 */
#include "app/controls/painted_shapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace moxiwell {

StrokeLine::StrokeLine(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void StrokeLine::setPoints(const QList<QPointF>& points)
{
    if (points_ == points)
        return;
    points_ = points;
    emit pointsChanged();
    update();
}

void StrokeLine::setLineWidth(qreal width)
{
    if (lineWidth_ == width)
        return;
    lineWidth_ = width;
    emit lineWidthChanged();
    update();
}

void StrokeLine::setColor(const QColor& color)
{
    if (color_ == color)
        return;
    color_ = color;
    emit colorChanged();
    update();
}

void StrokeLine::paint(QPainter* painter)
{
    // One point or none makes no segment, so nothing is drawn, not even a dot from the round caps.
    if (points_.size() < 2)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, lineWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->drawPolyline(points_.constData(), static_cast<int>(points_.size()));
}

GradientBox::GradientBox(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void GradientBox::setRadius(qreal radius)
{
    if (radius_ == radius)
        return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

void GradientBox::setStart(const QColor& color)
{
    if (start_ == color)
        return;
    start_ = color;
    emit startChanged();
    update();
}

void GradientBox::setEnd(const QColor& color)
{
    if (end_ == color)
        return;
    end_ = color;
    emit endChanged();
    update();
}

void GradientBox::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // The axis runs from corner to corner of the current size: on a 100 by 50 item the halfway
    // colour falls at (50, 25).
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0, start_);
    gradient.setColorAt(1, end_);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), radius_, radius_);
    painter->fillPath(path, gradient);
}

} // namespace moxiwell
