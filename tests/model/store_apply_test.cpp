#include "store_fixture.h"
#include "support/log_capture.h"

#include <sqlite3.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

SyncRow remoteTask(const QString& id, qint64 version, const QString& title = "remote")
{
    return {{"id", id},           {"title", title},          {"notes", QString()},
            {"effort", qint64(1)}, {"priority", qint64(2)},   {"created_at", qint64(1)},
            {"updated_at", version}, {"project_id", std::monostate{}}};
}

SyncRow remoteProject(const QString& id, const QString& name, qint64 version = 10)
{
    return {{"id", id},           {"name", name},          {"color", QString("#111111")},
            {"icon", QString("i")}, {"species", QString("oak")}, {"created_at", qint64(1)},
            {"updated_at", version}};
}

SyncRow deletion(const QString& id, qint64 version = 10)
{
    return {{"id", id}, {"updated_at", version}, {"deleted_at", qint64(99)}};
}

SyncRow with(SyncRow row, const QString& key, SyncValue value)
{
    row.insert(key, std::move(value));
    return row;
}

} // namespace

class ApplyTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        store->exec("DELETE FROM projects; DELETE FROM tombstones;");
    }
    // A local task with the given bookkeeping, written past the triggers.
    void localTask(const QString& id, qint64 version, qint64 dirty, qint64 due = 0)
    {
        store->run("INSERT INTO tasks (id, title, effort, created_at, due_at) "
                   "VALUES (?, 'local', 1, 1, ?)",
                   {id, due ? SqlValue(due) : sqlNull()});
        store->run("UPDATE tasks SET updated_at = ?, dirty = ? WHERE id = ?", {version, dirty, id});
    }
    Store::ApplyResult apply(const SyncRows& rows, bool& changed, bool firstSync = false)
    {
        const Store::ApplyResult result = store->applyRemote(firstSync, rows, changed);
        EXPECT_EQ(store->syncValue("applying"), std::nullopt);
        return result;
    }
    QString taskState(const QString& id) const
    {
        return textOf("SELECT title || '|' || updated_at || '|' || dirty || '|' "
                      "|| COALESCE(project_id, '-') FROM tasks WHERE id = ?",
                      {id});
    }
};

