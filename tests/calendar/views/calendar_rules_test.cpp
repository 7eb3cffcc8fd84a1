// The calendar tab's rules: titles, steps, the double click's half hour and wall time, the
// day order and range, the month's grouping and cell sizes, and the day sheet's quick-add.
#include "calendar/views/calendar_rules.h"
#include "support/kyiv.h"
#include "support/print_qstring.h"
#include "support/tasks.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Shared by the tests in Kyiv's zone. It is const, so no test can disturb another through it, and
// the tests that need a day without a midnight build their own Havana calendar.
const Calendar cal = kyiv();

} // namespace

TEST(CalendarRules, TitlesOfTheWeekAndTheMonth)
{
    // 17 December 2025 is a Wednesday, so its week runs from Monday the 15th to Sunday the 21st.
    // The anchor may be an instant inside the week, not just its start.
    const qint64 wednesday = local(cal, 2025, 12, 17, 15, 20);
    EXPECT_EQ(CalendarRules::title(false, wednesday, cal), "15 груд. – 21 груд.");
    // ICU's month-and-year pattern keeps its year mark (after a narrow no-break space);
    // every word is capitalised.
    EXPECT_EQ(CalendarRules::title(true, local(cal, 2025, 3, 9), cal), "Березень 2025\u202FР.");
    EXPECT_EQ(CalendarRules::title(true, wednesday, cal), "Грудень 2025\u202FР.");
    // A week across two months and a year.
    EXPECT_EQ(CalendarRules::title(false, local(cal, 2026, 1, 1), cal), "29 груд. – 4 січ.");
}

TEST(CalendarRules, StepsByMonthClampTheDayAndByWeekKeepTheTime)
{
    // The 31st has no counterpart in February 2026, so the step lands on the 28th. The clamped day
    // is then the new anchor: the next step gives 28 March, not 31 March, because the original day
    // is not remembered.
    qint64 anchor = local(cal, 2026, 1, 31, 9, 15);
    anchor = CalendarRules::step(true, anchor, 1, cal);
    EXPECT_EQ(text(cal, anchor), "2026-02-28 09:15:00.000");
    anchor = CalendarRules::step(true, anchor, 1, cal);
    EXPECT_EQ(text(cal, anchor), "2026-03-28 09:15:00.000");
    EXPECT_EQ(text(cal, CalendarRules::step(true, anchor, -1, cal)), "2026-02-28 09:15:00.000");

    EXPECT_EQ(text(cal, CalendarRules::step(false, local(cal, 2025, 12, 17, 15, 20), 1, cal)),
              "2025-12-24 15:20:00.000");
    // Across the spring change the wall time stays.
    EXPECT_EQ(text(cal, CalendarRules::step(false, local(cal, 2025, 3, 27, 10, 0), 1, cal)),
              "2025-04-03 10:00:00.000");
    // Adding or taking away 168 hours would fail here. 3 April 10:00 is 07:00 UTC, and 168 hours
    // earlier is 07:00 UTC on 27 March, which reads 09:00 in Kyiv before the clocks change.
    EXPECT_EQ(text(cal, CalendarRules::step(false, local(cal, 2025, 4, 3, 10, 0), -1, cal)),
              "2025-03-27 10:00:00.000");
}

