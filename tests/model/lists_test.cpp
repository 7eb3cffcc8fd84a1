/*
 * Checks how tasks are sorted into tabs by due and completion, how each list is ordered, which
 * task comes next and how finished tasks are grouped by day. Each case fixes the current time and
 * a Kyiv calendar, and passes both to the functions, so results do not depend on the clock or zone
 * of the machine. Static functions such as tabForDue and history take their input directly, while
 * an instance computes its lists for one set of tasks, one moment and an optional category.
 * Results are compared as lists of ids, which makes order part of nearly every check.
 */
#include "model/lists.h"

#include "support/kyiv.h"
#include "support/tasks.h"

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

QString tabName(Tab tab)
{
    // Indexed by the raw value of the tab, so the names must stay in the order of the enum, and a
    // new tab needs an entry here or the lookup reads past the end.
    static const char* names[] = {"all", "today", "upcoming", "ideas", "calendar"};
    return QString::fromLatin1(names[rawValue(tab)]);
}

// Writes each day as day.month followed by its task ids, as in 30.3:dstLate,dstEarly, so one
// string checks the order of the days and of the tasks within them.
QString render(const QList<DayTasks>& days, const Calendar& cal)
{
    QStringList out;
    for (const DayTasks& d : days) {
        const DateFields f = cal.fields(d.day);
        out.append(QStringLiteral("%1.%2:").arg(f.day).arg(f.month) + ids(d.tasks).join(','));
    }
    return out.join(' ');
}

} // namespace

TEST(Lists, TabForDueSplitsAtStartOfTomorrow)
{
    const Calendar cal = kyiv();
    const auto at = [&](int y, int mo, int d, int h = 0, int mi = 0) {
        return local(cal, y, mo, d, h, mi);
    };
    struct Case {
        const char* what;
        qint64 now;
        std::optional<qint64> due;
        Tab tab;
    };
    const qint64 wed = at(2025, 3, 12, 10);
    // Whatever is due before the start of tomorrow belongs to today, however old it is. On 30
    // March, midnight plus 24 hours is 01:00 on the 31st, which would pull the due at 00:30 into
    // today. On 26 October it is 23:00 on the same day, which would push 23:30 into upcoming.
    const Case cases[] = {
        {"no due", wed, std::nullopt, Tab::Ideas},
        {"last week", wed, at(2025, 3, 5, 9), Tab::Today},
        {"years ago", wed, at(2019, 1, 1), Tab::Today},
        {"date-only today", wed, dateOnlyDue(wed, cal), Tab::Today},
        {"1 ms before tomorrow", wed, at(2025, 3, 13) - 1, Tab::Today},
        {"start of tomorrow", wed, at(2025, 3, 13), Tab::Upcoming},
        {"1 ms after start of tomorrow", wed, at(2025, 3, 13) + 1, Tab::Upcoming},
        {"next week", wed, at(2025, 3, 19, 9), Tab::Upcoming},
        {"now at the last ms of today", at(2025, 3, 13) - 1, at(2025, 3, 13), Tab::Upcoming},
        {"now at midnight", at(2025, 3, 12), at(2025, 3, 12, 23, 59), Tab::Today},
        // 30 March 2025 has 23 hours in Kyiv, 26 October 25: a fixed 24 h step would
        // misplace both of these.
        {"23-hour day, 00:30 next day", at(2025, 3, 30, 12), at(2025, 3, 31, 0, 30),
         Tab::Upcoming},
        {"23-hour day, 1 ms before tomorrow", at(2025, 3, 30, 12), at(2025, 3, 31) - 1,
         Tab::Today},
        {"25-hour day, 23:30", at(2025, 10, 26, 12), at(2025, 10, 26, 23, 30), Tab::Today},
        {"25-hour day, start of tomorrow", at(2025, 10, 26, 12), at(2025, 10, 27),
         Tab::Upcoming},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tabName(Lists::tabForDue(c.due, c.now, cal)), tabName(c.tab));
        // The instance lists place an open task with that due under the same tab, and a task
        // with that due done just now among that tab's done part (today shows them all).
        const Lists lists({openTask("t", c.due), doneTask("d", c.now, c.due)}, c.now, cal);
        EXPECT_EQ(ids(lists.tasksFor(c.tab)), QStringList{"t"});
        // Today is left out because it lists every task done today whatever its due, so it could
        // not show which tab the due chose.
        for (Tab tab : {Tab::Upcoming, Tab::Ideas}) {
            SCOPED_TRACE(tabName(tab).toStdString());
            EXPECT_EQ(ids(lists.doneFor(tab)), tab == c.tab ? QStringList{"d"} : QStringList{});
        }
    }
}

