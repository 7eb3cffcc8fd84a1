/*
 * Builds a plain snapshot of one task for a desk card and keeps it current. Store publications, a
 * timer and changed inputs all lead to refresh(), which looks the task up by id, builds a new
 * snapshot and announces it only if it differs from the last. The card's actions do not edit the
 * snapshot: they write to the store, and the card follows when the store publishes. Whether the
 * done button works depends on the ghost flag, the finishing flag and the snapshot's open flag
 * together, so a change to one of them must emit canCompleteChanged.
 */
#include "world/desk/desk_card.h"

#include "app/theme/color.h"
#include "app/theme/formatters.h"
#include "model/store.h"

#include <QPointer>

namespace moxiwell {

DeskCardContent deskCardContent(const TaskItem* task, const std::optional<Project>& project,
                                qint64 nowMs, const Calendar& calendar)
{
    DeskCardContent c;
    // Without a task the defaults stand: not found, not open and not expandable, so the done
    // button is off.
    if (!task)
        return c;
    c.found = true;
    c.open = !task->completedAt;
    c.title = task->title;
    c.notes = task->notes;
    // The project must be the one the task names. A missing or different project leaves
    // hasCategory false and the category fields empty.
    if (task->projectId && project && project->id == *task->projectId) {
        c.hasCategory = true;
        c.categoryName = project->name;
        c.categoryIcon = project->icon;
        c.color = colorFromHex(project->color);
    }
    c.high = task->priority == Priority::High;
    if (task->dueAt) {
        const qint64 due = *task->dueAt;
        c.hasDue = true;
        // A due moment equal to now is not yet overdue.
        c.overdue = due < nowMs;
        c.dueIcon = task->remindBefore ? QStringLiteral("bell.fill") : QStringLiteral("calendar");
        c.dueText = relativeDueText(due, nowMs, calendar);
        // A due without a time of day gets no countdown, and neither does an overdue one.
        if (!c.overdue && hasTime(due, calendar))
            c.countdown = QStringLiteral("· ") + countdownText(due, nowMs);
    }
    c.subtasks = task->subtasks;
    // Subtasks done, open, done give the segments true, false, true and the progress "2/3".
    // Without subtasks the progress stays empty rather than "0/0".
    int done = 0;
    for (const Subtask& s : task->subtasks) {
        c.segments.append(s.done);
        done += s.done ? 1 : 0;
    }
    if (!task->subtasks.isEmpty())
        c.progress = QStringLiteral("%1/%2").arg(done).arg(task->subtasks.size());
    c.expandable = !task->notes.isEmpty() || !task->subtasks.isEmpty();
    return c;
}

DeskCardModel::DeskCardModel(QObject* parent) : QObject(parent)
{
    minute_.setInterval(30'000);
    connect(&minute_, &QTimer::timeout, this, &DeskCardModel::refresh);
    minute_.start();
}

void DeskCardModel::setStore(Store* store)
{
    if (store_ == store)
        return;
    // Only the two connections to the old store are cut. On the first call the handles are still
    // empty and disconnecting them does nothing.
    disconnect(storeTasks_);
    disconnect(storeProjects_);
    store_ = store;
    if (store_) {
        storeTasks_ = connect(store_, &Store::tasksChanged, this, &DeskCardModel::refresh);
        storeProjects_ = connect(store_, &Store::projectsChanged, this, &DeskCardModel::refresh);
    }
    emit inputsChanged();
    refresh();
}

void DeskCardModel::setTaskId(const QString& id)
{
    if (taskId_ == id)
        return;
    taskId_ = id;
    emit inputsChanged();
    refresh();
}

void DeskCardModel::setGhost(bool ghost)
{
    if (ghost_ == ghost)
        return;
    ghost_ = ghost;
    emit inputsChanged();
    emit canCompleteChanged();
}

void DeskCardModel::setExpanded(bool expanded)
{
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    emit expandedChanged();
}

// Returns null without a store or when no task has the id. Callers use the pointer at once and do
// not keep it across a store change.
const TaskItem* DeskCardModel::task() const
{
    if (!store_)
        return nullptr;
    for (const TaskItem& t : store_->tasks()) {
        if (t.id == taskId_)
            return &t;
    }
    return nullptr;
}

void DeskCardModel::refresh()
{
    DeskCardContent content;
    if (const TaskItem* t = task())
        content = deskCardContent(t, store_->project(t->projectId), store_->now(),
                                  store_->calendar());
    if (content == content_)
        return;
    // Read before content_ is replaced, because canComplete() depends on the open flag and its
    // signal is sent only when that flag flips.
    const bool wasOpen = content_.open;
    content_ = std::move(content);
    emit contentChanged();
    if (content_.open != wasOpen)
        emit canCompleteChanged();
}

QVariantList DeskCardModel::segments() const
{
    QVariantList list;
    for (bool done : content_.segments)
        list.append(done);
    return list;
}

QVariantList DeskCardModel::subtasks() const
{
    QVariantList list;
    for (const Subtask& s : content_.subtasks)
        list.append(QVariantMap{{QStringLiteral("id"), s.id},
                                {QStringLiteral("title"), s.title},
                                {QStringLiteral("done"), s.done}});
    return list;
}

void DeskCardModel::complete()
{
    if (!canComplete())
        return;
    // Set before the signals go out, so canComplete() is already false when handlers run and a
    // second tap returns early.
    finishing_ = true;
    emit finishingChanged();
    emit canCompleteChanged();
    // Held by the store, not by the card: a widget closed meanwhile still completes its task.
    // A task completed elsewhere in the meantime keeps the moment it was completed.
    const QPointer<Store> store(store_);
    const QString id = taskId_;
    if (!store)
        return;
    // The store is the timer's context object, so the call is dropped if the store is destroyed
    // first. The id is captured by value because the card may be gone by then.
    QTimer::singleShot(finishDelay_, store.data(), [store, id] {
        if (!store)
            return;
        for (const TaskItem& t : store->tasks()) {
            if (t.id == id && !t.completedAt)
                store->setDone(id, true);
        }
    });
}

void DeskCardModel::toggleExpanded()
{
    setExpanded(!expanded_);
    // Queued, so handlers of expandedChanged have run before the window is asked to refit.
    QTimer::singleShot(0, this, &DeskCardModel::resizeRequested);
}

void DeskCardModel::toggleSubtask(const QString& subtaskId)
{
    const TaskItem* t = task();
    if (!t)
        return;
    // An empty result means there is nothing to write, and the store is left untouched.
    if (const std::optional<TaskItem> changed = withSubtaskToggled(*t, subtaskId))
        store_->update(*changed);
}

} // namespace moxiwell
