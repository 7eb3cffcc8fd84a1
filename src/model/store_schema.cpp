// The schema at version 4, the steps that bring older files to it, and the default
// categories. Other devices and later versions read these files: the texts here are fixed.
#include "model/store.h"

namespace moxiwell {

namespace {

// The database's own clock: milliseconds since 1970, truncated.
constexpr auto dbNow = "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)";
// While sync_state holds the key 'applying', the triggers do nothing: rows are not stamped or
// marked and deletions leave no tombstone. wipeAll() relies on this.
constexpr auto notApplying = "NOT EXISTS (SELECT 1 FROM sync_state WHERE key = 'applying')";

// A new file starts from this version and then goes through the same later steps as an old one.
// Deleting a task removes its subtasks through the cascade, while the reference from tasks to
// projects has no such action, so deleteProject() clears it by hand.
constexpr auto schemaV2 =
    "CREATE TABLE IF NOT EXISTS projects (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, "
    "color TEXT NOT NULL, species TEXT NOT NULL, created_at INTEGER NOT NULL, "
    "icon TEXT NOT NULL DEFAULT 'folder.fill');\n"
    "CREATE TABLE IF NOT EXISTS tasks (id TEXT PRIMARY KEY NOT NULL, "
    "project_id TEXT REFERENCES projects(id), title TEXT NOT NULL, "
    "effort INTEGER NOT NULL CHECK (effort IN (1, 2, 3)), created_at INTEGER NOT NULL, "
    "completed_at INTEGER, notes TEXT NOT NULL DEFAULT '', "
    "priority INTEGER NOT NULL DEFAULT 2 CHECK (priority IN (1, 2, 3)), due_at INTEGER, "
    "remind_before INTEGER, repeat TEXT, notification_id TEXT);\n"
    "CREATE INDEX IF NOT EXISTS tasks_completed ON tasks(completed_at);\n"
    "CREATE TABLE IF NOT EXISTS subtasks (id TEXT PRIMARY KEY NOT NULL, "
    "task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE, title TEXT NOT NULL, "
    "done INTEGER NOT NULL DEFAULT 0, position INTEGER NOT NULL);\n"
    "CREATE INDEX IF NOT EXISTS subtasks_task ON subtasks(task_id);\n"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);\n"
    "PRAGMA user_version = 2;";

// This table has its stamp and dirty columns from the start; the three older tables get theirs
// added by ALTER TABLE.
constexpr auto taskGroupsTable =
    "CREATE TABLE task_groups (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, "
    "task_ids TEXT NOT NULL DEFAULT '[]', created_at INTEGER NOT NULL, "
    "updated_at INTEGER NOT NULL DEFAULT 0, dirty INTEGER NOT NULL DEFAULT 1);\n";

// Watched columns of each update trigger.
constexpr auto projectsWatched = "name, color, icon, species";
// The stamp and dirty columns are left out of these lists on purpose: if they were watched,
// clearing the dirty flag in markClean() would fire the trigger and set it again.
constexpr auto tasksWatched =
    "project_id, title, notes, effort, priority, completed_at, due_at, remind_before, repeat";
constexpr auto subtasksWatched = "task_id, title, done, position";
constexpr auto groupsWatched = "name, task_ids";

} // namespace

// The order matters: the index sets each category's creation time and species, and categories are
// listed by creation time.
const std::array<DefaultCategory, 15> Store::defaultCategories{{
    {"Work", "briefcase.fill", "#3B82F6"},
    {"Personal", "person.fill", "#A855F7"},
    {"Shopping", "cart.fill", "#F59E0B"},
    {"Home", "house.fill", "#FF5B1F"},
    {"Travel", "airplane", "#0EA5E9"},
    {"Cooking", "fork.knife", "#EF4444"},
    {"Health", "heart.fill", "#EC4899"},
    {"Sport", "figure.run", "#2FA84F"},
    {"Learning", "book.fill", "#6366F1"},
    {"Finance", "creditcard.fill", "#14B8A6"},
    {"Family", "figure.2.and.child.holdinghands", "#F97316"},
    {"Friends", "person.2.fill", "#84CC16"},
    {"Hobby", "paintpalette.fill", "#D946EF"},
    {"Car", "car.fill", "#64748B"},
    {"Pets", "pawprint.fill", "#B45309"},
}};

