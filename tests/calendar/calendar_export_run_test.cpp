// The export run: reading the calendar, planning, writing, and the deleted tasks' ids.
#include "calendar/sync_fixture.h"

#include "model/capture.h"

namespace moxiwell::test {
namespace {

class ExportRunTest : public SyncTest {
protected:
    CalendarSync& exportingTo(const char* target)
    {
        local.calendars = {localSource("A"), localSource("B")};
        defaults->setValue("calendarExport", true);
        defaults->setValue("calendarTarget", target);
        return attached();
    }

    // Runs one export as the 2 s trigger would.
    void exportNow()
    {
        sync->queueExport();
        settle();
    }
};

TEST_F(ExportRunTest, CreatesUpdatesAndRemovesEvents)
{
    const QString kept = dueTask("Залишиться");
    const QString done = dueTask("Буде виконана");
    const QString deleted = dueTask("Буде видалена");
    exportingTo("A");
    QStringList all{kept, done, deleted};
    all.sort(); // ids made in one millisecond differ only in their random part
    EXPECT_EQ(local.ownTaskIds("A"), all);

    store->setDone(done, true);
    store->deleteTask(deleted);
    ASSERT_EQ(store->calendarOutDeleted(), QList<QString>{deleted});
    exportNow();
    EXPECT_EQ(local.ownTaskIds("A"), QStringList{kept});
    EXPECT_TRUE(store->calendarOutDeleted().isEmpty());

    // Nothing to do: nothing written, and the ids are still cleared.
    const int applies = local.applies;
    store->deleteTask(dueTask("Без події"));
    ASSERT_EQ(store->calendarOutDeleted().size(), 1);
    local.ownReads = 0;
    exportNow();
    EXPECT_EQ(local.ownReads, 1);
    EXPECT_EQ(local.applies, applies);
    EXPECT_TRUE(store->calendarOutDeleted().isEmpty());
}

// An answer that does not read is not "no events": every task would be created again.
TEST_F(ExportRunTest, AFailedReadOrWriteFailsTheRunAndKeepsTheDeletedIds)
{
    const QString task = dueTask("Звіт");
    CalendarSync& c = exportingTo("A");
    ASSERT_EQ(local.ownTaskIds("A"), QStringList{task});
    store->deleteTask(dueTask("Видалена"));
    dueTask("Нова"); // each run plans a write

    struct Case {
        const char* name;
        std::optional<QByteArray> ownText;
        bool applyFails;
    };
    for (const Case& t : {Case{"unreadable", QByteArray("[{\"eventId\":1}]"), false},
                          Case{"not JSON", QByteArray("<html>"), false},
                          Case{"write fails", std::nullopt, true}}) {
        SCOPED_TRACE(t.name);
        local.ownText = t.ownText;
        local.applyFails = t.applyFails;
        const int applies = local.applies;
        LogCapture log;
        exportNow();
        EXPECT_EQ(log.lines().filter("calendar export failed: ").size(), 1);
        EXPECT_EQ(local.applies, applies + (t.applyFails ? 1 : 0));
        EXPECT_EQ(store->calendarOutDeleted().size(), 1);
        EXPECT_EQ(local.ownTaskIds("A"), QStringList{task}) << "no duplicate";
    }
    EXPECT_EQ(c.target(), QString("A"));
}

// The computer's calendar is asked about the window's tasks before it is read (an event of
// theirs may be in a file it cannot read whole): a task that comes into the window while it
// is read was not asked about, and is exported by the next run, which the change queues.
TEST_F(ExportRunTest, ATaskAddedWhileTheCalendarIsReadIsExportedByTheNextRun)
{
    exportingTo("A");
    QString added;
    local.duringOwnRead = [&] {
        if (added.isEmpty())
            added = dueTask("Нова");
    };
    exportNow();
    ASSERT_FALSE(added.isEmpty());
    EXPECT_TRUE(local.ownTaskIds("A").isEmpty());
    scheduler.advance(CalendarSync::exportDelayMs);
    settle();
    EXPECT_EQ(local.ownTaskIds("A"), QStringList{added});
}

TEST_F(ExportRunTest, AMissingTargetGivesWayToTheDefaultCalendar)
{
    const QString task = dueTask("Звіт");
    local.calendars = {localSource("A"), localSource("B", true, true, true)};
    defaults->setValue("calendarExport", true);
    defaults->setValue("calendarTarget", "deleted");
    CalendarSync& c = attached();
    EXPECT_EQ(c.target(), QString("B"));
    EXPECT_EQ(local.ownTaskIds("B"), QStringList{task});

    // No access to the local calendars: the run ends before writing, the target stays.
    local.status = "denied";
    dueTask("Ще одна");
    exportNow();
    EXPECT_EQ(c.target(), QString("B"));
    EXPECT_EQ(local.ownTaskIds("B"), QStringList{task});
}

// A calendar the export left is remembered until its events were removed: one that goes again
// while it is read (it reads as one without events) is still remembered, and cleared once it
// is back for good.
TEST_F(ExportRunTest, ALeftCalendarThatGoesWhileItIsReadStaysRemembered)
{
    const QString task = dueTask("Звіт");
    const qint64 due = *store->findTask(task)->dueAt;
    local.own["A"] = {{"left", "left", task, 1, "Звіт", due}};
    defaults->setValue("calendarLeftTargets", QStringList{"A"});
    local.duringOwnRead = [&] {
        if (local.calendars.size() == 2 && local.own.contains("A")) {
            local.calendars.removeFirst(); // "A" goes while it is read
            local.own.remove("A");
        }
    };
    exportingTo("B");
    ASSERT_EQ(local.calendars.size(), 1);
    EXPECT_EQ(defaults->value("calendarLeftTargets").toStringList(), QStringList{"A"});

    // Back for good with its event: the next run removes it and forgets the calendar.
    local.duringOwnRead = nullptr;
    local.calendars = {localSource("A"), localSource("B")};
    local.own["A"] = {{"left", "left", task, 1, "Звіт", due}};
    exportNow();
    EXPECT_TRUE(local.ownTaskIds("A").isEmpty());
    EXPECT_FALSE(defaults->contains("calendarLeftTargets"));
    EXPECT_EQ(local.ownTaskIds("B"), QStringList{task});
}

// The export calendar went with Google: runs write nothing until the user picks a calendar,
// after a restart too, and the export row asks for the pick. Turning export on again lets
// the runs choose one.
TEST_F(ExportRunTest, AGoogleTargetWhileDisconnectedIsCleared)
{
    dueTask("Звіт");
    CalendarSync& c = exportingTo("g:work");
    EXPECT_EQ(c.google().state(), GoogleCalendar::State::Disconnected);
    EXPECT_EQ(c.target(), std::nullopt);
    EXPECT_FALSE(defaults->contains("calendarTarget"));
    EXPECT_TRUE(c.exporting());
    exportNow();
    EXPECT_EQ(local.applies, 0);
    EXPECT_EQ(c.exportMessage(), CalendarSync::pickTargetMessage);

    sync.reset();
    CalendarSync& again = attached();
    exportNow();
    EXPECT_EQ(again.target(), std::nullopt);
    EXPECT_EQ(local.applies, 0);
    // Turned on again while no calendar is on offer: one is chosen once it is.
    local.status = "denied";
    again.setExporting(true);
    settle();
    EXPECT_EQ(again.target(), std::nullopt);
    local.status = "full";
    exportNow();
    EXPECT_EQ(again.target(), QString("A"));
    EXPECT_EQ(local.applies, 1);
}

TEST_F(ExportRunTest, ExportsIntoAGoogleCalendar)
{
    connectAccount();
    listGoogle({"work"});
    const QString task = dueTask("Звіт");
    CalendarSync& c = exportingTo("g:work");
    EXPECT_EQ(googleExported("work"), 1);
    store->setDone(task, true);
    exportNow();
    EXPECT_EQ(googleExported("work"), 0);
    EXPECT_EQ(c.target(), QString("g:work"));
    EXPECT_EQ(local.applies, 0);
}

} // namespace
} // namespace moxiwell::test
