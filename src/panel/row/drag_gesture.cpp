/*
 * Tells a tap from a drag between a press and its release or cancel. start_ doubles as the pressed
 * flag, so a move or release without a press is ignored.
 */
#include "panel/row/drag_gesture.h"

#include <cmath>

namespace moxiwell {

double DragGesture::threshold(Kind kind)
{
    return kind == Kind::Row ? 6 : 2;
}

void DragGesture::setKind(Kind kind)
{
    if (kind_ == kind)
        return;
    kind_ = kind;
    emit kindChanged();
}

void DragGesture::press(QPointF at)
{
    start_ = at;
    last_ = at;
    setDragging(false);
}

void DragGesture::move(QPointF at)
{
    if (!start_)
        return;
    // For a row, a move by (4, 4) is about 5.7 points and stays a tap; (5, 4) is about 6.4 and
    // starts the drag, which moving back does not undo.
    if (!dragging_
        && std::hypot(at.x() - start_->x(), at.y() - start_->y()) >= threshold(kind_))
        setDragging(true);
    if (dragging_)
        report(at, false);
}

void DragGesture::release(QPointF at)
{
    if (!start_)
        return;
    if (dragging_)
        report(at, true);
    else
        emit tapped();
    // Cleared only after report, which dereferences start_.
    start_.reset();
    setDragging(false);
}

void DragGesture::cancel()
{
    if (dragging_)
        report(last_, true);
    start_.reset();
    setDragging(false);
}

void DragGesture::report(QPointF at, bool ended)
{
    last_ = at;
    emit dragged(*start_, at, at - *start_, ended);
}

void DragGesture::setDragging(bool dragging)
{
    if (dragging_ == dragging)
        return;
    dragging_ = dragging;
    emit draggingChanged();
}

} // namespace moxiwell
