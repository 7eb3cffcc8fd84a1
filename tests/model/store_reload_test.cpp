#include "store_fixture.h"

#include <QSignalSpy>

#include <algorithm>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

void insertCompleted(Store& store, const QString& id, qint64 completedAt)
{
    store.run("INSERT INTO tasks (id, title, effort, created_at, completed_at) "
              "VALUES (?, ?, 1, 0, ?)",
              {id, id, completedAt});
}

QStringList taskIds(const Store& store)
{
    QStringList out;
    for (const TaskItem& t : store.tasks())
        out.append(t.id);
    out.sort();
    return out;
}

} // namespace

TEST_F(StoreTest, ReloadWindowsHoldTheirBoundaries)
{
    struct Case {
        const char* name;
        const char* zone;
        int y, mo, d, h, mi;
    };
    // Just after midnight; the day after the spring jump (yesterday was 23 hours long);
    // 126 days back crossing the autumn change, so the window is not 126 × 24 hours; in
    // Havana, a day whose midnight was skipped (it began at 01:00) while yesterday began at
    // 00:00.
    const Case cases[] = {
        {"after midnight", "Europe/Kyiv", 2025, 3, 15, 0, 5},
        {"after the spring jump", "Europe/Kyiv", 2025, 3, 31, 12, 0},
        {"summer", "Europe/Kyiv", 2025, 4, 10, 10, 0},
        {"on a day that began at 01:00", "America/Havana", 2025, 3, 9, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cal = Calendar(QString::fromLatin1(c.zone));
        open();
        const qint64 now = local(cal, c.y, c.mo, c.d, c.h, c.mi);
        store->run("DELETE FROM tasks");
        const DateFields today = cal.fields(now);
        const qint64 yesterday = local(cal, today.year, today.month, today.day - 1);
        ASSERT_EQ(cal.fields(yesterday).hour, 0);
        const qint64 window = cal.addDays(now, -126);
        insertCompleted(*store, "at-yesterday", yesterday);
        insertCompleted(*store, "before-yesterday", yesterday - 1);
        insertCompleted(*store, "at-window", window);
        insertCompleted(*store, "before-window", window - 1);
        store->run("INSERT INTO tasks (id, title, effort, created_at) VALUES ('open', 'o', 1, 0)");

        store->reload(now);
        EXPECT_EQ(taskIds(*store), QStringList({"at-yesterday", "open"}));
        QList<qint64> completions = store->completions();
        std::sort(completions.begin(), completions.end());
        EXPECT_EQ(completions, QList<qint64>({window, yesterday - 1, yesterday}));
        EXPECT_EQ(cal.fields(window).hour, today.hour);
    }
}

TEST_F(StoreTest, ReloadReadsGroupsOrdersAndSubtasksAsStored)
{
    store->run("INSERT INTO task_groups (id, name, task_ids, created_at) VALUES "
               "('g2', 'Second', '[\"a\",\"b\"]', 20), ('g1', 'First', 'not json', 10), "
               "('g3', 'Numbers', '[1,2]', 30)");
    store->run("INSERT INTO settings (key, value) VALUES ('order:today', '{broken'), "
               "('order:all', '[\"x\",\"y\"]'), ('calendar_seen', '{}')");
    const QString id = add("Steps");
    store->run("INSERT INTO subtasks (id, task_id, title, done, position) VALUES "
               "('s3', ?, 'third', 1, 7), ('s1', ?, 'first', 0, 1), ('s2', ?, 'second', 2, 3)",
               {id, id, id});
    store->reload(clockMs);

    const QList<TaskGroup> expectedGroups = {
        {"g1", "First", {}}, {"g2", "Second", {"a", "b"}}, {"g3", "Numbers", {}}};
    EXPECT_EQ(store->groups(), expectedGroups);
    EXPECT_EQ(store->orders(),
              Store::Orders({{"today", {}}, {"all", {"x", "y"}}}));
    const QList<Subtask> expectedSubtasks = {
        {"s1", "first", false}, {"s2", "second", false}, {"s3", "third", true}};
    EXPECT_EQ(task(id)->subtasks, expectedSubtasks);
}

// An order or a group list whose stored text did not change is published as the same list
// (readers tell it at once); any change of the text, a name or the set of groups is read
// afresh.
TEST_F(StoreTest, ReloadKeepsTheListsOfUnchangedGroupsAndOrders)
{
    store->run("INSERT INTO task_groups (id, name, task_ids, created_at) VALUES "
               "('g1', 'First', '[\"a\",\"b\"]', 10), ('g2', 'Second', '[\"c\",\"d\"]', 20)");
    store->setOrder("all", {"x", "y"});
    store->setOrder("today", {"y"});
    store->reload(clockMs);
    const QList<TaskGroup> groups = store->groups();
    const QList<QString> all = store->orders().value("all");

    store->reload(clockMs);
    EXPECT_TRUE(store->groups().isSharedWith(groups));
    EXPECT_TRUE(store->orders().value("all").isSharedWith(all));

    struct Change {
        const char* name;
        const char* sql;
        bool groupsRead;
        bool allRead;
    };
    const Change changes[] = {
        {"a group's ids", "UPDATE task_groups SET task_ids = '[\"b\",\"a\"]' WHERE id = 'g1'",
         true, false},
        {"a group's name", "UPDATE task_groups SET name = 'Renamed' WHERE id = 'g2'", true, false},
        {"a group gone", "DELETE FROM task_groups WHERE id = 'g1'", true, false},
        {"another order", "UPDATE settings SET value = '[\"z\"]' WHERE key = 'order:today'",
         false, false},
        {"the order", "UPDATE settings SET value = '[\"y\",\"x\"]' WHERE key = 'order:all'",
         false, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const QList<TaskGroup> before = store->groups();
        const QList<QString> beforeAll = store->orders().value("all");
        store->run(c.sql);
        store->reload(clockMs);
        EXPECT_EQ(!store->groups().isSharedWith(before), c.groupsRead);
        EXPECT_EQ(!store->orders().value("all").isSharedWith(beforeAll), c.allRead);
    }
    const QList<TaskGroup> expected = {{"g2", "Renamed", {"c", "d"}}};
    EXPECT_EQ(store->groups(), expected);
    EXPECT_EQ(store->orders(), Store::Orders({{"today", {"z"}}, {"all", {"y", "x"}}}));
}

TEST_F(StoreTest, ProjectLooksUpThePublishedCategories)
{
    const Project first = store->projects().first();
    EXPECT_EQ(store->project(first.id), first);
    EXPECT_EQ(store->project(std::nullopt), std::nullopt);
    store->deleteProject(first.id);
    EXPECT_EQ(store->project(first.id), std::nullopt);
}

// A task is found by its id in the published tasks, and the look-up follows every publish:
// a task added, changed or gone is seen at once.
TEST_F(StoreTest, FindTaskFollowsThePublishedTasks)
{
    const QString a = add(QStringLiteral("A"));
    const QString b = add(QStringLiteral("B"));
    ASSERT_TRUE(store->findTask(a));
    EXPECT_EQ(store->findTask(a)->title, "A");
    const QList<TaskItem>& published = store->tasks();
    const auto it = std::find_if(published.begin(), published.end(),
                                 [&](const TaskItem& t) { return t.id == b; });
    EXPECT_EQ(store->findTask(b), &*it) << "the published task itself";
    EXPECT_EQ(store->findTask(QStringLiteral("missing")), nullptr);

    const QString c = add(QStringLiteral("C"));
    ASSERT_TRUE(store->findTask(c));
    EXPECT_EQ(store->findTask(c)->title, "C");
    TaskItem renamed = *store->findTask(a);
    renamed.title = QStringLiteral("A2");
    store->update(renamed);
    EXPECT_EQ(store->findTask(a)->title, "A2");
    store->deleteTask(b);
    EXPECT_EQ(store->findTask(b), nullptr);
    EXPECT_EQ(store->task(c), *store->findTask(c));
}

TEST_F(StoreTest, ChangedReloadsThenCallsOnChangeThenOnEdit)
{
    QStringList events;
    const char* signalNames[] = {"projects", "tasks", "groups", "completions", "orders"};
    QObject::connect(store.get(), &Store::projectsChanged, [&] { events << signalNames[0]; });
    QObject::connect(store.get(), &Store::tasksChanged, [&] { events << signalNames[1]; });
    QObject::connect(store.get(), &Store::groupsChanged, [&] { events << signalNames[2]; });
    QObject::connect(store.get(), &Store::completionsChanged, [&] { events << signalNames[3]; });
    QObject::connect(store.get(), &Store::ordersChanged, [&] { events << signalNames[4]; });

    store->run("INSERT INTO tasks (id, title, effort, created_at) VALUES ('raw', 'r', 1, 0)");
    store->changed(); // neither callback set: only the reload
    EXPECT_EQ(events, QStringList({"projects", "tasks", "groups", "completions", "orders"}));
    EXPECT_TRUE(task("raw"));

    events.clear();
    store->onChange = [&](const QList<TaskItem>& tasks) {
        events << QStringLiteral("onChange %1").arg(tasks.size());
        EXPECT_EQ(tasks, store->tasks());
    };
    store->onEdit = [&] { events << QStringLiteral("onEdit %1").arg(store->tasks().size()); };
    add("Second");
    EXPECT_EQ(events, QStringList({"projects", "tasks", "groups", "completions", "orders",
                                   "onChange 2", "onEdit 2"}));
}
