/*
 * Holds the panel's state in two forms: typed values and optionals for C++, and plain numbers,
 * strings and variants for QML. The private accessors translate between them and end in the same
 * typed setters. A change travels out through a signal, while a view's wish for a window action
 * travels through a request method to an installed callback. The drawn sizes and the healing flag
 * are stored without a signal, so code that needs them must read them when it runs.
 */
#pragma once

#include "app/window/panelgeometry.h"
#include "model/records.h"

#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace moxiwell {

// The one object every panel view reads and writes: whether the panel is open, the screen it
// is on, what it shows, and the callbacks through which views ask the panel controller for
// window-level actions. Plain data; the controller and the views change it.
//
// For QML an absent optional text is the empty string, an absent sheet is -1 and an absent
// date or JustDone is null. Dates are milliseconds since 1970.
class PanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PanelState is owned by the panel controller")
    Q_PROPERTY(bool isOpen READ isOpen WRITE setIsOpen NOTIFY isOpenChanged)
    Q_PROPERTY(moxiwell::PanelGeometry geometry READ geometry WRITE setGeometry NOTIFY
                   geometryChanged)
    Q_PROPERTY(int tab READ tabRaw WRITE setTabRaw NOTIFY tabChanged)
    Q_PROPERTY(QString projectFilter READ projectFilterText WRITE setProjectFilterText NOTIFY
                   projectFilterChanged)
    Q_PROPERTY(QString expanded READ expandedText WRITE setExpandedText NOTIFY expandedChanged)
    Q_PROPERTY(QStringList selected READ selectedList WRITE setSelectedList NOTIFY
                   selectedChanged)
    Q_PROPERTY(QString renamingGroup READ renamingGroupText WRITE setRenamingGroupText NOTIFY
                   renamingGroupChanged)
    Q_PROPERTY(bool calendarMonth READ calendarMonth WRITE setCalendarMonth NOTIFY
                   calendarMonthChanged)
    Q_PROPERTY(qint64 calendarAnchor READ calendarAnchor WRITE setCalendarAnchor NOTIFY
                   calendarAnchorChanged)
    Q_PROPERTY(QString calendarEditing READ calendarEditingText WRITE setCalendarEditingText
                   NOTIFY calendarEditingChanged)
    Q_PROPERTY(QVariant calendarDay READ calendarDayValue WRITE setCalendarDayValue NOTIFY
                   calendarDayChanged)
    Q_PROPERTY(int sheet READ sheetRaw WRITE setSheetRaw NOTIFY sheetChanged)
    Q_PROPERTY(QVariant justDone READ justDoneValue NOTIFY justDoneChanged)
    Q_PROPERTY(qint64 openCount READ openCount NOTIFY openCountChanged)
    Q_PROPERTY(QSizeF cardDrawn READ cardDrawn WRITE setCardDrawn)
    Q_PROPERTY(bool healing READ healing)
    Q_PROPERTY(bool worldOpen READ worldOpen NOTIFY worldOpenChanged)
    Q_PROPERTY(bool worldPage READ worldPage NOTIFY worldPageChanged)
    Q_PROPERTY(bool dragOutside READ dragOutside NOTIFY dragOutsideChanged)

public:
    // The screen may be absent; PanelGeometry::fromScreen receives the optional as it is. nowMs
    // becomes the first calendar anchor.
    explicit PanelState(const std::optional<ScreenInfo>& mainScreen, qint64 nowMs,
                        QObject* parent = nullptr);

    [[nodiscard]] bool isOpen() const { return m_isOpen; }
    // Like the other setters defined in the source file, this emits its signal only when the value
    // differs.
    void setIsOpen(bool v);
    // Returns a copy: to change one member, edit the copy and pass it to setGeometry, or no view
    // hears of it.
    [[nodiscard]] PanelGeometry geometry() const { return m_geometry; }
    void setGeometry(const PanelGeometry& v);
    [[nodiscard]] Tab tab() const { return m_tab; }
    void setTab(Tab v);
    [[nodiscard]] std::optional<QString> projectFilter() const { return m_projectFilter; }
    void setProjectFilter(const std::optional<QString>& v);
    [[nodiscard]] std::optional<QString> expanded() const { return m_expanded; }
    void setExpanded(const std::optional<QString>& v);
    // A copy as well; adding an id to it selects nothing until the set goes back through
    // setSelected.
    [[nodiscard]] QSet<QString> selected() const { return m_selected; }
    void setSelected(const QSet<QString>& v);
    [[nodiscard]] std::optional<QString> renamingGroup() const { return m_renamingGroup; }
    void setRenamingGroup(const std::optional<QString>& v);
    [[nodiscard]] bool calendarMonth() const { return m_calendarMonth; }
    void setCalendarMonth(bool v);
    [[nodiscard]] qint64 calendarAnchor() const { return m_calendarAnchor; }
    void setCalendarAnchor(qint64 v);
    [[nodiscard]] std::optional<QString> calendarEditing() const { return m_calendarEditing; }
    void setCalendarEditing(const std::optional<QString>& v);
    [[nodiscard]] std::optional<qint64> calendarDay() const { return m_calendarDay; }
    void setCalendarDay(const std::optional<qint64>& v);
    [[nodiscard]] std::optional<PanelSheet> sheet() const { return m_sheet; }
    void setSheet(const std::optional<PanelSheet>& v);
    [[nodiscard]] std::optional<JustDone> justDone() const { return m_justDone; }
    void setJustDone(const std::optional<JustDone>& v);
    // The justDone property has no WRITE, so this is how QML removes the value. C++ sets a new one
    // through setJustDone.
    Q_INVOKABLE void clearJustDone() { setJustDone(std::nullopt); }
    [[nodiscard]] qint64 openCount() const { return m_openCount; }
    // Not reachable from QML, where openCount can be read and watched but not written.
    void setOpenCount(qint64 v);
    [[nodiscard]] QSizeF cardDrawn() const { return m_cardDrawn; }
    // Silent on purpose of use: the window reads the size after a frame is swapped and the
    // controller reads it in its draw check. The property has no NOTIFY, so a QML binding to it
    // would not update.
    void setCardDrawn(QSizeF v) { m_cardDrawn = v; }
    // The widget column's size as last drawn; absent when the view has no column.
    [[nodiscard]] std::optional<QSizeF> columnDrawn() const { return m_columnDrawn; }
    // Written by the panel window after a swapped frame, before it works out the input region. It
    // is no QML property.
    void setColumnDrawn(const std::optional<QSizeF>& v) { m_columnDrawn = v; }
    [[nodiscard]] bool healing() const { return m_healing; }
    // Set by the controller before it rebuilds a frozen panel and cleared some time after
    // reopening; meanwhile a further check does not rebuild.
    void setHealing(bool v) { m_healing = v; }
    [[nodiscard]] bool worldOpen() const { return m_worldOpen; }
    // The overlay as a whole. The controller raises this flag before worldPage and lowers it
    // after, so the page is not shown without the overlay around it.
    void setWorldOpen(bool v);
    [[nodiscard]] bool worldPage() const { return m_worldPage; }
    void setWorldPage(bool v);
    [[nodiscard]] bool dragOutside() const { return m_dragOutside; }
    // True while a dragged task is outside the card's rectangle; the end of the drag resets it
    // wherever the pointer is.
    void setDragOutside(bool v);

    // Installed by the panel controller; each does nothing once the controller is gone.
    std::function<void()> toggleWide;
    std::function<void()> openWorld;
    // Called with ended false while the drag moves and with ended true once to finish it.
    std::function<void(const QString& id, bool ended)> dragTask;
    std::function<void(const QString& id)> pinTask;
    std::function<void()> closeWorld;

    // The views' way to run the callbacks above; each does nothing while its callback is
    // absent.
    Q_INVOKABLE void requestToggleWide();
    Q_INVOKABLE void requestOpenWorld();
    Q_INVOKABLE void requestDragTask(const QString& id, bool ended);
    Q_INVOKABLE void requestPinTask(const QString& id);
    Q_INVOKABLE void requestCloseWorld();

