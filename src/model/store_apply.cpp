// Merging pulled rows into the four synchronised tables, and the first-sync merge of
// same-named categories and same-titled open tasks.
#include "model/store.h"

#include "model/app_log.h"

#include <QSet>

#include <sqlite3.h>

#include <cmath>

namespace moxiwell {

namespace {

// What the merge needs to know of one synchronised table.
struct TableRules {
    QString name;
    QList<QString> columns;
    QList<bool> required; // per column: NOT NULL in the schema
    QList<bool> integer;  // per column: an INTEGER column (else TEXT)
    QByteArray lookup;
    QByteArray upsert;
};

// The INTEGER columns of the synchronised tables; every other synchronised column is TEXT.
const QList<QString> integerColumns{"created_at", "updated_at", "completed_at", "due_at",
                                    "remind_before", "effort", "priority", "done", "position"};

TableRules makeRules(const QString& table, const QList<QString>& nullable)
{
    TableRules t;
    t.name = table;
    t.columns = Store::syncColumns().value(table);
    QStringList placeholders;
    QStringList updates;
    for (const QString& c : t.columns) {
        t.required.append(!nullable.contains(c));
        t.integer.append(integerColumns.contains(c));
        placeholders.append(QStringLiteral("?"));
        if (c != QLatin1String("id"))
            updates.append(c + QStringLiteral(" = excluded.") + c);
    }
    t.lookup = (QStringLiteral("SELECT updated_at, dirty FROM ") + table
                + QStringLiteral(" WHERE id = ?"))
                   .toUtf8();
    t.upsert = (QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (")
                + t.columns.join(QStringLiteral(", ")) + QStringLiteral(", dirty) VALUES (")
                + placeholders.join(QStringLiteral(", ")) + QStringLiteral(", 0)\n")
                + QStringLiteral("ON CONFLICT(id) DO UPDATE SET ")
                + updates.join(QStringLiteral(", ")) + QStringLiteral(", dirty = 0"))
                   .toUtf8();
    return t;
}

const TableRules& rulesOf(const QString& table)
{
    static const QHash<QString, TableRules> rules{
        {QStringLiteral("projects"), makeRules(QStringLiteral("projects"), {})},
        {QStringLiteral("tasks"),
         makeRules(QStringLiteral("tasks"),
                   {"project_id", "completed_at", "due_at", "remind_before", "repeat"})},
        {QStringLiteral("subtasks"), makeRules(QStringLiteral("subtasks"), {})},
        {QStringLiteral("task_groups"), makeRules(QStringLiteral("task_groups"), {})},
    };
    return *rules.constFind(table);
}

const SyncValue* find(const SyncRow& row, const QString& key)
{
    const auto it = row.constFind(key);
    return it == row.constEnd() ? nullptr : &*it;
}

// A pulled value as it is bound: booleans 1/0, numbers as integers, text, else NULL.
SqlValue toSql(const SyncValue* v)
{
    if (const auto* s = v ? std::get_if<QString>(v) : nullptr)
        return *s;
    return sqlOptional(int64Value(v));
}

const QString* textOf(const SyncValue* v)
{
    return v ? std::get_if<QString>(v) : nullptr;
}

// Trimmed of spaces and tabs and lower-cased; anything but text gives the empty text.
QString normalised(const QString& s)
{
    return trimSpaces(s).toLower();
}
QString normalised(const SyncValue* v)
{
    const QString* s = textOf(v);
    return s ? normalised(*s) : QString();
}

// Whether the pulled value has the column's type: a number in an INTEGER column (a boolean
// only where a flag goes), text in a TEXT column; null and a missing value are left to the
// NOT NULL rule. SQLite would store anything else as it comes, and it would read back as 0
// or as text that means something else.
bool hasColumnType(const TableRules& t, qsizetype column, const SyncValue* v)
{
    if (!v || std::holds_alternative<std::monostate>(*v))
        return true;
    const QString& name = t.columns[column];
    // A category id that is not text is repaired to no category, like one that is not here.
    if (name == QLatin1String("project_id"))
        return true;
    if (!t.integer[column])
        return std::holds_alternative<QString>(*v);
    if (std::holds_alternative<bool>(*v))
        return name == QLatin1String("done");
    return std::holds_alternative<qint64>(*v) || std::holds_alternative<double>(*v);
}

// Why the row cannot be stored, or nullptr when the schema takes it: every type, NOT NULL
// and CHECK rule of the schema, as SQLite applies them.
const char* brokenRule(const TableRules& t, const SyncRow& row, const QList<SqlValue>& values,
                       QString& column)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!hasColumnType(t, i, find(row, t.columns[i]))) {
            column = t.columns[i];
            return "a value of the wrong type";
        }
        if (t.required[i] && std::holds_alternative<std::monostate>(values[i])) {
            column = t.columns[i];
            return "missing a required value";
        }
    }
    if (t.name == QLatin1String("tasks")) {
        for (const char* c : {"effort", "priority"}) {
            const auto* n = std::get_if<qint64>(&values[t.columns.indexOf(QLatin1String(c))]);
            if (n && (*n < 1 || *n > 3)) {
                column = QLatin1String(c);
                return "out of range";
            }
        }
    }
    return nullptr;
}

