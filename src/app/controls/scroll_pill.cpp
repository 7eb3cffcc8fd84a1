/*
 * Scroll measures flow in through the setters, and update() recomputes the pill and signals only
 * when its geometry differs. Movement of the offset also sets active, which a single-shot timer
 * clears; changes of content or track height leave it alone.
 */
#include "app/controls/scroll_pill.h"

#include <algorithm>

namespace moxiwell {

std::optional<PillGeometry> pillGeometry(qreal offset, qreal content, qreal height, qreal minLength)
{
    // This keeps the divisor content - height above 1 in the lines below.
    if (!(height > 0 && content > height + 1))
        return std::nullopt;
    const qreal length = std::max(minLength, height * height / content);
    // Overscroll stays at the ends. A track of 100, content of 400 and minimum of 28 give length
    // 28; offset 150 is progress 0.5, so the position is 36.
    const qreal progress = std::clamp(offset / (content - height), qreal(0), qreal(1));
    return PillGeometry{(height - length) * progress, length};
}

ScrollPillState::ScrollPillState(QObject* parent) : QObject(parent)
{
    quiet_.setSingleShot(true);
    quiet_.setInterval(1200);
    connect(&quiet_, &QTimer::timeout, this, [this] { setActive(false); });
}

void ScrollPillState::setOffset(qreal offset)
{
    if (offset == offset_)
        return;
    offset_ = offset;
    emit offsetChanged();
    update();
    // Every movement lights the pill and restarts the wait before it fades.
    setActive(true);
    // Starting a running timer begins its wait again, so continuous scrolling never lets it
    // expire.
    quiet_.start();
}

void ScrollPillState::setContent(qreal content)
{
    if (content == content_)
        return;
    content_ = content;
    update();
}

void ScrollPillState::setTrackHeight(qreal height)
{
    if (height == trackHeight_)
        return;
    trackHeight_ = height;
    update();
}

void ScrollPillState::setQuietMs(int ms)
{
    if (ms == quiet_.interval())
        return;
    quiet_.setInterval(ms);
    emit quietMsChanged();
}

void ScrollPillState::update()
{
    const auto next = pillGeometry(offset_, content_, trackHeight_, minLength);
    if (next == geometry_)
        return;
    geometry_ = next;
    emit geometryChanged();
}

void ScrollPillState::setActive(bool on)
{
    if (on == active_)
        return;
    active_ = on;
    emit activeChanged();
}

} // namespace moxiwell