signals:
    // Emitted after the new value is stored, so handlers can read it back directly.
    void isOpenChanged();
    void geometryChanged();
    void tabChanged();
    void projectFilterChanged();
    void expandedChanged();
    void selectedChanged();
    void renamingGroupChanged();
    void calendarMonthChanged();
    void calendarAnchorChanged();
    void calendarEditingChanged();
    void calendarDayChanged();
    void sheetChanged();
    void justDoneChanged();
    void openCountChanged();
    void worldOpenChanged();
    void worldPageChanged();
    void dragOutsideChanged();

private:
    // Private, yet usable by the properties above, because the code moc generates is a member of
    // this class. C++ callers are kept to the typed versions.
    [[nodiscard]] int tabRaw() const { return rawValue(m_tab); }
    void setTabRaw(int v);
    [[nodiscard]] QString projectFilterText() const { return m_projectFilter.value_or(QString()); }
    void setProjectFilterText(const QString& v);
    [[nodiscard]] QString expandedText() const { return m_expanded.value_or(QString()); }
    void setExpandedText(const QString& v);
    // Sorted, so that equal selections give equal lists.
    [[nodiscard]] QStringList selectedList() const;
    void setSelectedList(const QStringList& v);
    [[nodiscard]] QString renamingGroupText() const { return m_renamingGroup.value_or(QString()); }
    void setRenamingGroupText(const QString& v);
    [[nodiscard]] QString calendarEditingText() const
    {
        return m_calendarEditing.value_or(QString());
    }
    void setCalendarEditingText(const QString& v);
    [[nodiscard]] QVariant calendarDayValue() const;
    void setCalendarDayValue(const QVariant& v);
    // Zero is a valid sheet, so absence needs a number outside the enum's range.
    [[nodiscard]] int sheetRaw() const { return m_sheet ? static_cast<int>(*m_sheet) : -1; }
    void setSheetRaw(int v);
    [[nodiscard]] QVariant justDoneValue() const;

    bool m_isOpen = false;
    // Replaced in the constructor by the geometry of the given screen.
    PanelGeometry m_geometry{};
    Tab m_tab = Tab::Today;
    std::optional<QString> m_projectFilter{};
    // The id of the task shown expanded; a single value, so expanding one task replaces the
    // previous one.
    std::optional<QString> m_expanded{};
    QSet<QString> m_selected{};
    std::optional<QString> m_renamingGroup{};
    bool m_calendarMonth = false;
    // Also replaced in the constructor, by nowMs.
    qint64 m_calendarAnchor = 0;
    std::optional<QString> m_calendarEditing{};
    // Optional because 0 is itself a date and cannot mean that no day is chosen.
    std::optional<qint64> m_calendarDay{};
    std::optional<PanelSheet> m_sheet{};
    std::optional<JustDone> m_justDone{};
    qint64 m_openCount = 0;
    // Stays 0×0 until the view reports a size.
    QSizeF m_cardDrawn{0, 0};
    // Absent until a frame has been swapped, and afterwards if the view has no column.
    std::optional<QSizeF> m_columnDrawn{};
    bool m_healing = false;
    bool m_worldOpen = false;
    bool m_worldPage = false;
    bool m_dragOutside = false;
};

} // namespace moxiwell
