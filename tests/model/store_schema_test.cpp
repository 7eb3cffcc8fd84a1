#include "store_fixture.h"

#include <QDir>
#include <QRegularExpression>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Runs a script on a file through its own connection (the way another program would).
void rawExec(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this helper alone, so the calling test carries on.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    // One call runs the whole script and stops at the first statement that fails. The message
    // stays null on success, which is why it is tested before printing; sqlite3_free accepts null.
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// A file as the version-2 program left it: tables and indexes without change tracking.
const char* const version2File = R"(
CREATE TABLE projects (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, color TEXT NOT NULL,
  species TEXT NOT NULL, created_at INTEGER NOT NULL, icon TEXT NOT NULL DEFAULT 'folder.fill');
CREATE TABLE tasks (id TEXT PRIMARY KEY NOT NULL, project_id TEXT REFERENCES projects(id),
  title TEXT NOT NULL, effort INTEGER NOT NULL CHECK (effort IN (1, 2, 3)),
  created_at INTEGER NOT NULL, completed_at INTEGER, notes TEXT NOT NULL DEFAULT '',
  priority INTEGER NOT NULL DEFAULT 2 CHECK (priority IN (1, 2, 3)), due_at INTEGER,
  remind_before INTEGER, repeat TEXT, notification_id TEXT);
CREATE INDEX tasks_completed ON tasks(completed_at);
CREATE TABLE subtasks (id TEXT PRIMARY KEY NOT NULL,
  task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE, title TEXT NOT NULL,
  done INTEGER NOT NULL DEFAULT 0, position INTEGER NOT NULL);
CREATE INDEX subtasks_task ON subtasks(task_id);
CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);
INSERT INTO projects VALUES ('p1', 'Old', '#000000', 'oak', 500, 'folder.fill');
INSERT INTO tasks (id, project_id, title, effort, created_at, completed_at)
  VALUES ('open', 'p1', 'Open one', 1, 1000, NULL), ('done', NULL, 'Done one', 1, 1000, 7000);
INSERT INTO subtasks VALUES ('s1', 'open', 'Step', 0, 0);
PRAGMA user_version = 2;
)";

// The trigger statements of a triggerSQL text, each as SQLite stores it (without ";").
QStringList triggerStatements(const QString& sql)
{
    // Splitting eats the "END;\n" that closes each trigger, so "END" is put back without its
    // semicolon. The empty piece after the last trigger is skipped, and three triggers give
    // exactly three strings.
    QStringList out;
    for (const QString& part : sql.split(QStringLiteral("END;\n"), Qt::SkipEmptyParts))
        out.append(part + QStringLiteral("END"));
    return out;
}

} // namespace

TEST_F(StoreTest, NewFileHasTheWholeSchemaAndTheDefaultCategories)
{
    EXPECT_EQ(intOf("PRAGMA user_version"), 4);
    EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              QStringList({"projects", "settings", "subtasks", "sync_state", "task_groups",
                           "tasks", "tombstones"}));
    // SQLite makes indexes of its own for the TEXT primary keys, and their sql is NULL. The filter
    // keeps those out of the list.
    EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                     "ORDER BY name"),
              QStringList({"subtasks_task", "tasks_completed"}));
    EXPECT_EQ(textOf("PRAGMA journal_mode"), "wal");
    // Foreign key enforcement belongs to a connection, not to the file, so the store has to switch
    // it on whenever it opens one.
    EXPECT_EQ(intOf("PRAGMA foreign_keys"), 1);

    // The columns whose update counts as a change. Their order and spacing matter, because they
    // are pasted into the trigger text that is compared below. Bookkeeping columns such as
    // updated_at and dirty are absent.
    const std::pair<const char*, const char*> watched[] = {
        {"projects", "name, color, icon, species"},
        {"tasks", "project_id, title, notes, effort, priority, completed_at, due_at, "
                  "remind_before, repeat"},
        {"subtasks", "task_id, title, done, position"},
        {"task_groups", "name, task_ids"},
    };
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 12);
    for (const auto& [table, columns] : watched) {
        SCOPED_TRACE(table);
        const QStringList expected = triggerStatements(Store::triggerSQL(table, columns));
        ASSERT_EQ(expected.size(), 3);
        const QString name = QString::fromLatin1(table);
        // Same order as the statements in triggerSQL, so k picks both the name and the expected
        // text.
        const char* endings[] = {"_ins", "_upd", "_del"};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(textOf("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?",
                             {name + endings[k]}),
                      expected[k]);
        }
    }

    const QList<Project>& cats = store->projects();
    ASSERT_EQ(cats.size(), 15);
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        const DefaultCategory& d = Store::defaultCategories[size_t(i)];
        EXPECT_EQ(cats[i].name, d.name);
        EXPECT_EQ(cats[i].icon, d.icon);
        EXPECT_EQ(cats[i].color, d.color);
        EXPECT_TRUE(cats[i].id.endsWith(QString::number(i)));
        // Eight species are shared among fifteen categories by wrapping round: category 7 has
        // species 7, category 8 has species 0 again, and category 14 has species 6.
        EXPECT_EQ(textOf("SELECT species FROM projects WHERE id = ?", {cats[i].id}),
                  Store::speciesNames[size_t(i % 8)]);
        // Creation times are one millisecond apart, from clockMs to clockMs + 14, so no two
        // categories share one.
        EXPECT_EQ(intOf("SELECT created_at FROM projects WHERE id = ?", {cats[i].id}),
                  clockMs + i);
    }
    // The insert trigger stamps rows with SQLite's clock. Equality with created_at means the
    // seeded rows end up with the store's own time, yet still wait to be sent.
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM projects WHERE dirty = 1 AND updated_at = created_at"),
              15);
}

