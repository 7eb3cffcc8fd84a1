/*
 * Keeps the state that the panel's views and the controller share. Setters store a value and
 * signal a change only if it differs; requests travel the other way, from the views through the
 * callbacks the controller installs. The accessors with raw, text, list and value types translate
 * between QML's plain values and the C++ optionals, enums and sets, and write through the typed
 * setters, so the same comparison applies to them.
 */
#include "app/window/panel_state.h"

namespace moxiwell {

namespace {

// Stores the value and emits the change signal only when it differs.
template <typename T, typename Signal>
void assign(PanelState* self, T& field, const T& value, Signal signal)
{
    // Writing back an equal value ends here, which keeps two bindings that feed each other from
    // signalling forever.
    if (field == value)
        return;
    // Stored before the signal, so that handlers already read the new value.
    field = value;
    emit(self->*signal)();
}

// An empty text from QML means absent: ids are never empty.
std::optional<QString> optionalText(const QString& v)
{
    if (v.isEmpty())
        return std::nullopt;
    return v;
}

} // namespace

// The main screen's geometry serves until the first show() sets that of the chosen screen. The
// calendar anchor starts at the time passed in, not at a clock read here.
PanelState::PanelState(const std::optional<ScreenInfo>& mainScreen, qint64 nowMs, QObject* parent)
    : QObject(parent), geometry_(PanelGeometry::fromScreen(mainScreen)), calendarAnchor_(nowMs)
{
}

void PanelState::setIsOpen(bool v) { assign(this, isOpen_, v, &PanelState::isOpenChanged); }
void PanelState::setGeometry(const PanelGeometry& v)
{
    // Compared field by field, so a change of the wide flag alone is enough to signal.
    assign(this, geometry_, v, &PanelState::geometryChanged);
}
void PanelState::setTab(Tab v) { assign(this, tab_, v, &PanelState::tabChanged); }
void PanelState::setProjectFilter(const std::optional<QString>& v)
{
    assign(this, projectFilter_, v, &PanelState::projectFilterChanged);
}
void PanelState::setExpanded(const std::optional<QString>& v)
{
    assign(this, expanded_, v, &PanelState::expandedChanged);
}
void PanelState::setSelected(const QSet<QString>& v)
{
    // Sets compare without regard to order, so selecting the same ids again emits nothing.
    assign(this, selected_, v, &PanelState::selectedChanged);
}
void PanelState::setRenamingGroup(const std::optional<QString>& v)
{
    assign(this, renamingGroup_, v, &PanelState::renamingGroupChanged);
}
void PanelState::setCalendarMonth(bool v)
{
    assign(this, calendarMonth_, v, &PanelState::calendarMonthChanged);
}
void PanelState::setCalendarAnchor(qint64 v)
{
    assign(this, calendarAnchor_, v, &PanelState::calendarAnchorChanged);
}
void PanelState::setCalendarEditing(const std::optional<QString>& v)
{
    assign(this, calendarEditing_, v, &PanelState::calendarEditingChanged);
}
void PanelState::setCalendarDay(const std::optional<qint64>& v)
{
    assign(this, calendarDay_, v, &PanelState::calendarDayChanged);
}
void PanelState::setSheet(const std::optional<PanelSheet>& v)
{
    assign(this, sheet_, v, &PanelState::sheetChanged);
}
void PanelState::setJustDone(const std::optional<JustDone>& v)
{
    assign(this, justDone_, v, &PanelState::justDoneChanged);
}
void PanelState::setOpenCount(qint64 v)
{
    assign(this, openCount_, v, &PanelState::openCountChanged);
}
void PanelState::setWorldOpen(bool v)
{
    assign(this, worldOpen_, v, &PanelState::worldOpenChanged);
}
void PanelState::setWorldPage(bool v)
{
    assign(this, worldPage_, v, &PanelState::worldPageChanged);
}
void PanelState::setDragOutside(bool v)
{
    assign(this, dragOutside_, v, &PanelState::dragOutsideChanged);
}

void PanelState::requestToggleWide()
{
    // Calling an empty std::function throws, so the check lets the state work without a
    // controller; the other requests do the same.
    if (toggleWide)
        toggleWide();
}
void PanelState::requestOpenWorld()
{
    if (openWorld)
        openWorld();
}
void PanelState::requestDragTask(const QString& id, bool ended)
{
    // Passes on both the moves of a drag and its end, which the ended flag tells apart.
    if (dragTask)
        dragTask(id, ended);
}
void PanelState::requestPinTask(const QString& id)
{
    if (pinTask)
        pinTask(id);
}
void PanelState::requestCloseWorld()
{
    if (closeWorld)
        closeWorld();
}

void PanelState::setTabRaw(int v)
{
    // A number that matches no tab leaves the current one in place, whereas setSheetRaw() closes
    // the sheet.
    if (const auto t = tabFromRaw(v))
        setTab(*t);
}
void PanelState::setProjectFilterText(const QString& v) { setProjectFilter(optionalText(v)); }
void PanelState::setExpandedText(const QString& v) { setExpanded(optionalText(v)); }
QStringList PanelState::selectedList() const
{
    // A QSet has no fixed order; sorting gives QML the same list for the same selection.
    QStringList list(selected_.begin(), selected_.end());
    list.sort();
    return list;
}
void PanelState::setSelectedList(const QStringList& v)
{
    // Duplicate ids collapse into one.
    setSelected(QSet<QString>(v.begin(), v.end()));
}
void PanelState::setRenamingGroupText(const QString& v) { setRenamingGroup(optionalText(v)); }
void PanelState::setCalendarEditingText(const QString& v) { setCalendarEditing(optionalText(v)); }
QVariant PanelState::calendarDayValue() const
{
    // An absent day becomes an invalid QVariant, which QML sees as undefined, so that 0 remains a
    // usable time.
    return calendarDay_ ? QVariant::fromValue(*calendarDay_) : QVariant();
}
void PanelState::setCalendarDayValue(const QVariant& v)
{
    // Both null and undefined from QML clear the day. Other values are converted to an integer,
    // and one that cannot be converted gives 0, not an absent day.
    if (v.isNull() || !v.isValid())
        setCalendarDay(std::nullopt);
    else
        setCalendarDay(v.toLongLong());
}
void PanelState::setSheetRaw(int v)
{
    // Relies on Categories and History being the lowest and highest sheets; one added after
    // History must widen this range. None (-1) and numbers such as 3 store an empty optional, so
    // None is not stored from here.
    if (v >= static_cast<int>(PanelSheet::Categories) && v <= static_cast<int>(PanelSheet::History))
        setSheet(static_cast<PanelSheet>(v));
    else
        setSheet(std::nullopt);
}
QVariant PanelState::justDoneValue() const
{
    // Hands QML a copy of the id and title, or an invalid QVariant when no task is recorded.
    return justDone_ ? QVariant::fromValue(*justDone_) : QVariant();
}

} // namespace moxiwell
