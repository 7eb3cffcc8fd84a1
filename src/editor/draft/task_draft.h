#pragma once

#include "editor/draft/draft_merge.h"
#include "editor/draft/subtask_model.h"
#include "model/capture.h"
#include "model/store.h"
#include "model/records.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {


// The task a form edits: every control of the form writes through this object, and QML
// binds to its properties.
//
// Editing a stored task (compose false, store and taskId set): the draft starts as the
// store's copy of the task, and every change that leaves it different saves at once through
// Store::update: the fields the user changed in this form are written onto the store's
// current copy of the task (see mergeDraft), so a change that reached the store meanwhile
// (a sync pull, a subtask ticked elsewhere, a calendar import) is kept. Fields the user did
// not change follow the store whenever it publishes. A blank title saves nothing: the
// changes stay pending and are written with the next change whose title is not blank; they
// are lost if the form goes away first.
//
// Compose mode (compose true): the capture field's draft; nothing reaches the store. The
// capture field lays its parsed line over the draft (setCapture): the form then shows the
// line's title, due, category and high priority, and an edit stores only the fields it
// changed into the draft (see withEdits), so what the line names never sticks in it.
//
// Main thread only.
class TaskDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString taskId READ taskId WRITE setTaskId NOTIFY taskIdChanged)
    Q_PROPERTY(bool compose READ compose WRITE setCompose NOTIFY composeChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY changed)
    // 1 low, 2 normal, 3 high
    Q_PROPERTY(int priority READ priority WRITE setPriority NOTIFY changed)
    // empty for no category
    Q_PROPERTY(QString projectId READ projectId WRITE setProjectId NOTIFY changed)
    Q_PROPERTY(bool hasDue READ hasDue NOTIFY changed)
    Q_PROPERTY(qint64 dueAt READ dueAt NOTIFY changed) // 0 without a due
    Q_PROPERTY(qint64 remindBefore READ remindBefore NOTIFY changed) // 0 without a reminder
    Q_PROPERTY(moxiwell::SubtaskModel* subtasks READ subtasks CONSTANT)

public:
    explicit TaskDraft(QObject* parent = nullptr);

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] QString taskId() const { return taskId_; }
    // Takes the store's copy of the task with this id (an empty task when there is none).
    void setTaskId(const QString& id);
    [[nodiscard]] bool compose() const { return compose_; }
    void setCompose(bool compose);

    // The value the form shows: the draft, with the capture laid over it in compose mode.
    [[nodiscard]] TaskItem shown() const;
    // The draft itself.
    [[nodiscard]] const TaskItem& task() const { return draft_; }
    // Starts afresh on this task: nothing pending, no capture laid over it.
    void setTask(const TaskItem& task);
    // Compose mode: the parsed line shown over the draft (absent: none).
    void setCapture(const std::optional<Capture>& capture);

    [[nodiscard]] QString title() const { return shown().title; }
    void setTitle(const QString& title);
    [[nodiscard]] QString notes() const { return shown().notes; }
    void setNotes(const QString& notes);
    [[nodiscard]] int priority() const { return rawValue(shown().priority); }
    void setPriority(int raw);
    [[nodiscard]] QString projectId() const { return shown().projectId.value_or(QString()); }
    void setProjectId(const QString& id);
    void setProject(const std::optional<QString>& id);
    [[nodiscard]] bool hasDue() const { return shown().dueAt.has_value(); }
    [[nodiscard]] qint64 dueAt() const { return shown().dueAt.value_or(0); }
    [[nodiscard]] qint64 remindBefore() const { return shown().remindBefore.value_or(0); }
    [[nodiscard]] SubtaskModel* subtasks() { return &subtasks_; }

    // Due and reminder in one change (one save): the date row writes through this.
    void setSchedule(std::optional<qint64> dueAt, std::optional<qint64> remindBefore);
    Q_INVOKABLE void setDueAt(qint64 ms);
    Q_INVOKABLE void clearDue(); // the due and the reminder
    Q_INVOKABLE void setRemindBefore(qint64 minutes);
    Q_INVOKABLE void clearReminder();

    // Appends a subtask with the text trimmed of spaces and tabs; false (nothing added) when
    // nothing is left.
    Q_INVOKABLE bool addSubtask(const QString& text);
    Q_INVOKABLE void renameSubtask(const QString& id, const QString& title);
    Q_INVOKABLE void toggleSubtask(const QString& id);
    Q_INVOKABLE void removeSubtask(const QString& id);
    // Deletes the task from the store at once (never in compose mode).
    Q_INVOKABLE void deleteTask();

    [[nodiscard]] const DraftChanges& pending() const { return pending_; }

signals:
    void storeChanged();
    void taskIdChanged();
    void composeChanged();
    // Any change of what the form shows: a user's edit, setTask, setCapture, the store.
    void changed();
    // A user's edit in the form only (after `changed`); a host that keeps its own draft (the
    // capture field) mirrors task() from here.
    void edited();

private:
    // Applies a user's change to the shown value; saves when it left the draft different.
    template <typename Edit> void edit(Edit&& change);
    void load();
    void save();
    void storePublished();
    void adopt(const TaskItem& task);
    [[nodiscard]] std::optional<TaskItem> storeCopy() const;

    QPointer<Store> store_;
    QString taskId_;
    bool compose_ = false;
    bool saving_ = false;
    TaskItem base_;
    TaskItem draft_;
    DraftChanges pending_;
    std::optional<Capture> capture_;
    SubtaskModel subtasks_;
};

} // namespace moxiwell
