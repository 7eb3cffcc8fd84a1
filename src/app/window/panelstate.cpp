/*
 * Stores the panel's shared state and tells its readers when something changed. Typed setters pass
 * through one helper that compares, stores and then emits, and the QML-facing setters convert
 * their value and call the typed ones, so both routes notify alike. Requests from views go the
 * other way, through callbacks that may be empty.
 */
#include "app/window/panelstate.h"

namespace moxiwell {

namespace {

// Stores the value and emits the change signal only when it differs.
template <typename T, typename Signal>
void assign(PanelState* self, T& field, const T& value, Signal signal)
{
    // Writing the current value back is silent, which also stops two bindings that update each
    // other from going round forever.
    if (field == value)
        return;
    // Stored before the signal, so a slot that reads the property sees the new value.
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

// The calendar starts at the caller's time, and both values are set directly, without a signal.
PanelState::PanelState(const std::optional<ScreenInfo>& mainScreen, qint64 nowMs, QObject* parent)
    : QObject(parent), m_geometry(PanelGeometry::fromScreen(mainScreen)), m_calendarAnchor(nowMs)
{
}

void PanelState::setIsOpen(bool v) { assign(this, m_isOpen, v, &PanelState::isOpenChanged); }
// Compared as a whole: changing several members in a copy and setting it once gives one signal.
void PanelState::setGeometry(const PanelGeometry& v)
{
    assign(this, m_geometry, v, &PanelState::geometryChanged);
}
void PanelState::setTab(Tab v) { assign(this, m_tab, v, &PanelState::tabChanged); }
void PanelState::setProjectFilter(const std::optional<QString>& v)
{
    assign(this, m_projectFilter, v, &PanelState::projectFilterChanged);
}
void PanelState::setExpanded(const std::optional<QString>& v)
{
    assign(this, m_expanded, v, &PanelState::expandedChanged);
}
void PanelState::setSelected(const QSet<QString>& v)
{
    assign(this, m_selected, v, &PanelState::selectedChanged);
}
void PanelState::setRenamingGroup(const std::optional<QString>& v)
{
    assign(this, m_renamingGroup, v, &PanelState::renamingGroupChanged);
}
void PanelState::setCalendarMonth(bool v)
{
    assign(this, m_calendarMonth, v, &PanelState::calendarMonthChanged);
}
void PanelState::setCalendarAnchor(qint64 v)
{
    assign(this, m_calendarAnchor, v, &PanelState::calendarAnchorChanged);
}
void PanelState::setCalendarEditing(const std::optional<QString>& v)
{
    assign(this, m_calendarEditing, v, &PanelState::calendarEditingChanged);
}
void PanelState::setCalendarDay(const std::optional<qint64>& v)
{
    assign(this, m_calendarDay, v, &PanelState::calendarDayChanged);
}
void PanelState::setSheet(const std::optional<PanelSheet>& v)
{
    assign(this, m_sheet, v, &PanelState::sheetChanged);
}
void PanelState::setJustDone(const std::optional<JustDone>& v)
{
    assign(this, m_justDone, v, &PanelState::justDoneChanged);
}
void PanelState::setOpenCount(qint64 v)
{
    assign(this, m_openCount, v, &PanelState::openCountChanged);
}
void PanelState::setWorldOpen(bool v)
{
    assign(this, m_worldOpen, v, &PanelState::worldOpenChanged);
}
void PanelState::setWorldPage(bool v)
{
    assign(this, m_worldPage, v, &PanelState::worldPageChanged);
}
void PanelState::setDragOutside(bool v)
{
    assign(this, m_dragOutside, v, &PanelState::dragOutsideChanged);
}

void PanelState::requestToggleWide()
{
    // Calling an empty std::function throws, so this and the requests below test it first.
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

// A number that is no tab is ignored and the current tab stays, unlike setSheetRaw, where an
// unknown number clears the sheet.
void PanelState::setTabRaw(int v)
{
    if (const auto t = tabFromRaw(v))
        setTab(*t);
}
void PanelState::setProjectFilterText(const QString& v) { setProjectFilter(optionalText(v)); }
void PanelState::setExpandedText(const QString& v) { setExpanded(optionalText(v)); }
// A QSet has no fixed order; sorting gives QML the same list for the same selection.
QStringList PanelState::selectedList() const
{
    QStringList list(m_selected.begin(), m_selected.end());
    list.sort();
    return list;
}
// Order and duplicates are lost: b, a, b reads back as a, b, and writing a, b afterwards emits
// nothing.
void PanelState::setSelectedList(const QStringList& v)
{
    setSelected(QSet<QString>(v.begin(), v.end()));
}
void PanelState::setRenamingGroupText(const QString& v) { setRenamingGroup(optionalText(v)); }
void PanelState::setCalendarEditingText(const QString& v) { setCalendarEditing(optionalText(v)); }
QVariant PanelState::calendarDayValue() const
{
    // Tests whether a day is present, not its value, so day 0 is still handed over as a date.
    return m_calendarDay ? QVariant::fromValue(*m_calendarDay) : QVariant();
}
void PanelState::setCalendarDayValue(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        setCalendarDay(std::nullopt);
    else
        setCalendarDay(v.toLongLong());
}
void PanelState::setSheetRaw(int v)
{
    // The range check relies on History being the last sheet. The -1 that sheetRaw gives for no
    // sheet falls outside it and clears the sheet, so a value read can be written back unchanged.
    if (v >= 0 && v <= static_cast<int>(PanelSheet::History))
        setSheet(static_cast<PanelSheet>(v));
    else
        setSheet(std::nullopt);
}
QVariant PanelState::justDoneValue() const
{
    // An invalid variant stands for absence; QML cannot write this property and clears it through
    // clearJustDone.
    return m_justDone ? QVariant::fromValue(*m_justDone) : QVariant();
}

} // namespace moxiwell