TEST(Lists, EachTaskIsListedWhereItsDueAndStateSay)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 12, 10);
    // The input is deliberately out of order, and doneYesterday must appear in none of the lists,
    // since the done parts cover the current day only.
    const QList<TaskItem> tasks{
        openTask("overdue", local(cal, 2025, 3, 1, 9)),
        openTask("idea"),
        openTask("later", local(cal, 2025, 3, 20, 9)),
        doneTask("doneToday", local(cal, 2025, 3, 12, 8), local(cal, 2025, 3, 12, 9)),
        doneTask("doneYesterday", local(cal, 2025, 3, 11, 8)),
        openTask("today", local(cal, 2025, 3, 12, 18)),
    };
    const Lists lists(tasks, now, cal);
    struct Case {
        Tab tab;
        const char* open;
        const char* done;
    };
    // The all tab joins the today, upcoming and ideas lists in that order, which puts the undated
    // idea last. The calendar tab has no open tasks here but still gets the done part.
    const Case cases[] = {
        {Tab::All, "overdue today later idea", "doneToday"},
        {Tab::Today, "overdue today", "doneToday"},
        {Tab::Upcoming, "later", ""},
        {Tab::Ideas, "idea", ""},
        {Tab::Calendar, "", "doneToday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tabName(c.tab).toStdString());
        EXPECT_EQ(ids(lists.tasksFor(c.tab)), words(c.open));
        EXPECT_EQ(ids(lists.doneFor(c.tab)), words(c.done));
    }
}

TEST(Lists, DueListsSortByDueThenPriorityAndKeepInputOrderOnTies)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 12, 10);
    const qint64 at14 = local(cal, 2025, 3, 12, 14);
    QList<TaskItem> tasks{
        openTask("n1", at14),
        openTask("h", at14, Priority::High),
        openTask("l", at14, Priority::Low),
        openTask("n2", at14),
        openTask("early", local(cal, 2025, 3, 12, 9), Priority::Low),
        openTask("overdue", local(cal, 2025, 3, 2, 9), Priority::Low),
    };
    // Enough equal keys that an unstable sort would reorder them.
    QStringList tied;
    // The numbers run down from 59 to 0, so sorting by id would not give the input order by
    // accident.
    for (int i = 0; i < 60; ++i) {
        const QString id = QStringLiteral("u%1").arg(59 - i);
        tasks.append(openTask(id, local(cal, 2025, 3, 14, 9)));
        tied.append(id);
    }
    // Added last but due a day earlier than the tied tasks, so it must move to the front.
    tasks.append(openTask("uFirst", local(cal, 2025, 3, 13, 9)));

    const Lists lists(tasks, now, cal);
    // The 9:00 task is low in priority and still precedes the high one at 14:00: priority decides
    // only between equal dues. The two tasks at 14:00 with the default priority stay in input
    // order.
    EXPECT_EQ(ids(lists.tasksFor(Tab::Today)), words("overdue early h n1 n2 l"));
    EXPECT_EQ(ids(lists.tasksFor(Tab::Upcoming)), QStringList{"uFirst"} + tied);

    // The comparator itself: a strict order, with undated tasks last.
    const TaskItem undated = openTask("x", std::nullopt, Priority::High);
    EXPECT_TRUE(Lists::dueOrder(tasks[1], tasks[0]));
    // Equal due and equal priority must give false in both directions. std::sort and
    // std::stable_sort require this of a comparator.
    EXPECT_FALSE(Lists::dueOrder(tasks[0], tasks[3]));
    EXPECT_FALSE(Lists::dueOrder(tasks[3], tasks[0]));
    EXPECT_TRUE(Lists::dueOrder(tasks[0], undated));
    // The undated task has high priority and still comes after the dated one, so a missing due
    // outweighs priority.
    EXPECT_FALSE(Lists::dueOrder(undated, tasks[0]));
}