TEST_F(ApplyTest, DecidesEachRowByVersionAndDirtiness)
{
    store->exec("INSERT INTO projects (id, name, color, species, created_at) "
                "VALUES ('here', 'Here', '#000000', 'oak', 1)");
    struct Local {
        qint64 version;
        qint64 dirty;
    };
    struct Case {
        const char* name;
        std::optional<Local> local;
        SyncRow remote;
        bool changed;
        QString state; // taskState afterwards
        int notes;     // calendar deletions noted
    };
    const Case cases[] = {
        {"clean local, remote older: remote wins", Local{2000, 0}, remoteTask("t", 1000), true,
         "remote|1000|0|-", 0},
        {"dirty local, newer: local wins", Local{2000, 1}, remoteTask("t", 1000), false,
         "local|2000|1|-", 0},
        {"dirty local, equal: remote wins", Local{1000, 1}, remoteTask("t", 1000), true,
         "remote|1000|0|-", 0},
        {"clean local, equal: already applied", Local{1000, 0}, remoteTask("t", 1000), false,
         "local|1000|0|-", 0},
        {"odd dirty value: remote wins", Local{5000, 2}, remoteTask("t", 1000), true,
         "remote|1000|0|-", 0},
        {"absent: inserted clean", std::nullopt, remoteTask("t", 1000), true, "remote|1000|0|-",
         0},
        {"category here is kept", std::nullopt,
         with(remoteTask("t", 1000), "project_id", QString("here")), true, "remote|1000|0|here",
         0},
        {"missing category becomes none", std::nullopt,
         with(remoteTask("t", 1000), "project_id", QString("elsewhere")), true,
         "remote|1000|0|-", 0},
        {"a category that is not even text becomes none", std::nullopt,
         with(remoteTask("t", 1000), "project_id", qint64(5)), true, "remote|1000|0|-", 0},
        {"deletion of a present row", Local{1000, 0}, deletion("t", 1000), true, "<no row>", 1},
        {"deletion loses to a newer local change", Local{2000, 1}, deletion("t", 1000), false,
         "local|2000|1|-", 0},
        {"deletion of an absent row", std::nullopt, deletion("t"), false, "<no row>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->exec("DELETE FROM tasks; DELETE FROM tombstones; DELETE FROM settings;");
        if (c.local)
            localTask("t", c.local->version, c.local->dirty);
        bool changed = false;
        const Store::ApplyResult result = apply({{"tasks", {c.remote}}}, changed);
        EXPECT_EQ(result.error, std::nullopt);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(taskState("t"), c.state);
        EXPECT_EQ(store->calendarOutDeleted().size(), c.notes);
        EXPECT_TRUE(store->tombstones().isEmpty());
    }
}

TEST_F(ApplyTest, ChildRowsFollowTheirParents)
{
    localTask("calT", 1, 0, 777);
    store->run("INSERT INTO subtasks (id, task_id, title, position) "
               "VALUES ('old', 'calT', 'o', 0)");
    store->exec("INSERT INTO projects (id, name, color, species, created_at) "
                "VALUES ('p', 'P', '#000000', 'oak', 1)");
    store->run("INSERT INTO tasks (id, project_id, title, effort, created_at) "
               "VALUES ('inP', 'p', 'x', 1, 1)");
    store->exec("UPDATE tasks SET dirty = 0, updated_at = 3 WHERE id = 'inP'; "
                "UPDATE projects SET dirty = 0");
    const SyncRow subtask{{"id", QString("s1")},    {"task_id", QString("t2")},
                          {"title", QString("step")}, {"done", true},
                          {"position", 2.0},        {"updated_at", qint64(5)}};
    bool changed = false;
    apply({{"projects", {deletion("p")}},
           {"tasks", {with(deletion("calT"), "due_at", qint64(777)), remoteTask("t2", 5)}},
           {"subtasks",
            {subtask, with(with(subtask, "id", QString("s2")), "done", false),
             with(with(subtask, "id", QString("orphan")), "task_id", QString("nowhere"))}},
           {"not synchronised", {remoteTask("z", 1)}}},
          changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM subtasks WHERE task_id = 'calT'"), 0);
    EXPECT_EQ(store->calendarSeen().value("calT"), "777|");
    EXPECT_EQ(textOf("SELECT COALESCE(project_id, '-') || updated_at || dirty FROM tasks "
                     "WHERE id = 'inP'"),
              "-30");
    EXPECT_EQ(column("SELECT id || ':' || done || ':' || position FROM subtasks ORDER BY id"),
              QStringList({"s1:1:2", "s2:0:2"}));
    EXPECT_TRUE(store->tombstones().isEmpty());
}

TEST_F(ApplyTest, ReapplyingTheLastPullWritesNothing)
{
    const SyncRows rows{{"projects", {remoteProject("p", "P")}},
                        {"tasks", {with(remoteTask("t", 7), "project_id", QString("p"))}}};
    bool changed = false;
    apply(rows, changed);
    EXPECT_TRUE(changed);
    const qint64 writes = intOf("SELECT total_changes()");
    changed = false;
    apply(rows, changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(intOf("SELECT total_changes()"), writes + 2); // only the marker in and out
}

// A deletion made here and not yet sent keeps the row away until the push carries it; only
// a remote change made after the deletion brings the row back. The tombstone stays either way.
TEST_F(ApplyTest, ARowDeletedHereStaysAwayUntilTheDeletionIsSent)
{
    struct Case {
        const char* name;
        const char* tombstoneTable;
        SyncRow remote;
        bool changed;
        QString state;
    };
    const Case cases[] = {
        {"remote change before the deletion", "tasks", remoteTask("t", 999), false, "<no row>"},
        {"remote change as old as the deletion", "tasks", remoteTask("t", 1000), false,
         "<no row>"},
        {"remote row without a version", "tasks", with(remoteTask("t", 0), "updated_at", {}),
         false, "<no row>"},
        {"remote change after the deletion", "tasks", remoteTask("t", 1001), true,
         "remote|1001|0|-"},
        {"a deletion of another table's row", "projects", remoteTask("t", 5), true,
         "remote|5|0|-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->exec("DELETE FROM tasks; DELETE FROM tombstones;");
        store->run("INSERT INTO tombstones (tbl, id, deleted_at) VALUES (?, 't', 1000)",
                   {QString::fromLatin1(c.tombstoneTable)});
        bool changed = false;
        EXPECT_EQ(apply({{"tasks", {c.remote}}}, changed).error, std::nullopt);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(taskState("t"), c.state);
        EXPECT_EQ(store->tombstones().size(), 1);
    }
}

// On a first sync a remote row held back by a deletion made here takes nothing over: the
// local category of the same name keeps its tasks, the local task of the same title stays.
TEST_F(ApplyTest, FirstSyncLetsNoRowHeldBackByADeletionTakeOver)
{
    store->exec("INSERT INTO projects (id, name, color, species, created_at) "
                "VALUES ('localWork', 'Work', '#000000', 'oak', 1)");
    store->run("INSERT INTO tasks (id, project_id, title, effort, created_at) "
               "VALUES ('mine', 'localWork', 'Buy milk', 1, 1)");
    store->exec("INSERT INTO tombstones (tbl, id, deleted_at) VALUES "
                "('projects', 'gone', 1000), ('tasks', 'goneTask', 1000)");
    bool changed = true;
    const Store::ApplyResult result =
        apply({{"projects", {remoteProject("gone", "work", 10)}},
               {"tasks", {remoteTask("goneTask", 10, "buy milk")}}},
              changed, true);
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(column("SELECT id FROM projects"), QStringList({"localWork"}));
    EXPECT_EQ(column("SELECT id || ':' || project_id FROM tasks"), QStringList({"mine:localWork"}));
}

TEST_F(ApplyTest, FirstSyncFoldsSameNamedCategoriesAndSameTitledOpenTasks)
{
    store->exec("INSERT INTO projects (id, name, color, species, created_at) VALUES "
                "('localHome', ' Home ', '#000000', 'oak', 1), ('same', 'Same', '#0', 'oak', 2), "
                "('alone', 'Alone', '#0', 'oak', 3)");
    store->run("INSERT INTO tasks (id, project_id, title, effort, created_at) VALUES "
               "('mine', 'localHome', 'Buy milk', 1, 1), ('keep1', NULL, 'Done there', 1, 1), "
               "('keep2', NULL, 'Deleted there', 1, 1), ('shared', NULL, 'buy milk', 1, 1), "
               "('other', NULL, 'Other', 1, 1)");
    store->run("INSERT INTO subtasks (id, task_id, title, position) VALUES ('ms', 'mine', 's', 0)");
    store->exec("UPDATE tasks SET dirty = 0, updated_at = 1");

    bool changed = true; // the engine starts a first sync as changed
    const SyncRows rows{
        {"projects",
         {remoteProject("remoteHome", "home"), remoteProject("second", "HOME"),
          remoteProject("same", "same")}},
        {"tasks",
         {remoteTask("r1", 5, "  BUY MILK"),
          with(remoteTask("r2", 5, "done there"), "completed_at", qint64(9)),
          with(remoteTask("r3", 5, "deleted there"), "deleted_at", qint64(9)),
          with(remoteTask("shared", 5, "buy milk"), "completed_at", qint64(9))}},
    };
    const Store::ApplyResult result = apply(rows, changed, true);
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_TRUE(changed);

    EXPECT_EQ(column("SELECT id FROM projects ORDER BY id"),
              QStringList({"alone", "remoteHome", "same", "second"}));
    EXPECT_EQ(column("SELECT id FROM tasks ORDER BY id"),
              QStringList({"keep1", "keep2", "other", "r1", "r2", "shared"}));
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM subtasks"), 0);
    EXPECT_EQ(store->calendarOutDeleted(), QList<QString>({"mine", "r3"}));
    EXPECT_TRUE(store->tombstones().isEmpty());
    EXPECT_EQ(intOf("SELECT dirty FROM tasks WHERE id = 'keep1'"), 0);
}

// Tasks of a folded category point at the remote one, dirty and stamped, to be pushed.
TEST_F(ApplyTest, FirstSyncRepointsTasksOfAFoldedCategory)
{
    store->exec("INSERT INTO projects (id, name, color, species, created_at) "
                "VALUES ('local', 'Work', '#000000', 'oak', 1)");
    store->run("INSERT INTO tasks (id, project_id, title, effort, created_at) "
               "VALUES ('t', 'local', 'Report', 1, 1)");
    store->exec("UPDATE tasks SET dirty = 0, updated_at = 1");
    bool changed = true;
    apply({{"projects", {remoteProject("remote", "work")}}}, changed, true);
    EXPECT_EQ(textOf("SELECT project_id || '|' || dirty || '|' || (updated_at = ?) FROM tasks",
                     {clockMs}),
              "remote|1|1");
    EXPECT_EQ(column("SELECT id FROM projects"), QStringList({"remote"}));
}

TEST_F(ApplyTest, BadRowsAreSkippedAndNothingOfThemIsWritten)
{
    store->exec("INSERT INTO projects (id, name, color, species, created_at) "
                "VALUES ('localWork', 'Work', '#000000', 'oak', 1)");
    store->run("INSERT INTO tasks (id, project_id, title, effort, created_at) "
               "VALUES ('mine', 'localWork', 'Same title', 1, 1)");
    struct Case {
        const char* name;
        QString table;
        SyncRow row;
    };
    const Case cases[] = {
        {"no id", "tasks", [] { SyncRow r = remoteTask("x", 1); r.remove("id"); return r; }()},
        {"id not text", "tasks", with(remoteTask("x", 1), "id", qint64(7))},
        {"title missing", "tasks", with(remoteTask("bad1", 1), "title", std::monostate{})},
        {"effort out of range", "tasks", with(remoteTask("bad2", 1), "effort", qint64(7))},
        {"priority as text", "tasks", with(remoteTask("bad3", 1), "priority", QString("high"))},
        {"created_at beyond 64 bits", "tasks", with(remoteTask("bad4", 1), "created_at", 1e300)},
        {"same title, but not storable", "tasks",
         with(remoteTask("bad5", 1, "same title"), "notes", std::monostate{})},
        {"category without a name, named like a local one", "projects",
         with(remoteProject("badP", "work"), "color", std::monostate{})},
        {"subtask without a task", "subtasks",
         {{"id", QString("bs")}, {"title", QString("t")}, {"done", false},
          {"position", qint64(0)}, {"updated_at", qint64(1)}}},
        {"group without members", "task_groups",
         {{"id", QString("bg")}, {"name", QString("g")}, {"created_at", qint64(1)},
          {"updated_at", qint64(1)}}},
    };
    SyncRows rows{{"tasks", {remoteTask("good", 3)}}};
    for (const Case& c : cases)
        rows[c.table].append(c.row);

    for (bool firstSync : {false, true}) {
        SCOPED_TRACE(firstSync ? "first sync" : "later sync");
        bool changed = false;
        const Store::ApplyResult result = apply(rows, changed, firstSync);
        EXPECT_EQ(result.error, std::nullopt);
        EXPECT_EQ(result.skippedRows, qsizetype(std::size(cases)));
        EXPECT_TRUE(changed);
        EXPECT_EQ(column("SELECT id FROM tasks ORDER BY id"), QStringList({"good", "mine"}));
        EXPECT_EQ(column("SELECT id FROM projects"), QStringList({"localWork"}));
        EXPECT_EQ(textOf("SELECT project_id FROM tasks WHERE id = 'mine'"), "localWork");
        EXPECT_EQ(intOf("SELECT COUNT(*) FROM subtasks"), 0);
        EXPECT_EQ(intOf("SELECT COUNT(*) FROM task_groups"), 0);
        // Gone again, and no deletion left waiting that would hold the next apply's row back.
        store->exec("DELETE FROM tasks WHERE id = 'good'; DELETE FROM tombstones");
    }
}

TEST_F(ApplyTest, AFailureRollsEverythingBackAndIsReported)
{
    localTask("t", 1, 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(store->handle(), 20);

    bool changed = false;
    const Store::ApplyResult result =
        apply({{"tasks", {remoteTask("t", 5), remoteTask("new", 5)}}}, changed);
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(result.error->contains("locked")) << result.error->toStdString();
    EXPECT_FALSE(changed);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(taskState("t"), "local|1|0|-");
    EXPECT_EQ(taskState("new"), "<no row>");
    // The store goes on working, and its errors are fatal again outside an apply.
    add("After the failure");
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM tasks"), 2);
}

// A local read that fails inside the apply must not pass for "no such row": the apply is
// rolled back and reported, so an unsent local change is never overwritten.
TEST_F(ApplyTest, AReadErrorAbortsTheApply)
{
    store->exec("INSERT INTO projects (id, name, color, species, created_at) "
                "VALUES ('here', 'Here', '#000000', 'oak', 1)");
    localTask("t", 2000, 1);
    const SyncRow subtask{{"id", QString("s")},     {"task_id", QString("t")},
                          {"title", QString("step")}, {"done", false},
                          {"position", qint64(0)},  {"updated_at", qint64(5)}};
    const SyncRows rows{{"tasks",
                         {remoteTask("t", 1000), with(remoteTask("new", 5), "project_id",
                                                      QString("here"))}},
                        {"subtasks", {subtask}}};
    // Interrupts the first statement whose text begins with the prefix while it runs.
    struct Failing {
        sqlite3* db;
        QByteArray prefix;
    };
    auto interrupt = [](void* arg) -> int {
        const auto* f = static_cast<Failing*>(arg);
        for (sqlite3_stmt* s = sqlite3_next_stmt(f->db, nullptr); s;
             s = sqlite3_next_stmt(f->db, s)) {
            if (sqlite3_stmt_busy(s) && QByteArray(sqlite3_sql(s)).startsWith(f->prefix))
                return 1;
        }
        return 0;
    };
    for (const char* prefix :
         {"SELECT updated_at, dirty FROM tasks", "SELECT 1 FROM projects", "SELECT 1 FROM tasks"}) {
        SCOPED_TRACE(prefix);
        Failing failing{store->handle(), prefix};
        sqlite3_progress_handler(store->handle(), 1, interrupt, &failing);
        bool changed = false;
        const Store::ApplyResult result = store->applyRemote(false, rows, changed);
        sqlite3_progress_handler(store->handle(), 0, nullptr, nullptr);

        ASSERT_TRUE(result.error);
        EXPECT_TRUE(result.error->contains("interrupt")) << result.error->toStdString();
        EXPECT_FALSE(changed);
        EXPECT_EQ(store->syncValue("applying"), std::nullopt);
        EXPECT_EQ(taskState("t"), "local|2000|1|-");
        EXPECT_EQ(taskState("new"), "<no row>");
        EXPECT_EQ(intOf("SELECT COUNT(*) FROM subtasks"), 0);
    }
}

// The first-sync merge lets a remote row take over a local category or task only when that
// row is then stored: text where a number goes passes no integer range check, and SQLite
// would refuse the row only after the local namesake was deleted.
TEST_F(ApplyTest, FirstSyncTakesOverOnlyForRowsThatWillBeStored)
{
    store->exec("INSERT INTO projects (id, name, color, species, created_at) "
                "VALUES ('localHome', 'Home', '#000000', 'oak', 1)");
    store->run("INSERT INTO tasks (id, project_id, title, effort, created_at) VALUES "
               "('milk', 'localHome', 'Buy milk', 1, 1), ('bread', NULL, 'Buy bread', 1, 1), "
               "('tea', NULL, 'Buy tea', 1, 1), ('coffee', NULL, 'Buy coffee', 1, 1)");
    // Notes over SQLite's length limit cannot be bound: only a trial write finds that out.
    sqlite3_limit(store->handle(), SQLITE_LIMIT_LENGTH, 1000);
    const SyncRows rows{
        {"projects", {with(remoteProject("remoteHome", "home"), "color", qint64(5))}},
        {"tasks",
         {with(remoteTask("r1", 5, "buy milk"), "priority", QString("high")),
          with(remoteTask("r2", 5, "buy bread"), "effort", QString("2.5")),
          with(remoteTask("r3", 5, "buy tea"), "priority", 2.9),
          with(remoteTask("r4", 5, "buy coffee"), "notes", QString(2000, QLatin1Char('n')))}},
    };
    bool changed = true;
    const Store::ApplyResult result = apply(rows, changed, true);
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.skippedRows, 4);
    // A real number is a number (truncated): that row is stored and takes over.
    EXPECT_EQ(column("SELECT id FROM tasks ORDER BY id"),
              QStringList({"bread", "coffee", "milk", "r3"}));
    EXPECT_EQ(column("SELECT id FROM projects"), QStringList({"localHome"}));
    EXPECT_EQ(textOf("SELECT project_id FROM tasks WHERE id = 'milk'"), "localHome");
}

// SQLite stores a value of the wrong type as it comes, and it reads back as 0 or as a text
// that means something else: such rows are bad rows. A subtask whose task is not here is
// counted and logged like them.
TEST_F(ApplyTest, ValuesOfTheWrongTypeAndOrphanSubtasksAreSkippedAndLogged)
{
    const SyncRow subtask{{"id", QString("s")},     {"task_id", QString("t")},
                          {"title", QString("step")}, {"done", true},
                          {"position", qint64(0)},  {"updated_at", qint64(5)}};
    const SyncRows rows{
        {"projects", {with(remoteProject("p", "P"), "created_at", QString("yesterday"))}},
        {"tasks",
         {remoteTask("t", 5), with(remoteTask("a", 5), "created_at", QString("abc")),
          with(remoteTask("b", 5), "due_at", true), with(remoteTask("c", 5), "title", qint64(3)),
          with(remoteTask("d", 5), "completed_at", QString("5")),
          with(remoteTask("e", 5), "updated_at", false)}},
        {"subtasks",
         {subtask, with(with(subtask, "id", QString("s2")), "position", true),
          with(with(subtask, "id", QString("s3")), "task_id", QString("nowhere"))}},
        {"task_groups",
         {{{"id", QString("g")}, {"name", QString("g")}, {"task_ids", qint64(0)},
           {"created_at", qint64(1)}, {"updated_at", qint64(1)}}}},
    };
    LogCapture log;
    bool changed = false;
    const Store::ApplyResult result = apply(rows, changed);
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.skippedRows, 9);
    EXPECT_EQ(column("SELECT id FROM tasks"), QStringList({"t"}));
    EXPECT_EQ(column("SELECT id || ':' || done FROM subtasks"), QStringList({"s:1"}));
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM projects") + intOf("SELECT COUNT(*) FROM task_groups"),
              0);
    EXPECT_EQ(log.lines().size(), 9);
    EXPECT_TRUE(log.lines().filter("s3").size() == 1) << log.lines().join('\n').toStdString();
}
