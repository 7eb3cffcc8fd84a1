#include "store_fixture.h"

#include <QSignalSpy>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Counts the callbacks and reloads of a store.
struct Calls {
    explicit Calls(Store& store) : reloads(&store, &Store::tasksChanged)
    {
        store.onChange = [this](const QList<TaskItem>&) { ++changes; };
        store.onEdit = [this] { ++edits; };
    }
    QSignalSpy reloads;
    int changes = 0;
    int edits = 0;
    [[nodiscard]] bool none() const { return reloads.isEmpty() && changes == 0 && edits == 0; }
    [[nodiscard]] bool once() const { return reloads.size() == 1 && changes == 1 && edits == 1; }
};

} // namespace

// Titles and names lose spaces and tabs at their ends only; an unpaired surrogate (which
// UTF-8 cannot hold) is stored as U+FFFD, a pair as it is.
TEST_F(StoreTest, TitlesAreTrimmedOfSpacesAndTabsOnlyAndStoredWellFormed)
{
    struct Case {
        QString input;
        QString stored;
    };
    const Case cases[] = {
        {"  Buy milk\t", "Buy milk"},
        {QString::fromUtf8("\u00A0Nbsp\u2003"), "Nbsp"},
        {"\nLine\n", "\nLine\n"},
        {" inner  space ", "inner  space"},
        {QString("a") + QChar(0xD800) + "b" + QChar(0xDC00) + QString::fromUtf8("\U0001F333"),
         QString::fromUtf8("a\uFFFDb\uFFFD\U0001F333")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const QString id = add(c.input);
        EXPECT_EQ(task(id)->title, c.stored);
        EXPECT_TRUE(store->saveProject(std::nullopt, c.input, "#000000", "tag"));
        EXPECT_EQ(store->projects().last().name, c.stored);
    }
}

TEST_F(StoreTest, BlankTitlesAndNamesWriteNothing)
{
    const QString id = add("Keep me");
    TaskItem edited = *task(id);
    edited.subtasks = {{"s", "step", false}};
    store->update(edited);
    store->run("INSERT INTO task_groups (id, name, task_ids, created_at) "
               "VALUES ('g', 'Name', '[\"a\",\"b\"]', 1)");
    store->reload(clockMs);
    const qint64 changesBefore = intOf("SELECT total_changes()");

    Calls calls(*store);
    for (const QString& blank : {QString(), QString("   "), QString("\t \t")}) {
        SCOPED_TRACE(blank.toStdString());
        Capture c;
        c.title = blank;
        EXPECT_EQ(store->addTask(c), std::nullopt);
        TaskItem t = edited;
        t.title = blank;
        t.subtasks.clear();
        store->update(t);
        store->renameGroup("g", blank);
        EXPECT_EQ(store->saveProject(std::nullopt, blank, "#000000", "tag"), std::nullopt);
        EXPECT_EQ(store->saveProject(store->projects().first().id, blank, "#000000", "tag"),
                  std::nullopt);
    }
    EXPECT_TRUE(calls.none());
    EXPECT_EQ(intOf("SELECT total_changes()"), changesBefore);
    EXPECT_EQ(textOf("SELECT title FROM tasks WHERE id = ?", {id}), "Keep me");
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM subtasks"), 1);
    EXPECT_EQ(textOf("SELECT name FROM task_groups"), "Name");
}

TEST_F(StoreTest, AddTaskStoresTheCapture)
{
    Calls calls(*store);
    Capture c;
    c.title = " Call mum ";
    c.priority = 3;
    c.dueAt = clockMs + 3'600'000;
    c.remindBefore = 15;
    c.projectId = store->projects().at(2).id;
    const QString id = store->addTask(c).value();
    EXPECT_TRUE(calls.once());

    const TaskItem expected{id, "Call mum", "", Priority::High, c.projectId, clockMs,
                            std::nullopt, c.dueAt, 15, {}};
    EXPECT_EQ(task(id), expected);
    EXPECT_EQ(intOf("SELECT effort FROM tasks WHERE id = ?", {id}), 1);
}

TEST_F(StoreTest, UpdateWritesTheBodyAndReplacesSubtasks)
{
    const QString id = add("Draft");
    store->setDone(id, true);
    const qint64 completed = *task(id)->completedAt;

    TaskItem t = *task(id);
    t.title = "\tFinal ";
    t.notes = "notes\n";
    t.priority = Priority::Low;
    t.projectId = store->projects().first().id;
    t.dueAt = std::nullopt;
    t.remindBefore = 30; // meaningless without a due: stored as none
    t.createdAt = 1;
    t.subtasks = {{"a", " first ", true}, {"b", "  ", false}, {"c", "third", false},
                  {"a", "repeat of a", false}};
    Calls calls(*store);
    store->update(t);
    EXPECT_TRUE(calls.once());

    const TaskItem expected{id, "Final", "notes\n", Priority::Low, t.projectId, clockMs,
                            completed, std::nullopt, std::nullopt,
                            {{"a", " first ", true}, {"c", "third", false}}};
    EXPECT_EQ(task(id), expected);
    EXPECT_EQ(column("SELECT id || ':' || position FROM subtasks ORDER BY position"),
              QStringList({"a:0", "c:2"}));
}

TEST_F(StoreTest, UpdateOfADeletedTaskWritesNothing)
{
    const QString id = add("Open in the editor");
    TaskItem t = *task(id);
    store->deleteTask(id);
    t.title = "Edited after the deletion";
    t.subtasks = {{"s", "orphan", false}};
    Calls calls(*store);
    store->update(t);
    EXPECT_EQ(calls.reloads.size(), 1);
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM tasks"), 0);
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM subtasks"), 0);
}

TEST_F(StoreTest, CategoryDeletedMeanwhileIsStoredAsNone)
{
    const QString gone = store->projects().first().id;
    const QString id = add("Old draft", gone);
    TaskItem t = *task(id);
    store->deleteProject(gone);

    t.title = "Saved later";
    store->update(t);
    EXPECT_EQ(task(id)->projectId, std::nullopt);
    EXPECT_EQ(task(add("Captured later", gone))->projectId, std::nullopt);
}

TEST_F(StoreTest, SetDoneMovesAndClearsTheCompletion)
{
    const QString id = add("Task");
    Calls calls(*store);
    store->setDone(id, true);
    EXPECT_EQ(task(id)->completedAt, clockMs);
    clockMs += 5000;
    store->setDone(id, true);
    EXPECT_EQ(task(id)->completedAt, clockMs);
    store->setDone(id, false);
    EXPECT_EQ(task(id)->completedAt, std::nullopt);
    EXPECT_EQ(calls.edits, 3);
}

TEST_F(StoreTest, GroupChoosesItsReceiverAndMovesMembers)
{
    struct Group {
        QString id;
        QList<QString> members;
    };
    struct Case {
        const char* name;
        QList<Group> before; // created in this order
        QList<QString> ids;
        std::optional<QString> into;
        Store::GroupResult result; // "new" stands for the created group's id
        QList<Group> after;
    };
    const Case cases[] = {
        {"onto a task in no group", {}, {"a", "b"}, {}, {"new", true}, {{"new", {"a", "b"}}}},
        {"a single id does nothing", {}, {"a"}, {}, {}, {}},
        {"a repeated id counts once", {}, {"a", "a"}, {}, {}, {}},
        {"repeats dropped in a new group", {}, {"a", "b", "a"}, {}, {"new", true},
         {{"new", {"a", "b"}}}},
        {"moved to the target, the old group dissolves",
         {{"A", {"a", "b"}}, {"B", {"c", "d"}}}, {"a", "c"}, "B", {"B", false},
         {{"B", {"c", "d", "a"}}}},
        {"joins the group of the first", {{"A", {"a", "b"}}}, {"b", "x"}, {}, {"A", false},
         {{"A", {"a", "b", "x"}}}},
        {"the earlier group receives", {{"A", {"a", "b"}}, {"B", {"c", "d", "e"}}}, {"d", "a"},
         {}, {"A", false}, {{"A", {"a", "b", "d"}}, {"B", {"c", "e"}}}},
        {"an unknown target makes a new group", {}, {"a", "b"}, "zz", {"new", true},
         {{"new", {"a", "b"}}}},
        {"a repeated id joins an existing group once", {{"A", {"a", "b"}}}, {"c", "c"}, "A",
         {"A", false}, {{"A", {"a", "b", "c"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->run("DELETE FROM task_groups");
        qint64 created = 1;
        for (const Group& g : c.before) {
            store->run("INSERT INTO task_groups (id, name, task_ids, created_at) "
                       "VALUES (?, 'G', ?, ?)",
                       {g.id, encodeIds(g.members), created++});
        }
        store->reload(clockMs);
        Calls calls(*store);

        const Store::GroupResult result = store->group(c.ids, c.into);
        const QString newId = result.created ? result.id : QString();
        EXPECT_EQ(result.created, c.result.created);
        EXPECT_EQ(result.id, c.result.id == "new" ? newId : c.result.id);
        EXPECT_EQ(calls.once(), !c.result.id.isEmpty());

        QList<Group> after;
        for (const TaskGroup& g : store->groups())
            after.append({g.id == newId && !newId.isEmpty() ? "new" : g.id, g.taskIds});
        ASSERT_EQ(after.size(), c.after.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].id, c.after[i].id);
            EXPECT_EQ(after[i].members, c.after[i].members);
        }
        if (result.created) {
            EXPECT_EQ(store->groups().last().name, "Нова група");
        }
    }
}

TEST_F(StoreTest, GroupsDissolveBelowTwoMembers)
{
    const QString a = add("a"), b = add("b"), c = add("c"), d = add("d");
    const QString g1 = store->group({a, b}).id;
    const QString g2 = store->group({c, d}).id;
    store->renameGroup(g2, "  Trip ");
    EXPECT_EQ(store->groups().last().name, "Trip");

    store->ungroup({a});
    store->deleteTask(c);
    EXPECT_TRUE(store->groups().isEmpty());
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM task_groups WHERE id IN (?, ?)", {g1, g2}), 0);

    Calls calls(*store);
    store->ungroup({"listed nowhere"});
    EXPECT_TRUE(calls.once());
}

TEST_F(StoreTest, SetOrderStoresWithoutReloadOrCallback)
{
    Calls calls(*store);
    QSignalSpy orders(store.get(), &Store::ordersChanged);
    store->setOrder("today", {"b", "a"});
    EXPECT_TRUE(calls.none());
    EXPECT_EQ(orders.size(), 1);
    EXPECT_EQ(store->orders().value("today"), QList<QString>({"b", "a"}));
    EXPECT_EQ(textOf("SELECT value FROM settings WHERE key = 'order:today'"), "[\"b\",\"a\"]");
    store->setOrder("today", {"a"});
    store->reload(clockMs);
    EXPECT_EQ(store->orders(), Store::Orders({{"today", {"a"}}}));
}

TEST_F(StoreTest, CategoriesAreAddedLastEditedAndDeletedWithoutTheirTasks)
{
    store->run("DELETE FROM projects WHERE rowid > 9");
    store->run("UPDATE projects SET created_at = ? WHERE rowid = 9", {clockMs + 50'000});
    store->reload(clockMs);
    ASSERT_EQ(store->projects().size(), 9);

    const QString id = store->saveProject(std::nullopt, " Garden ", "#00FF00", "leaf").value();
    EXPECT_EQ(store->projects().last(), Project({id, "Garden", "#00FF00", "leaf"}));
    EXPECT_EQ(textOf("SELECT species FROM projects WHERE id = ?", {id}), "pine");
    EXPECT_EQ(intOf("SELECT created_at FROM projects WHERE id = ?", {id}), clockMs + 50'001);

    EXPECT_EQ(store->saveProject(id, "Yard", "#111111", "emoji:🌱"), id);
    EXPECT_EQ(store->projects().last(), Project({id, "Yard", "#111111", "emoji:🌱"}));
    EXPECT_EQ(store->saveProject(QString("unknown"), "Name", "#111111", "x"), "unknown");

    const QString t = add("Dig", id);
    Calls calls(*store);
    store->deleteProject(id);
    EXPECT_TRUE(calls.once());
    EXPECT_EQ(store->project(id), std::nullopt);
    ASSERT_TRUE(task(t));
    EXPECT_EQ(task(t)->projectId, std::nullopt);
}

TEST_F(StoreTest, HistoryGivesTheNewestCompletionsFirst)
{
    const QString old = add("old"), mid = add("mid"), recent = add("recent");
    add("open");
    store->run("UPDATE tasks SET completed_at = 100, due_at = 5, notes = 'n', priority = 3 "
               "WHERE id = ?",
               {old});
    store->run("UPDATE tasks SET completed_at = 200 WHERE id = ?", {mid});
    store->run("UPDATE tasks SET completed_at = 300 WHERE id = ?", {recent});
    const QList<TaskItem> history = store->history(2);
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].id, recent);
    EXPECT_EQ(history[1].id, mid);
    const TaskItem all = store->history(10).last();
    const TaskItem expected{old, "old", "", Priority::Normal, std::nullopt, clockMs, 100, 5,
                            std::nullopt, {}};
    EXPECT_EQ(all, expected);
}
