#include "store_fixture.h"
#include "support/log_capture.h"

#include <QSet>
#include <QSignalSpy>

using namespace moxiwell;
using namespace moxiwell::test;

TEST_F(StoreTest, ImportInsertsUpdatesAndStoresTheSeenMap)
{
    const QString done = add("Not from a calendar");
    store->run("INSERT INTO tasks (id, title, effort, created_at, completed_at, due_at) "
               "VALUES ('calDone', 'Finished', 1, 1, 2, 3), ('calKept', 'Mine', 1, 1, NULL, 4)");
    const QHash<QString, QString> seen{{"calNew", "500|New"}, {"calKept", "7|x"}};
    int edits = 0;
    store->onEdit = [&] { ++edits; };

    store->importCalendar({{"calNew", "New", 500, 0}, {"calKept", "Ignored", 7, 0}},
                          {{"calDone", "Renamed", 9, 0}, {"calKept", "Moved", 8, 0}}, seen);
    EXPECT_EQ(edits, 1);
    const TaskItem fresh{"calNew", "New", "", Priority::Normal, std::nullopt, clockMs,
                         std::nullopt, 500, std::nullopt, {}};
    EXPECT_EQ(task("calNew"), fresh);
    EXPECT_EQ(task("calKept")->title, "Moved"); // inserted as present: left, then updated
    EXPECT_EQ(task("calKept")->dueAt, 8);
    EXPECT_EQ(textOf("SELECT title || due_at FROM tasks WHERE id = 'calDone'"), "Finished3");
    EXPECT_EQ(store->calendarSeen(), seen);
    EXPECT_TRUE(task(done));

    const auto state = store->importState("calDone");
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->done);
    EXPECT_EQ(state->updatedAt, intOf("SELECT updated_at FROM tasks WHERE id = 'calDone'"));
    EXPECT_EQ(store->importState("calNew")->done, false);
    EXPECT_EQ(store->importState("missing"), std::nullopt);

    QSignalSpy reloads(store.get(), &Store::tasksChanged);
    store->importCalendar({}, {}, {{"only", "1|x"}});
    EXPECT_EQ(reloads.size(), 0);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(store->calendarSeen(), (QHash<QString, QString>{{"only", "1|x"}}));
}

TEST_F(StoreTest, DeletionsAreNotedForTheCalendar)
{
    store->importCalendar({{"calDue", "With due", 1234, 0}, {"calNoDue", "x", 0, 0}}, {},
                          {{"calDue", "1234|With due"}, {"calOther", "5|o"}});
    store->run("UPDATE tasks SET due_at = NULL WHERE id = 'calNoDue'");
    store->deleteTask("calDue");
    clockMs += 777;
    store->deleteTask("calNoDue");
    const QHash<QString, QString> expected{
        {"calDue", "1234|"}, {"calNoDue", QString::number(clockMs) + "|"}, {"calOther", "5|o"}};
    EXPECT_EQ(store->calendarSeen(), expected);
    EXPECT_TRUE(store->calendarOutDeleted().isEmpty());

    // No count drops a note: each waits until the export takes it out.
    QList<QString> ids;
    for (int i = 0; i < 501; ++i)
        ids.append(add(QString::number(i)));
    for (const QString& id : ids)
        store->noteCalendarDeletion(id, std::nullopt);
    store->deleteTask("never existed");
    QList<QString> all = ids;
    all.append("never existed");
    EXPECT_EQ(store->calendarOutDeleted(), all);

    store->clearOutDeleted({ids[2], "never existed", "not listed"});
    all.removeAll(ids[2]);
    all.removeAll("never existed");
    EXPECT_EQ(store->calendarOutDeleted(), all);

    // While the export is off no run would take a note out: none is taken. An import's mark
    // is kept as before.
    store->setExportDeletionNotes(false);
    store->importCalendar({{"calLate", "Late", 99, 0}}, {}, store->calendarSeen());
    store->deleteTask(ids[0]);
    store->deleteTask("calLate");
    store->resetLocal();
    EXPECT_EQ(store->calendarOutDeleted(), all);
    EXPECT_EQ(store->calendarSeen().value("calLate"), "99|");
}

TEST_F(StoreTest, UnreadableCalendarRowsReadAsEmpty)
{
    store->run("INSERT INTO settings (key, value) VALUES ('calendar_seen', '{\"a\":1}'), "
               "('calendar_out_deleted', '[\"a\",2]')");
    EXPECT_TRUE(store->calendarSeen().isEmpty());
    EXPECT_TRUE(store->calendarOutDeleted().isEmpty());
    store->noteCalendarDeletion("plain", std::nullopt);
    EXPECT_EQ(store->calendarOutDeleted(), QList<QString>({"plain"}));
}

