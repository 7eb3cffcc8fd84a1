/*
 * Holds the panel's live values and announces changes to them through signals. Values cross into
 * QML in two forms: C++ callers use the typed accessors (optionals, sets, enums), while private
 * twins convert the same fields to strings, integers, lists or variants for the property bindings.
 * Requests travel the other way: a view calls a request method, which runs a callback the panel
 * controller installed in its constructor. The drawn sizes feed back from rendering, and the
 * window reads them on every frame to work out where it takes the pointer.
 */
#pragma once

#include "app/window/panel_geometry.h"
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
    // The screen may be absent. The controller builds the state before it builds the window,
    // because the window keeps a pointer to it.
    explicit PanelState(const std::optional<ScreenInfo>& mainScreen, qint64 nowMs,
                        QObject* parent = nullptr);

    [[nodiscard]] bool isOpen() const { return isOpen_; }
    void setIsOpen(bool v);
    [[nodiscard]] PanelGeometry geometry() const { return geometry_; }
    // The controller sets this on each show, before the window is framed and ordered to the front.
    void setGeometry(const PanelGeometry& v);
    [[nodiscard]] Tab tab() const { return tab_; }
    void setTab(Tab v);
    // The typed form can tell an absent filter from an empty string; the QML form cannot, since
    // both read as an empty string there.
    [[nodiscard]] std::optional<QString> projectFilter() const { return projectFilter_; }
    void setProjectFilter(const std::optional<QString>& v);
    [[nodiscard]] std::optional<QString> expanded() const { return expanded_; }
    void setExpanded(const std::optional<QString>& v);
    // Returns a copy, so inserting into the result changes nothing here; write the changed set
    // back with setSelected().
    [[nodiscard]] QSet<QString> selected() const { return selected_; }
    void setSelected(const QSet<QString>& v);
    [[nodiscard]] std::optional<QString> renamingGroup() const { return renamingGroup_; }
    void setRenamingGroup(const std::optional<QString>& v);
    [[nodiscard]] bool calendarMonth() const { return calendarMonth_; }
    void setCalendarMonth(bool v);
    // Needs 64 bits: a present-day value such as 1,700,000,000,000 is far beyond the 32-bit limit
    // of 2,147,483,647.
    [[nodiscard]] qint64 calendarAnchor() const { return calendarAnchor_; }
    void setCalendarAnchor(qint64 v);
    [[nodiscard]] std::optional<QString> calendarEditing() const { return calendarEditing_; }
    void setCalendarEditing(const std::optional<QString>& v);
    [[nodiscard]] std::optional<qint64> calendarDay() const { return calendarDay_; }
    void setCalendarDay(const std::optional<qint64>& v);
    [[nodiscard]] std::optional<PanelSheet> sheet() const { return sheet_; }
    void setSheet(const std::optional<PanelSheet>& v);
    [[nodiscard]] std::optional<JustDone> justDone() const { return justDone_; }
    void setJustDone(const std::optional<JustDone>& v);
    // The justDone property has no write accessor, so this is how a view dismisses it.
    Q_INVOKABLE void clearJustDone() { setJustDone(std::nullopt); }
    [[nodiscard]] qint64 openCount() const { return openCount_; }
    // The controller adds one on every show, also when the panel was already open, so a view can
    // notice a repeated opening that leaves isOpen unchanged.
    void setOpenCount(qint64 v);
    [[nodiscard]] QSizeF cardDrawn() const { return cardDrawn_; }
    // Stores without a signal. The window reads the size after each drawn frame, so nothing has to
    // bind to it; a QML binding on cardDrawn would not be re-evaluated.
    void setCardDrawn(QSizeF v) { cardDrawn_ = v; }
    // The widget column's size as last drawn; absent when the view has no column.
    [[nodiscard]] std::optional<QSizeF> columnDrawn() const { return columnDrawn_; }
    // Written by the window after each frame, just before it recomputes its input region from this
    // size and cardDrawn. Not a property, so QML does not see it.
    void setColumnDrawn(const std::optional<QSizeF>& v) { columnDrawn_ = v; }
    [[nodiscard]] bool healing() const { return healing_; }
    // No signal here either: QML gets the value current at the time it reads, not a notification
    // of changes.
    void setHealing(bool v) { healing_ = v; }
    [[nodiscard]] bool worldOpen() const { return worldOpen_; }
    // Read-only for QML; views go through requestOpenWorld() and requestCloseWorld(). When the
    // panel hides with the world open, the controller clears worldPage first and this flag second.
    void setWorldOpen(bool v);
    [[nodiscard]] bool worldPage() const { return worldPage_; }
    void setWorldPage(bool v);
    [[nodiscard]] bool dragOutside() const { return dragOutside_; }
    void setDragOutside(bool v);

    // Installed by the panel controller; each does nothing once the controller is gone.
    std::function<void()> toggleWide;
    // An unset std::function throws std::bad_function_call when called, so C++ code should go
    // through the request methods or test the callback first.
    std::function<void()> openWorld;
    std::function<void(const QString& id, bool ended)> dragTask;
    // May stay empty; canPinTask() turns its presence into the answer views use to offer pinning.
    std::function<void(const QString& id)> pinTask;
    std::function<void()> closeWorld;

    // The views' way to run the callbacks above; each does nothing while its callback is
    // absent.
    Q_INVOKABLE void requestToggleWide();
    Q_INVOKABLE void requestOpenWorld();
    Q_INVOKABLE void requestDragTask(const QString& id, bool ended);
    Q_INVOKABLE void requestPinTask(const QString& id);
    // Whether a pin action is installed (views built without one offer no pinning).
    Q_INVOKABLE [[nodiscard]] bool canPinTask() const { return bool(pinTask); }
    Q_INVOKABLE void requestCloseWorld();

