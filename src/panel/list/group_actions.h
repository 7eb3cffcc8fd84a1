#pragma once
// What a group frame and the selection bar do. A group's name is edited in place (the one
// group in rename mode is PanelState::renamingGroup) and saved through the store, which
// trims it and ignores a blank name; the ungroup button dissolves the group. The selection
// bar counts the selected tasks that are still loaded and groups or ungroups them, each
// action one change of the store, and then empties the selection.

#include "app/window/panel_state.h"
#include "model/store.h"

#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

class GroupActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* state READ state WRITE setState NOTIFY stateChanged)

public:
    explicit GroupActions(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* state() const { return state_; }
    void setState(PanelState* state);

    // The name the rename field starts with: the group's current name.
    Q_INVOKABLE [[nodiscard]] QString nameOf(const QString& groupId) const;
    // A tap on the name: this group's name becomes editable.
    Q_INVOKABLE void startRename(const QString& groupId);
    // Saves the typed name (a blank one keeps the old name) and, when this group is still
    // the one in rename mode, ends rename mode.
    Q_INVOKABLE void commitRename(const QString& groupId, const QString& name);
    // Takes every listed task out of the group, which dissolves it.
    Q_INVOKABLE void ungroup(const QString& groupId);

signals:
    void storeChanged();
    void stateChanged();

private:
    QPointer<Store> store_;
    QPointer<PanelState> state_;
};

class SelectionBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool canGroup READ canGroup NOTIFY changed)
    Q_PROPERTY(bool anyGrouped READ anyGrouped NOTIFY changed)

public:
    explicit SelectionBarModel(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* state() const { return state_; }
    void setState(PanelState* state);

    // The selected ids that name a loaded task, in the store's order.
    [[nodiscard]] QStringList selectedIds() const { return ids_; }
    [[nodiscard]] int count() const { return static_cast<int>(ids_.size()); }
    [[nodiscard]] bool canGroup() const { return ids_.size() >= 2; }
    [[nodiscard]] bool anyGrouped() const { return anyGrouped_; }

    // Groups the selection (into the first group that lists one of them, else a new group
    // whose name then opens for editing) and empties the selection.
    Q_INVOKABLE void groupSelected();
    Q_INVOKABLE void ungroupSelected();
    Q_INVOKABLE void cancel();

signals:
    void storeChanged();
    void stateChanged();
    void changed();

private:
    void update();

    QPointer<Store> store_;
    QPointer<PanelState> state_;
    QStringList ids_;
    bool anyGrouped_ = false;
};

} // namespace moxiwell
