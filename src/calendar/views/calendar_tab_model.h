#pragma once

#include "app/window/panel_state.h"
#include "model/store.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// The calendar tab's header and overlays: the title of the week or month shown, the steps
// back and forward, "Сьогодні", the week/month switch, and which task the editor shows (only
// one the store still holds, whatever the category filter).
class CalendarTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList modeOptions READ modeOptions CONSTANT)
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY changed)
    Q_PROPERTY(bool month READ month NOTIFY changed)
    Q_PROPERTY(bool dayShown READ dayShown NOTIFY changed)
    // The task the editor shows, "" for none.
    Q_PROPERTY(QString editorTaskId READ editorTaskId NOTIFY changed)

public:
    explicit CalendarTabModel(QObject* parent = nullptr);

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* state() const { return state_; }
    void setState(PanelState* state);

    [[nodiscard]] QString title() const;
    [[nodiscard]] static QVariantList modeOptions();
    [[nodiscard]] int modeIndex() const;
    [[nodiscard]] bool month() const { return state_ && state_->calendarMonth(); }
    [[nodiscard]] bool dayShown() const { return state_ && state_->calendarDay(); }
    [[nodiscard]] QString editorTaskId() const;

    // -1 or +1: a month or a week back or on.
    Q_INVOKABLE void step(int by);
    Q_INVOKABLE void showToday();
    // 0 the week grid, 1 the month grid.
    Q_INVOKABLE void chooseMode(int index);
    Q_INVOKABLE void closeEditor();

signals:
    void storeChanged();
    void stateChanged();
    void changed();

private:
    QPointer<Store> store_;
    QPointer<PanelState> state_;
};

} // namespace moxiwell
