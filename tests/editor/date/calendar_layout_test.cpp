/*
 * Compares the month grid of CalendarLayout with hand-written edges: a moment inside a month goes
 * in, and 42 consecutive day starts come out, beginning on a Monday.
 */
#include "calendar/calendarlayout.h"
#include "support/kyiv.h"

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

TEST(CalendarLayout, MonthDaysAreSixWeeksFromTheMondayOnOrBeforeTheFirst)
{
    const Calendar cal = kyiv();
    struct Case {
        int year, month, anchorDay;
        int firstY, firstM, firstD;
        int lastY, lastM, lastD;
    };
    const Case cases[] = {
        {2025, 9, 17, 2025, 9, 1, 2025, 10, 12}, // the 1st is a Monday
        {2025, 6, 30, 2025, 5, 26, 2025, 7, 6},  // the 1st is a Sunday
        {2027, 2, 1, 2027, 2, 1, 2027, 3, 14},   // 28 days of February, then 14 of March
        {2024, 2, 29, 2024, 1, 29, 2024, 3, 10}, // a leap February
        {2025, 3, 30, 2025, 2, 24, 2025, 4, 6},  // across the spring change
        {2025, 10, 26, 2025, 9, 29, 2025, 11, 9}, // across the autumn change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month);
        // The anchor is given at 15:20 while the expected edges are midnights, so the anchor's
        // time of day must not leak into the grid.
        const QList<qint64> days =
            CalendarLayout::monthDays(local(cal, c.year, c.month, c.anchorDay, 15, 20), cal);
        ASSERT_EQ(days.size(), 42);
        EXPECT_EQ(days.front(), local(cal, c.firstY, c.firstM, c.firstD));
        EXPECT_EQ(days.back(), local(cal, c.lastY, c.lastM, c.lastD));
        for (qsizetype i = 1; i < days.size(); ++i) {
            // On 30 March 2025 a Kyiv day lasts only 23 hours, so a grid built from fixed 24-hour
            // steps would fail these two checks.
            EXPECT_EQ(cal.daysBetween(days[i - 1], days[i]), 1);
            EXPECT_EQ(days[i], cal.startOfDay(days[i]));
        }
        EXPECT_EQ(cal.weekday(days.front()), 2) << "Monday";
    }
}
