/*
 * Checks how reminders are derived from tasks and then delivered, with noon of a fixed day in Kyiv
 * as the present. The plan tests hand task lists to planReminders and compare ids, instants and
 * texts, so they need neither a clock nor an event loop. The delivery tests put Reminders on a
 * recording service: reschedule replaces the plan, wake shows what is due by the injected clock,
 * and timerWaitMs tells how long the next sleep lasts. One test runs on the real clock and timer
 * instead.
 */
#include "app/settings/reminders.h"

#include "support/fake_notifications.h"
#include "support/kyiv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <limits>

using namespace moxiwell;
using moxiwell::test::kyiv;
using moxiwell::test::local;

namespace {

// Must stay above kNow: globals in one source file are initialised in order of definition, and
// kNow is computed from this calendar.
const Calendar cal = kyiv();
const qint64 kNow = local(cal, 2025, 3, 14, 12, 0);

// due and completed are instants in milliseconds while before counts minutes. Without a due or a
// before the task gets no reminder, and without completed it is still open.
TaskItem task(const char* id, std::optional<qint64> due, std::optional<qint64> before,
              std::optional<qint64> completed = std::nullopt)
{
    return TaskItem{.id = id,
                    .title = QStringLiteral("Задача ") + id,
                    .completedAt = completed,
                    .dueAt = due,
                    .remindBefore = before};
}

QStringList ids(const QList<ReminderRequest>& requests)
{
    QStringList out;
    for (const ReminderRequest& r : requests)
        out << r.id;
    return out;
}

} // namespace

