/*
 * Checks the bookkeeping that synchronisation relies on. Triggers mark changed rows dirty and
 * leave tombstones for deleted ones; the store hands both out, and after sending it takes the same
 * lists back to clear them, sparing whatever changed in between. The "applying" key in sync_state
 * silences the triggers, so changes made under it leave no trace. Further tests cover operations
 * on the whole store, such as wiping and resetting, and the conversion of row values to and from
 * integers and JSON.
 */
#include "store_fixture.h"

#include "model/sync_json.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <cmath>
#include <limits>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// A row of each synchronised table, stamped 5 and clean, with a tombstone waiting for "x".
const char* const seedRows = R"(
INSERT INTO tombstones VALUES ('projects', 'x', 1), ('tasks', 'x', 1), ('subtasks', 'x', 1),
  ('task_groups', 'x', 1);
INSERT INTO projects (id, name, color, species, created_at) VALUES ('p', 'P', '#000000', 'oak', 1);
INSERT INTO tasks (id, title, effort, created_at) VALUES ('t', 'T', 1, 1);
INSERT INTO subtasks (id, task_id, title, position) VALUES ('s', 't', 'S', 0);
INSERT INTO task_groups (id, name, created_at) VALUES ('g', 'G', 1);
UPDATE projects SET updated_at = 5, dirty = 0; UPDATE tasks SET updated_at = 5, dirty = 0;
UPDATE subtasks SET updated_at = 5, dirty = 0; UPDATE task_groups SET updated_at = 5, dirty = 0;
)";

} // namespace