TEST(StoreTriggerText, IsTheTenLinesOfTheChangeTracking)
{
    const QString guard = "NOT EXISTS (SELECT 1 FROM sync_state WHERE key = 'applying')";
    // Julian day 2440587.5 is the start of 1970 in UTC, so the difference is days since then,
    // turned into milliseconds. Day 2440588.5 gives 86400000. The cast cuts off the fraction.
    const QString time = "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)";
    // The updates inside the triggers set just updated_at and dirty, which the update trigger does
    // not watch, so they do not set it off again.
    const QString expected =
        "CREATE TRIGGER t_ins AFTER INSERT ON t WHEN " + guard + " BEGIN\n"
        "  UPDATE t SET updated_at = " + time + ", dirty = 1 WHERE id = NEW.id;\n"
        "  DELETE FROM tombstones WHERE tbl = 't' AND id = NEW.id;\n"
        "END;\n"
        "CREATE TRIGGER t_upd AFTER UPDATE OF a, b ON t WHEN " + guard + " BEGIN\n"
        "  UPDATE t SET updated_at = " + time + ", dirty = 1 WHERE id = NEW.id;\n"
        "END;\n"
        "CREATE TRIGGER t_del AFTER DELETE ON t WHEN " + guard + " BEGIN\n"
        "  INSERT OR REPLACE INTO tombstones (tbl, id, deleted_at) VALUES ('t', OLD.id, " + time
        + ");\n"
        "END;\n";
    EXPECT_EQ(Store::triggerSQL("t", "a, b"), expected);
}

TEST_F(StoreTest, VersionTwoFileGainsChangeTrackingWithEveryRowDirty)
{
    // The connection has to be closed before its file is replaced, or the old database would still
    // be in use.
    store.reset();
    QFile::remove(path);
    rawExec(path, version2File);
    const qint64 before = nowMs();
    open();
    const qint64 after = nowMs();

    EXPECT_EQ(intOf("PRAGMA user_version"), 4);
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 12);
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM projects"), 1) << "no seeding of an existing file";
    // Existing rows take their stamp from the times they already have: creation for the project
    // and the open task, completion (7000, not 1000) for the finished one.
    EXPECT_EQ(intOf("SELECT updated_at FROM projects WHERE id = 'p1'"), 500);
    EXPECT_EQ(intOf("SELECT updated_at FROM tasks WHERE id = 'open'"), 1000);
    EXPECT_EQ(intOf("SELECT updated_at FROM tasks WHERE id = 'done'"), 7000);
    const qint64 subtaskStamp = intOf("SELECT updated_at FROM subtasks WHERE id = 's1'");
    // Subtasks have no time column in version 2, so they get the moment of the upgrade. One
    // millisecond of slack covers the fraction lost in the Julian day arithmetic.
    EXPECT_GE(subtaskStamp, before - 1);
    EXPECT_LE(subtaskStamp, after);
    for (const char* table : {"projects", "tasks", "subtasks"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(intOf(QByteArray("SELECT COUNT(*) FROM ") + table + " WHERE dirty <> 1"), 0);
    }
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM task_groups"), 0);
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM tombstones"), 0);
    ASSERT_TRUE(task("open"));
    EXPECT_EQ(task("open")->subtasks.size(), 1);
}

