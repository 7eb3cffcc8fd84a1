// The published state: reload, changed() and the row readers.
#include "model/store.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace moxiwell {

// The text is compact JSON such as ["a","b"], or [] for no ids. Equal lists give equal text, which
// reload() relies on when it compares stored text to avoid decoding.
QString encodeIds(const QList<QString>& ids)
{
    QJsonArray array;
    for (const QString& id : ids)
        array.append(id);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<QString> decodeIds(const QString& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // Malformed JSON yields a null document, which is not an array and so also reads as empty.
    if (!doc.isArray())
        return {};
    const QJsonArray array = doc.array();
    QList<QString> out;
    out.reserve(array.size());
    for (const QJsonValue& v : array) {
        if (!v.isString())
            return {}; // not an array of strings: read as empty
        out.append(v.toString());
    }
    return out;
}

// Reads columns by number, so the order here must match the SELECT in reload(), from id at 0 to
// remind_before at 8.
TaskItem Store::readTask(const Statement& row, const QHash<QString, QList<Subtask>>& subtasks)
{
    TaskItem t;
    t.id = row.text(0);
    t.title = row.text(1);
    t.notes = row.text(2);
    const qint64 priority = row.integer(3);
    // 1 is low and 3 is high; any other number reads as normal.
    t.priority = priority == 1 ? Priority::Low : priority == 3 ? Priority::High : Priority::Normal;
    t.projectId = row.optText(4);
    t.createdAt = row.integer(5);
    t.completedAt = row.optInteger(6);
    t.dueAt = row.optInteger(7);
    t.remindBefore = row.optInteger(8);
    t.subtasks = subtasks.value(t.id);
    return t;
}

// Each part is replaced and then announced before the next is read, so a handler of
// projectsChanged still sees the previous tasks and groups.
void Store::reload(qint64 now)
{
    {
        QList<Project> projects;
        Statement q = prepare("SELECT id, name, color, icon FROM projects ORDER BY created_at");
        while (q.next())
            projects.append({q.text(0), q.text(1), q.text(2), q.text(3)});
        projects_ = std::move(projects);
        emit projectsChanged();
    }

    // Completed tasks stay loaded from the start of yesterday onwards; older ones are reached
    // through history().
    const qint64 startOfYesterday = calendar_.startOfDayAfter(now, -1);
    {
        // All subtasks are read in one query and sorted into lists by task, which spares a query
        // per task. Appending in position order keeps each list in order.
        QHash<QString, QList<Subtask>> subtasks;
        Statement s = prepare("SELECT task_id, id, title, done FROM subtasks ORDER BY position");
        while (s.next())
            subtasks[s.text(0)].append({s.text(1), s.text(2), s.integer(3) == 1});

        QList<TaskItem> tasks;
        Statement q = prepare("SELECT id, title, notes, priority, project_id, created_at, "
                              "completed_at, due_at, remind_before FROM tasks "
                              "WHERE completed_at IS NULL OR completed_at >= ?",
                              {startOfYesterday});
        while (q.next())
            tasks.append(readTask(q, subtasks));
        tasks_ = std::move(tasks);
        // The index holds positions in the old list, so it must be dropped before the signal lets
        // a handler look up a task.
        taskIndex_.reset();
        emit tasksChanged();
    }

    // Groups and saved orders whose stored text is unchanged keep the lists decoded before:
    // decoding costs more than reading, and the lists' readers then see the same lists
    // (shared, not equal copies), which they can tell at once.
    {
        QList<TaskGroup> groups;
        QList<QString> texts;
        bool same = true;
        Statement q = prepare("SELECT id, name, task_ids FROM task_groups ORDER BY created_at");
        while (q.next()) {
            const qsizetype at = groups.size();
            groups.append({q.text(0), q.text(1), {}});
            texts.append(q.text(2));
            // The bounds are tested before at() is called, and one difference keeps the flag false
            // for the rest of the loop. Both lists follow creation order, so row i is compared
            // with old group i.
            same = same && at < groups_.size() && at < groupTexts_.size()
                && groupTexts_.at(at) == texts.last() && groups_.at(at).id == groups.last().id
                && groups_.at(at).name == groups.last().name;
        }
        // The size test catches groups removed from the end: with three before and two unchanged
        // now, every comparison succeeds but 2 differs from 3. One difference decodes all the
        // lists again.
        if (!same || groups.size() != groups_.size()) {
            for (qsizetype i = 0; i < groups.size(); ++i)
                groups[i].taskIds = decodeIds(texts[i]);
            groups_ = std::move(groups);
            groupTexts_ = std::move(texts);
        }
        emit groupsChanged();
    }

    {
        QList<qint64> completions;
        // Open tasks drop out without a test of their own, because NULL fails the comparison.
        Statement q = prepare("SELECT completed_at FROM tasks WHERE completed_at >= ?",
                              {calendar_.addDays(now, -126)});
        while (q.next())
            completions.append(q.integer(0));
        completions_ = std::move(completions);
        emit completionsChanged();
    }

    {
        Orders orders;
        QHash<QString, QString> texts;
        Statement q = prepare("SELECT key, value FROM settings WHERE key LIKE 'order:%'");
        while (q.next()) {
            // Cuts off the six characters of "order:", so "order:today" becomes "today", the
            // section name setOrder() was given.
            const QString key = q.text(0).mid(6);
            const QString text = q.text(1);
            const auto before = orders_.constFind(key);
            // The old list is reused only if the section was known and its text is identical.
            orders.insert(key, before != orders_.cend() && orderTexts_.value(key) == text
                                   ? *before
                                   : decodeIds(text));
            texts.insert(key, text);
        }
        // The maps are built afresh, so a section whose row is gone disappears from them.
        orders_ = std::move(orders);
        orderTexts_ = std::move(texts);
        emit ordersChanged();
    }
}

// For edits made through this store: the state is read again before the callbacks, so onChange
// receives the new tasks.
void Store::changed()
{
    reload(now());
    if (onChange)
        onChange(tasks_);
    if (onEdit)
        onEdit();
}

// For changes that did not start as a user edit: it publishes like changed() but leaves out
// onEdit, so the two kinds stay distinguishable.
void Store::remoteChanged()
{
    reload(now());
    if (onChange)
        onChange(tasks_);
}

std::optional<Project> Store::project(const std::optional<QString>& id) const
{
    if (!id)
        return std::nullopt;
    for (const Project& p : projects_) {
        if (p.id == *id)
            return p;
    }
    return std::nullopt;
}

// The pointer leads into the task list and is valid until the next reload replaces it; use task()
// for a copy that outlives that. The index is built on the first lookup after a reload, so a
// reload with no lookups costs nothing extra.
const TaskItem* Store::findTask(const QString& id) const
{
    if (!taskIndex_) {
        taskIndex_.emplace(tasks_.size());
        for (qsizetype i = 0; i < tasks_.size(); ++i)
            taskIndex_->insert(tasks_.at(i).id, i); // a repeated id: the first one wins
    }
    const qsizetype at = taskIndex_->find(id);
    return at < 0 ? nullptr : &tasks_.at(at);
}

std::optional<TaskItem> Store::task(const QString& id) const
{
    if (const TaskItem* found = findTask(id))
        return *found;
    return std::nullopt;
}

} // namespace moxiwell
