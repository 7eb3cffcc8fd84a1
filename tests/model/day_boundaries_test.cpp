// Day arithmetic on days whose midnight does not exist (the clocks jump from 00:00 to 01:00,
// or a whole date is skipped) or exists twice (the clocks go back across midnight), beside
// Kyiv's ordinary daylight-saving days. Every rule that needs the start of a day, the start
// of the next day, the last millisecond of a day or "n days later" is checked here on the
// same zones.
#include "model/calendar.h"
#include "model/capture.h"
#include "model/lists.h"
#include "model/records.h"

#include "support/kyiv.h"

#include <gtest/gtest.h>

#include <string>

using namespace moxiwell;
using moxiwell::test::local;
using moxiwell::test::text;

namespace {

struct Day {
    int y, m, d;
};

std::string date(Day d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.y, d.m, d.d);
    return buf;
}

// The day after, by the proleptic calendar (every date of these tests has a successor in
// the same or the next month).
Day nextDate(const Calendar& cal, Day d)
{
    const DateFields f = cal.fields(cal.dateFromYmd(d.y, d.m, d.d) + 36LL * 3600 * 1000);
    return {f.year, f.month, f.day};
}

struct ZoneDay {
    const char* zone;
    Day day;
    const char* what;
};

// Each day is checked at noon of that day.
const ZoneDay zoneDays[] = {
    {"Europe/Kyiv", {2025, 3, 30}, "03:00 skipped"},
    {"Europe/Kyiv", {2025, 10, 26}, "03:00–04:00 twice"},
    {"Europe/Kyiv", {2025, 3, 29}, "an ordinary day before the jump"},
    {"America/Havana", {2025, 3, 8}, "the next midnight is skipped"},
    {"America/Havana", {2025, 3, 9}, "its own midnight is skipped"},
    {"America/Havana", {2025, 11, 1}, "the next midnight happens twice"},
    {"America/Havana", {2025, 11, 2}, "00:00–01:00 twice"},
    {"America/Santiago", {2025, 9, 6}, "the next midnight is skipped"},
    {"America/Santiago", {2025, 9, 7}, "its own midnight is skipped"},
    {"America/Santiago", {2025, 4, 5}, "23:00–24:00 twice"},
    {"Pacific/Apia", {2011, 12, 29}, "the next date is skipped whole"},
    {"Pacific/Apia", {2011, 12, 31}, "the date before is skipped"},
    {"America/St_Johns", {2010, 11, 6}, "23:01–00:01 twice, across midnight"},
    {"America/St_Johns", {2010, 11, 7}, "its midnight happens twice"},
    {"America/St_Johns", {2010, 3, 14}, "00:01–01:01 skipped"},
};

} // namespace

TEST(DayBoundaries, StartNextStartAndLastMillisecondOfADay)
{
    for (const ZoneDay& z : zoneDays) {
        SCOPED_TRACE(testing::Message() << z.zone << " " << date(z.day) << " (" << z.what << ")");
        const Calendar cal{QString::fromLatin1(z.zone)};
        const qint64 noon = local(cal, z.day.y, z.day.m, z.day.d, 12);
        ASSERT_EQ(text(cal, noon).substr(0, 10), date(z.day));

        // The start of the day is the day's first instant: the instant before it is
        // another date.
        const qint64 start = cal.startOfDay(noon);
        EXPECT_EQ(text(cal, start).substr(0, 10), date(z.day));
        EXPECT_NE(text(cal, start - 1).substr(0, 10), date(z.day));

        // The next day starts where the day's last millisecond ends; that millisecond
        // reads 23:59:59.999 and is a date-only due.
        const qint64 next = cal.startOfNextDay(noon);
        EXPECT_GT(next, noon);
        EXPECT_EQ(cal.startOfDay(next), next);
        const qint64 last = cal.endOfDay(noon);
        EXPECT_EQ(last, next - 1);
        EXPECT_EQ(text(cal, last), date(z.day) + " 23:59:59.999");
        EXPECT_EQ(dateOnlyDue(noon, cal), last);
        EXPECT_FALSE(hasTime(last, cal));
        EXPECT_EQ(moveDue(std::nullopt, noon, cal), last);
        EXPECT_EQ(moveDue(cal.endOfDay(noon - 5 * 86'400'000LL), noon, cal), last);

        // Lists: a task due at 00:30 on the next date is upcoming; the date-only due of
        // today is today.
        const Day tomorrow = nextDate(cal, z.day);
        const qint64 halfPast =
            cal.setTime(cal.dateFromYmd(tomorrow.y, tomorrow.m, tomorrow.d), 0, 30);
        EXPECT_EQ(Lists::tabForDue(halfPast, noon, cal), Tab::Upcoming);
        EXPECT_EQ(Lists::tabForDue(last, noon, cal), Tab::Today);
        EXPECT_EQ(Lists(QList<TaskItem>{}, noon, cal).startOfTomorrow(), next);

        // Dates counted first, then started: the first instant of the date two on or two
        // back, whatever start the day of noon itself has.
        EXPECT_EQ(cal.startOfDayAfter(noon, 0), start);
        EXPECT_EQ(cal.startOfDayAfter(noon, 1), next);
        for (const int n : {-2, 2}) {
            const qint64 other = cal.startOfDayAfter(start, n);
            EXPECT_EQ(cal.startOfDay(other), other) << n;
            EXPECT_EQ(cal.dayNumber(other) - cal.dayNumber(noon), n);
        }

        // Two days later at the same wall time, whatever lies between.
        const qint64 later = cal.addDays(noon, 2);
        const qint64 earlier = cal.addDays(noon, -2);
        EXPECT_EQ(cal.dayNumber(later) - cal.dayNumber(noon), 2);
        EXPECT_EQ(cal.dayNumber(noon) - cal.dayNumber(earlier), 2);
        EXPECT_EQ(cal.fields(later).hour, 12);
        EXPECT_EQ(cal.fields(earlier).hour, 12);
    }
}