TEST(CalendarRules, EveryBlockShowsItsTime)
{
    using CalendarRules::BlockText;
    // A height and the layout expected for it: how many lines the title may take, and whether the
    // time shares the title's line. The limits come from adding up the parts: 4 + 14 + 1 + 12 + 4
    // = 35 is the least height that gives the time its own line, and a second title line makes it
    // 35 + 14 = 49. Below 35 the time goes inline, even at 10, where not even one title line fits.
    struct Case {
        double height;
        BlockText text;
    };
    // Padding 4 above and below, title lines of 14, 1 between, the time's line of 12.
    const Case cases[] = {
        {CalendarRules::blockHeight(false), {1, true}}, // 28: the compact panel
        {CalendarRules::blockHeight(true), {1, false}}, // 41.5: the screen-wide panel
        {34.9, {1, true}},
        {35, {1, false}},
        {48.9, {1, false}},
        {49, {2, false}},
        {10, {1, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const BlockText text = CalendarRules::blockText(c.height);
        EXPECT_EQ(text.titleLines, c.text.titleLines);
        EXPECT_EQ(text.timeInline, c.text.timeInline);
    }
}

TEST(CalendarRules, HalfHourOfATapIsClampedToTheDay)
{
    struct Case {
        double y;
        double hh;
        int k;
    };
    // The row is y divided by half the hour's height, rounded down, then held to 0–47. With 40 per
    // hour, 420 / 20 = 21 is 10:30, and with 58 per hour, 580 / 29 = 20 is 10:00. The bottom edge,
    // 960 / 20 = 48, would be the next day's midnight, so it falls back to 47, and −3 goes up to
    // 0.
    for (const Case c : {Case{0, 40, 0}, Case{19.9, 40, 0}, Case{20, 40, 1}, Case{420, 40, 21},
                         Case{959.9, 40, 47}, Case{960, 40, 47}, Case{1000, 40, 47},
                         Case{-3, 40, 0}, Case{1392, 58, 47}, Case{580, 58, 20}})
        EXPECT_EQ(CalendarRules::halfHourAt(c.y, c.hh), c.k) << c.y << " / " << c.hh;
}

TEST(CalendarRules, HalfHourIsTheRowsWallTimeOnChangeDays)
{
    // Kyiv: 30 March 2025 skips 03:00–04:00, 26 October 2025 repeats 03:00–04:00. Both are
    // Sundays, day 6 of their weeks.
    const qint64 spring = local(cal, 2025, 3, 24);
    // Half hour 10 is 05:00 on the clock. Counting five elapsed hours from midnight would give
    // 06:00, since the day skips an hour, and half hour 47 would spill over into Monday.
    EXPECT_EQ(text(cal, CalendarRules::halfHourStart(spring, 6, 10, cal)), "2025-03-30 05:00:00.000");
    EXPECT_EQ(text(cal, CalendarRules::halfHourStart(spring, 6, 47, cal)), "2025-03-30 23:30:00.000");
    // Half hour 6 stands for 03:00, which does not exist on this day, so the result is the first
    // time after the gap, 04:00.
    EXPECT_EQ(text(cal, CalendarRules::halfHourStart(spring, 6, 6, cal)), "2025-03-30 04:00:00.000");
    EXPECT_EQ(text(cal, CalendarRules::halfHourStart(spring, 6, 0, cal)), "2025-03-30 00:00:00.000");
    const qint64 autumn = local(cal, 2025, 10, 20);
    // Here counting elapsed time would err the other way: four hours after midnight the clock
    // reads 03:00 for the second time, not 04:00.
    EXPECT_EQ(text(cal, CalendarRules::halfHourStart(autumn, 6, 8, cal)), "2025-10-26 04:00:00.000");
    EXPECT_EQ(text(cal, CalendarRules::halfHourStart(autumn, 6, 47, cal)), "2025-10-26 23:30:00.000");
    // The repeated hour's row is its first occurrence (summer time, 00:00 UTC).
    EXPECT_EQ(CalendarRules::halfHourStart(autumn, 6, 6, cal),
              QDateTime(QDate(2025, 10, 26), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
}

TEST(CalendarRules, DayOrderOpenFirstThenDueStable)
{
    const qint64 day = local(cal, 2026, 3, 20);
    // The list is out of order on purpose. "b" and "a" share 09:00 and must keep their input
    // order, "done-early" goes last although it is due before them, and "dated", due in the day's
    // last millisecond, still belongs to the day. The next midnight, the evening before and the
    // undated task are left out.
    QList<TaskItem> tasks{doneTask("done-early", 1, local(cal, 2026, 3, 20, 8, 0)),
                          openTask("b", local(cal, 2026, 3, 20, 9, 0)),
                          openTask("dated", cal.endOfDay(day)),
                          openTask("a", local(cal, 2026, 3, 20, 9, 0)),
                          openTask("early", local(cal, 2026, 3, 20, 7, 0)),
                          openTask("next-midnight", local(cal, 2026, 3, 21, 0, 0)),
                          openTask("undated"),
                          openTask("eve", local(cal, 2026, 3, 19, 23, 59))};
    // The day is given as 13:00, so the function has to find the day's bounds itself, and tasks
    // due earlier than that instant still count.
    EXPECT_EQ(ids(CalendarRules::dayTasks(tasks, local(cal, 2026, 3, 20, 13, 0), cal)),
              words("early b a dated done-early"));
}

TEST(CalendarRules, DayRangeEndsAtTheNextDatesStart)
{
    // Havana, 9 March 2025: midnight is skipped, the day starts at 01:00 and the next one at
    // 00:00. The sheet of the 9th ends at 23:59:59.999 and does not take the next night.
    const Calendar havana(QStringLiteral("America/Havana"));
    const qint64 day = local(havana, 2025, 3, 9, 12, 0);
    // Adding 24 hours to the 01:00 start would end the day at 01:00 on the 10th and wrongly take
    // in "night" at 00:30.
    const QList<TaskItem> tasks{openTask("late", local(havana, 2025, 3, 9, 23, 30)),
                                openTask("night", local(havana, 2025, 3, 10, 0, 30))};
    EXPECT_EQ(ids(CalendarRules::dayTasks(tasks, day, havana)), words("late"));
    const Capture c = CalendarRules::dayCapture("Звіт", {}, day, day, std::nullopt, havana);
    ASSERT_TRUE(c.dueAt);
    EXPECT_EQ(text(havana, *c.dueAt), "2025-03-09 23:59:59.999");
    EXPECT_EQ(*c.dueAt, havana.startOfNextDay(day) - 1);
}

TEST(CalendarRules, QuickAddPutsTheLineOnTheSheetsDay)
{
    const QList<Project> projects{Project{.id = "p-personal", .name = "Personal"},
                                  Project{.id = "p-work", .name = "Робота"}};
    const qint64 now = local(cal, 2026, 3, 12, 10, 0);
    const qint64 day = local(cal, 2026, 3, 20);
    // A typed line with what the quick-add must make of it. The filter is the project the calendar
    // is narrowed to, if one is chosen, and an empty remind means no reminder.
    struct Case {
        const char* line;
        std::optional<QString> filter;
        const char* title;
        std::string due;
        std::optional<qint64> remind;
        std::optional<QString> project;
    };
    const std::string dateOnly = "2026-03-20 23:59:59.999";
    // The sheet's day wins over a date in the line: "завтра" would be 13 March and "5.4" is 5
    // April, yet both words leave the title and the task falls on 20 March. A typed time is kept
    // and brings a reminder at the due moment (0). A project named in the line wins over the
    // filter.
    for (const Case& c : {
             Case{"Зустріч 10:00", {}, "Зустріч", "2026-03-20 10:00:00.000", 0, {}},
             Case{"Купити завтра", {}, "Купити", dateOnly, {}, {}},
             Case{"Звіт 5.4 14:30", {}, "Звіт", "2026-03-20 14:30:00.000", 0, {}},
             Case{"Щось", QString("p-work"), "Щось", dateOnly, {}, QString("p-work")},
             Case{"Щось #Personal", QString("p-work"), "Щось", dateOnly, {}, QString("p-personal")},
             Case{"Щось", {}, "Щось", dateOnly, {}, {}},
         }) {
        const Capture got = CalendarRules::dayCapture(c.line, projects, now, day, c.filter, cal);
        EXPECT_EQ(got.title, c.title) << c.line;
        ASSERT_TRUE(got.dueAt) << c.line;
        EXPECT_EQ(text(cal, *got.dueAt), c.due) << c.line;
        EXPECT_EQ(got.remindBefore, c.remind) << c.line;
        EXPECT_EQ(got.projectId, c.project) << c.line;
    }
}

TEST(CalendarRules, MonthGroupsOnlyTheGridsRange)
{
    const QList<qint64> days{local(cal, 2026, 3, 4), local(cal, 2026, 3, 5), local(cal, 2026, 3, 6)};
    const qint64 end = local(cal, 2026, 3, 7);
    // The range is half open: "before" misses the first start by one millisecond, and "end" sits
    // exactly on the closing bound, so both are dropped along with the undated task.
    const QList<TaskItem> tasks{openTask("before", days.front() - 1), openTask("first", days.front()),
                                openTask("late", local(cal, 2026, 3, 5, 23, 59)),
                                openTask("dated", cal.endOfDay(days.back())),
                                openTask("undated"), openTask("end", end)};
    const auto byDay = CalendarRules::tasksByDay(tasks, days, end);
    EXPECT_EQ(byDay.size(), 3);
    EXPECT_EQ(ids(byDay.value(days.at(0))), words("first"));
    EXPECT_EQ(ids(byDay.value(days.at(1))), words("late"));
    EXPECT_EQ(ids(byDay.value(days.at(2))), words("dated"));
}

TEST(CalendarRules, MonthGroupsOnAnHourLongerOrShorterDay)
{
    // Havana, 9 March 2025 starts at 01:00; Kyiv's 26 October 2025 lasts 25 hours.
    const Calendar havana(QStringLiteral("America/Havana"));
    // The keys are the exact starts of the days, so the 9th needs startOfDay: its midnight does
    // not exist and its key is 01:00.
    const QList<qint64> days{havana.startOfDay(local(havana, 2025, 3, 9, 12)),
                             local(havana, 2025, 3, 10)};
    // "tenth" comes 23.5 hours after the 9th's start, so dividing the elapsed time by 24 hours
    // would put it on the 9th. Kyiv's "late" below is the opposite case: 23:45 is 24 hours 45
    // minutes after its midnight and must stay on the 26th.
    const QList<TaskItem> tasks{openTask("ninth", local(havana, 2025, 3, 9, 23, 30)),
                                openTask("tenth", local(havana, 2025, 3, 10, 0, 30))};
    const auto byDay = CalendarRules::tasksByDay(tasks, days, local(havana, 2025, 3, 11));
    EXPECT_EQ(ids(byDay.value(days.at(0))), words("ninth"));
    EXPECT_EQ(ids(byDay.value(days.at(1))), words("tenth"));
    const QList<qint64> autumn{local(cal, 2025, 10, 26), local(cal, 2025, 10, 27)};
    const auto long_ = CalendarRules::tasksByDay({openTask("late", local(cal, 2025, 10, 26, 23, 45))},
                                                 autumn, local(cal, 2025, 10, 28));
    EXPECT_EQ(ids(long_.value(autumn.at(0))), words("late"));
}

TEST(CalendarRules, TitlesPerCellFollowTheHeight)
{
    // Worked through: 578 gives (578 − 32) / 6 = 91 and (91 − 34) / 19 = 3 titles. 464 gives 72
    // and exactly 2, while 463 falls just short of 2 and gives 1. For 20 the cell height is
    // negative, and the lower limit still keeps one title.
    struct Case {
        double height;
        int titles;
    };
    // h = (H − 32) / 6; k = ⌊(h − 34) / 19⌋, at least 1 when below 2.
    for (const Case c : {Case{578, 3}, Case{464, 2}, Case{463, 1}, Case{300, 1}, Case{20, 1},
                         Case{0, 1}, Case{692, 4}})
        EXPECT_EQ(CalendarRules::titlesPerCell(c.height), c.titles) << c.height;
    EXPECT_DOUBLE_EQ(CalendarRules::cellHeight(578), 91);
}

TEST(CalendarRules, DaySubtitleAndBlockSizes)
{
    EXPECT_EQ(CalendarRules::daySubtitle(3), "задач: 3");
    EXPECT_EQ(CalendarRules::daySubtitle(0), "нічого не заплановано");
    EXPECT_EQ(CalendarRules::hourHeight(false), 40);
    EXPECT_EQ(CalendarRules::hourHeight(true), 58);
    EXPECT_EQ(CalendarRules::blockHeight(false), 28);
    EXPECT_EQ(CalendarRules::blockHeight(true), 41.5);
}