// Builds the insert, update and delete triggers of one table. Both arguments go into the SQL text
// as they are, so they must be fixed names and never user input.
QString Store::triggerSQL(const QString& table, const QString& columns)
{
    const QString guard = QLatin1String(notApplying);
    const QString time = QLatin1String(dbNow);
    // Shared by the insert and update triggers. It writes only unwatched columns, so it does not
    // set off the update trigger in turn.
    const QString stamp =
        QStringLiteral("  UPDATE ") + table + QStringLiteral(" SET updated_at = ") + time
        + QStringLiteral(", dirty = 1 WHERE id = NEW.id;\n");
    QString out;
    out += QStringLiteral("CREATE TRIGGER ") + table + QStringLiteral("_ins AFTER INSERT ON ")
        + table + QStringLiteral(" WHEN ") + guard + QStringLiteral(" BEGIN\n");
    out += stamp;
    // A row that comes back under a deleted id must not keep its tombstone, or the same id would
    // be reported as both present and deleted.
    out += QStringLiteral("  DELETE FROM tombstones WHERE tbl = '") + table
        + QStringLiteral("' AND id = NEW.id;\n");
    out += QStringLiteral("END;\n");
    // SQLite fires this when a watched column is named in the SET clause, even if its value stays
    // the same, so saving an unedited task still marks it dirty.
    out += QStringLiteral("CREATE TRIGGER ") + table + QStringLiteral("_upd AFTER UPDATE OF ")
        + columns + QStringLiteral(" ON ") + table + QStringLiteral(" WHEN ") + guard
        + QStringLiteral(" BEGIN\n");
    out += stamp;
    out += QStringLiteral("END;\n");
    out += QStringLiteral("CREATE TRIGGER ") + table + QStringLiteral("_del AFTER DELETE ON ")
        + table + QStringLiteral(" WHEN ") + guard + QStringLiteral(" BEGIN\n");
    // Only OLD exists in a delete trigger. The table and id form the primary key, so a second
    // deletion of the same id replaces the earlier time instead of failing.
    out += QStringLiteral("  INSERT OR REPLACE INTO tombstones (tbl, id, deleted_at) VALUES ('")
        + table + QStringLiteral("', OLD.id, ") + time + QStringLiteral(");\n");
    out += QStringLiteral("END;\n");
    return out;
}

QString Store::migrationV3SQL()
{
    QString out = QStringLiteral(
        "CREATE TABLE sync_state (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);\n"
        "CREATE TABLE tombstones (tbl TEXT NOT NULL, id TEXT NOT NULL, "
        "deleted_at INTEGER NOT NULL, PRIMARY KEY (tbl, id));\n");
    // task_groups is absent because it does not exist until version 4, where its triggers are
    // created along with it.
    const std::array<std::pair<const char*, const char*>, 3> tables{{
        {"projects", projectsWatched},
        {"tasks", tasksWatched},
        {"subtasks", subtasksWatched},
    }};
    for (const auto& [table, watched] : tables) {
        const QString name = QLatin1String(table);
        out += QStringLiteral("ALTER TABLE ") + name
            + QStringLiteral(" ADD COLUMN updated_at INTEGER NOT NULL DEFAULT 0;\n");
        // SQLite needs a default to add a NOT NULL column to a table with rows; the default of 1
        // marks all existing rows as not yet synchronised.
        out += QStringLiteral("ALTER TABLE ") + name
            + QStringLiteral(" ADD COLUMN dirty INTEGER NOT NULL DEFAULT 1;\n");
        out += triggerSQL(name, QLatin1String(watched));
    }
    // These updates run with the triggers already in place, but updated_at is not watched, so the
    // values stand. A task created at 100 and completed at 250 gets 250, an open one gets 100.
    out += QStringLiteral("UPDATE projects SET updated_at = created_at;\n");
    out += QStringLiteral("UPDATE tasks SET updated_at = COALESCE(completed_at, created_at);\n");
    // Subtasks carry no time of their own, so they take the time of the migration.
    out += QStringLiteral("UPDATE subtasks SET updated_at = ") + QLatin1String(dbNow)
        + QStringLiteral(";\n");
    return out;
}

void Store::migrate()
{
    // Reading the version and every step after it form one write transaction: a second
    // process opening the same new file waits for it and then finds the file complete, and
    // a kill at any point leaves the file at its old version. Each step still stamps its
    // version.
    exec("BEGIN IMMEDIATE");
    // Read once and not again after each step, so the tests below compare with the version the
    // file had at the start: 0 runs all the steps, 3 only the last, and 4 none.
    const qint64 version = scalarInt("PRAGMA user_version");
    if (version == 0) {
        exec(schemaV2);
        // Runs before the triggers exist. These rows get their dirty flag from the column default
        // and their stamp from the version 3 update.
        insertDefaultCategories();
    }
    if (version <= 2)
        migrateToV3();
    if (version <= 3)
        migrateToV4();
    exec("COMMIT");
}

void Store::migrateToV3()
{
    exec((migrationV3SQL() + QStringLiteral("PRAGMA user_version = 3;")).toUtf8());
}

void Store::migrateToV4()
{
    // The table must come first, since SQLite refuses to create a trigger on a table that does not
    // exist.
    exec((QLatin1String(taskGroupsTable)
          + triggerSQL(QStringLiteral("task_groups"), QLatin1String(groupsWatched))
          + QStringLiteral("PRAGMA user_version = 4;"))
             .toUtf8());
}

// Adds the transaction that insertDefaultCategories() leaves out; migrate() calls that method
// directly because it is already inside one.
void Store::seedCategories()
{
    exec("BEGIN IMMEDIATE");
    insertDefaultCategories();
    exec("COMMIT");
}

void Store::insertDefaultCategories()
{
    // One clock reading serves the whole batch, and adding the index gives each category its own
    // creation time: at 1000 the first gets 1000 and the last 1014.
    const qint64 at = now();
    for (qsizetype i = 0; i < qsizetype(defaultCategories.size()); ++i) {
        const DefaultCategory& c = defaultCategories[size_t(i)];
        // The index is appended to the id, so ids within the batch would differ even if makeId()
        // repeated itself.
        run("INSERT INTO projects (id, name, color, icon, species, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {makeId() + QString::number(i), QString::fromUtf8(c.name),
             QString::fromUtf8(c.color), QString::fromUtf8(c.icon),
             QString::fromLatin1(speciesNames[size_t(i) % speciesNames.size()]), at + i});
    }
}

} // namespace moxiwell
