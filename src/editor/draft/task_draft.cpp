/*
 * Carries a form's edits to the store and the store's changes back to the form. A setter goes
 * through edit(), which changes a copy of the shown value, marks the touched fields in pending_
 * and, outside compose mode, calls save(). Both save() and storePublished() merge base_, draft_
 * and the store's copy, then hand the result to adopt(), which updates the subtask rows before it
 * emits changed. base_ has to follow the store after each merge, or the next one would take old
 * store changes for new ones.
 */
#include "editor/draft/task_draft.h"

#include "app/controls/rebind.h"
#include "model/store.h"

namespace moxiwell {

TaskDraft::TaskDraft(QObject* parent) : QObject(parent) {}

void TaskDraft::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_)
        connect(store_, &Store::tasksChanged, this, &TaskDraft::storePublished);
    emit storeChanged();
    load();
}

void TaskDraft::setTaskId(const QString& id)
{
    if (taskId_ == id)
        return;
    taskId_ = id;
    emit taskIdChanged();
    load();
}

void TaskDraft::setCompose(bool compose)
{
    if (compose_ == compose)
        return;
    compose_ = compose;
    emit composeChanged();
    load();
}

TaskItem TaskDraft::shown() const
{
    return compose_ && capture_ ? capture_->applied(draft_) : draft_;
}

void TaskDraft::setTask(const TaskItem& task)
{
    base_ = task;
    pending_ = {};
    capture_.reset();
    adopt(task);
}

void TaskDraft::setCapture(const std::optional<Capture>& capture)
{
    if (capture_ == capture)
        return;
    const TaskItem before = shown();
    capture_ = capture;
    if (shown() != before)
        emit changed();
}

void TaskDraft::load()
{
    if (compose_ || !store_ || taskId_.isEmpty())
        return;
    TaskItem task;
    // The placeholder carries the id because save() and deleteTask() pass the task's own id to the
    // store.
    task.id = taskId_;
    setTask(storeCopy().value_or(task));
}

std::optional<TaskItem> TaskDraft::storeCopy() const
{
    if (!store_)
        return std::nullopt;
    // Without a taskId, a task given through setTask is looked up by its own id.
    return store_->task(taskId_.isEmpty() ? draft_.id : taskId_);
}

void TaskDraft::adopt(const TaskItem& task)
{
    // Taken before draft_ is replaced, so that changed is emitted only when the visible value
    // differs. The rows are set first: a handler of changed then finds them in step with the title
    // and the other fields.
    const TaskItem before = shown();
    draft_ = task;
    subtasks_.set(shown().subtasks);
    if (shown() != before)
        emit changed();
}

template <typename Edit> void TaskDraft::edit(Edit&& change)
{
    const TaskItem before = shown();
    TaskItem next = before;
    // The callbacks compare against the shown value and set their pending marks here, before
    // save() below reads them.
    change(next);
    if (next == before)
        return; // value equality: nothing to save
    // In compose mode, if the line shows priority 3 over a draft of 2 and the user edits the
    // notes, only the notes enter the draft and its priority stays 2.
    draft_ = compose_ ? withEdits(draft_, before, next) : std::move(next);
    subtasks_.set(shown().subtasks);
    emit changed();
    emit edited();
    if (!compose_)
        save();
}

void TaskDraft::save()
{
    if (!store_)
        return;
    // The task may be missing from the published list (deleted, or completed before
    // yesterday): then the last copy seen stands in for the store's.
    const TaskItem theirs = storeCopy().value_or(base_);
    // If the user retitled "Milk" to "Oat milk" while the store went from priority 2 to 3, the
    // merged task has "Oat milk" and priority 3. The form adopts it before the write, so it shows
    // what is sent.
    const TaskItem merged = mergeDraft(base_, draft_, theirs, pending_);
    adopt(merged);
    if (trimSpaces(merged.title).isEmpty())
        return; // kept pending until a change with a title
    // The store's callbacks may end this editor (a row leaving its list); stop if so.
    const QPointer<TaskDraft> alive(this);
    // tasksChanged may arrive while update() runs. The flag makes storePublished() ignore it, as
    // base_ and pending_ still describe the state before this save.
    saving_ = true;
    store_->update(merged);
    if (!alive)
        return;
    saving_ = false;
    pending_ = {};
    // Read back because the store may have normalised the text. If "Milk " is stored as "Milk",
    // base_ and the store agree at the next merge, and the trailing space survives in the field
    // being typed in.
    base_ = storeCopy().value_or(merged);
}

