/*
 * Holds a copy of one task with its project and meta line, and turns the row's gestures into calls
 * on the store and the panel state. Changes in the store's data, the task id or the
 * clock-dependent text go through refresh, which sends taskChanged only if the copy differs.
 * Changes in expansion or selection skip the look-up and send rowChanged alone. The actions do not
 * edit the copy: they write to the store, whose tasksChanged leads back to refresh.
 */
#include "panel/row/task_row_model.h"

#include "app/controls/rebind.h"
#include "app/theme/palette.h"
#include "app/window/panel_state.h"
#include "model/store.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

namespace moxiwell {

TaskRowModel::TaskRowModel(QObject* parent) : QObject(parent)
{
    // The category colour falls back on the accent, which differs by appearance.
    connect(Palette::instance(), &Palette::lightChanged, this, &TaskRowModel::taskChanged);
}

void TaskRowModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_) {
        connect(store_, &Store::tasksChanged, this, &TaskRowModel::refresh);
        connect(store_, &Store::projectsChanged, this, &TaskRowModel::refresh);
    }
    emit inputsChanged();
    refresh();
}

void TaskRowModel::setPanelState(PanelState* state)
{
    if (!rebind(state_, state, this))
        return;
    if (state_) {
        connect(state_, &PanelState::expandedChanged, this, &TaskRowModel::rowChanged);
        connect(state_, &PanelState::selectedChanged, this, &TaskRowModel::rowChanged);
        // "Overdue" and "today" move with the clock: fresh each time the panel opens.
        connect(state_, &PanelState::openCountChanged, this, &TaskRowModel::refresh);
    }
    emit inputsChanged();
    refresh();
}

// The last argument is true for the inputs that shape the copy: the id picks the task and timeOnly
// alters its due text. The other three are read only by the rowChanged getters, so no look-up is
// needed.
void TaskRowModel::setTaskId(const QString& id) { setInput(taskId_, id, true); }
void TaskRowModel::setTimeOnly(bool v) { setInput(timeOnly_, v, true); }
void TaskRowModel::setLinkable(bool v) { setInput(linkable_, v, false); }
void TaskRowModel::setLinking(bool v) { setInput(linking_, v, false); }
void TaskRowModel::setHovering(bool v) { setInput(hovering_, v, false); }

void TaskRowModel::refresh()
{
    if (store_) {
        // The store's task by its id (an index look-up); a task gone from the store keeps
        // showing its last copy.
        static const TaskItem none;
        const TaskItem* stored = store_->findTask(taskId_);
        // The id check limits keeping to the same task: after a switch to an id the store does not
        // have, the row becomes empty instead of showing the previous task.
        const bool kept = found_ && task_.id == taskId_;
        const bool found = stored || kept;
        // Refers into the store, to task_ itself or to the empty task. It is last read before
        // taskChanged goes out, so a handler may change the store.
        const TaskItem& task = stored ? *stored : kept ? task_ : none;
        std::optional<Project> project = store_->project(task.projectId);
        MetaLine meta = metaLine(task, project, timeOnly_, store_->now(), store_->calendar());
        // meta is compared as well because it depends on the clock: past midnight an unchanged
        // task can become overdue.
        if (found != found_ || task != task_ || project != project_ || meta != meta_) {
            found_ = found;
            task_ = task;
            project_ = std::move(project);
            meta_ = std::move(meta);
            emit taskChanged();
        }
    }
    // Sent even when the copy is unchanged or there is no store, since a new panel state also ends
    // up here and alters expanded and selected.
    emit rowChanged();
}

QColor TaskRowModel::categoryColor() const
{
    return project_ ? Palette::hex(project_->color) : Palette::instance()->accent();
}

QColor TaskRowModel::projectColor() const
{
    return meta_.project ? Palette::hex(meta_.project->color) : QColor();
}

QString TaskRowModel::dueIcon() const
{
    if (!meta_.due)
        return {};
    return meta_.due->reminder ? QStringLiteral("bell.fill") : QStringLiteral("calendar");
}

bool TaskRowModel::expanded() const
{
    return state_ && found_ && state_->expanded() == task_.id;
}

bool TaskRowModel::selecting() const
{
    return state_ && isSelecting(linkable_, !state_->selected().isEmpty());
}

bool TaskRowModel::selected() const
{
    return state_ && found_ && state_->selected().contains(task_.id);
}

Trailing TaskRowModel::trailing() const
{
    // The getters for the single controls each call this afresh, so they follow from the same rule
    // and cannot disagree.
    return trailingControls(linkable_, task_.isOpen(), hovering_, selecting(), linking_);
}

QVariantList TaskRowModel::peekLines() const
{
    QVariantList lines;
    for (const Subtask& s : subtaskPeek(task_.subtasks).lines) {
        lines.append(QVariantMap{{QStringLiteral("id"), s.id},
                                 {QStringLiteral("title"), s.title},
                                 {QStringLiteral("done"), s.done}});
    }
    return lines;
}

void TaskRowModel::tap()
{
    if (!state_ || !found_)
        return;
    if (rowTap(selecting()) == RowTap::ToggleSelection) {
        toggleSelection();
        return;
    }
    state_->setExpanded(expanded() ? std::nullopt : std::optional<QString>(task_.id));
}

void TaskRowModel::toggleDone()
{
    if (!store_ || !found_)
        return;
    const TaskItem task = task_; // the store's reload replaces task_
    const bool wasOpen = task.isOpen();
    // wasOpen serves as the new done value: true completes an open task, false reopens a done one.
    // Reopening leaves justDone as it was.
    store_->setDone(task.id, wasOpen);
    if (wasOpen && state_)
        state_->setJustDone(JustDone{task.id, task.title});
}

void TaskRowModel::toggleSelection()
{
    if (!state_ || !found_)
        return;
    QSet<QString> selected = state_->selected();
    // remove reports whether the id was there, so a selected task is taken out and any other is
    // added. The set is a local copy, and nothing changes until setSelected.
    if (!selected.remove(task_.id))
        selected.insert(task_.id);
    state_->setSelected(selected);
}

void TaskRowModel::toggleSubtask(const QString& subtaskId)
{
    if (!store_ || !found_)
        return;
    if (const std::optional<TaskItem> changed = withSubtaskToggled(task_, subtaskId))
        store_->update(*changed);
}

void TaskRowModel::copyTitle() const { QGuiApplication::clipboard()->setText(task_.title); }

void TaskRowModel::copyDetails() const { QGuiApplication::clipboard()->setText(copyText(task_)); }

void TaskRowModel::drag(QPointF start, QPointF location, QPointF translation, bool ended)
{
    if (!found_ || !dragsAct(task_))
        return;
    // Copied first, so that the controller gets the id the step began with even if a reorder
    // handler changes the store and task_ is replaced.
    const QString id = task_.id;
    if (!ended) {
        if (state_)
            state_->requestDragTask(id, false);
        emit reorder(start, location, translation, false);
    } else {
        emit reorder(start, location, translation, true);
        if (state_)
            state_->requestDragTask(id, true);
    }
}

} // namespace moxiwell
