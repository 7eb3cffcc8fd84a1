/*
 * Checks how an ICloudPass moves rows between a Store and the cloud, at three depths. With a fake
 * exchange, the tests feed pull its answers and read what push hands over. With the real row
 * exchange over a counting database, a push is broken off between batches and run again. With
 * whole devices sharing one zone file, changes and deletions made on one side must settle on both.
 * What is still to be sent lives in the store as dirty flags and tombstones, and the stored token
 * marks how far pulling got, so most assertions look there after a pass.
 */
#include "cloud/icloud/icloud_pass.h"
#include "cloud/icloud/icloud_rows.h"
#include "cloud/icloud/counting_database.h"
#include "model/store.h"
#include "platform/cloud_database/sqlite_cloud_database.h"
#include "support/print_qstring.h"
#include "support/run_task.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace moxiwell {
namespace {

using test::runTask;

// Answers pulls with a set text and notes the pushes; fails the push of one table.
class FakeExchange final : public CloudRowExchange {
public:
    struct Push {
        QString table;
        QJsonArray rows;
        bool tombstones;
    };

    // Hands the answer back untouched, malformed text included, so that reading it is left to the
    // pass under test.
    QCoro::Task<QString> pull(std::optional<QString> token) override
    {
        pulledWith.append(token);
        co_return answer;
    }
    QCoro::Task<> push(QString table, QString json, bool tombstones) override
    {
        // Thrown before the append, so a refused push never shows up in pushes. The match is by
        // table name alone and would refuse that table's deletions too.
        if (table == failAt)
            throw CloudError(CloudError::QuotaExceeded, QStringLiteral("quota exceeded"));
        // The text is parsed back into an array so that tests compare rows by value and not by
        // formatting.
        pushes.append({table, QJsonDocument::fromJson(json.toUtf8()).array(), tombstones});
        co_return;
    }

    QString answer;
    QString failAt;
    // One entry for each pull, with nullopt where the pass had no stored token to send.
    QList<std::optional<QString>> pulledWith;
    QList<Push> pushes;
};

class ICloudPassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without a
        // store.
        ASSERT_TRUE(dir.isValid());
        open(QStringLiteral("orbel.db"));
    }
    // A fresh store in a file of this name, its callbacks counted from zero.
    void open(const QString& name)
    {
        store = std::make_unique<Store>(dir.filePath(name));
        changes = 0;
        edits = 0;
        // Set only once the constructor is done, so nothing the store does while opening is
        // counted. A fresh store is not blank: it already holds dirty projects.
        store->onChange = [this](const QList<TaskItem>&) { ++changes; };
        store->onEdit = [this] { ++edits; };
    }

    qint64 count(const char* sql)
    {
        // A query without a row gives -1, which no count(*) can return, so it can't pass for an
        // expected 0.
        Statement q = store->prepare(sql);
        return q.next() ? q.integer(0) : -1;
    }
    // Leaves the store with nothing to send. Without it the projects of a fresh store would be
    // pushed too, ahead of the tasks.
    void cleanEverything()
    {
        store->exec("UPDATE projects SET dirty = 0; UPDATE tasks SET dirty = 0;"
                    " UPDATE subtasks SET dirty = 0; UPDATE task_groups SET dirty = 0;"
                    " DELETE FROM tombstones");
    }

    // Declared before the store, so it is destroyed after it: the database is closed before its
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    FakeExchange exchange;
    int changes = 0;
    int edits = 0;
};