TEST(Lists, IdeasSortByPriorityThenNewestAndKeepInputOrderOnTies)
{
    const Calendar cal = kyiv();
    // The low task has the largest creation time and the high one the smallest, so sorting by age
    // before priority would reverse them.
    QList<TaskItem> tasks{
        openTask("old", std::nullopt, Priority::Normal, 100),
        openTask("low", std::nullopt, Priority::Low, 900),
        openTask("new", std::nullopt, Priority::Normal, 500),
        openTask("high", std::nullopt, Priority::High, 1),
    };
    QStringList tied;
    for (int i = 0; i < 60; ++i) {
        const QString id = QStringLiteral("t%1").arg(59 - i);
        tasks.append(openTask(id, std::nullopt, Priority::Normal, 50));
        tied.append(id);
    }
    const Lists lists(tasks, local(cal, 2025, 3, 12, 10), cal);
    // Within the default priority the order is 500, 100, then the sixty tasks at 50 as they were
    // given.
    EXPECT_EQ(ids(lists.tasksFor(Tab::Ideas)),
              QStringList({"high", "new", "old"}) + tied + QStringList{"low"});
}

TEST(Lists, DoneTodayIsLatestFirstAndSplitsByTab)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 12, 10);
    const qint64 nextWeek = local(cal, 2025, 3, 19, 9);
    // The day decides, not the hour: inFuture is completed at 23:00 while now is 10:00 and still
    // counts, and atMidnight belongs to the day that starts there. One millisecond earlier,
    // lastNight is out.
    const Lists lists(
        {
            doneTask("dueNextWeek", local(cal, 2025, 3, 12, 9), nextWeek),
            doneTask("dueToday", local(cal, 2025, 3, 12, 9, 30), local(cal, 2025, 3, 12, 9)),
            doneTask("noDue", local(cal, 2025, 3, 12, 8)),
            doneTask("atMidnight", local(cal, 2025, 3, 12)),
            doneTask("lastNight", local(cal, 2025, 3, 12) - 1),
            doneTask("inFuture", local(cal, 2025, 3, 12, 23), nextWeek),
            doneTask("sameTime", local(cal, 2025, 3, 12, 9), local(cal, 2025, 3, 1)),
            openTask("open", local(cal, 2025, 3, 12, 9)),
        },
        now, cal);
    // The order is by completion time, latest first. dueNextWeek and sameTime were both completed
    // at 9:00 and keep their input order.
    const QStringList all = words("inFuture dueToday dueNextWeek sameTime noDue atMidnight");
    EXPECT_EQ(ids(lists.doneToday()), all);
    for (Tab tab : {Tab::All, Tab::Today, Tab::Calendar})
        EXPECT_EQ(ids(lists.doneFor(tab)), all) << tabName(tab).toStdString();
    // Upcoming and ideas pick from the same list by due and keep its order. sameTime was due on 1
    // March, so it shows up in neither.
    EXPECT_EQ(ids(lists.doneFor(Tab::Upcoming)), words("inFuture dueNextWeek"));
    EXPECT_EQ(ids(lists.doneFor(Tab::Ideas)), words("noDue atMidnight"));
}

TEST(Lists, CategoryFilterAppliesToInstanceListsOnly)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 12, 10);
    const qint64 soon = local(cal, 2025, 3, 12, 11);
    const QList<TaskItem> tasks{
        openTask("plain", soon),
        inCategory(openTask("home", local(cal, 2025, 3, 12, 10, 30)), "home"),
        inCategory(openTask("work", soon), "work"),
        inCategory(openTask("workIdea"), "work"),
        openTask("plainIdea"),
        doneTask("plainDone", local(cal, 2025, 3, 12, 9)),
        inCategory(doneTask("workDone", local(cal, 2025, 3, 12, 8)), "work"),
    };
    const Lists all(tasks, now, cal);
    const Lists work(tasks, now, cal, QStringLiteral("work"));

    EXPECT_EQ(ids(all.filtered()), ids(tasks));
    // Filtering keeps the input order and the completed tasks, and drops tasks without a category.
    EXPECT_EQ(ids(work.filtered()), words("work workIdea workDone"));
    EXPECT_EQ(ids(work.tasksFor(Tab::All)), words("work workIdea"));
    EXPECT_EQ(ids(work.doneToday()), words("workDone"));
    // Without a filter the task due at 10:30 is nearest. With the filter the answer is work at
    // 11:00, and not plain, which has the same due but no category.
    EXPECT_EQ(all.next()->id, "home");
    EXPECT_EQ(work.next()->id, "work");
    // No task has this category, so there is no next task even though open ones lie ahead.
    EXPECT_FALSE(Lists(tasks, now, cal, QStringLiteral("none")).next());
    // history is given the whole task list and no filter, so both tasks finished that day are
    // counted.
    EXPECT_EQ(Lists::history(tasks, cal).first().tasks.size(), 2);
}