signals:
    // The window recomputes its input region on this signal, as it does on geometryChanged and
    // worldOpenChanged, without waiting for the next frame.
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
    // The property accessors from here on can be private because the code moc generates for the
    // properties is part of this class. C++ callers are left with the typed forms.
    [[nodiscard]] int tabRaw() const { return rawValue(tab_); }
    void setTabRaw(int v);
    [[nodiscard]] QString projectFilterText() const { return projectFilter_.value_or(QString()); }
    void setProjectFilterText(const QString& v);
    [[nodiscard]] QString expandedText() const { return expanded_.value_or(QString()); }
    void setExpandedText(const QString& v);
    // QML has no counterpart to QSet, so the selection crosses as a list. Duplicates in a list
    // written back cannot survive, because the field is a set.
    [[nodiscard]] QStringList selectedList() const;
    void setSelectedList(const QStringList& v);
    [[nodiscard]] QString renamingGroupText() const { return renamingGroup_.value_or(QString()); }
    void setRenamingGroupText(const QString& v);
    [[nodiscard]] QString calendarEditingText() const
    {
        return calendarEditing_.value_or(QString());
    }
    void setCalendarEditingText(const QString& v);
    // A variant rather than a number, because 0 is itself a valid date (the start of 1970) and
    // could not also mean that no day is chosen.
    [[nodiscard]] QVariant calendarDayValue() const;
    void setCalendarDayValue(const QVariant& v);
    // With no sheet open the optional is empty, value_or gives PanelSheet::None, and QML reads -1.
    // A stored None would read the same.
    [[nodiscard]] int sheetRaw() const { return static_cast<int>(sheet_.value_or(PanelSheet::None)); }
    void setSheetRaw(int v);
    // Has no setter twin: QML may read the value but can only clear it, through clearJustDone().
    [[nodiscard]] QVariant justDoneValue() const;

    bool isOpen_ = false;
    PanelGeometry geometry_{};
    Tab tab_ = Tab::Today;
    std::optional<QString> projectFilter_{};
    std::optional<QString> expanded_{};
    QSet<QString> selected_{};
    std::optional<QString> renamingGroup_{};
    bool calendarMonth_ = false;
    qint64 calendarAnchor_ = 0;
    std::optional<QString> calendarEditing_{};
    std::optional<qint64> calendarDay_{};
    std::optional<PanelSheet> sheet_{};
    std::optional<JustDone> justDone_{};
    qint64 openCount_ = 0;
    // Zeros are given explicitly because a default QSizeF is -1 by -1, an invalid size. Until the
    // view reports, the card counts as empty.
    QSizeF cardDrawn_{0, 0};
    // Empty until the window has drawn its first frame, and again whenever the content has no
    // column item.
    std::optional<QSizeF> columnDrawn_{};
    bool healing_ = false;
    bool worldOpen_ = false;
    bool worldPage_ = false;
    bool dragOutside_ = false;
};

} // namespace moxiwell
