#pragma once

#include "app/window/panel_state.h"
#include "model/store.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// The day sheet of the day the panel's state names: its title, the count, the day's tasks
// (open first, then by due) and the quick-add line that puts a task on that day.
class DaySheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QStringList taskIds READ taskIds NOTIFY taskIdsChanged)

public:
    explicit DaySheetModel(QObject* parent = nullptr);

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* state() const { return state_; }
    void setState(PanelState* state);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QStringList taskIds() const { return ids_; }

    // Adds the line as a task on the sheet's day. True when a task was added (the field is
    // then emptied); false for a blank title (the line stays).
    Q_INVOKABLE bool submit(const QString& text);
    // The week grid of the sheet's day; the sheet closes.
    Q_INVOKABLE void showWeek();
    Q_INVOKABLE void close();

signals:
    void storeChanged();
    void stateChanged();
    void changed();
    // Only when the day's list itself changes: its rows are rebuilt from it.
    void taskIdsChanged();

private:
    void refresh();

    QPointer<Store> store_;
    QPointer<PanelState> state_;
    QStringList ids_;
};

} // namespace moxiwell