TEST(ReminderPlan, WhichTasksRemindAndWhen)
{
    const qint64 dateOnlyToday = dateOnlyDue(kNow, cal);
    const qint64 at1430 = local(cal, 2025, 3, 14, 14, 30);
    const qint64 max = std::numeric_limits<qint64>::max();
    // Listed out of firing order on purpose, so the plan has to sort. A task qualifies only if it
    // is open and its fire instant lies strictly after now: "fires-now" lands exactly on noon and
    // is left out, while its neighbour one millisecond later gets in.
    const QList<TaskItem> tasks{
        task("on-time", at1430, 0),
        task("early", at1430, 15),
        task("date-only", dateOnlyToday, 10),
        task("date-only-on-time", dateOnlyToday, 0),
        task("tomorrow", local(cal, 2025, 3, 15, 9, 0), 60),
        task("no-due", std::nullopt, 15),
        task("no-offset", at1430, std::nullopt),
        task("done", at1430, 15, kNow - 1),
        task("past", kNow - 60'000, 0),
        task("fires-now", kNow + 15 * 60'000, 15),
        task("fires-1ms-later", kNow + 15 * 60'000 + 1, 15),
        // Offsets that came from sync: the fire instant cannot be represented.
        task("offset-overflows", at1430, max / 1000),
        task("difference-overflows", std::numeric_limits<qint64>::min() + 5, 1),
        task("far-future", local(cal, 2025, 9, 1, 8, 0), 0),
    };
    const QList<ReminderRequest> plan = planReminders(tasks, kNow, cal);
    EXPECT_EQ(ids(plan).join(' ').toStdString(),
              "fires-1ms-later early on-time date-only date-only-on-time tomorrow far-future");

    struct Expect {
        const char* id;
        qint64 fireAt;
        const char* body;
    };
    // The body depends on the offset: with zero minutes it gives the clock time of the due,
    // otherwise the due relative to today. "early" is due at 14:30 and fires 15 minutes before, at
    // 14:15, but its text still names 14:30.
    const Expect expected[] = {
        // Fires 1 ms after now; the whole second it is shown in is now itself.
        {"fires-1ms-later", kNow, "О 12:15"},
        {"on-time", at1430, "Час: 14:30"},
        {"early", local(cal, 2025, 3, 14, 14, 15), "О 14:30"},
        // 23:59:59.999 − 10 min fires at 23:49:59 (milliseconds dropped); its time is 23:59.
        {"date-only", local(cal, 2025, 3, 14, 23, 49, 59), "О сьогодні"},
        {"date-only-on-time", local(cal, 2025, 3, 14, 23, 59, 59), "Час: 23:59"},
        {"tomorrow", local(cal, 2025, 3, 15, 8, 0), "О завтра 09:00"},
        {"far-future", local(cal, 2025, 9, 1, 8, 0), "Час: 08:00"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.id);
        const auto it = std::find_if(plan.begin(), plan.end(),
                                     [&](const ReminderRequest& r) { return r.id == e.id; });
        // Stops the test before the iterator is dereferenced when the plan lacks the id.
        ASSERT_NE(it, plan.end());
        EXPECT_EQ(it->fireAt, e.fireAt);
        EXPECT_EQ(it->body, QString::fromUtf8(e.body));
        EXPECT_EQ(it->title, QStringLiteral("Задача ") + e.id);
    }
}

TEST(ReminderPlan, AtMostSixtyEarliestFirstTiesInListOrder)
{
    QList<TaskItem> tasks;
    // 61 eligible tasks, the latest first in the list; two share the earliest instant.
    tasks << task("latest", kNow + 100 * 60'000, 0);
    // t0 to t57 fall 10 to 67 minutes after noon. With the two ties at 5 minutes, sixty tasks come
    // before "latest" at 100 minutes, so the cap cuts exactly that one.
    for (int i = 0; i < 58; ++i)
        tasks << task(qPrintable(QString("t%1").arg(i)), kNow + (i + 10) * 60'000, 0);
    tasks << task("tie-a", kNow + 5 * 60'000, 0) << task("tie-b", kNow + 5 * 60'000, 0);
    const QList<ReminderRequest> plan = planReminders(tasks, kNow, cal);
    ASSERT_EQ(plan.size(), maxPendingReminders);
    EXPECT_EQ(plan.at(0).id, "tie-a");
    EXPECT_EQ(plan.at(1).id, "tie-b");
    EXPECT_FALSE(ids(plan).contains("latest"));

    // When only one of two equal instants fits, the earlier in the list gets it.
    tasks.removeAt(tasks.size() - 2); // tie-a
    tasks.prepend(task("tie-first", kNow + 100 * 60'000, 0));
    // t0 to t57 and "tie-b" take 59 places, which leaves one for the two tasks at 100 minutes.
    // Being first in the list decides it.
    const QList<ReminderRequest> tied = planReminders(tasks, kNow, cal);
    EXPECT_TRUE(ids(tied).contains("tie-first"));
    EXPECT_FALSE(ids(tied).contains("latest"));
}

TEST(ReminderPlan, FireInstantOverflowIsReportedNotWrapped)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    // The offset is in minutes and is subtracted: 1,000,000 − 60,000 = 940,000. A negative offset
    // therefore fires after the due. The three cases below overflow in the multiplication, below
    // the minimum and above the maximum.
    EXPECT_EQ(reminderFireInstant(1'000'000, 1), std::optional<qint64>(940'000));
    EXPECT_EQ(reminderFireInstant(0, -1), std::optional<qint64>(60'000));
    EXPECT_EQ(reminderFireInstant(0, max / 60'000 + 1), std::nullopt);
    EXPECT_EQ(reminderFireInstant(min, 1), std::nullopt);
    EXPECT_EQ(reminderFireInstant(max, -1), std::nullopt);
}

TEST(ReminderPlan, WaitIsCappedSoDistantRemindersStillFire)
{
    EXPECT_EQ(reminderWaitMs(kNow, kNow), 0);
    EXPECT_EQ(reminderWaitMs(kNow - 5, kNow), 0);
    EXPECT_EQ(reminderWaitMs(kNow + 1500, kNow), 1500);
    // 90 days are 7,776,000,000 ms, more than a 32-bit int can hold, and timerWaitMs is compared
    // as an int. The cap also has to hold when the difference itself overflows, as in the next
    // case.
    EXPECT_EQ(reminderWaitMs(kNow + 90LL * 24 * 3600 * 1000, kNow), maxReminderWaitMs);
    EXPECT_EQ(reminderWaitMs(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()),
              maxReminderWaitMs);
}

TEST(Reminders, DeliversOnTheWallClockAndReplacesThePlanOnEveryChange)
{
    test::RecordingNotifications service;
    Reminders reminders(service);
    qint64 now = kNow;
    // Captured by reference, so assigning to now below moves the clock that Reminders reads.
    reminders.setClock([&] { return now; });
    reminders.setCalendar(cal);

    const qint64 months = local(cal, 2025, 7, 1, 9, 0);
    reminders.reschedule({task("soon", kNow + 10 * 60'000, 5), task("later", months, 0),
                          task("gone", kNow + 20 * 60'000, 0)});
    EXPECT_EQ(reminders.pending().size(), 3);
    // "soon" fires in five minutes, yet the wait equals the cap. The timer can therefore wake with
    // nothing due, and wake must then just set the next wait.
    EXPECT_EQ(reminders.timerWaitMs(), int(maxReminderWaitMs));

    // The store changed: "gone" was completed.
    reminders.reschedule({task("soon", kNow + 10 * 60'000, 5), task("later", months, 0),
                          task("gone", kNow + 20 * 60'000, 0, kNow)});
    EXPECT_EQ(ids(reminders.pending()).join(' ').toStdString(), "soon later");

    now = kNow + 5 * 60'000 - 1;
    reminders.wake();
    EXPECT_TRUE(service.shown.isEmpty()) << "not before its second";
    EXPECT_EQ(reminders.timerWaitMs(), 1);

    // The machine slept through the first reminder and into the summer.
    now = months + 30'000;
    reminders.wake();
    // A single wake delivers everything overdue, in firing order, however late it comes.
    ASSERT_EQ(service.shown.size(), 2);
    EXPECT_EQ(service.shown.at(0).id, "soon");
    EXPECT_EQ(service.shown.at(0).body, "О 12:10");
    EXPECT_EQ(service.shown.at(1).id, "later");
    // -1 means no timer is running, because nothing is left to wait for.
    EXPECT_EQ(reminders.timerWaitMs(), -1);
    EXPECT_TRUE(reminders.pending().isEmpty());
}

TEST(Reminders, TimerFiresOnTheRealClock)
{
    test::RecordingNotifications service;
    Reminders reminders(service);
    // The instant is cut to its whole second, so 1200 ms ahead still leaves about 200 ms or more.
    // A lead under a second could be cut to the past.
    reminders.reschedule({task("t", nowMs() + 1200, 0)});
    ASSERT_EQ(reminders.pending().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(service.shown.size(), 1, 3000);
    EXPECT_EQ(service.shown.first().id, "t");
}

TEST(Reminders, ClickOpensThePanelAndPermissionIsAsked)
{
    test::RecordingNotifications service;
    Reminders reminders(service);
    service.click("t1"); // without a callback nothing happens
    int opened = 0;
    reminders.onOpen = [&] { ++opened; };
    service.click("t1");
    EXPECT_EQ(opened, 1);
    reminders.requestPermission();
    EXPECT_EQ(service.checks, 1);
}
