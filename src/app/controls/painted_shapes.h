#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// Small shapes drawn once with the painter's antialiasing into an image of the item's size,
// instead of a vector shape in a multisampled layer: no render target, and no pipelines of
// their own for a multisampled pass.

// An open polyline through `points` (item coordinates) with round caps and joins.
class StrokeLine : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QPointF> points READ points WRITE setPoints NOTIFY pointsChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit StrokeLine(QQuickItem* parent = nullptr);

    [[nodiscard]] QList<QPointF> points() const { return points_; }
    [[nodiscard]] qreal lineWidth() const { return lineWidth_; }
    [[nodiscard]] QColor color() const { return color_; }
    void setPoints(const QList<QPointF>& points);
    void setLineWidth(qreal width);
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void pointsChanged();
    void lineWidthChanged();
    void colorChanged();

private:
    QList<QPointF> points_;
    qreal lineWidth_ = 2;
    QColor color_ = Qt::black;
};

// A rounded rectangle the size of the item, filled with a linear gradient from its top-left
// corner (`start`) to its bottom-right corner (`end`).
class GradientBox : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QColor start READ start WRITE setStart NOTIFY startChanged)
    Q_PROPERTY(QColor end READ end WRITE setEnd NOTIFY endChanged)

public:
    explicit GradientBox(QQuickItem* parent = nullptr);

    [[nodiscard]] qreal radius() const { return radius_; }
    [[nodiscard]] QColor start() const { return start_; }
    [[nodiscard]] QColor end() const { return end_; }
    void setRadius(qreal radius);
    void setStart(const QColor& color);
    void setEnd(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void radiusChanged();
    void startChanged();
    void endChanged();

private:
    qreal radius_ = 4;
    QColor start_ = Qt::black;
    QColor end_ = Qt::black;
};

} // namespace moxiwell