QList<SqlValue> valuesOf(const TableRules& t, const SyncRow& row)
{
    QList<SqlValue> values;
    values.reserve(t.columns.size());
    for (const QString& c : t.columns)
        values.append(toSql(find(row, c)));
    return values;
}

} // namespace

struct Store::ApplyContext {
    bool changed = false;
    qsizetype skipped = 0;
    CalendarNotes notes;
    Statement projectExists;
    Statement taskExists;
    // The local deletions still to be sent: table and id → the deletion's time.
    QHash<std::pair<QString, QString>, qint64> pendingDeletions;

    // A live remote row that a local deletion, not yet sent, is newer than (or as new as):
    // it stays out, and the deletion goes out with the next push. A remote change made
    // after the deletion still wins, as the newer write does everywhere else.
    [[nodiscard]] bool deletedHere(const QString& table, const QString& id,
                                   const SyncRow& row) const
    {
        const auto it = pendingDeletions.constFind({table, id});
        return it != pendingDeletions.constEnd()
            && int64Value(row, QStringLiteral("updated_at")).value_or(0) <= *it;
    }

    // A read error must not pass for a missing parent: it aborts the apply.
    bool has(const Store& store, Statement& q, const QString& id)
    {
        const SqlValue v[] = {id};
        if (q.rebind(v) != SQLITE_OK)
            store.failDb();
        const int rc = q.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            store.failDb();
        return rc == SQLITE_ROW;
    }
    void skip(const QString& table, const QString& id, const char* reason, const QString& column)
    {
        ++skipped;
        qCWarning(appLog).noquote() << "remote row skipped:" << table << id << reason << column;
    }
};

Store::ApplyResult Store::applyRemote(bool firstSync, const SyncRows& rows, bool& changed)
{
    ApplyResult result;
    throwErrors_ = true;
    try {
        exec("BEGIN IMMEDIATE");
        run("INSERT OR REPLACE INTO sync_state (key, value) VALUES ('applying', '1')");
        ApplyContext context;
        context.notes = readCalendarNotes();
        {
            Statement q = prepare("SELECT tbl, id, deleted_at FROM tombstones");
            while (fetch(q))
                context.pendingDeletions.insert({q.text(0), q.text(1)}, q.integer(2));
        }
        context.projectExists = prepare("SELECT 1 FROM projects WHERE id = ?");
        context.taskExists = prepare("SELECT 1 FROM tasks WHERE id = ?");
        applyRows(firstSync, rows, context);
        writeCalendarNotes(context.notes);
        const bool applied = context.changed;
        result.skippedRows = context.skipped;
        context.projectExists = Statement(); // no statement stays open across COMMIT
        context.taskExists = Statement();
        run("DELETE FROM sync_state WHERE key = 'applying'");
        exec("COMMIT");
        if (applied)
            changed = true;
    } catch (const DatabaseError& e) {
        throwErrors_ = false;
        // A failed COMMIT (a foreign key still unsatisfied) leaves the transaction open.
        if (!sqlite3_get_autocommit(db_))
            exec("ROLLBACK");
        qCWarning(appLog).noquote() << "applying pulled rows failed:" << e.message;
        return {e.message, 0};
    }
    throwErrors_ = false;
    return result;
}

