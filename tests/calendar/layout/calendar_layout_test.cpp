// Week start, the month grid's days and the week grid's lanes, over Kyiv's daylight-saving
// days and two zones whose clocks skip midnight (Havana on Sunday 2025-03-09, Tehran on
// Monday 2021-03-22: those days start at 01:00).
#include "calendar/layout/calendar_layout.h"

#include "support/kyiv.h"
#include "support/print_qstring.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <string>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// The id doubles as the title, and the other members keep their defaults, so a test can compare
// whole tasks. Passing no due gives an undated task.
TaskItem due(const QString& id, std::optional<qint64> dueAt)
{
    TaskItem t;
    t.id = id;
    t.title = id;
    t.dueAt = dueAt;
    return t;
}

} // namespace

// Each case turns a wall-clock time into an instant, asks for the start of its week and compares
// the answer as local text.
TEST(CalendarLayout, WeekStartsAtMondaysFirstInstant)
{
    struct Case {
        const char* zone;
        int y, m, d, h, mi;
        const char* monday;
    };
    // Going back must count dates, not hours. From Tehran's Wednesday 2021-03-24 00:00, 48 hours
    // back is Sunday 23:00, because the Monday between them has only 23 hours; two dates back is
    // Monday, whose first instant is 01:00.
    const Case cases[] = {
        {"Europe/Kyiv", 2025, 9, 15, 0, 0, "2025-09-15 00:00"},   // Monday 00:00 itself
        {"Europe/Kyiv", 2025, 9, 17, 12, 0, "2025-09-15 00:00"},  // Wednesday noon
        {"Europe/Kyiv", 2025, 9, 21, 23, 59, "2025-09-15 00:00"}, // Sunday 23:59
        {"Europe/Kyiv", 2025, 3, 30, 12, 0, "2025-03-24 00:00"},  // the spring change
        // Havana's Sunday starts at 01:00; its Monday six dates back at 00:00.
        {"America/Havana", 2025, 3, 9, 1, 0, "2025-03-03 00:00"},
        {"America/Havana", 2025, 3, 9, 23, 0, "2025-03-03 00:00"},
        {"America/Havana", 2025, 3, 10, 0, 0, "2025-03-10 00:00"},
        // Tehran's Monday starts at 01:00: that is its week's first instant.
        {"Asia/Tehran", 2021, 3, 24, 12, 0, "2021-03-22 01:00"},
        {"Asia/Tehran", 2021, 3, 29, 0, 30, "2021-03-29 00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.y << "-" << c.m << "-" << c.d);
        const Calendar cal{QString::fromLatin1(c.zone)};
        const qint64 week = CalendarLayout::startOfWeek(local(cal, c.y, c.m, c.d, c.h, c.mi), cal);
        // The first 16 characters are the date, hour and minute.
        EXPECT_EQ(text(cal, week).substr(0, 16), c.monday);
        // Catches stray seconds or milliseconds, which the shortened text above would hide.
        EXPECT_EQ(week, cal.startOfDay(week));
    }
}

TEST(CalendarLayout, MonthDaysAreSixWeeksFromTheMondayOnOrBeforeTheFirst)
{
    struct Case {
        const char* zone;
        // The anchor is any day of the month; the grid must depend on its month alone.
        int year, month, anchorDay;
        const char* first;
        const char* last;
    };
    // June 2025 starts on a Sunday, so the grid goes back six days to May 26 and ends 41 days
    // later, on July 6. February 2027 starts on a Monday and fills exactly four rows, yet two rows
    // of March still follow: the grid keeps its six weeks even where fewer would do.
    const Case cases[] = {
        {"Europe/Kyiv", 2025, 9, 17, "2025-09-01", "2025-10-12"}, // the 1st is a Monday
        {"Europe/Kyiv", 2025, 6, 30, "2025-05-26", "2025-07-06"}, // the 1st is a Sunday
        {"Europe/Kyiv", 2027, 2, 1, "2027-02-01", "2027-03-14"},  // 28 days of February
        {"Europe/Kyiv", 2024, 2, 29, "2024-01-29", "2024-03-10"}, // a leap February
        {"Europe/Kyiv", 2025, 3, 30, "2025-02-24", "2025-04-06"}, // across the spring change
        {"Europe/Kyiv", 2025, 10, 26, "2025-09-29", "2025-11-09"}, // across the autumn change
        {"America/Havana", 2025, 3, 9, "2025-02-24", "2025-04-06"},
        {"Asia/Tehran", 2021, 3, 22, "2021-03-01", "2021-04-11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.year << "-" << c.month);
        const Calendar cal{QString::fromLatin1(c.zone)};
        // An afternoon time is passed in, so the days returned must not inherit the anchor's hour.
        const QList<qint64> days =
            CalendarLayout::monthDays(local(cal, c.year, c.month, c.anchorDay, 15, 20), cal);
        // An assertion that stops the case, because the lines below take the first and last
        // element.
        ASSERT_EQ(days.size(), 42);
        EXPECT_EQ(text(cal, days.front()), std::string(c.first) + " 00:00:00.000");
        EXPECT_EQ(text(cal, days.back()).substr(0, 10), c.last);
        EXPECT_EQ(cal.weekday(days.front()), 2) << "Monday";
        // Each entry has to be the first instant of its own date, which is 01:00 on the days that
        // skip midnight. The step is counted in dates, so a day of 23 or 25 hours still counts as
        // one; adding a fixed 24 hours would drift off the day starts after a clock change.
        for (qsizetype i = 0; i < days.size(); ++i) {
            EXPECT_EQ(days[i], cal.startOfDay(days[i])) << text(cal, days[i]);
            if (i > 0) {
                EXPECT_EQ(cal.daysBetween(days[i - 1], days[i]), 1);
            }
        }
    }
}

// Each case places one dated task in a week, next to an undated one that must be left out.
TEST(CalendarLayout, PlaceKeepsTheWeeksTasksOnTheirDayAndMinute)
{
    struct Case {
        const char* name;
        const char* zone;
        int week[3];   // any date of the week
        int due[5];    // y, m, d, h, mi
        // Reaches the seconds and milliseconds that the five numbers of due cannot express, or
        // steps just across the week's edge.
        qint64 offset; // ms added to the due
        int day;       // -1: not placed
        // Minutes on the wall clock since 00:00, not minutes elapsed. On Kyiv's spring day 04:30
        // is 4 * 60 + 30 = 270, although one hour of that morning did not exist.
        int minute;
    };
    // A block is 45 minutes long, so the latest minute it can stand at is 1440 - 45 = 1395, which
    // is 23:15; later dues are pulled back to it. The week's end is found by date: 168 hours after
    // Tehran's Monday 01:00 is the next Monday 01:00, which would wrongly take in that day's
    // 00:30.
    const Case cases[] = {
        {"Monday 00:00", "Europe/Kyiv", {2025, 9, 17}, {2025, 9, 15, 0, 0}, 0, 0, 0},
        {"23:40 stands at 23:15", "Europe/Kyiv", {2025, 9, 17}, {2025, 9, 17, 23, 40}, 0, 2, 1395},
        {"date-only in its day's last slot", "Europe/Kyiv", {2025, 9, 17}, {2025, 9, 21, 23, 59},
         59'999, 6, 1395},
        {"seconds are dropped", "Europe/Kyiv", {2025, 9, 17}, {2025, 9, 16, 10, 7}, 59'999, 1, 607},
        {"next Monday 00:00", "Europe/Kyiv", {2025, 9, 17}, {2025, 9, 22, 0, 0}, 0, -1, 0},
        {"a millisecond before the week", "Europe/Kyiv", {2025, 9, 17}, {2025, 9, 15, 0, 0}, -1,
         -1, 0},
        {"the spring change's day, after the jump", "Europe/Kyiv", {2025, 3, 30},
         {2025, 3, 30, 4, 30}, 0, 6, 270},
        {"Havana: Monday 00:30 in the week of the skipped midnight", "America/Havana",
         {2025, 3, 9}, {2025, 3, 3, 0, 30}, 0, 0, 30},
        {"Havana: the Sunday starting at 01:00", "America/Havana", {2025, 3, 9},
         {2025, 3, 9, 1, 0}, 0, 6, 60},
        {"Tehran: the next Monday 00:30 is not this week's", "Asia/Tehran", {2021, 3, 24},
         {2021, 3, 29, 0, 30}, 0, -1, 0},
        {"Tehran: but the next week's first day", "Asia/Tehran", {2021, 3, 29},
         {2021, 3, 29, 0, 30}, 0, 0, 30},
        {"Tehran: Sunday 23:40 is day 6", "Asia/Tehran", {2021, 3, 24}, {2021, 3, 28, 23, 40}, 0,
         6, 1395},
        {"Tehran: Monday 01:00, the week's first instant", "Asia/Tehran", {2021, 3, 24},
         {2021, 3, 22, 1, 0}, 0, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Calendar cal{QString::fromLatin1(c.zone)};
        // Noon exists in all the zones used, so the date alone picks the week.
        const qint64 week =
            CalendarLayout::startOfWeek(local(cal, c.week[0], c.week[1], c.week[2], 12), cal);
        const qint64 at = local(cal, c.due[0], c.due[1], c.due[2], c.due[3], c.due[4]) + c.offset;
        TaskItem t = due("t", at);
        t.completedAt = at; // done tasks are placed like open ones
        const QList<CalendarLayout::Placed> placed =
            CalendarLayout::place({due("undated", std::nullopt), t}, week, cal);
        // Nothing may be placed for these rows, and their minute is not looked at.
        if (c.day < 0) {
            EXPECT_TRUE(placed.isEmpty());
            continue;
        }
        ASSERT_EQ(placed.size(), 1);
        // The task comes back whole, with its real due and completion time; only the placed minute
        // is adjusted.
        EXPECT_EQ(placed[0].task, t);
        EXPECT_EQ(placed[0].day, c.day);
        EXPECT_EQ(placed[0].minute, c.minute);
    }
}

// Checks lanes, lane counts and output order on small hand-made weeks, with the tasks given in the
// order of the blocks.
TEST(CalendarLayout, OverlappingBlocksStandInLanes)
{
    struct Block {
        const char* id;
        int day;
        const char* time;
        int lane, lanes; // expected
    };
    struct Case {
        const char* name;
        std::vector<Block> blocks; // input order; expected in output order
        std::vector<const char*> order;
    };
    // A block runs 45 minutes and its end is exclusive. In the third row a runs 10:00 to 10:45, b
    // 10:30 to 11:15 and c 11:00 to 11:45. When c starts, a is over, so c reuses lane 0; a and c
    // do not overlap, but b links them, so all three report two lanes. Output goes by day, then
    // minute, then id.
    const Case cases[] = {
        {"44 minutes apart overlap",
         {{"a", 0, "10:00", 0, 2}, {"b", 0, "10:44", 1, 2}}, {"a", "b"}},
        {"45 minutes apart do not",
         {{"b", 0, "10:45", 0, 1}, {"a", 0, "10:00", 0, 1}}, {"a", "b"}},
        {"an ended block frees its lane",
         {{"a", 0, "10:00", 0, 2}, {"b", 0, "10:30", 1, 2}, {"c", 0, "11:00", 0, 2}},
         {"a", "b", "c"}},
        {"three running at once",
         {{"x", 0, "09:40", 2, 3}, {"y", 0, "09:00", 0, 3}, {"z", 0, "09:20", 1, 3}},
         {"y", "z", "x"}},
        {"one minute, lanes by id",
         {{"c", 0, "12:00", 2, 3}, {"a", 0, "12:00", 0, 3}, {"b", 0, "12:00", 1, 3}},
         {"a", "b", "c"}},
        // U+FF5E comes before U+1F600 by code point, after it by UTF-16 unit.
        {"ids by code point",
         {{"\xF0\x9F\x98\x80", 0, "12:00", 1, 2}, {"\xEF\xBD\x9E", 0, "12:00", 0, 2}},
         {"\xEF\xBD\x9E", "\xF0\x9F\x98\x80"}},
        {"other days do not count",
         {{"b", 3, "10:00", 0, 1}, {"a", 1, "10:20", 0, 1}, {"c", 1, "12:00", 0, 1}},
         {"a", "c", "b"}},
    };
    const Calendar cal = kyiv();
    // This date is a Monday, so its local midnight can serve as the week start directly.
    const qint64 week = local(cal, 2025, 9, 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<TaskItem> tasks;
        for (const Block& b : c.blocks) {
            const QStringList hm = QString::fromLatin1(b.time).split(':');
            // The day is found by date and the time then set on the wall clock, so the block lands
            // at the hour written in the table.
            tasks.append(due(QString::fromUtf8(b.id),
                             cal.setTime(cal.startOfDayAfter(week, b.day), hm[0].toInt(),
                                         hm[1].toInt())));
        }
        const QList<CalendarLayout::Placed> placed = CalendarLayout::place(tasks, week, cal);
        // Must hold before the loop indexes placed.
        ASSERT_EQ(placed.size(), qsizetype(c.order.size()));
        for (size_t i = 0; i < c.order.size(); ++i) {
            const QString id = QString::fromUtf8(c.order[i]);
            SCOPED_TRACE(id.toStdString());
            EXPECT_EQ(placed[qsizetype(i)].task.id, id);
            // The expectations are listed in input order, so they are looked up by id; ids are
            // unique within a case.
            const auto b = std::find_if(c.blocks.begin(), c.blocks.end(), [&](const Block& x) {
                return QString::fromUtf8(x.id) == id;
            });
            EXPECT_EQ(placed[qsizetype(i)].day, b->day);
            EXPECT_EQ(placed[qsizetype(i)].lane, b->lane);
            EXPECT_EQ(placed[qsizetype(i)].lanes, b->lanes);
        }
    }
    EXPECT_TRUE(CalendarLayout::place({}, week, cal).isEmpty());
}

TEST(CalendarLayout, RandomWeeksKeepTheLaneInvariants)
{
    // Blocks of one day that overlap never share a lane; a cluster (blocks linked by
    // overlaps) has one lane count, no larger than the most blocks running at one minute.
    const Calendar cal{QStringLiteral("America/Havana")};
    // This week ends on the Sunday that starts at 01:00, so the random days include the short one.
    const qint64 week = local(cal, 2025, 3, 3);
    // A fixed seed gives the same weeks on each run, so the round printed by a failure can be
    // repeated.
    QRandomGenerator rng(7);
    for (int round = 0; round < 50; ++round) {
        QList<TaskItem> tasks;
        const int n = 1 + int(rng.bounded(40));
        for (int i = 0; i < n; ++i) {
            const qint64 day = cal.startOfDayAfter(week, int(rng.bounded(7)));
            // Starts fall on five-minute steps from 08:00 to 12:55. The narrow span makes overlaps
            // and equal minutes common.
            const int minute = 480 + int(rng.bounded(300)) / 5 * 5;
            // Ids are drawn from 1000 values and can repeat; tasks with the same id must still
            // each get a block.
            tasks.append(due(QString::number(rng.bounded(1000)),
                             cal.setTime(day, minute / 60, minute % 60)));
        }
        const QList<CalendarLayout::Placed> placed = CalendarLayout::place(tasks, week, cal);
        ASSERT_EQ(placed.size(), n);
        // Compares each block with the others of its day, which is affordable at no more than 40
        // blocks.
        for (const auto& a : placed) {
            ASSERT_GE(a.lane, 0);
            ASSERT_LT(a.lane, a.lanes);
            int running = 0;
            for (const auto& b : placed) {
                if (a.day != b.day)
                    continue;
                // Counts the blocks running when a starts, a itself included. Looking only at
                // starts is enough, since the number running can rise only when a block begins.
                if (b.minute <= a.minute && a.minute < b.minute + CalendarLayout::blockMinutes)
                    ++running;
                // A block is told from itself by address, because ids may repeat. Blocks exactly
                // one block length apart only touch and may share a lane.
                if (&a == &b || std::abs(a.minute - b.minute) >= CalendarLayout::blockMinutes)
                    continue;
                ASSERT_NE(a.lane, b.lane) << round;
                // Equality is checked between direct neighbours; through the chain of overlaps it
                // carries over to the whole cluster.
                ASSERT_EQ(a.lanes, b.lanes) << round;
            }
            ASSERT_LE(running, a.lanes);
        }
    }
}