void TaskDraft::storePublished()
{
    if (saving_ || compose_)
        return;
    const std::optional<TaskItem> theirs = storeCopy();
    if (!theirs)
        return; // gone: the form keeps what it shows
    const TaskItem merged = mergeDraft(base_, draft_, *theirs, pending_);
    // Moved on only after the merge, which needs the old base to tell what the store changed.
    // pending_ is left alone: changes held back by a blank title still have to be written.
    base_ = *theirs;
    adopt(merged);
}

void TaskDraft::setTitle(const QString& title)
{
    edit([&](TaskItem& t) {
        if (t.title != title)
            pending_.title = true;
        t.title = title;
    });
}

void TaskDraft::setNotes(const QString& notes)
{
    edit([&](TaskItem& t) {
        if (t.notes != notes)
            pending_.notes = true;
        t.notes = notes;
    });
}

void TaskDraft::setPriority(int raw)
{
    // A number that is no priority is ignored and the form keeps its value.
    const std::optional<Priority> p = priorityFromRaw(raw);
    if (!p)
        return;
    edit([&](TaskItem& t) {
        if (t.priority != *p)
            pending_.priority = true;
        t.priority = *p;
    });
}

void TaskDraft::setProjectId(const QString& id)
{
    setProject(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

void TaskDraft::setProject(const std::optional<QString>& id)
{
    edit([&](TaskItem& t) {
        if (t.projectId != id)
            pending_.project = true;
        t.projectId = id;
    });
}

void TaskDraft::setSchedule(std::optional<qint64> dueAt, std::optional<qint64> remindBefore)
{
    edit([&](TaskItem& t) {
        // Each field is marked by its own comparison. setDueAt passes the shown reminder back
        // unchanged, so the reminder stays unmarked and goes on following the store.
        if (t.dueAt != dueAt)
            pending_.due = true;
        if (t.remindBefore != remindBefore)
            pending_.remindBefore = true;
        t.dueAt = dueAt;
        t.remindBefore = remindBefore;
    });
}

void TaskDraft::setDueAt(qint64 ms)
{
    setSchedule(ms, shown().remindBefore);
}

void TaskDraft::clearDue()
{
    setSchedule(std::nullopt, std::nullopt);
}

void TaskDraft::setRemindBefore(qint64 minutes)
{
    setSchedule(shown().dueAt, minutes);
}

void TaskDraft::clearReminder()
{
    setSchedule(shown().dueAt, std::nullopt);
}

bool TaskDraft::addSubtask(const QString& text)
{
    const QString title = trimSpaces(text);
    if (title.isEmpty())
        return false;
    edit([&](TaskItem& t) {
        const Subtask s{makeId(), title, false};
        // Marks the new row as the user's own change, with a fresh id the store has not seen.
        pending_.subtaskTitles.insert(s.id);
        t.subtasks.append(s);
    });
    return true;
}

void TaskDraft::renameSubtask(const QString& id, const QString& title)
{
    edit([&](TaskItem& t) {
        for (Subtask& s : t.subtasks) {
            if (s.id == id && s.title != title) {
                s.title = title;
                pending_.subtaskTitles.insert(id);
            }
        }
    });
}

void TaskDraft::toggleSubtask(const QString& id)
{
    edit([&](TaskItem& t) {
        for (Subtask& s : t.subtasks) {
            if (s.id == id) {
                s.done = !s.done;
                pending_.subtaskDone.insert(id);
            }
        }
    });
}

void TaskDraft::removeSubtask(const QString& id)
{
    edit([&](TaskItem& t) {
        const qsizetype removed =
            t.subtasks.removeIf([&](const Subtask& s) { return s.id == id; });
        // A removal replaces earlier marks for the same subtask, since there is no title or tick
        // left to write. An unknown id leaves nothing pending.
        if (removed > 0) {
            pending_.subtasksRemoved.insert(id);
            pending_.subtaskTitles.remove(id);
            pending_.subtaskDone.remove(id);
        }
    });
}

void TaskDraft::deleteTask()
{
    if (compose_ || !store_ || draft_.id.isEmpty())
        return;
    store_->deleteTask(draft_.id);
}

} // namespace moxiwell