TEST_F(ICloudPassTest, PullAppliesWhatItCanReadAndMovesTheTokenOnlyAfterwards)
{
    const QString task = R"({"id": "t1", "title": "З хмари", "notes": "", "created_at": 5, "updated_at": 5,
                             "priority": 2, "effort": 1})";
    struct Case {
        const char* name;
        // Token in the store before the pull; nullopt stands for a device that has never synced.
        std::optional<QString> stored;
        QString answer;
        int changes;                // onChange calls
        std::optional<QString> after; // the stored token afterwards
        bool throws;
        bool taskArrives;
    };
    // A pull without a stored token reports one change even when no rows came, while unusable rows
    // after T0 report none. Rows that are missing or misshapen still let the token move from T0 to
    // T2. Text that is not JSON throws and leaves T0, so the next pull asks from the same point
    // again.
    const Case cases[] = {
        {"first sync of an empty zone", {}, R"({"rows":{"projects":[],"tasks":[],"subtasks":[]},"token":"T1"})", 1, "T1", false, false},
        {"first sync, rows empty, no token", {}, R"({"rows":{}})", 1, {}, false, false},
        {"token null keeps the stored one", "T0", QString(R"({"rows":{"tasks":[%1]},"token":null})").arg(task), 1, "T0", false, true},
        {"rows of another shape", "T0", R"({"rows":{"tasks":5},"token":"T2"})", 0, "T2", false, false},
        {"rows missing", "T0", R"({"token":"T2"})", 0, "T2", false, false},
        {"not an object", "T0", R"([1, 2])", 0, "T0", false, false},
        {"not JSON", "T0", R"({"rows":)", 0, "T0", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own database file, so the task that arrives in the third case can't
        // be found by the later ones, and both counters start again at zero.
        open(QString::fromUtf8(c.name) + ".db");
        store->setSyncValue(ICloudPass::tokenKey, c.stored);
        exchange.answer = c.answer;
        // The exchange outlives the cases, unlike the store, and would otherwise still list the
        // tokens of earlier pulls.
        exchange.pulledWith.clear();
        ICloudPass pass(*store, exchange);
        if (c.throws)
            EXPECT_THROW(runTask(pass.pull()), JsonTextError);
        else
            runTask(pass.pull());
        // Comparing the whole list also proves that the pass pulled exactly once.
        EXPECT_EQ(exchange.pulledWith, QList<std::optional<QString>>{c.stored});
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(edits, 0); // a pull never schedules a sync
        EXPECT_EQ(store->syncValue(ICloudPass::tokenKey), c.after);
        EXPECT_EQ(store->exists("tasks", "t1"), c.taskArrives);
    }
}

TEST_F(ICloudPassTest, PushSendsDirtyRowsThenDeletionsAndCleansUpAfterwards)
{
    cleanEverything();
    Capture one;
    one.title = QStringLiteral("one");
    const QString a = store->addTask(one).value();
    const QString b = store->addTask(one).value();
    TaskItem withSub = store->task(a).value();
    withSub.subtasks.append({QStringLiteral("s1"), QStringLiteral("крок"), true});
    store->update(withSub);
    // The insert sets no dirty flag itself, yet the rows are expected in the push: a new row
    // counts as unsent from the start.
    store->exec("INSERT INTO task_groups (id, name, task_ids, created_at) VALUES"
                " ('g1', 'G', '[]', 1), ('g2', 'G', '[]', 1), ('g3', 'G', '[]', 1)");
    // Removes whatever the steps above may have left, so the three tombstones inserted next are
    // the only ones.
    store->exec("DELETE FROM tombstones");
    store->exec("INSERT INTO tombstones (tbl, id, deleted_at) VALUES ('tasks', 'x', 100),"
                " ('tasks', 'y', 200), ('task_groups', 'g9', 300)");

    ICloudPass pass(*store, exchange);
    runTask(pass.push());

    QStringList order;
    // A plus marks a push of deletions, so "tasks" and "tasks+" are told apart in the order.
    for (const FakeExchange::Push& p : exchange.pushes)
        order.append(p.table + (p.tombstones ? "+" : ""));
    // Tables with nothing to send are left out: no projects, and no "subtasks+". Rows of one table
    // share a push, so the three groups make a single entry.
    EXPECT_EQ(order, (QStringList{"tasks", "subtasks", "task_groups", "tasks+", "task_groups+"}));
    const QJsonObject sub = exchange.pushes[1].rows.first().toObject();
    // The flag travels as the number 1, not as a JSON true, and a live row carries deleted_at as
    // an explicit null.
    EXPECT_EQ(sub.value("done"), QJsonValue(1));
    EXPECT_TRUE(sub.contains("deleted_at") && sub.value("deleted_at").isNull());
    EXPECT_EQ(exchange.pushes[0].rows.size(), 2);
    // A tombstone becomes a row whose deletion time also serves as its change time: x, deleted at
    // 100, is sent with both deleted_at and updated_at at 100.
    EXPECT_EQ(exchange.pushes[3].rows,
              (QJsonArray{QJsonObject{{"id", "x"}, {"deleted_at", 100}, {"updated_at", 100}},
                          QJsonObject{{"id", "y"}, {"deleted_at", 200}, {"updated_at", 200}}}));
    EXPECT_EQ(count("SELECT count(*) FROM tasks WHERE dirty = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM task_groups WHERE dirty = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM tombstones"), 0);
    (void)b;
}

