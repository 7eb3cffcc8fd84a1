#pragma once

#include <QList>
#include <QRect>
#include <QtGlobal>

namespace moxiwell {

// Limits the part of an X window that takes the pointer (the Shape extension's input
// shape), so that presses elsewhere in it reach the windows below. Drawing is not clipped.
// rects: in the window's pixels. Returns false when there is no X11 connection or the
// server lacks the extension.
bool setInputRegion(quintptr window, const QList<QRect>& rects);

} // namespace moxiwell
