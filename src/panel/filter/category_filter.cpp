/*
 * Chooses the category chips of the filter strip and keeps the panel's filter on a category that
 * exists. The free functions hold the rules and touch no state; the model feeds them from the
 * store and the panel and writes a new filter only through PanelState. That change comes back as
 * projectFilterChanged, which updates the active id and runs refresh().
 */
#include "panel/filter/category_filter.h"

#include "app/controls/rebind.h"
#include "app/theme/palette.h"
#include "app/window/panel_state.h"
#include "model/store.h"

#include <QSet>
#include <QVariantMap>

namespace moxiwell {

QList<Project> shownCategories(const QList<TaskItem>& tasks, const QList<Project>& projects,
                               const std::optional<QString>& filter)
{
    // Collecting ids first lets the loop over projects set the order, and a category with several
    // open tasks still appears once.
    QSet<QString> used;
    for (const TaskItem& task : tasks) {
        if (task.isOpen() && task.projectId)
            used.insert(*task.projectId);
    }
    QList<Project> shown;
    for (const Project& project : projects) {
        // An empty optional equals no id, so without a filter only the used categories pass.
        if (used.contains(project.id) || project.id == filter)
            shown.append(project);
    }
    return shown;
}

std::optional<QString> toggledFilter(const std::optional<QString>& filter, const QString& id)
{
    if (filter == id)
        return std::nullopt;
    return id;
}

std::optional<QString> filterAfterCategories(const std::optional<QString>& filter,
                                             const QList<Project>& projects)
{
    if (!filter)
        return std::nullopt;
    for (const Project& project : projects) {
        if (project.id == *filter)
            return filter;
    }
    return std::nullopt;
}

void CategoryFilterModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_) {
        connect(store_, &Store::tasksChanged, this, &CategoryFilterModel::refresh);
        connect(store_, &Store::projectsChanged, this, &CategoryFilterModel::followCategories);
    }
    emit storeChanged();
    refresh();
}

void CategoryFilterModel::setPanelState(PanelState* state)
{
    if (!rebind(state_, state, this))
        return;
    if (state_)
        connect(state_, &PanelState::projectFilterChanged, this, [this] {
            emit activeIdChanged();
            refresh();
        });
    emit stateChanged();
    emit activeIdChanged();
    refresh();
}

QString CategoryFilterModel::activeId() const
{
    return state_ ? state_->projectFilter().value_or(QString()) : QString();
}

void CategoryFilterModel::toggle(const QString& id)
{
    if (state_)
        state_->setProjectFilter(toggledFilter(state_->projectFilter(), id));
}

void CategoryFilterModel::followCategories()
{
    // The filter is corrected before the chips are built, so a deleted category cannot linger
    // through it. refresh() still has to follow, because a rename or new colour leaves the filter
    // unchanged.
    if (state_ && store_)
        state_->setProjectFilter(filterAfterCategories(state_->projectFilter(), store_->projects()));
    refresh();
}

void CategoryFilterModel::refresh()
{
    QVariantList chips;
    if (store_) {
        const std::optional<QString> filter = state_ ? state_->projectFilter() : std::nullopt;
        for (const Project& project : shownCategories(store_->tasks(), store_->projects(), filter)) {
            chips.append(QVariantMap{
                {QStringLiteral("id"), project.id},
                {QStringLiteral("name"), project.name},
                {QStringLiteral("color"), Palette::hex(project.color)},
                {QStringLiteral("icon"), project.icon},
            });
        }
    }
    // Lists compare by value. Moving the filter between two categories that both have open tasks
    // gives equal lists, so the strip stays and only activeId changes.
    if (chips == chips_)
        return;
    chips_ = chips;
    emit chipsChanged();
}

} // namespace moxiwell
