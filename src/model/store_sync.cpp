// What synchronisation needs to know about local changes: dirty rows, tombstones, the
// engine's key/value state, and the wipe and reset of local data. The triggers that stamp
// and mark rows are created with the schema.
#include "model/store.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace moxiwell {

namespace {

// Table names reach SQL text only after this check; an unknown one is a programming error.
const QList<QString>& columnsOf(const QString& table)
{
    // The returned reference points into a static map and stays valid for the life of the program.
    const auto& all = Store::syncColumns();
    const auto it = all.constFind(table);
    if (it == all.constEnd()) {
        std::fprintf(stderr, "Not a synchronised table: %s\n", table.toUtf8().constData());
        std::abort();
    }
    return *it;
}

// Keeps integers and NULL distinct from text, so a missing due date is not mistaken for an empty
// string. Any other storage type is read as text.
SyncValue readSyncValue(const Statement& q, int col)
{
    switch (q.type(col)) {
    case SQLITE_INTEGER:
        return q.integer(col);
    case SQLITE_NULL:
        return std::monostate{};
    default:
        return q.text(col);
    }
}

} // namespace

// Parents come before children: a task refers to a project and a subtask to a task.
const QList<QString>& Store::syncedTables()
{
    static const QList<QString> tables{QStringLiteral("projects"), QStringLiteral("tasks"),
                                       QStringLiteral("subtasks"), QStringLiteral("task_groups")};
    return tables;
}

// The names serve both as the SELECT list and as the keys of a row, and the tables must match
// syncedTables(). The dirty flag is left out as local bookkeeping, while updated_at is needed by
// markClean() as the row's version.
const QHash<QString, QList<QString>>& Store::syncColumns()
{
    static const QHash<QString, QList<QString>> columns{
        {QStringLiteral("projects"),
         {"id", "name", "color", "icon", "species", "created_at", "updated_at"}},
        {QStringLiteral("tasks"),
         {"id", "project_id", "title", "notes", "effort", "priority", "created_at",
          "completed_at", "due_at", "remind_before", "repeat", "updated_at"}},
        {QStringLiteral("subtasks"),
         {"id", "task_id", "title", "done", "position", "updated_at"}},
        {QStringLiteral("task_groups"), {"id", "name", "task_ids", "created_at", "updated_at"}},
    };
    return columns;
}

