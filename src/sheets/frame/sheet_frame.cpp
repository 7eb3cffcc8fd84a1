/*
 * Computes how a sheet's card divides its height and drives the side buttons. SheetCardLayout
 * stores three measured heights and derives the rest on each read. SideButtonsModel keeps no copy
 * of the panel's state: a click goes to PanelState, and the buttons re-read it when its signals
 * arrive.
 */
#include "sheets/frame/sheet_frame.h"

#include "app/controls/rebind.h"
#include "app/window/panel_state.h"

#include <algorithm>

namespace moxiwell {

std::optional<PanelSheet> toggledSheet(std::optional<PanelSheet> current, PanelSheet tapped)
{
    if (current == tapped)
        return std::nullopt;
    return tapped;
}

qreal sheetBodyRoom(qreal offered, qreal header)
{
    using M = SheetCardMetrics;
    // With 700 offered and a header of 40, the body gets 700 - 56 - 16 - 36 - 40 - 14 = 538.
    return std::max<qreal>(0, offered - M::top - M::bottom - 2 * M::padding - header - M::spacing);
}

bool SheetCardLayout::scrolls() const
{
    // Content exactly as tall as the room still fits and does not scroll.
    return content_ > sheetBodyRoom(offered_, header_);
}

qreal SheetCardLayout::bodyHeight() const
{
    return scrolls() ? sheetBodyRoom(offered_, header_) : content_;
}

void SheetCardLayout::set(qreal& field, qreal v)
{
    // Stops a binding that writes the same height again from causing another round of changed().
    if (field == v)
        return;
    field = v;
    emit changed();
}

void SheetCardLayout::setOffered(qreal v)
{
    set(offered_, v);
}

void SheetCardLayout::setHeader(qreal v)
{
    set(header_, v);
}

void SheetCardLayout::setContent(qreal v)
{
    set(content_, v);
}

void SideButtonsModel::setPanelState(PanelState* state)
{
    if (!rebind(state_, state, this))
        return;
    if (state_) {
        connect(state_, &PanelState::sheetChanged, this, &SideButtonsModel::changed);
        connect(state_, &PanelState::geometryChanged, this, &SideButtonsModel::changed);
    }
    emit panelStateChanged();
    emit changed();
}

std::optional<PanelSheet> SideButtonsModel::sheet() const
{
    return state_ ? state_->sheet() : std::nullopt;
}

bool SideButtonsModel::categoriesOn() const
{
    // An empty optional compares unequal to a value, so the button is off when no sheet is open or
    // no state is set.
    return sheet() == PanelSheet::Categories;
}

bool SideButtonsModel::settingsOn() const
{
    return sheet() == PanelSheet::Settings;
}

bool SideButtonsModel::wide() const
{
    return state_ && state_->geometry().wide;
}

QString SideButtonsModel::wideIcon() const
{
    return wide() ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                  : QStringLiteral("arrow.up.left.and.arrow.down.right");
}

QString SideButtonsModel::wideTip() const
{
    return wide() ? QStringLiteral("Компактно") : QStringLiteral("На весь екран");
}

void SideButtonsModel::toggle(int sheet)
{
    // The number comes from QML, so it is checked before the cast to PanelSheet.
    if (!state_ || (sheet != int(PanelSheet::Categories) && sheet != int(PanelSheet::Settings)))
        return;
    state_->setSheet(toggledSheet(state_->sheet(), PanelSheet(sheet)));
}

void SideButtonsModel::toggleWide()
{
    if (state_)
        state_->requestToggleWide();
}

} // namespace moxiwell
