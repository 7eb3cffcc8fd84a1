#pragma once

#include <QObject>
#include <QPoint>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// Where a column of rows `pitch` apart scrolls for one wheel event from `contentY`: a notch of
// the wheel (120 eighths of a degree) moves it by one row, a finer wheel by its share of a row;
// a touchpad's pixel delta, when it gives one, moves it by those pixels. Turning the wheel
// away from the user (a positive delta) scrolls towards the top. Clamped to [top, bottom].
[[nodiscard]] qreal wheelScroll(qreal contentY, QPoint angleDelta, QPoint pixelDelta, qreal pitch,
                                qreal top, qreal bottom);

// The rule above for QML: a view that scrolls its rows one by one handles the wheel itself.
class WheelRows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE [[nodiscard]] static qreal scroll(qreal contentY, QPoint angleDelta,
                                                  QPoint pixelDelta, qreal pitch, qreal top,
                                                  qreal bottom);
};

} // namespace moxiwell
