// The user's edits: tasks, subtasks, groups, categories and manual orders.
#include "model/store.h"

#include <QSet>

#include <sqlite3.h>

namespace moxiwell {

namespace {

// The ids in order, later repeats dropped.
QList<QString> distinct(const QList<QString>& ids)
{
    // The set answers the membership test while the list keeps the order, so [a, b, a] gives [a,
    // b].
    QList<QString> out;
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

// Keeps the order of the list and ignores ids it does not hold: [a, b, c] without [b, x] gives [a,
// c].
QList<QString> without(const QList<QString>& list, const QList<QString>& ids)
{
    QList<QString> out;
    for (const QString& id : list) {
        if (!ids.contains(id))
            out.append(id);
    }
    return out;
}

// Stops at the first shared id; an empty id list gives false, so no group is touched for it.
bool listsAny(const TaskGroup& g, const QList<QString>& ids)
{
    for (const QString& id : ids) {
        if (g.taskIds.contains(id))
            return true;
    }
    return false;
}

} // namespace

// The category of a task is written as "(SELECT id FROM projects WHERE id = ?)": a category
// deleted meanwhile (by a sync pull or another process) is stored as no category, checked in
// the same statement as the write, so the foreign key never stops the program.
std::optional<QString> Store::addTask(const Capture& capture)
{
    return addTask(capture, QString(), {});
}

std::optional<QString> Store::addTask(const Capture& capture, const QString& notes,
                                      const QList<Subtask>& subtasks)
{
    // The title is checked before an id is made or a transaction opened, so a blank one leaves the
    // database and the published state as they were.
    const QString title = trimSpaces(capture.title);
    if (title.isEmpty())
        return std::nullopt;
    const QString id = makeId();
    exec("BEGIN IMMEDIATE");
    // The effort is the literal 1, which satisfies the table's CHECK; the other values are bound
    // in the order of the column list.
    run("INSERT INTO tasks (id, project_id, title, notes, effort, priority, due_at, "
        "remind_before, created_at) VALUES (?, (SELECT id FROM projects WHERE id = ?), ?, ?, "
        "1, ?, ?, ?, ?)",
        {id, sqlOptional(capture.projectId), title, notes, qint64(capture.priority),
         sqlOptional(capture.dueAt), sqlOptional(capture.remindBefore), now()});
    writeSubtasks(id, subtasks);
    exec("COMMIT");
    // Comes after COMMIT because the reload raises signals and callbacks: a handler that edits the
    // store opens its own transaction, and SQLite does not nest BEGIN.
    changed();
    return id;
}

void Store::update(const TaskItem& task)
{
    const QString title = trimSpaces(task.title);
    if (title.isEmpty())
        return;
    exec("BEGIN IMMEDIATE");
    writeTaskBody(task, title);
    exec("COMMIT");
    changed();
}

// Opens no transaction, so the caller must hold one, and it expects a title already trimmed and
// not blank. The completion time, effort and creation time are left alone.
void Store::writeTaskBody(const TaskItem& task, const QString& title)
{
    // Without a due date the reminder is stored as NULL whatever the task carries. The row count
    // tested below belongs to the latest statement, so no other write may come between the two;
    // SQLite leaves rows changed by triggers out of that count.
    run("UPDATE tasks SET title = ?, notes = ?, priority = ?, "
        "project_id = (SELECT id FROM projects WHERE id = ?), due_at = ?, "
        "remind_before = ? WHERE id = ?",
        {title, task.notes, qint64(rawValue(task.priority)), sqlOptional(task.projectId),
         sqlOptional(task.dueAt), task.dueAt ? sqlOptional(task.remindBefore) : sqlNull(),
         task.id});
    // The task was deleted while its editor was open: its subtasks would have no parent.
    if (sqlite3_changes(db_) == 0)
        return;
    // The subtasks are replaced as a whole, which covers removed, edited and reordered ones alike.
    // With the triggers active, the delete leaves a tombstone for each old id and inserting the
    // same id again removes it, so only subtasks really dropped keep one.
    run("DELETE FROM subtasks WHERE task_id = ?", {task.id});
    writeSubtasks(task.id, task.subtasks);
}

void Store::writeSubtasks(const QString& taskId, const QList<Subtask>& subtasks)
{
    QSet<QString> written;
    // The position is the index in the given list, so skipped entries leave gaps: [A, blank, B] is
    // stored at 0 and 2. Readers sort by it, so gaps do no harm.
    for (qsizetype i = 0; i < subtasks.size(); ++i) {
        const Subtask& s = subtasks.at(i);
        // A blank entry's id is not remembered, so a later entry with that id and a real title is
        // still written. Trimming serves the test alone; the title is stored as given.
        if (trimSpaces(s.title).isEmpty() || written.contains(s.id))
            continue; // blank, or a repeated id: the first occurrence wins
        written.insert(s.id);
        run("INSERT INTO subtasks (id, task_id, title, done, position) VALUES (?, ?, ?, ?, ?)",
            {s.id, taskId, s.title, qint64(s.done ? 1 : 0), qint64(i)});
    }
}

// Completing a task that is already done replaces its completion time with the current one;
// undoing it stores NULL, which is how open tasks are recognised.
void Store::setDone(const QString& id, bool done)
{
    run("UPDATE tasks SET completed_at = ? WHERE id = ?",
        {done ? SqlValue(now()) : sqlNull(), id});
    changed();
}

void Store::deleteTask(const QString& id)
{
    // The calendar note and the deletion commit together: a kill in between can neither
    // note a task that survives nor delete one without its note.
    exec("BEGIN IMMEDIATE");
    // Read before the row goes, since the calendar note needs the due date; it stays empty when
    // the task has none or no longer exists.
    std::optional<qint64> due;
    {
        Statement q = prepare("SELECT due_at FROM tasks WHERE id = ?", {id});
        if (fetch(q))
            due = q.optInteger(0);
    }
    noteCalendarDeletion(id, due);
    deleteTaskRow(id);
    exec("COMMIT");
    changed();
}

// Needs the caller's transaction. Subtasks go through the foreign key's cascade, but groups hold
// their members as JSON text, so the id must be taken out of them here.
void Store::deleteTaskRow(const QString& id)
{
    run("DELETE FROM tasks WHERE id = ?", {id});
    for (const TaskGroup& g : std::as_const(groups_)) {
        if (g.taskIds.contains(id))
            saveGroupIds(g.id, without(g.taskIds, {id}));
    }
}

// A group needs at least two members: [a, b] without a leaves one, and the row is deleted instead
// of updated. The published groups do not change until the next reload, which lets callers loop
// over them while saving.
void Store::saveGroupIds(const QString& groupId, const QList<QString>& ids)
{
    if (ids.size() > 1)
        run("UPDATE task_groups SET task_ids = ? WHERE id = ?", {encodeIds(ids), groupId});
    else
        run("DELETE FROM task_groups WHERE id = ?", {groupId});
}

Store::GroupResult Store::group(const QList<QString>& requested, const std::optional<QString>& into)
{
    // A repeated id would appear twice in the member list: keep its first occurrence.
    const QList<QString> ids = distinct(requested);
    std::optional<TaskGroup> receiver;
    if (into) {
        for (const TaskGroup& g : std::as_const(groups_)) {
            if (g.id == *into) {
                receiver = g;
                break;
            }
        }
    }
    // With no target given, or one that is not among the loaded groups, the oldest group already
    // holding one of the ids receives the rest.
    if (!receiver) {
        for (const TaskGroup& g : std::as_const(groups_)) {
            if (listsAny(g, ids)) {
                receiver = g;
                break;
            }
        }
    }
    GroupResult result;
    if (receiver) {
        result.id = receiver->id;
    } else {
        // A new group from fewer than two ids would break the two-member rule, so nothing is
        // written and an empty result is returned.
        if (ids.size() < 2)
            return {};
        result = {makeId(), true};
    }
    exec("BEGIN IMMEDIATE");
    writeGroup(result, ids);
    exec("COMMIT");
    changed();
    return result;
}

// Taking the ids out of the other groups keeps a task in one group at a time. With G1 [a, b, c]
// and G2 [d, e], grouping a and d into G2 leaves G1 [b, c] and makes G2 [d, e, a]. The ids must be
// distinct.
void Store::writeGroup(const GroupResult& receiver, const QList<QString>& ids)
{
    QList<QString> members;
    for (const TaskGroup& g : std::as_const(groups_)) {
        if (g.id == receiver.id)
            members = g.taskIds;
        else if (listsAny(g, ids))
            saveGroupIds(g.id, without(g.taskIds, ids));
    }
    // The members from before the call; the lookup below can ignore those just appended because
    // the ids do not repeat.
    const QList<QString> current = members;
    for (const QString& id : ids) {
        if (!current.contains(id))
            members.append(id);
    }
    if (receiver.created) {
        run("INSERT INTO task_groups (id, name, task_ids, created_at) "
            "VALUES (?, 'Нова група', ?, ?)",
            {receiver.id, encodeIds(members), now()});
    } else {
        saveGroupIds(receiver.id, members);
    }
}

void Store::ungroup(const QList<QString>& ids)
{
    exec("BEGIN IMMEDIATE");
    removeFromGroups(ids);
    exec("COMMIT");
    changed();
}

// Works from the groups of the last reload and needs the caller's transaction. Removing a and b
// from [a, b, c] leaves one member, so that group is deleted.
void Store::removeFromGroups(const QList<QString>& ids)
{
    for (const TaskGroup& g : std::as_const(groups_)) {
        if (listsAny(g, ids))
            saveGroupIds(g.id, without(g.taskIds, ids));
    }
}

void Store::renameGroup(const QString& id, const QString& name)
{
    const QString trimmed = trimSpaces(name);
    if (trimmed.isEmpty())
        return;
    run("UPDATE task_groups SET name = ? WHERE id = ?", {trimmed, id});
    changed();
}

// Skips changed(): an order affects no task or group, so memory is updated directly and neither
// callback runs.
void Store::setOrder(const QString& section, const QList<QString>& ids)
{
    const QString text = encodeIds(ids);
    run("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)",
        {QStringLiteral("order:") + section, text});
    orders_.insert(section, ids);
    // Storing the text beside the list lets the next reload see that they match and keep this list
    // without decoding it.
    orderTexts_.insert(section, text);
    emit ordersChanged();
}

std::optional<QString> Store::saveProject(const std::optional<QString>& id, const QString& name,
                                          const QString& color, const QString& icon)
{
    const QString trimmed = trimSpaces(name);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (id) {
        // An edit leaves the species and the creation time alone, so the category keeps its place
        // in the list.
        run("UPDATE projects SET name = ?, color = ?, icon = ? WHERE id = ?",
            {trimmed, color, icon, *id});
        changed();
        return id;
    }
    const QString newId = makeId();
    // Species are handed out in turn by the number of loaded categories, starting over once the
    // names run out.
    const QString species =
        QString::fromLatin1(speciesNames[size_t(projects_.size()) % speciesNames.size()]);
    // Categories are listed by creation time, so a new one must be later than all others even if
    // the clock is behind. With a newest time of 1014 and a clock at 1000 it gets 1015; in an
    // empty table the clock's value stands.
    run("INSERT INTO projects (id, name, color, icon, species, created_at) VALUES (?, ?, ?, ?, ?, "
        "MAX(?, COALESCE((SELECT MAX(created_at) FROM projects), 0) + 1))",
        {newId, trimmed, color, icon, species, now()});
    changed();
    return newId;
}

void Store::deleteProject(const QString& id)
{
    exec("BEGIN IMMEDIATE");
    // Must come before the delete: the foreign key has no delete action, so tasks still pointing
    // at the category would make SQLite refuse it.
    run("UPDATE tasks SET project_id = NULL WHERE project_id = ?", {id});
    run("DELETE FROM projects WHERE id = ?", {id});
    exec("COMMIT");
    changed();
}

// The items are partial: notes, priority, reminder and subtasks are not read. Passing one to
// update() would overwrite those fields and delete the stored subtasks. A negative limit means no
// limit in SQLite.
QList<TaskItem> Store::history(qint64 limit) const
{
    QList<TaskItem> out;
    Statement q = prepare("SELECT id, title, project_id, created_at, completed_at, due_at "
                          "FROM tasks WHERE completed_at IS NOT NULL "
                          "ORDER BY completed_at DESC LIMIT ?",
                          {limit});
    while (q.next()) {
        TaskItem t;
        t.id = q.text(0);
        t.title = q.text(1);
        t.projectId = q.optText(2);
        t.createdAt = q.integer(3);
        t.completedAt = q.optInteger(4);
        t.dueAt = q.optInteger(5);
        out.append(t);
    }
    return out;
}

} // namespace moxiwell