void Store::applyRows(bool firstSync, const SyncRows& rows, ApplyContext& context)
{
    if (firstSync)
        dedupeFirstSync(rows, context);
    for (const QString& table : syncedTables())
        applyTable(table, rows.value(table), context);
}

void Store::applyTable(const QString& table, const QList<SyncRow>& rows, ApplyContext& context)
{
    if (rows.isEmpty())
        return;
    const TableRules& t = rulesOf(table);
    const bool isTasks = table == QLatin1String("tasks");
    const int projectColumn = int(t.columns.indexOf(QLatin1String("project_id")));
    const int taskColumn = int(t.columns.indexOf(QLatin1String("task_id")));
    Statement lookup = prepare(t.lookup);
    Statement upsert = prepare(t.upsert);
    const QString idKey = QStringLiteral("id");
    const QString versionKey = QStringLiteral("updated_at");
    const QString deletedKey = QStringLiteral("deleted_at");

    for (const SyncRow& row : rows) {
        const QString* idText = textOf(find(row, idKey));
        if (!idText) {
            context.skip(table, QString(), "without a text id", QString());
            continue;
        }
        const QString& id = *idText;
        const qint64 version = int64Value(row, versionKey).value_or(0);
        const bool deletion = int64Value(row, deletedKey).has_value();

        QList<SqlValue> values;
        if (!deletion) {
            if (context.deletedHere(table, id, row))
                continue;
            values = valuesOf(t, row);
            QString column;
            if (const char* reason = brokenRule(t, row, values, column)) {
                context.skip(table, id, reason, column);
                continue;
            }
        }

        const SqlValue key[] = {id};
        if (lookup.rebind(key) != SQLITE_OK)
            failDb();
        const int rc = lookup.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            failDb(); // an unreadable local row must not pass for a missing one
        const bool local = rc == SQLITE_ROW;
        const qint64 localVersion = local ? lookup.integer(0) : 0;
        const qint64 localDirty = local ? lookup.integer(1) : 0;

        if (local && localDirty == 1 && localVersion > version)
            continue; // the unsent local change is newer
        if (local && localDirty == 0 && localVersion == version && !deletion)
            continue; // already applied
        if (deletion) {
            if (isTasks)
                addCalendarNote(context.notes, id, int64Value(row, QStringLiteral("due_at")));
            if (local) {
                context.changed = true;
                if (table == QLatin1String("projects"))
                    run("UPDATE tasks SET project_id = NULL WHERE project_id = ?", {id});
                run((QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id = ?"))
                        .toUtf8(),
                    {id});
            }
            continue;
        }

        context.changed = true;
        if (projectColumn >= 0) {
            // A category that is not here (or not even an id) arrives as no category.
            SqlValue& project = values[projectColumn];
            const auto* p = std::get_if<QString>(&project);
            if (!std::holds_alternative<std::monostate>(project)
                && (!p || !context.has(*this, context.projectExists, *p)))
                project = sqlNull();
        }
        if (taskColumn >= 0) {
            const auto* parent = std::get_if<QString>(&values[taskColumn]);
            if (!parent || !context.has(*this, context.taskExists, *parent)) {
                context.skip(table, id, "without its task", parent ? *parent : QString());
                continue;
            }
        }
        if (const int bound = upsert.rebind(values); bound != SQLITE_OK) {
            if (bound != SQLITE_TOOBIG && bound != SQLITE_RANGE)
                failDb();
            context.skip(table, id, "cannot be bound:", QString::fromUtf8(sqlite3_errstr(bound)));
            continue;
        }
        const int written = upsert.step();
        if ((written & 0xff) == SQLITE_CONSTRAINT) {
            // Only this statement is undone; the rest of the apply stands.
            context.skip(table, id, "refused by the schema:",
                         QString::fromUtf8(sqlite3_errmsg(db_)));
        } else if (written != SQLITE_DONE) {
            failDb();
        }
    }
}

void Store::dedupeFirstSync(const SyncRows& rows, ApplyContext& context)
{
    // Tasks are pointed at categories that the merge inserts later in this transaction.
    exec("PRAGMA defer_foreign_keys = ON");
    const QString idKey = QStringLiteral("id");
    const QString deletedKey = QStringLiteral("deleted_at");

    // Only rows that will be stored may take over local data: a row passes the schema's
    // rules, is not held back by a deletion made here, and is then written for a trial
    // under a savepoint, undone at once. Nothing local is deleted for a remote row that
    // SQLite would refuse or that the merge leaves out.
    auto storable = [this, &context](const TableRules& t, const SyncRow& row) {
        QString column;
        const QList<SqlValue> values = valuesOf(t, row);
        const QString* id = textOf(find(row, QStringLiteral("id")));
        if (!id || brokenRule(t, row, values, column) || context.deletedHere(t.name, *id, row))
            return false;
        exec("SAVEPOINT trial");
        bool stored = false;
        {
            Statement trial = prepare(t.upsert);
            const int bound = trial.rebind(values);
            if (bound == SQLITE_OK) {
                const int rc = trial.step();
                if (rc != SQLITE_DONE && (rc & 0xff) != SQLITE_CONSTRAINT)
                    failDb();
                stored = rc == SQLITE_DONE;
            } else if (bound != SQLITE_TOOBIG && bound != SQLITE_RANGE) {
                failDb();
            }
        }
        exec("ROLLBACK TO trial; RELEASE trial");
        return stored;
    };

    // Local rows are read whole before any of them changes; a failed read fails the apply.
    auto idsAndTexts = [this](const char* sql) {
        QList<std::pair<QString, QString>> out;
        Statement q = prepare(sql);
        while (fetch(q))
            out.append({q.text(0), q.text(1)});
        return out;
    };

    // The trial writes run before anything local changes, on the rows that would take over
    // a local category or task.
    const QList<std::pair<QString, QString>> localProjects =
        idsAndTexts("SELECT id, name FROM projects");
    QSet<QString> localNames;
    for (const auto& [id, name] : localProjects)
        localNames.insert(normalised(name));
    const TableRules& projectRules = rulesOf(QStringLiteral("projects"));
    QHash<QString, QString> remoteByName;
    for (const SyncRow& row : rows.value(QStringLiteral("projects"))) {
        if (int64Value(row, deletedKey))
            continue;
        const QString key = normalised(find(row, QStringLiteral("name")));
        if (remoteByName.contains(key) || !localNames.contains(key)
            || !storable(projectRules, row))
            continue;
        remoteByName.insert(key, *textOf(find(row, idKey)));
    }
    for (const auto& [localId, name] : localProjects) {
        const auto it = remoteByName.constFind(normalised(name));
        if (it == remoteByName.constEnd() || *it == localId)
            continue;
        run("UPDATE tasks SET project_id = ?, dirty = 1, updated_at = ? WHERE project_id = ?",
            {*it, now(), localId});
        run("DELETE FROM projects WHERE id = ?", {localId});
    }

    const QList<std::pair<QString, QString>> localOpen =
        idsAndTexts("SELECT id, title FROM tasks WHERE completed_at IS NULL");
    QSet<QString> localTitles;
    for (const auto& [id, title] : localOpen)
        localTitles.insert(normalised(title));
    const TableRules& taskRules = rulesOf(QStringLiteral("tasks"));
    QSet<QString> remoteIds;
    QSet<QString> remoteOpenTitles;
    for (const SyncRow& row : rows.value(QStringLiteral("tasks"))) {
        if (const QString* id = textOf(find(row, idKey)))
            remoteIds.insert(*id);
        if (!isOpenRow(row))
            continue;
        const QString title = normalised(find(row, QStringLiteral("title")));
        if (localTitles.contains(title) && !remoteOpenTitles.contains(title)
            && storable(taskRules, row))
            remoteOpenTitles.insert(title);
    }
    for (const auto& [id, title] : localOpen) {
        if (remoteIds.contains(id) || !remoteOpenTitles.contains(normalised(title)))
            continue;
        addCalendarNote(context.notes, id, std::nullopt);
        run("DELETE FROM tasks WHERE id = ?", {id});
    }
}

} // namespace moxiwell