TEST(DayBoundaries, CaptureDaysAndTimes)
{
    struct Case {
        const char* zone;
        const char* line;
        int now[5]; // y, m, d, h, mi
        const char* due;
    };
    const Case cases[] = {
        // A time already past today moves to tomorrow at the typed time, even when today's
        // copy of that time was skipped.
        {"Europe/Kyiv", "3:30 x", {2025, 3, 30, 10, 0}, "2025-03-31 03:30:00.000"},
        {"Europe/Kyiv", "3:30 x", {2025, 3, 30, 2, 0}, "2025-03-30 04:00:00.000"},
        {"America/Havana", "0:30 x", {2025, 3, 9, 10, 0}, "2025-03-10 00:30:00.000"},
        {"America/Santiago", "0:30 x", {2025, 9, 7, 10, 0}, "2025-09-08 00:30:00.000"},
        {"America/St_Johns", "0:30 x", {2010, 3, 14, 10, 0}, "2010-03-15 00:30:00.000"},
        // Day words count dates, not 24-hour steps.
        {"Pacific/Apia", "x післязавтра", {2011, 12, 29, 23, 54}, "2011-12-31 09:00:00.000"},
        {"Pacific/Apia", "x сьогодні", {2011, 12, 31, 0, 30}, "2011-12-31 09:00:00.000"},
        {"America/Havana", "x завтра", {2025, 3, 8, 10, 0}, "2025-03-09 09:00:00.000"},
        {"America/Havana", "x післязавтра", {2025, 3, 8, 10, 0}, "2025-03-10 09:00:00.000"},
        {"America/Santiago", "x завтра 0:30", {2025, 9, 7, 10, 0}, "2025-09-08 00:30:00.000"},
        {"America/St_Johns", "x завтра 23:30", {2010, 11, 5, 10, 0}, "2010-11-06 23:30:00.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " «" << c.line << "»");
        const Calendar cal{QString::fromLatin1(c.zone)};
        const qint64 now = local(cal, c.now[0], c.now[1], c.now[2], c.now[3], c.now[4]);
        const Capture got = Capture::parse(QString::fromUtf8(c.line), {}, now, cal);
        ASSERT_TRUE(got.dueAt.has_value());
        EXPECT_EQ(text(cal, *got.dueAt), c.due);
    }
}

TEST(DayBoundaries, HeatGridCountsDates)
{
    struct Case {
        const char* zone;
        Day today;
        Day done;
        int row, col; // where the completion at noon of `done` lands in a 3-week grid
    };
    const Case cases[] = {
        // Wednesday 4 January 2012: the grid starts on Monday 19 December 2011.
        {"Pacific/Apia", {2012, 1, 4}, {2011, 12, 19}, 0, 0},
        {"Pacific/Apia", {2012, 1, 4}, {2011, 12, 29}, 1, 3},
        {"Pacific/Apia", {2012, 1, 4}, {2011, 12, 31}, 1, 5},
        {"Pacific/Apia", {2012, 1, 4}, {2012, 1, 4}, 2, 2},
        // Wednesday 12 March 2025: the grid starts on Monday 24 February.
        {"America/Havana", {2025, 3, 12}, {2025, 2, 24}, 0, 0},
        {"America/Havana", {2025, 3, 12}, {2025, 3, 9}, 1, 6},
        {"America/Havana", {2025, 3, 12}, {2025, 3, 10}, 2, 0},
        {"America/Santiago", {2025, 9, 10}, {2025, 9, 7}, 1, 6},
        {"America/St_Johns", {2010, 11, 10}, {2010, 11, 6}, 1, 5},
        {"Europe/Kyiv", {2025, 4, 2}, {2025, 3, 30}, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << date(c.done));
        const Calendar cal{QString::fromLatin1(c.zone)};
        const qint64 today = local(cal, c.today.y, c.today.m, c.today.d, 15);
        const qint64 done = local(cal, c.done.y, c.done.m, c.done.d, 12);
        const QList<HeatWeek> grid = Lists::heat({done}, 3, today, cal);
        ASSERT_EQ(grid.size(), 3);
        for (int r = 0; r < 3; ++r) {
            for (int d = 0; d < 7; ++d) {
                const std::optional<int> cell = grid[r][d];
                if (cell) {
                    EXPECT_EQ(*cell, r == c.row && d == c.col ? 1 : 0) << r << "," << d;
                }
            }
        }
        EXPECT_EQ(grid[c.row][c.col], std::optional<int>(1));
    }
}

TEST(DayBoundaries, HistoryListsEachDayOnce)
{
    struct Case {
        const char* zone;
        Day day;
        int hour, minute;
        qint64 shift; // ms added to the wall time: reaches the second pass of a repeated hour
    };
    struct Scenario {
        const char* what;
        std::vector<Case> completions;
        std::vector<std::pair<std::string, int>> days; // date and task count, newest first
    };
    const qint64 hour = 3'600'000;
    const Scenario scenarios[] = {
        // Clocks went back from 00:01 to 23:01: 23:30 on the 6th happens on both sides of
        // 00:00 on the 7th.
        {"St. John's, repeated midnight",
         {{"America/St_Johns", {2010, 11, 6}, 23, 30, 0},
          {"America/St_Johns", {2010, 11, 7}, 0, 0, 0},
          {"America/St_Johns", {2010, 11, 6}, 23, 30, hour}},
         {{"2010-11-07", 1}, {"2010-11-06", 2}}},
        {"Havana, skipped midnight",
         {{"America/Havana", {2025, 3, 8}, 23, 30, 0},
          {"America/Havana", {2025, 3, 9}, 1, 30, 0}},
         {{"2025-03-09", 1}, {"2025-03-08", 1}}},
        {"Apia, skipped date",
         {{"Pacific/Apia", {2011, 12, 29}, 23, 30, 0},
          {"Pacific/Apia", {2011, 12, 31}, 0, 30, 0}},
         {{"2011-12-31", 1}, {"2011-12-29", 1}}},
        {"Kyiv, repeated hour",
         {{"Europe/Kyiv", {2025, 10, 26}, 3, 30, hour},
          {"Europe/Kyiv", {2025, 10, 26}, 3, 10, 0},
          {"Europe/Kyiv", {2025, 10, 25}, 23, 0, 0}},
         {{"2025-10-26", 2}, {"2025-10-25", 1}}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        const Calendar cal{QString::fromLatin1(s.completions.front().zone)};
        QList<TaskItem> tasks;
        for (const Case& c : s.completions) {
            TaskItem t;
            t.id = QString::number(tasks.size());
            t.completedAt = local(cal, c.day.y, c.day.m, c.day.d, c.hour, c.minute) + c.shift;
            tasks.append(t);
        }
        const QList<DayTasks> days = Lists::history(tasks, cal);
        ASSERT_EQ(days.size(), qsizetype(s.days.size()));
        for (size_t i = 0; i < s.days.size(); ++i) {
            EXPECT_EQ(text(cal, days[qsizetype(i)].day).substr(0, 10), s.days[i].first);
            EXPECT_EQ(days[qsizetype(i)].day, cal.startOfDay(days[qsizetype(i)].day));
            EXPECT_EQ(days[qsizetype(i)].tasks.size(), s.days[i].second);
            for (qsizetype k = 1; k < days[qsizetype(i)].tasks.size(); ++k)
                EXPECT_GE(*days[qsizetype(i)].tasks[k - 1].completedAt,
                          *days[qsizetype(i)].tasks[k].completedAt);
        }
    }
}