// An absent key gives nullopt, which differs from a stored empty string.
std::optional<QString> Store::syncValue(const QString& key) const
{
    Statement q = prepare("SELECT value FROM sync_state WHERE key = ?", {key});
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

void Store::setSyncValue(const QString& key, const std::optional<QString>& value)
{
    if (value)
        run("INSERT OR REPLACE INTO sync_state (key, value) VALUES (?, ?)", {key, *value});
    else
        run("DELETE FROM sync_state WHERE key = ?", {key});
}

QList<SyncRow> Store::dirtyRows(const QString& table) const
{
    const QList<QString>& columns = columnsOf(table);
    const QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
        + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE dirty = 1");
    QList<SyncRow> rows;
    Statement q = prepare(sql.toUtf8());
    while (q.next()) {
        SyncRow row;
        row.reserve(columns.size());
        // The SELECT was joined from this same list, so column i of the result is the value of
        // name i.
        for (int i = 0; i < columns.size(); ++i)
            row.insert(columns[i], readSyncValue(q, i));
        rows.append(row);
    }
    return rows;
}

// Clears the flag only where the stamp is still the one that was read. If a row was read at 500
// and edited at 520 in the meantime, the condition updated_at = 500 matches nothing, and the edit
// stays dirty for the next pass.
void Store::markClean(const QString& table, const QList<SyncRow>& rows)
{
    // Called for its check alone, as the table name is about to become part of the SQL text.
    columnsOf(table);
    const QString sql = QStringLiteral("UPDATE ") + table
        + QStringLiteral(" SET dirty = 0 WHERE id = ? AND updated_at = ?");
    exec("BEGIN IMMEDIATE");
    // Prepared once and given new values for each row, so a long list does not compile the same
    // statement repeatedly.
    Statement update = prepare(sql.toUtf8());
    for (const SyncRow& row : rows) {
        // A row without a text id or an integer version matches nothing and stays dirty.
        const SyncValue id = row.value(QStringLiteral("id"));
        const std::optional<qint64> version = int64Value(row, QStringLiteral("updated_at"));
        const SqlValue values[] = {
            std::holds_alternative<QString>(id) ? SqlValue(std::get<QString>(id)) : sqlNull(),
            sqlOptional(version)};
        if (update.rebind(values) != SQLITE_OK || update.step() != SQLITE_DONE)
            failDb();
    }
    update = Statement();
    exec("COMMIT");
}

QList<Tombstone> Store::tombstones() const
{
    QList<Tombstone> out;
    Statement q = prepare("SELECT tbl, id, deleted_at FROM tombstones");
    while (q.next())
        out.append({q.text(0), q.text(1), q.integer(2)});
    return out;
}

void Store::clearTombstones(const QList<Tombstone>& tombstones)
{
    if (tombstones.isEmpty())
        return; // no transaction for nothing (an idle sync pass)
    exec("BEGIN IMMEDIATE");
    for (const Tombstone& t : tombstones) {
        // The time is part of the condition for the same reason as in markClean(): if a row was
        // deleted at 300, restored and deleted again at 400, clearing the first tombstone leaves
        // the second.
        run("DELETE FROM tombstones WHERE tbl = ? AND id = ? AND deleted_at = ?",
            {t.tbl, t.id, t.deletedAt});
    }
    exec("COMMIT");
}

void Store::markAllDirty()
{
    exec("BEGIN IMMEDIATE");
    // The 'applying' key is spared, because removing it would switch the triggers back on.
    run("DELETE FROM sync_state WHERE key <> 'applying'");
    // Only the flag changes: the stamps keep their values, as the update triggers do not watch
    // this column.
    for (const QString& table : syncedTables())
        run((QStringLiteral("UPDATE ") + table + QStringLiteral(" SET dirty = 1")).toUtf8());
    exec("COMMIT");
}

void Store::wipeAll()
{
    exec("BEGIN IMMEDIATE");
    // Switches the triggers off for the deletes, so that emptying the tables leaves no tombstones
    // that would pass for the user's deletions. The key is set and removed in one transaction, so
    // an interruption cannot leave it behind.
    run("INSERT OR REPLACE INTO sync_state (key, value) VALUES ('applying', '1')");
    // Children are deleted before their parents to satisfy the foreign keys. The published state
    // is not refreshed; that is left to the caller.
    exec("DELETE FROM task_groups; DELETE FROM subtasks; DELETE FROM tasks; "
         "DELETE FROM projects; DELETE FROM tombstones;");
    run("DELETE FROM sync_state WHERE key = 'applying'");
    exec("COMMIT");
}

void Store::resetLocal()
{
    // Every task's deletion noted for the calendar side, read and written in one
    // transaction; a failed read stops before anything is written.
    exec("BEGIN IMMEDIATE");
    // The notes are collected in memory and written back once, after all tasks have been read.
    CalendarNotes notes = readCalendarNotes();
    {
        Statement q = prepare("SELECT id, due_at FROM tasks");
        while (fetch(q))
            addCalendarNote(notes, q.text(0), q.optInteger(1));
    }
    writeCalendarNotes(notes);
    exec("COMMIT");

    // wipeAll() and seedCategories() each open their own transaction, so the one above must be
    // closed first. The notes are therefore stored before any task disappears.
    wipeAll();
    run("DELETE FROM sync_state WHERE key <> 'applying'");
    // The triggers are active again here, so the new categories are stamped and marked dirty like
    // any other new row.
    seedCategories();
    // Publishes the emptied state without onEdit, so the reset does not count as an edit by the
    // user.
    remoteChanged();
}

bool Store::exists(const QString& table, const QString& id) const
{
    // The table name is checked because it is joined into the SQL; the id is bound as a value and
    // needs no check.
    columnsOf(table);
    const QString sql = QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE id = ?");
    return prepare(sql.toUtf8(), {id}).next();
}

} // namespace moxiwell
