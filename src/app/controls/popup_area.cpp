/*
 * Popup placement is worked out by two pure functions, and PopupArea feeds them from live windows.
 * refresh() turns the window's size and click area into margins_, and dropY() refreshes first,
 * then recovers the area's edges from those margins.
 */
#include "app/controls/popup_area.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace moxiwell {

PopupMargins popupMargins(QSizeF window, const std::optional<QRectF>& area, qreal gap)
{
    const QRectF whole(QPointF(0, 0), window);
    const QRectF inside = area ? area->intersected(whole) : whole;
    // A click area that is empty or wholly outside the window leaves nothing to keep inside, so
    // the plain gap applies.
    if (inside.isEmpty())
        return {gap, gap, gap, gap};
    return {inside.left() + gap, inside.top() + gap, window.width() - inside.right() + gap,
            window.height() - inside.bottom() + gap};
}

qreal dropOffset(qreal anchorTop, qreal anchorBottom, qreal height, qreal areaTop,
                 qreal areaBottom, qreal gap)
{
    const qreal below = anchorBottom - anchorTop + gap;
    // With an area from 0 to 300 and a gap of 4, a popup 80 high under an anchor at 250 to 280
    // would end at 364, past 296; above, it starts at 166, so the result is -84.
    if (anchorBottom + gap + height <= areaBottom - gap)
        return below;
    if (anchorTop - gap - height >= areaTop + gap)
        return -gap - height;
    return below;
}

QQuickItem* PopupArea::item() const
{
    return item_;
}

void PopupArea::setItem(QQuickItem* item)
{
    if (item_ == item)
        return;
    item_ = item;
    emit itemChanged();
    refresh();
}

void PopupArea::refresh()
{
    const QQuickWindow* window = item_ ? item_->window() : nullptr;
    if (!window)
        return;
    std::optional<QRectF> area;
    if (const QVariant named = window->property("clickArea"); named.isValid())
        area = named.toRectF();
    const PopupMargins margins = popupMargins(window->size(), area, gap);
    if (margins == margins_)
        return;
    margins_ = margins;
    emit marginsChanged();
}

qreal PopupArea::dropY(QQuickItem* anchor, qreal height)
{
    // This reads the window of item_, not the anchor's, so the edges below fit only when both
    // share a window.
    refresh();
    const QQuickWindow* window = anchor ? anchor->window() : nullptr;
    if (!window)
        return anchor ? anchor->height() + gap : gap;
    const QRectF at = anchor->mapRectToScene(QRectF(0, 0, anchor->width(), anchor->height()));
    // The area's edges from the margins (which hold the gap already).
    const qreal areaTop = margins_.top - gap;
    const qreal areaBottom = window->height() - margins_.bottom + gap;
    return dropOffset(at.top(), at.bottom(), height, areaTop, areaBottom, gap);
}

} // namespace moxiwell
