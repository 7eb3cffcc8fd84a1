// The import: the comparison with the events seen before, and the run.
#include "calendar/calendar_import.h"
#include "calendar/sync_fixture.h"
#include "support/db_file.h"

#include "model/capture.h"

namespace moxiwell::test {
namespace {

using CalendarImport::reconcile;
using Seen = QHash<QString, QString>;

QStringList eventIds(const QList<CalendarEvent>& events)
{
    QStringList ids;
    for (const CalendarEvent& e : events)
        ids.append(e.id);
    return ids;
}

TEST(SeenNumber, ReadsTheFirstNonEmptyPart)
{
    EXPECT_EQ(CalendarImport::seenNumber("1740000000000|Title"), 1'740'000'000'000);
    EXPECT_EQ(CalendarImport::seenNumber("-5|x"), -5);
    EXPECT_EQ(CalendarImport::seenNumber("||42|"), 42);
    EXPECT_EQ(CalendarImport::seenNumber("9223372036854775807|"), 9223372036854775807);
    EXPECT_EQ(CalendarImport::seenNumber("-9223372036854775808|"), std::numeric_limits<qint64>::min());
    for (const char* unreadable : {"", "|", "x|1", "12a|", "9223372036854775808|", "-|", " 5|"})
        EXPECT_EQ(CalendarImport::seenNumber(unreadable), 0) << unreadable;
}

// The outcome table, one event per row, over a store holding the rows' tasks.
TEST_F(SyncTest, ReconcileDecidesEachEventByItsEntryAndItsTask)
{
    const qint64 t = now();
    const qint64 due = t + 86'400'000;
    // Tasks with the events' ids, as an earlier import made them.
    store->importCalendar({{"calOpen", "Старе", due, 0}, {"calDone", "Старе", due, 0},
                           {"calEdited", "Старе", due, 0}, {"calSame", "Те саме", due, 0},
                           {"calKnown", "Було", due, 0}},
                          {}, {});
    store->setDone("calDone", true);
    const qint64 updated = store->importState("calOpen")->updatedAt;
    const qint64 edited = store->importState("calEdited")->updatedAt;
    const QString old = QString::number(due) + "|Старе";
    const Seen seen{{"calOpen", old},
                    {"calDone", old},
                    {"calEdited", old},
                    {"calSame", QString::number(due) + "|Те саме"},
                    {"calMarked", "1740000000000|"},
                    {"calGone", old},
                    {"calKeep", QString::number(t - CalendarImport::seenKeepMs) + "|x"},
                    {"calDrop", QString::number(t - CalendarImport::seenKeepMs - 1) + "|x"},
                    {"calJunk", "abc|x"}};
    const QList<CalendarEvent> events{
        {"calNew", "Нова", due, 1},                  // no entry, no task: insert
        {"calKnown", "Було", due, 1},                // no entry, task exists: recorded
        {"calOpen", "Нове", due + 1, updated + 1},   // moved after the task's change: update
        {"calDone", "Нове", due, updated + 1},       // done: never changed
        {"calEdited", "Нове", due, edited},          // edited at the event's change: kept
        {"calSame", "Те саме", due, updated + 1},    // unchanged
        {"calMarked", "Перенесена", due + 5, 1},     // the user deleted its task
        {"calGone", "Нове", due, 1},                 // task gone without a mark
        {"calNew", "Друга копія", due, 1},           // the same id again: ignored
    };
    const CalendarImport::Reconciled r = reconcile(events, seen, t, *store);
    EXPECT_EQ(eventIds(r.inserts), QStringList{"calNew"});
    EXPECT_EQ(r.inserts.first().title, "Нова");
    EXPECT_EQ(eventIds(r.updates), QStringList{"calOpen"});
    const Seen expected{{"calNew", QString::number(due) + "|Нова"},
                        {"calKnown", QString::number(due) + "|Було"},
                        {"calOpen", QString::number(due + 1) + "|Нове"},
                        {"calDone", QString::number(due) + "|Нове"},
                        {"calEdited", QString::number(due) + "|Нове"},
                        {"calSame", QString::number(due) + "|Те саме"},
                        {"calMarked", "1740000000000|"},
                        {"calGone", QString::number(due) + "|Нове"},
                        {"calKeep", QString::number(t - CalendarImport::seenKeepMs) + "|x"}};
    EXPECT_EQ(r.seen, expected);
}

TEST_F(SyncTest, ImportRunsInsertUpdateAndKeepDeletedTasksDeleted)
{
    local.calendars = {localSource("A")};
    const qint64 due = now() + 3'600'000;
    local.incoming["A"] = {{"calA", "Зустріч", due, now()}, {"calB", "", due, now()}};
    defaults->setValue("calendarImport", true);
    defaults->setValue("calendarIds", QStringList{"A"});
    CalendarSync& c = attached();
    ASSERT_TRUE(store->task("calA"));
    EXPECT_EQ(store->task("calB")->title, CalendarSync::defaultEventTitle);

    // Deleted here, then moved in the calendar: it stays deleted.
    store->deleteTask("calA");
    local.incoming["A"][0].due += 86'400'000;
    local.incoming["A"][0].changed = now() + 1;
    c.sync();
    settle();
    EXPECT_FALSE(store->task("calA"));
}

// A seen map that cannot be read ends the run: read as empty, it would bring deleted tasks
// back and be written over.
TEST_F(SyncTest, AnUnreadableSeenMapEndsTheRunWithNothingWritten)
{
    local.calendars = {localSource("A")};
    local.incoming["A"] = {{"calA", "Зустріч", now() + 3'600'000, now()}};
    defaults->setValue("calendarIds", QStringList{"A"});
    const char* damaged = R"({"calA":"1740000000000|","calB":7})";
    sql(QString("INSERT OR REPLACE INTO settings (key, value) VALUES ('calendar_seen', '%1')")
            .arg(damaged)
            .toUtf8()
            .constData());
    CalendarSync& c = attached();
    LogCapture log;
    c.setEnabled(true);
    settle();
    EXPECT_FALSE(store->task("calA")) << "the deleted task stays deleted";
    EXPECT_EQ(readColumn(dbPath(), "SELECT value FROM settings WHERE key = 'calendar_seen'"),
              QStringList{damaged});
    EXPECT_EQ(log.count("calendar import failed: the seen map cannot be read"), 1);

    // A missing row is an empty map.
    sql("DELETE FROM settings WHERE key = 'calendar_seen'");
    c.sync();
    settle();
    EXPECT_TRUE(store->task("calA"));
}

TEST_F(SyncTest, AGoogleFailureAfterTheLocalReadStoresNothing)
{
    connectAccount();
    listGoogle({"work"});
    local.calendars = {localSource("A")};
    local.incoming["A"] = {{"calA", "Зустріч", now() + 3'600'000, now()}};
    defaults->setValue("calendarIds", QStringList{"A", "g:work"});
    CalendarSync& c = attached();
    ASSERT_EQ(c.googleSources().size(), 1);
    const QStringList seenBefore =
        readColumn(dbPath(), "SELECT value FROM settings WHERE key = 'calendar_seen'");
    // The access token has expired and Google refuses the grant: the whole read fails.
    nowMs += 3'600'000;
    fake.revokeGrants();
    LogCapture log;
    c.setEnabled(true);
    settle();
    EXPECT_EQ(local.incomingReads, 1);
    EXPECT_FALSE(store->task("calA"));
    EXPECT_EQ(readColumn(dbPath(), "SELECT value FROM settings WHERE key = 'calendar_seen'"),
              seenBefore);
    EXPECT_EQ(log.lines().filter("google calendar import failed: ").size(), 1);
    EXPECT_EQ(c.importMessage(), std::nullopt) << "a Google failure is only logged";
}

TEST_F(SyncTest, TheSyncTaskNeedsACalendarItCanReach)
{
    local.calendars = {localSource("A")};
    defaults->setValue("calendarExport", true);
    defaults->setValue("calendarTarget", "A");
    CalendarSync& c = attached();
    // Import off, export on: no import, an export queued, lastRun set.
    EXPECT_EQ(local.incomingReads, 0);
    EXPECT_EQ(local.ownReads, 1);
    ASSERT_TRUE(c.lastRun().has_value());
    EXPECT_EQ(*c.lastRun(), now());

    // Neither the local calendars nor Google: nothing, and lastRun stays.
    scheduler.advance(1000);
    local.status = "denied";
    c.sync();
    settle();
    EXPECT_EQ(*c.lastRun(), now() - 1000);
    EXPECT_EQ(local.ownReads, 1);
}

} // namespace
} // namespace moxiwell::test
