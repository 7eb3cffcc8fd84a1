#pragma once

#include "app/window/panel_state.h"
#include "model/records.h"
#include "model/store.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {

// The categories the filter strip shows, in the store's order: those with at least one open
// task (whatever list it is in), and the current filter's category even without one, so the
// active chip stays after its last task is done. A filter naming a deleted category has no chip.
[[nodiscard]] QList<Project> shownCategories(const QList<TaskItem>& tasks,
                                             const QList<Project>& projects,
                                             const std::optional<QString>& filter);
// The filter after a tap on a chip: cleared when the chip is the current filter, else moved
// to the chip's category.
[[nodiscard]] std::optional<QString> toggledFilter(const std::optional<QString>& filter,
                                                   const QString& id);
// The filter once the store publishes `projects`: cleared when its category is no longer
// among them (deleted in the categories sheet or by a sync), since a filter without a
// category would leave the lists empty and the strip with no chip to clear it; otherwise
// kept as it is.
[[nodiscard]] std::optional<QString> filterAfterCategories(const std::optional<QString>& filter,
                                                           const QList<Project>& projects);

// The strip's view-model: one chip per shown category, redrawn whenever the store's tasks or
// categories or the panel's filter change. When the store publishes categories without the
// filtered one, it clears the panel's filter. A chip is a map with "id", "name", "color" (the
// category colour) and "icon"; the chip whose id is `activeId` is the active one. (The chips
// change only with the shown set, so a tap does not rebuild the strip.)
class CategoryFilterModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* state READ panelState WRITE setPanelState NOTIFY
                   stateChanged)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY chipsChanged)
    Q_PROPERTY(QString activeId READ activeId NOTIFY activeIdChanged)

public:
    using QObject::QObject;

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* panelState() const { return state_; }
    void setPanelState(PanelState* state);
    [[nodiscard]] QVariantList chips() const { return chips_; }
    [[nodiscard]] QString activeId() const;

    // A tap on the chip of that category (no animation).
    Q_INVOKABLE void toggle(const QString& id);

signals:
    void storeChanged();
    void stateChanged();
    void chipsChanged();
    void activeIdChanged();

private:
    void refresh();
    void followCategories();

    QPointer<Store> store_;
    QPointer<PanelState> state_;
    QVariantList chips_;
};

} // namespace moxiwell