TEST_F(StoreTest, VersionThreeFileGainsOnlyTheGroups)
{
    store.reset();
    QFile::remove(path);
    // Later statements override earlier ones, so the file ends as version 3. Clean tasks stamped
    // 42 act as a probe: running the version 3 step again would make them dirty and restamp them
    // 1000 and 7000.
    rawExec(path, QString::fromUtf8(version2File) + Store::migrationV3SQL()
                      + "UPDATE tasks SET dirty = 0, updated_at = 42;"
                        "PRAGMA user_version = 3;");
    open();
    EXPECT_EQ(intOf("PRAGMA user_version"), 4);
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 12);
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM tasks WHERE dirty = 0 AND updated_at = 42"), 2);
    EXPECT_EQ(column("SELECT name FROM pragma_table_info('task_groups')"),
              QStringList({"id", "name", "task_ids", "created_at", "updated_at", "dirty"}));
}

TEST_F(StoreTest, NewerFileOpensUnchanged)
{
    // Version 5 is above the 4 this program writes. The dropped trigger and the extra table would
    // show up any repair or migration done on opening.
    store->exec("PRAGMA user_version = 5; DROP TRIGGER tasks_upd; CREATE TABLE later (x);");
    const QStringList schema = column("SELECT sql FROM sqlite_master ORDER BY name");
    open();
    EXPECT_EQ(intOf("PRAGMA user_version"), 5);
    EXPECT_EQ(column("SELECT sql FROM sqlite_master ORDER BY name"), schema);
    EXPECT_EQ(store->projects().size(), 15);
}

TEST_F(StoreTest, DeletingATaskRowDeletesItsSubtasks)
{
    const QString id = add("With steps");
    TaskItem t = *task(id);
    t.subtasks = {{"a", "one", false}, {"b", "two", true}};
    store->update(t);
    // Raw SQL goes past the store's own deletion code, so the schema's cascade has to remove both
    // subtasks. That works only with foreign keys enforced.
    store->run("DELETE FROM tasks WHERE id = ?", {id});
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM subtasks"), 0);
}

TEST_F(StoreTest, AnotherConnectionsShortLockIsWaitedFor)
{
    std::atomic<bool> locked = false;
    std::thread other([&] {
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        // IMMEDIATE takes the write lock at once. The flag is raised after that, so the main
        // thread's write is sure to start while the lock is held.
        sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO settings VALUES ('x', 'y');", nullptr,
                     nullptr, nullptr);
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    while (!locked)
        std::this_thread::yield();
    const QString id = add("Written after the lock");
    other.join();
    EXPECT_TRUE(task(id));
    EXPECT_EQ(textOf("SELECT value FROM settings WHERE key = 'x'"), "y");
}

TEST(StoreOpen, UnopenablePathStops)
{
    // This style runs the death test in a freshly started process instead of a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString bad = QDir::tempPath() + "/no-such-folder-moxiwell/orbel.db";
    // SQLite creates a missing file but not a missing folder. The message is matched as a regular
    // expression, so the path's dots need escaping.
    EXPECT_DEATH(Store store(bad), QRegularExpression::escape("Cannot open " + bad).toStdString());
}

TEST(StoreOpen, MemoryPathIsAFreshDatabase)
{
    // Each ":memory:" connection is a separate database with its own 15 categories, so the one
    // saved in a brings a to 16 and leaves b alone.
    Store a(":memory:");
    Store b(":memory:");
    a.saveProject(std::nullopt, "Only in a", "#000000", "tag");
    EXPECT_EQ(a.projects().size(), 16);
    EXPECT_EQ(b.projects().size(), 15);
}

TEST(StoreOpen, DefaultPathTakesTheEnvironmentUnchanged)
{
    const QByteArray saved = qgetenv("MOXIWELL_DB_PATH");
    // qgetenv returns the same for an unset variable as for an empty one. The flag decides at the
    // end whether to put the value back or leave the variable unset.
    const bool wasSet = qEnvironmentVariableIsSet("MOXIWELL_DB_PATH");
    for (const char* value : {"/somewhere/not/made/x.db", ""}) {
        SCOPED_TRACE(value);
        qputenv("MOXIWELL_DB_PATH", value);
        EXPECT_EQ(Store::defaultPath(), QString::fromUtf8(value));
    }
    EXPECT_FALSE(QDir("/somewhere").exists());

    QTemporaryDir home;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qunsetenv("MOXIWELL_DB_PATH");
    // Without the variable, the path lies under the data folder, and asking for it also creates
    // the Orbel folder. A path from the environment creates nothing.
    EXPECT_EQ(Store::defaultPath(), home.path() + "/Orbel/orbel.db");
    EXPECT_TRUE(QDir(home.path() + "/Orbel").exists());
    qputenv("XDG_DATA_HOME", savedData);
    if (wasSet)
        qputenv("MOXIWELL_DB_PATH", saved);
}