TEST(Lists, NextIsTheNearestTimedDueNotYetPassed)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 12, 10);
    const qint64 dateOnlyToday = dateOnlyDue(now, cal);
    const qint64 minute = 60'000;
    struct Case {
        const char* what;
        QList<TaskItem> tasks;
        const char* next; // empty: nothing
    };
    // A due equal to now still counts, and one 1 ms earlier does not. On a tie the first task in
    // the input wins even when the second has a higher priority, unlike in the today list, where
    // priority breaks ties.
    const Case cases[] = {
        {"none at all", {}, ""},
        {"skips a date-only due", {openTask("d", dateOnlyToday), openTask("t", now + 90 * minute)},
         "t"},
        {"only date-only dues",
         {openTask("d", dateOnlyToday), openTask("e", dateOnlyDue(local(cal, 2025, 3, 15), cal))},
         ""},
        {"skips one a minute ago", {openTask("past", now - minute), openTask("t", now + minute)},
         "t"},
        {"due exactly now", {openTask("later", now + minute), openTask("now", now)}, "now"},
        {"1 ms ago", {openTask("past", now - 1)}, ""},
        {"nearest wins whatever the order",
         {openTask("far", now + 5 * minute), openTask("near", now + 2 * minute)}, "near"},
        {"tie keeps input order",
         {openTask("a", now + minute, Priority::Low), openTask("b", now + minute, Priority::High)},
         "a"},
        {"completed tasks do not count",
         {doneTask("done", now - minute, now + minute), openTask("t", now + 3 * minute)}, "t"},
        {"a timed due ending in 999 ms counts", {openTask("t", now + 999)}, "t"},
        {"no due", {openTask("idea")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TaskItem> next = Lists(c.tasks, now, cal).next();
        EXPECT_EQ(next ? next->id : QString(), QString::fromLatin1(c.next));
    }
}

TEST(Lists, HistoryGroupsByLocalCompletionDayNewestFirst)
{
    const Calendar cal = kyiv();
    // Completion order and input order differ on purpose. Two tasks share 12:00 to check ties, and
    // two pairs lie close to a midnight, so that a day boundary off by an hour would put a task
    // under the wrong day.
    const QList<TaskItem> tasks{
        doneTask("lateEvening", local(cal, 2025, 3, 12, 23, 59)),
        openTask("open"),
        doneTask("justAfterMidnight", local(cal, 2025, 3, 13, 0, 1)),
        doneTask("morning", local(cal, 2025, 3, 12, 8)),
        doneTask("tieA", local(cal, 2025, 3, 12, 12)),
        doneTask("tieB", local(cal, 2025, 3, 12, 12)),
        // Around the skipped hour of 30 March.
        doneTask("dstLate", local(cal, 2025, 3, 30, 23, 30)),
        doneTask("dstNext", local(cal, 2025, 3, 31, 0, 30)),
        doneTask("dstEarly", local(cal, 2025, 3, 30, 0, 30)),
    };
    // Days come newest first, and so do the tasks within a day, with tieA before tieB as given.
    // The open task is left out. dstNext, at 00:30 on the 31st, is one hour after dstLate and yet
    // starts a new day.
    EXPECT_EQ(render(Lists::history(tasks, cal), cal),
              "31.3:dstNext 30.3:dstLate,dstEarly 13.3:justAfterMidnight "
              "12.3:lateEvening,tieA,tieB,morning");
    const QList<DayTasks> days = Lists::history(tasks, cal);
    // A day is identified by the time of its local midnight, here that of the 23-hour day.
    EXPECT_EQ(days[1].day, local(cal, 2025, 3, 30));
    EXPECT_EQ(Lists::completionDay(tasks[0], cal), local(cal, 2025, 3, 12));
    // With no completed task there are no days at all, rather than one empty day.
    EXPECT_TRUE(Lists::history({openTask("open")}, cal).isEmpty());
}
