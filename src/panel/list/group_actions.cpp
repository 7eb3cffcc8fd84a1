/*
 * Carries out the actions of a group frame and of the selection bar on the store and the panel
 * state. The group actions look up what they need at each call, while the selection bar keeps a
 * list of ids derived from the store's tasks and the panel's selection and renews it when either
 * signals a change. Its actions hand that list to the store first and empty the selection
 * afterwards.
 */
#include "group_actions.h"

#include "app/controls/rebind.h"
#include "app/window/panel_state.h"

namespace moxiwell {

void GroupActions::setStore(Store* store)
{
    if (store_ == store)
        return;
    store_ = store;
    emit storeChanged();
}

void GroupActions::setState(PanelState* state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged();
}

QString GroupActions::nameOf(const QString& groupId) const
{
    // An unknown group, or no store, gives an empty name.
    if (store_)
        for (const TaskGroup& g : store_->groups())
            if (g.id == groupId)
                return g.name;
    return {};
}

void GroupActions::startRename(const QString& groupId)
{
    if (state_)
        state_->setRenamingGroup(groupId);
}

void GroupActions::commitRename(const QString& groupId, const QString& name)
{
    // Enter and the focus loss that follows it both commit; the second writes nothing.
    if (store_ && trimSpaces(name) != nameOf(groupId))
        store_->renameGroup(groupId, name);
    // Rename mode may already have passed to another group when a late commit arrives; that
    // group's field stays open.
    if (state_ && state_->renamingGroup() == groupId)
        state_->setRenamingGroup(std::nullopt);
}

void GroupActions::ungroup(const QString& groupId)
{
    if (!store_)
        return;
    for (const TaskGroup& g : store_->groups())
        if (g.id == groupId) {
            // Returns at once, as the call may change the very groups this loop walks.
            store_->ungroup(g.taskIds);
            return;
        }
}

void SelectionBarModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_) {
        connect(store_, &Store::tasksChanged, this, &SelectionBarModel::update);
        connect(store_, &Store::groupsChanged, this, &SelectionBarModel::update);
    }
    emit storeChanged();
    // Runs for a null store too, which empties the list and the count.
    update();
}

void SelectionBarModel::setState(PanelState* state)
{
    if (!rebind(state_, state, this))
        return;
    if (state_)
        connect(state_, &PanelState::selectedChanged, this, &SelectionBarModel::update);
    emit stateChanged();
    update();
}

void SelectionBarModel::update()
{
    QStringList ids;
    bool anyGrouped = false;
    if (store_ && state_) {
        const QSet<QString> selected = state_->selected();
        if (!selected.isEmpty()) {
            // Walking the tasks, not the selection, gives a stable order: with tasks a, b, c and
            // c, a, x selected, the ids are a, c.
            for (const TaskItem& t : store_->tasks())
                if (selected.contains(t.id))
                    ids.append(t.id);
            for (const TaskGroup& g : store_->groups())
                for (const QString& id : ids)
                    anyGrouped = anyGrouped || g.taskIds.contains(id);
        }
    }
    // Store signals that leave the selection's result alone end here without a notification.
    if (ids == ids_ && anyGrouped == anyGrouped_)
        return;
    ids_ = std::move(ids);
    anyGrouped_ = anyGrouped;
    emit changed();
}

void SelectionBarModel::groupSelected()
{
    if (!store_ || !state_)
        return;
    const Store::GroupResult result = store_->group(ids_);
    // Joining an existing group keeps its name, so only a new one opens for editing.
    if (result.created)
        state_->setRenamingGroup(result.id);
    // Comes last, because the selection change runs update(), which empties ids_.
    state_->setSelected({});
}

void SelectionBarModel::ungroupSelected()
{
    if (!store_ || !state_)
        return;
    // Ids that belong to no group are passed along as well; the list is not filtered here.
    store_->ungroup(ids_);
    state_->setSelected({});
}

void SelectionBarModel::cancel()
{
    if (state_)
        state_->setSelected({});
}

} // namespace moxiwell