// Flags are cleared table by table as each push succeeds, not once at the end. Here projects and
// tasks go through, subtasks are refused, and task_groups and the deletions are not reached.
TEST_F(ICloudPassTest, AFailedPushLeavesItsTableAndTheLaterOnesDirty)
{
    Capture one;
    one.title = QStringLiteral("one");
    TaskItem t = store->task(store->addTask(one).value()).value();
    t.subtasks.append({QStringLiteral("s1"), QStringLiteral("крок"), false});
    store->update(t);
    store->exec("INSERT INTO task_groups (id, name, task_ids, created_at) VALUES ('g1', 'G', '[]', 1)");
    store->exec("INSERT INTO tombstones (tbl, id, deleted_at) VALUES ('tasks', 'x', 100)");

    exchange.failAt = "subtasks";
    ICloudPass pass(*store, exchange);
    EXPECT_THROW(runTask(pass.push()), CloudError);
    EXPECT_EQ(count("SELECT count(*) FROM projects WHERE dirty = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM tasks WHERE dirty = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM subtasks WHERE dirty = 1"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM task_groups WHERE dirty = 1"), 1);
    // The tombstone belongs to tasks, whose rows were sent, but deletions come after the rows of
    // all tables and so it stays.
    EXPECT_EQ(count("SELECT count(*) FROM tombstones"), 1);
}

TEST_F(ICloudPassTest, RowsThatCannotBeWrittenFailThePushAndStayDirty)
{
    const qint64 dirty = count("SELECT count(*) FROM projects WHERE dirty = 1");
    ASSERT_GT(dirty, 0);
    // The third argument replaces the step that turns rows into text; nullopt means that it
    // failed.
    ICloudPass pass(*store, exchange, [](const QJsonArray&) { return std::nullopt; });
    EXPECT_THROW(runTask(pass.push()), JsonTextError);
    EXPECT_TRUE(exchange.pushes.isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM projects WHERE dirty = 1"), dirty);

    // JSON has no way to write infinity, so encoding must throw rather than send a changed value.
    EXPECT_THROW((void)ICloudPass::encodeRows({SyncRow{{"id", QStringLiteral("a")},
                                                       {"x", std::numeric_limits<double>::infinity()}}}),
                 JsonTextError);
    // 9007199254740993 is 2^53 + 1, which a double can't hold; going through one would give
    // ...992. The expected text shows that integers keep every digit.
    EXPECT_EQ(ICloudPass::encodeRows({SyncRow{{"id", QStringLiteral("a")}, {"n", qint64(9007199254740993)},
                                              {"z", SyncValue{}}}}),
              R"([{"id":"a","n":9007199254740993,"z":null}])");
}

// A push cut off after its first batch (as by a crash) is completed by the next one: every
// row reaches the zone once, and what was saved already is not saved again.
TEST_F(ICloudPassTest, APushCutOffMidwayIsCompletedByTheNext)
{
    cleanEverything();
    // Makes k1 to k450, enough for two full batches of 200 and a rest of 50.
    store->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 450)"
                " INSERT INTO tasks (id, title, notes, effort, priority, created_at)"
                " SELECT 'k' || i, 'T', '', 1, 2, 1 FROM n");
    SqliteCloudDatabase zone([this] { return dir.filePath("zone.db"); });
    runTask(zone.saveZone());
    test::CountingDatabase counted(zone);
    // The rows reach the zone through the counter, while the test keeps direct access to the zone
    // to set failures and read the result.
    ICloudRows rows(counted);
    ICloudPass pass(*store, rows);

    // Each batch is looked up and then saved. The failure is set after the second lookup, so it
    // hits the second save: the first 200 rows are in the zone, the other 250 are not.
    counted.afterLookup = [&] {
        if (counted.lookups.size() == 2)
            zone.failNextCall(CloudError::ServiceUnavailable);
    };
    EXPECT_THROW(runTask(pass.push()), CloudError);
    // The flags belong to the push of the whole table, so even the 200 rows already saved stay
    // dirty.
    EXPECT_EQ(count("SELECT count(*) FROM tasks WHERE dirty = 1"), 450);

    counted.afterLookup = {};
    counted.saves.clear();
    runTask(pass.push());
    // All 450 rows are offered again, but the 200 found in the zone are skipped. The remaining 250
    // go out as 200 and 50.
    EXPECT_EQ(counted.saves, (QList<qsizetype>{200, 50}));
    EXPECT_EQ(count("SELECT count(*) FROM tasks WHERE dirty = 1"), 0);
    // No token means from the beginning, and the limit is far above 450, so one fetch returns
    // everything.
    const CloudChanges all = runTask(zone.fetchChanges(std::nullopt, 100000));
    QSet<QString> names;
    for (const CloudRecord& r : all.changed)
        names.insert(r.name);
    EXPECT_EQ(all.changed.size(), 450);
    // As many distinct names as records: no row was stored twice.
    EXPECT_EQ(names.size(), 450);
}

// One device (or one instance of the program): its own store, and a pass through the zone
// in the file both share.
struct Device {
    // The lambda keeps its own copy of the path, because it is called after the constructor's
    // parameter may be gone.
    Device(const QString& db, const QString& zoneFile)
        : store(db), zone([zoneFile] { return zoneFile; }), rows(zone), pass(store, rows)
    {
    }
    // Pulls first, so remote changes are weighed against unsent local ones before those go out. If
    // the pull throws, nothing is pushed.
    void sync()
    {
        runTask(pass.pull());
        runTask(pass.push());
    }
    // The order of these members matters: rows is built on zone, and pass on store and rows.
    Store store;
    SqliteCloudDatabase zone;
    ICloudRows rows;
    ICloudPass pass;
};

// Two devices, each with its own store, through one zone.
TEST(ICloudPassTwoDevices, ExchangeAnAddedEditedAndDeletedTask)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zoneFile = dir.filePath("zone.db");
    Device a(dir.filePath("a.db"), zoneFile);
    Device b(dir.filePath("b.db"), zoneFile);
    a.sync();
    b.sync();
    a.sync(); // the default categories: both seeded the same ones
    const qsizetype categories = a.store.projects().size();

    Capture capture;
    capture.title = QStringLiteral("Купити хліб");
    const QString id = a.store.addTask(capture).value();
    TaskItem t = a.store.task(id).value();
    t.subtasks.append({QStringLiteral("s1"), QStringLiteral("крок"), true});
    a.store.update(t);
    a.sync();
    b.sync();
    ASSERT_TRUE(b.store.task(id));
    EXPECT_EQ(b.store.task(id)->title, "Купити хліб");
    ASSERT_EQ(b.store.task(id)->subtasks.size(), 1);
    EXPECT_TRUE(b.store.task(id)->subtasks.first().done);
    // Both stores seeded the same categories, so an equal count shows that the exchange merged
    // them instead of doubling them.
    EXPECT_EQ(b.store.projects().size(), categories);

    QThread::msleep(3); // a later change time than the add's
    TaskItem edited = b.store.task(id).value();
    edited.title = QStringLiteral("Купити молоко");
    b.store.update(edited);
    b.sync();
    a.sync();
    EXPECT_EQ(a.store.task(id)->title, "Купити молоко");

    // The deletion must be later than the edit by the millisecond clock, or the two times could
    // tie.
    QThread::msleep(3);
    a.store.deleteTask(id);
    a.sync();
    b.sync();
    EXPECT_FALSE(b.store.task(id));
    // The subtask has to go with its task on the receiving device as well.
    EXPECT_FALSE(b.store.exists("subtasks", "s1"));

    // A record the user deletes in the zone itself comes as a deletion.
    capture.title = QStringLiteral("Прибрати");
    const QString other = b.store.addTask(capture).value();
    b.sync();
    a.sync();
    ASSERT_TRUE(a.store.task(other));
    // Goes straight to the zone, behind the back of both stores, so A can learn of it only by
    // pulling.
    ASSERT_TRUE(a.zone.deleteRecordAsUser(other));
    a.sync();
    EXPECT_FALSE(a.store.task(other));
    // Nothing is left to send either way.
    for (Device* d : {&a, &b}) {
        // B has not pulled that last deletion and may still hold the task, but that is nothing it
        // has to send.
        for (const QString& table : Store::syncedTables())
            EXPECT_TRUE(d->store.dirtyRows(table).isEmpty()) << table.toStdString();
        EXPECT_TRUE(d->store.tombstones().isEmpty());
    }
}

