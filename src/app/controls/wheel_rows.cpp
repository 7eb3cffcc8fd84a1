/*
 * Computes the scroll position after one wheel event, for C++ and QML alike.
 */
#include "app/controls/wheel_rows.h"

#include <algorithm>

namespace moxiwell {

namespace {

constexpr qreal notch = 120;

} // namespace

qreal wheelScroll(qreal contentY, QPoint angleDelta, QPoint pixelDelta, qreal pitch, qreal top,
                  qreal bottom)
{
    // An angle of 60 with pitch 30 moves 15.
    const qreal moved = pixelDelta.y() != 0 ? qreal(pixelDelta.y())
                                            : qreal(angleDelta.y()) / notch * pitch;
    // With bottom above top, the max keeps the clamp's bounds ordered and yields top.
    return std::clamp(contentY - moved, top, std::max(top, bottom));
}

qreal WheelRows::scroll(qreal contentY, QPoint angleDelta, QPoint pixelDelta, qreal pitch,
                        qreal top, qreal bottom)
{
    return wheelScroll(contentY, angleDelta, pixelDelta, pitch, top, bottom);
}

} // namespace moxiwell