TEST_F(StoreTest, TriggersTrackEveryLocalChange)
{
    auto reseed = [&] {
        // Children go before their parents, as the foreign keys demand. Tombstones go last,
        // because the deletions before them write new ones.
        store->exec("DELETE FROM task_groups; DELETE FROM subtasks; DELETE FROM tasks; "
                    "DELETE FROM projects; DELETE FROM tombstones;");
        // The inserts fire the triggers, so the script ends by setting the stamps to 5 and dirty
        // to 0. Neither column is watched, so these values stay.
        store->exec(seedRows);
    };
    struct Case {
        const char* table;
        QByteArray watched;   // sets a watched column to its own value
        QByteArray unwatched; // sets only columns no trigger watches
    };
    // SQLite fires UPDATE OF for a column named in SET even if its value stays the same, so
    // setting a column to itself is enough to count as a change.
    const Case cases[] = {
        {"projects", "UPDATE projects SET name = name", "UPDATE projects SET created_at = 9"},
        {"tasks", "UPDATE tasks SET title = title",
         "UPDATE tasks SET created_at = 9, notification_id = 'n'"},
        {"subtasks", "UPDATE subtasks SET done = done", "UPDATE subtasks SET updated_at = 7"},
        {"task_groups", "UPDATE task_groups SET task_ids = task_ids",
         "UPDATE task_groups SET created_at = 9, dirty = 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const QString t = QString::fromLatin1(c.table);
        // After reseeding, the table holds a single row, so one value describes it.
        const QByteArray bookkeeping =
            QStringLiteral("SELECT dirty FROM %1").arg(t).toUtf8();
        reseed();
        store->exec(c.unwatched);
        EXPECT_EQ(intOf(bookkeeping), 0);

        const qint64 before = nowMs();
        store->exec(c.watched);
        const qint64 after = nowMs();
        const qint64 stamp = intOf(QStringLiteral("SELECT updated_at FROM %1").arg(t).toUtf8());
        // The trigger's time is cut to whole milliseconds after floating-point arithmetic and may
        // fall one below the clock read before it.
        EXPECT_GE(stamp, before - 1);
        EXPECT_LE(stamp, after);
        EXPECT_EQ(intOf(bookkeeping), 1);

        store->exec(QStringLiteral("DELETE FROM %1").arg(t).toUtf8());
        // The seeded ids are the first letters of the table names, except for task_groups, where
        // "t" would be wrong and "g" is used. "x" is the tombstone that was already waiting.
        EXPECT_EQ(column("SELECT id FROM tombstones WHERE tbl = ? ORDER BY id", {t}),
                  QStringList({t == "task_groups" ? "g" : t.left(1), "x"}));
    }

    // Inserting over a waiting tombstone withdraws it and ignores the supplied bookkeeping.
    store->run("INSERT INTO tasks (id, title, effort, created_at, updated_at, dirty) "
               "VALUES ('x', 'back', 1, 1, 3, 0)");
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM tombstones WHERE tbl = 'tasks' AND id = 'x'"), 0);
    // The row was inserted with stamp 3 and dirty 0. The trigger runs after the insert and
    // overwrites both.
    EXPECT_GT(intOf("SELECT updated_at FROM tasks WHERE id = 'x'"), 3);
    EXPECT_EQ(intOf("SELECT dirty FROM tasks WHERE id = 'x'"), 1);

    // Deleting a task leaves tombstones for its subtasks too; a second deletion of the same id
    // replaces the first tombstone.
    store->run("INSERT INTO subtasks (id, task_id, title, position) VALUES ('y', 'x', 'y', 0)");
    store->run("DELETE FROM tasks WHERE id = 'x'");
    // Rows removed by a foreign key cascade fire delete triggers too, so the subtask "y" gets its
    // own tombstone without being named in the deletion.
    EXPECT_EQ(column("SELECT tbl || ':' || id FROM tombstones WHERE id = 'y' "
                     "OR (tbl = 'tasks' AND id = 'x') ORDER BY 1"),
              QStringList({"subtasks:y", "tasks:x"}));
    // Ageing the tombstone to 1 makes the replacement visible; otherwise both deletions could fall
    // in the same millisecond.
    store->run("UPDATE tombstones SET deleted_at = 1 WHERE id = 'x'");
    store->run("INSERT INTO tasks (id, title, effort, created_at) VALUES ('x', 'again', 1, 1)");
    store->run("DELETE FROM tasks WHERE id = 'x'");
    EXPECT_GT(intOf("SELECT deleted_at FROM tombstones WHERE tbl = 'tasks' AND id = 'x'"), 1);

    // While the marker is set no trigger does anything.
    store->setSyncValue("applying", "1");
    store->run("INSERT INTO tasks (id, title, effort, created_at) VALUES ('quiet', 'q', 1, 1)");
    // With the triggers silent, the 4 and 0 written here stay. The next update names a watched
    // column and would otherwise mark the row dirty.
    store->run("UPDATE tasks SET title = 'changed', updated_at = 4, dirty = 0 WHERE id = 'quiet'");
    store->run("UPDATE tasks SET title = 'again' WHERE id = 'quiet'");
    store->run("DELETE FROM tasks WHERE id = 't'");
    // The triggers test whether the key exists, not what it holds, so the marker has to be
    // deleted; another value would keep them silent.
    store->setSyncValue("applying", std::nullopt);
    // Packs two columns into one number: stamp 4 and dirty 0 give 4 * 10 + 0 = 40, while a dirty
    // row would give 41.
    EXPECT_EQ(intOf("SELECT updated_at * 10 + dirty FROM tasks WHERE id = 'quiet'"), 40);
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM tombstones WHERE id = 't'"), 0);
}

TEST_F(StoreTest, DirtyRowsCarryTheSynchronisedColumns)
{
    // The default categories start dirty, so they are cleaned first to get an empty result.
    store->exec("UPDATE projects SET dirty = 0");
    EXPECT_TRUE(store->dirtyRows("projects").isEmpty());
    store->run("INSERT INTO tasks (id, title, effort, priority, created_at, due_at, repeat) "
               "VALUES ('t', 'Task', 1, 3, 10, 20, 'daily')");
    const QList<SyncRow> rows = store->dirtyRows("tasks");
    ASSERT_EQ(rows.size(), 1);
    const SyncRow& row = rows[0];
    // The count catches a column dropped from the list itself, which the comparison of names below
    // would miss because both sides would lose it.
    EXPECT_EQ(row.size(), 12);
    EXPECT_EQ(QSet<QString>(row.keyBegin(), row.keyEnd()),
              QSet<QString>(Store::syncColumns()["tasks"].begin(),
                            Store::syncColumns()["tasks"].end()));
    EXPECT_EQ(row["id"], SyncValue(QString("t")));
    // A NULL column is present in the row as monostate rather than left out, so the receiver can
    // tell "cleared" from "not sent".
    EXPECT_EQ(row["project_id"], SyncValue(std::monostate{}));
    EXPECT_EQ(row["priority"], SyncValue(qint64(3)));
    EXPECT_EQ(row["due_at"], SyncValue(qint64(20)));
    EXPECT_EQ(row["repeat"], SyncValue(QString("daily")));
    EXPECT_TRUE(std::holds_alternative<qint64>(row["updated_at"]));
    // The order counts: projects come before the tasks that refer to them, and tasks before their
    // subtasks.
    EXPECT_EQ(Store::syncedTables(),
              QList<QString>({"projects", "tasks", "subtasks", "task_groups"}));
}

TEST_F(StoreTest, MarkCleanSparesRowsChangedSinceTheyWereRead)
{
    const QString a = add("a"), b = add("b");
    // A snapshot of what was sent. Its updated_at values are what markClean later compares with
    // the table.
    QList<SyncRow> sent = store->dirtyRows("tasks");
    ASSERT_EQ(sent.size(), 2);
    store->run("UPDATE tasks SET title = 'edited' WHERE id = ?", {b});
    // The edit may fall in the millisecond of the first stamp, and then the two would match and
    // the row be cleaned. Adding one rules that out, and since updated_at is not watched, no
    // trigger resets it.
    store->run("UPDATE tasks SET updated_at = updated_at + 1 WHERE id = ?", {b}); // a later ms
    sent.append(SyncRow{{"id", qint64(1)}, {"updated_at", QString("x")}}); // matches nothing
    store->markClean("tasks", sent);
    EXPECT_EQ(intOf("SELECT dirty FROM tasks WHERE id = ?", {a}), 0);
    EXPECT_EQ(intOf("SELECT dirty FROM tasks WHERE id = ?", {b}), 1);
}

TEST_F(StoreTest, ClearTombstonesSparesOnesWrittenAgain)
{
    const QString a = add("a"), b = add("b");
    store->deleteTask(a);
    store->deleteTask(b);
    const QList<Tombstone> sent = store->tombstones();
    ASSERT_EQ(sent.size(), 2);
    // Reinserting withdraws the tombstone and deleting writes a new one under the same id. Just
    // its time sets it apart from the one that was sent.
    store->run("INSERT INTO tasks (id, title, effort, created_at) VALUES (?, 'b', 1, 1)", {b});
    store->run("DELETE FROM tasks WHERE id = ?", {b});
    store->run("UPDATE tombstones SET deleted_at = deleted_at + 1 WHERE id = ?", {b}); // later
    store->clearTombstones(sent);
    EXPECT_EQ(store->tombstones().size(), 1);
    EXPECT_EQ(store->tombstones().value(0).id, b);
}

TEST_F(StoreTest, MarkAllDirtyForgetsTheEngineStateButNotTheMarker)
{
    store->exec("UPDATE projects SET dirty = 0, updated_at = 11");
    add("t");
    store->deleteTask(add("gone"));
    store->exec("UPDATE tasks SET dirty = 0");
    for (const char* key : {"backend", "pulled_at", "applying"})
        store->setSyncValue(key, "v");
    store->markAllDirty();
    EXPECT_EQ(column("SELECT key FROM sync_state"), QStringList({"applying"}));
    // The stamp of 11 survives, so marking a row for sending again does not make it look newly
    // edited.
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM projects WHERE dirty = 1 AND updated_at = 11"), 15);
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM tasks WHERE dirty = 0"), 0);
    EXPECT_EQ(store->tombstones().size(), 1);
}

TEST_F(StoreTest, WipeAllRecordsNothing)
{
    const QString id = add("t");
    store->group({id, add("u")});
    store->setOrder("today", {id});
    store->setSyncValue("backend", "cloud");
    // Deleting rows would normally write tombstones. The wipe leaves none and also leaves no
    // "applying" marker behind, which would stop later edits from being tracked.
    store->wipeAll();
    for (const char* table : {"projects", "tasks", "subtasks", "task_groups", "tombstones"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(intOf(QByteArray("SELECT COUNT(*) FROM ") + table), 0);
    }
    EXPECT_EQ(store->syncValue("backend"), "cloud");
    EXPECT_EQ(store->syncValue("applying"), std::nullopt);
    // Settings are outside the wipe, so the saved order stays even though its task is gone.
    EXPECT_EQ(textOf("SELECT value FROM settings WHERE key = 'order:today'"), encodeIds({id}));
}

TEST_F(StoreTest, ResetLocalStartsAfresh)
{
    const QString plain = add("plain");
    store->importCalendar({{"calA", "From the calendar", 4242, 0}}, {}, {});
    store->group({plain, "calA"});
    store->setSyncValue("pulled_at", "123");
    store->deleteTask(add("deleted"));
    QList<QList<TaskItem>> changes;
    int edits = 0;
    store->onChange = [&](const QList<TaskItem>& tasks) { changes.append(tasks); };
    store->onEdit = [&] { ++edits; };

    int commits = 0;
    // SQLite calls the hook at every commit and turns the commit into a rollback if it returns
    // non-zero. The comma expression counts and then returns 0.
    sqlite3_commit_hook(
        store->handle(), [](void* n) { return ++*static_cast<int*>(n), 0; }, &commits);
    store->resetLocal();
    sqlite3_commit_hook(store->handle(), nullptr, nullptr);
    // The deletion notes, the wipe, forgetting the engine state and the seed: one commit
    // each, however many tasks there were.
    EXPECT_EQ(commits, 4);
    // One notification with an empty task list, and no edit reported, although the reset writes 15
    // dirty categories.
    EXPECT_EQ(changes, QList<QList<TaskItem>>({{}}));
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(store->projects().size(), 15);
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM projects WHERE dirty = 1"), 15);
    EXPECT_TRUE(store->tasks().isEmpty());
    EXPECT_TRUE(store->groups().isEmpty());
    EXPECT_TRUE(store->tombstones().isEmpty());
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM sync_state"), 0);
    // What was seen in the calendar outlives the reset, although the task itself and the
    // tombstones do not.
    EXPECT_EQ(store->calendarSeen(), (QHash<QString, QString>{{"calA", "4242|"}}));
    EXPECT_EQ(store->calendarOutDeleted().size(), 2);
    // The reset notes the deletion of "plain" after what was already in the list.
    EXPECT_EQ(store->calendarOutDeleted().last(), plain);
}

TEST_F(StoreTest, SyncValuesAreStoredAndDeleted)
{
    EXPECT_EQ(store->syncValue("backend"), std::nullopt);
    store->setSyncValue("backend", "hosted");
    // Setting a key again replaces its value; passing nullopt removes the key, which then reads as
    // if it had not been set.
    store->setSyncValue("backend", "cloud");
    EXPECT_EQ(store->syncValue("backend"), "cloud");
    store->setSyncValue("backend", std::nullopt);
    EXPECT_EQ(store->syncValue("backend"), std::nullopt);
    EXPECT_TRUE(store->exists("projects", store->projects().first().id));
    EXPECT_FALSE(store->exists("tasks", "none"));
}

TEST(SyncRowValues, NumbersAreIntegersAndNothingElseIs)
{
    struct Case {
        const char* name;
        // An empty optional stands for a column missing from the row, while monostate inside it is
        // a NULL that is present. Neither gives an integer.
        std::optional<SyncValue> value;
        std::optional<qint64> expected;
    };
    // The largest 64-bit integer is about 9.22e18. Converting a larger real, or NaN, is undefined
    // in C++, so both must give no value.
    const double big = 1e19;
    const Case cases[] = {
        {"true", SyncValue(true), 1},
        {"false", SyncValue(false), 0},
        {"integer", SyncValue(qint64(-42)), -42},
        {"real truncates toward zero", SyncValue(-2.9), -2},
        {"text of digits", SyncValue(QString("12")), std::nullopt},
        {"null", SyncValue(std::monostate{}), std::nullopt},
        {"absent", std::nullopt, std::nullopt},
        {"real beyond 64 bits", SyncValue(big), std::nullopt},
        {"not a number", SyncValue(std::nan("")), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(int64Value(c.value), c.expected);
    }
    EXPECT_FALSE(isOpenRow({{"completed_at", qint64(5)}}));
    EXPECT_FALSE(isOpenRow({{"deleted_at", 5.0}}));
    // A row is closed by a number in either column. A NULL, or the text "5", does not count as
    // one.
    EXPECT_TRUE(isOpenRow({{"completed_at", std::monostate{}}, {"deleted_at", QString("5")}}));
}

// Both transports read pulled JSON and write pushed JSON through these: whole numbers stay
// exact 64-bit integers both ways, and what no column holds is left out.
TEST(SyncRowValues, JsonValuesConvertBothWays)
{
    struct Case {
        const char* name;
        const char* json; // one member "v"
        std::optional<SyncValue> value;
    };
    const Case cases[] = {
        {"integer beyond a double's 53 bits", R"({"v":9007199254740993})",
         SyncValue(qint64(9007199254740993))},
        {"negative 64-bit extreme", R"({"v":-9223372036854775808})",
         SyncValue(std::numeric_limits<qint64>::min())},
        {"real", R"({"v":1.5})", SyncValue(1.5)},
        {"boolean", R"({"v":true})", SyncValue(true)},
        {"text", R"({"v":"1"})", SyncValue(QString("1"))},
        {"null", R"({"v":null})", SyncValue(std::monostate{})},
        {"array", R"({"v":[1]})", std::nullopt},
        {"object", R"({"v":{}})", std::nullopt},
        {"missing", R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject object = QJsonDocument::fromJson(c.json).object();
        // A missing member reads as undefined, which gives no value, unlike an explicit null,
        // which gives monostate.
        const std::optional<SyncValue> value = syncValueOf(object.value("v"));
        EXPECT_EQ(value, c.value);
        if (!value)
            continue;
        // And back to the same JSON text.
        const QJsonObject back{{"v", jsonValueOf(*value)}};
        // Compact output has no spaces, so the text can be compared directly, and comparing text
        // shows a lost digit that comparing doubles could hide.
        EXPECT_EQ(QJsonDocument(back).toJson(QJsonDocument::Compact), QByteArray(c.json));
    }
}

TEST(StoreSyncTables, AnotherTableIsAProgrammingError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Store store(":memory:");
    // "settings" is a real table but not a synchronised one. A table name cannot be bound as a
    // parameter, so it is checked against the known names before use.
    EXPECT_DEATH((void)store.dirtyRows("settings"), "Not a synchronised table: settings");
    EXPECT_DEATH((void)store.exists("tasks; DROP TABLE tasks", "x"), "Not a synchronised table");
}
