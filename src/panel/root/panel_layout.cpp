/*
 * Turns the panel's geometry, its open and world flags and the root's size into the numbers the
 * root view draws, and picks the springs that move between them. The layout functions keep no
 * state: PanelLayouts just packs width and height into a QSizeF so that QML can call PanelLayout.
 * PanelMotion does hold state: it listens to one PanelState and replaces its two springs as that
 * state's signals arrive, so the springs in force belong to the latest change that counted.
 */
#include "panel/root/panel_layout.h"

#include "app/controls/rebind.h"
#include "app/window/panel_state.h"

#include <algorithm>

namespace moxiwell {

PanelLayout PanelLayout::compute(const PanelGeometry& geometry, bool open, bool worldOpen,
                                 QSizeF root)
{
    PanelLayout l;
    // Worked out while closed too, because the column's offset and the content's size depend on
    // the open card, not on the card as it is now.
    const QSizeF opened = expectedCardSize(geometry);
    l.openWidth = opened.width();
    l.openHeight = opened.height();
    if (open) {
        l.cardWidth = opened.width();
        l.cardHeight = opened.height();
        l.cardRadius = openRadius;
    } else {
        l.cardWidth = geometry.notchWidth;
        l.cardHeight = geometry.topInset;
        l.cardRadius = closedRadius;
    }
    l.cardShift = open && geometry.wide ? -wideCardShift : 0;
    // In a root 1000 wide, an open card 500 wide with a shift of -125 starts at 250 - 125 = 125; a
    // closed one 200 wide starts at 400.
    l.cardX = (root.width() - l.cardWidth) / 2 + l.cardShift;
    l.contentOpacity = open ? 1 : 0;
    l.contentBlur = open ? 0 : closedBlur;
    l.shadowOpacity = open ? openShadowOpacity : 0;
    l.cardOpacity = worldOpen ? 0 : 1;
    l.cardScale = worldOpen ? worldCardScale : 1;

    // The column is centred in the root and then offset by half the open card, the wide
    // shift (open or not), the gap and half its own width; 28 pt further left while closed.
    const double shift = geometry.wide ? -wideCardShift : 0;
    const double offsetX = opened.width() / 2 + shift + widgetColumnGap + widgetColumnWidth / 2
        + (open ? 0 : columnClosedShift);
    // From the column's centre back to its left edge. With an open card 500 wide and no wide shift
    // this is 250 plus the gap, and 28 less while closed.
    l.columnOffset = offsetX - widgetColumnWidth / 2;
    l.columnX = root.width() / 2 + l.columnOffset;
    l.columnY = geometry.topInset + widgetColumnTopGap;
    l.columnOpacity = open && !worldOpen ? 1 : 0;

    l.worldFull = openWorldFrame(root);
    l.worldOpacity = worldOpen ? 1 : 0;
    return l;
}

QRectF PanelLayout::worldFrame(QSizeF root, bool worldOpen, QRectF tileRect)
{
    const QRectF r = worldOpen ? openWorldFrame(root) : tileRect;
    return {r.x(), r.y(), std::max(1.0, r.width()), std::max(1.0, r.height())};
}

PanelLayout PanelLayouts::layout(const PanelGeometry& geometry, bool open, bool worldOpen,
                                 double width, double height)
{
    return PanelLayout::compute(geometry, open, worldOpen, QSizeF(width, height));
}

QRectF PanelLayouts::worldFrame(double width, double height, bool worldOpen,
                                const QRectF& tileRect)
{
    return PanelLayout::worldFrame(QSizeF(width, height), worldOpen, tileRect);
}

PanelMotion::PanelMotion(QObject* parent) : QObject(parent) {}

SpringParameters PanelMotion::opening() { return SpringParameters::of(0.42, 0.8); }
SpringParameters PanelMotion::closing() { return SpringParameters::of(0.3, 1.0); }
SpringParameters PanelMotion::wideSwitch() { return SpringParameters::of(0.45, 0.86); }
SpringParameters PanelMotion::world() { return SpringParameters::of(0.55, 0.86); }
SpringParameters PanelMotion::columnIn() { return SpringParameters::of(0.42, 0.85, 100); }
SpringParameters PanelMotion::columnOut() { return SpringParameters::of(0.42, 0.85, 0); }

void PanelMotion::setCard(SpringParameters s)
{
    if (card_ == s)
        return;
    card_ = s;
    emit cardChanged();
}

void PanelMotion::setColumn(SpringParameters s)
{
    if (column_ == s)
        return;
    column_ = s;
    emit columnChanged();
}

void PanelMotion::setState(PanelState* state)
{
    if (!rebind(state_, state, this))
        return;
    if (state_) {
        // Taken at once so that the first geometryChanged is compared with this state's own value;
        // a state that is already wide would otherwise look like a switch.
        wide_ = state_->geometry().wide;
        connect(state_, &PanelState::isOpenChanged, this, [this] {
            const bool open = state_->isOpen();
            // Card and column part ways only here; the wide switch and the world give both the
            // same spring.
            setCard(open ? opening() : closing());
            setColumn(open ? columnIn() : columnOut());
        });
        // Only the wide switch counts: a new screen on opening moves with the opening.
        connect(state_, &PanelState::geometryChanged, this, [this] {
            const bool wide = state_->geometry().wide;
            if (wide != wide_) {
                setCard(wideSwitch());
                setColumn(wideSwitch());
            }
            wide_ = wide;
        });
        connect(state_, &PanelState::worldOpenChanged, this, [this] {
            setCard(world());
            setColumn(world());
        });
    }
    emit stateChanged();
}

} // namespace moxiwell