// Two instances of the program on one zone file. B has a task and is closed before it
// sends a deletion of it; A meanwhile changes that task. When B starts again, the deletion
// holds against A's older change (B never shows the task again, and A loses it at its next
// pass), and A's change made after the deletion wins on both.
TEST(ICloudPassTwoDevices, ADeletionNotYetSentHoldsAgainstAnOlderRemoteChange)
{
    struct Case {
        const char* name;
        bool deletedLast; // B's deletion comes after A's change
    };
    for (const Case c : {Case{"deleted after the change", true},
                         Case{"changed after the deletion", false}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString zoneFile = dir.filePath("zone.db");
        const QString bFile = dir.filePath("b.db");
        Device a(dir.filePath("a.db"), zoneFile);
        // Held by pointer so that B can be closed and opened again on the same file in the middle
        // of the test.
        auto b = std::make_unique<Device>(bFile, zoneFile);
        a.sync();
        b->sync();
        Capture capture;
        capture.title = QStringLiteral("x1");
        capture.dueAt = QDateTime::currentMSecsSinceEpoch() + 3'600'000;
        capture.remindBefore = 10;
        const QString x1 = b->store.addTask(capture).value();
        b->sync();
        a.sync();
        ASSERT_TRUE(a.store.task(x1));

        // Syncs at once, so A's change is already in the zone when B starts again.
        const auto changeOnA = [&] {
            QThread::msleep(3); // a later change time than the one before
            TaskItem edited = a.store.task(x1).value();
            edited.title = QStringLiteral("від A");
            a.store.update(edited);
            a.sync();
        };
        // The deletion is never pushed here; it survives only in B's database file.
        const auto deleteOnBAndClose = [&] {
            QThread::msleep(3);
            b->store.deleteTask(x1);
            b.reset(); // closed before its next pass
        };
        if (c.deletedLast) {
            changeOnA();
            deleteOnBAndClose();
        } else {
            deleteOnBAndClose();
            changeOnA();
        }

        b = std::make_unique<Device>(bFile, zoneFile);
        bool shown = false; // x1 among the tasks B publishes (and reminds of)
        b->store.onChange = [&](const QList<TaskItem>& tasks) {
            // Once set it stays set, so a task that is published briefly and then removed still
            // counts as shown.
            for (const TaskItem& t : tasks)
                shown = shown || t.id == x1;
        };
        // Pull and push run apart, not through sync(), so the store can be looked at before B's
        // deletion is sent.
        runTask(b->pass.pull());
        const bool shownAfterPull = shown || b->store.task(x1).has_value();
        runTask(b->pass.push());
        // A's pass takes in what B just pushed, and B's pass then picks up anything A sent in
        // return, so both have settled before the checks.
        a.sync();
        b->sync();
        if (c.deletedLast) {
            EXPECT_FALSE(shownAfterPull);
            EXPECT_FALSE(shown);
            EXPECT_FALSE(b->store.task(x1));
            EXPECT_FALSE(a.store.task(x1)) << "the deletion reached A";
        } else {
            ASSERT_TRUE(b->store.task(x1)) << "the newer change won";
            EXPECT_EQ(b->store.task(x1)->title, "від A");
            ASSERT_TRUE(a.store.task(x1));
            EXPECT_EQ(a.store.task(x1)->title, "від A");
        }
        // Whichever side won, the losing change or deletion must not linger as something to send.
        for (Device* i : {&a, b.get()}) {
            for (const QString& table : Store::syncedTables())
                EXPECT_TRUE(i->store.dirtyRows(table).isEmpty()) << table.toStdString();
            EXPECT_TRUE(i->store.tombstones().isEmpty());
        }
    }
}

} // namespace
} // namespace moxiwell