TEST_F(StoreTest, DeletionLeavesADamagedSeenRowAsItIs)
{
    // A map written over a damaged row would hold only the new mark, and every import
    // deleted before would come back on the next run.
    const QString damaged = R"({"calA":"1740000000000|","calB":7})";
    const QString failed = "calendar deletion note failed: the seen map cannot be read";
    store->run("INSERT INTO tasks (id, title, effort, created_at, due_at) VALUES "
               "('calC', 'c', 1, 0, 30), ('calD', 'd', 1, 0, 40), ('calE', 'e', 1, 0, NULL)");
    store->run("INSERT INTO settings (key, value) VALUES ('calendar_seen', ?)", {damaged});
    const auto seenRow = [&] {
        return textOf("SELECT value FROM settings WHERE key = 'calendar_seen'");
    };
    LogCapture log;

    store->deleteTask("calC");
    EXPECT_FALSE(task("calC"));
    EXPECT_EQ(seenRow(), damaged);
    EXPECT_EQ(log.lines(), QStringList{failed});

    // A batch of deletions fails once, and the tasks still go.
    log.clear();
    store->resetLocal();
    EXPECT_EQ(intOf("SELECT count(*) FROM tasks"), 0);
    EXPECT_EQ(seenRow(), damaged);
    EXPECT_EQ(log.lines(), QStringList{failed});

    // A missing row is an empty map, not a failure.
    log.clear();
    store->run("DELETE FROM settings WHERE key = 'calendar_seen'");
    store->run("INSERT INTO tasks (id, title, effort, created_at, due_at) "
               "VALUES ('calF', 'f', 1, 0, 60)");
    store->deleteTask("calF");
    EXPECT_EQ(store->calendarSeen(), (QHash<QString, QString>{{"calF", "60|"}}));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(StoreTest, ExportReadsTasksDueInTheHalfOpenRange)
{
    store->run("INSERT INTO tasks (id, title, effort, created_at, completed_at, due_at) VALUES "
               "('start', 's', 1, 0, NULL, 100), ('inside', 'i', 1, 0, 5, 150), "
               "('end', 'e', 1, 0, NULL, 200), ('undated', 'u', 1, 0, NULL, NULL)");
    store->run("UPDATE tasks SET updated_at = 77");
    QList<CalendarExport::TaskInfo> tasks = store->exportTasks(100, 200);
    std::sort(tasks.begin(), tasks.end(), [](auto& a, auto& b) { return a.id < b.id; });
    const QList<CalendarExport::TaskInfo> expected{{"inside", "i", 150, true, 77},
                                                   {"start", "s", 100, false, 77}};
    EXPECT_EQ(tasks, expected);
    EXPECT_EQ(store->exportTask("undated"),
              CalendarExport::TaskInfo({"undated", "u", std::nullopt, false, 77}));
    EXPECT_EQ(store->exportTask("missing"), std::nullopt);
}

TEST_F(StoreTest, SingleTaskExportReadHoldsNoReadBetweenCalls)
{
    // The single-task read keeps its statement: another process's change is seen by the next
    // read, and between reads nothing stops that process from checkpointing the journal.
    store->run("INSERT INTO tasks (id, title, effort, created_at) VALUES ('a', 'old', 1, 0)");
    ASSERT_EQ(store->exportTask("a")->title, "old");
    Store other(path, cal);
    other.run("UPDATE tasks SET title = 'new' WHERE id = 'a'");
    EXPECT_EQ(store->exportTask("a")->title, "new");
    Statement checkpoint = other.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_TRUE(checkpoint.next());
    EXPECT_EQ(checkpoint.integer(0), 0) << "the checkpoint was blocked by a reader";
}

TEST_F(StoreTest, WorldRowsAreEveryCompletedTask)
{
    EXPECT_TRUE(store->worldRows().isEmpty());
    store->run("INSERT INTO tasks (id, title, effort, created_at, completed_at) VALUES "
               "('w', 'Walk', 2, 10, 20), ('o', 'Open', 1, 10, NULL)");
    const QList<WorldRow> rows = store->worldRows();
    ASSERT_EQ(rows, QList<WorldRow>({{"w", "Walk", 2, 10, 20}}));
    const QJsonObject json = rows[0].toJson();
    EXPECT_EQ(json.keys(), QStringList({"completedAt", "createdAt", "effort", "id", "title"}));
    EXPECT_EQ(json.value("completedAt").toInteger(), 20);
}

TEST_F(StoreTest, DemoHistoryFillsPastDaysAndReloadsQuietly)
{
    int callbacks = 0;
    store->onChange = [&](const QList<TaskItem>&) { ++callbacks; };
    store->onEdit = [&] { ++callbacks; };
    QSignalSpy reloads(store.get(), &Store::completionsChanged);
    store->addDemoHistory(120);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(reloads.size(), 1);

    const qint64 today = cal.startOfDay(clockMs);
    QHash<qint64, int> perDay;
    Statement q = store->prepare("SELECT id, created_at, completed_at, title, project_id, due_at "
                                 "FROM tasks WHERE title = 'demo'");
    while (q.next()) {
        const qint64 at = q.integer(2);
        EXPECT_EQ(q.integer(1), at);
        EXPECT_TRUE(q.isNull(4) && q.isNull(5));
        EXPECT_LT(at, today);
        EXPECT_GE(at, cal.addDays(today, -120));
        const DateFields f = cal.fields(at);
        EXPECT_TRUE(QSet<int>({9, 12, 15, 18}).contains(f.hour)) << f.hour;
        EXPECT_EQ(f.minute, 0);
        const int day = int(cal.daysBetween(at, today));
        ++perDay[day];
        EXPECT_TRUE(q.text(0).endsWith(QStringLiteral("%1-%2").arg(day).arg((f.hour - 9) / 3)));
    }
    EXPECT_GT(perDay.size(), 40); // seven days in ten, with overwhelming likelihood
    for (int n : perDay)
        EXPECT_LE(n, 4);
}
