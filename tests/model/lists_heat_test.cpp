/*
 * Checks two statistics that Lists derives from bare completion times: a grid of daily counts by
 * week, and the number of consecutive days with a completion. Both tests run a table of cases
 * against a Kyiv calendar, so a day runs from one local midnight to the next and can last 23 or 25
 * hours. Grid weeks are turned into short strings, which lets the table show an expected week as
 * text.
 */
#include "model/lists.h"

#include "support/kyiv.h"

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// One week as text: a count per day, "." for an absent day.
std::string row(const HeatWeek& week)
{
    std::string out;
    for (const std::optional<int>& cell : week)
        out += cell ? std::to_string(*cell) : std::string(".");
    return out;
}

} // namespace

TEST(Heat, GridEndsWithTheCurrentWeekMondayFirst)
{
    const Calendar cal = kyiv();
    const auto at = [&](int y, int mo, int d, int h = 0, int mi = 0) {
        return local(cal, y, mo, d, h, mi);
    };
    struct Case {
        const char* what;
        qint64 today;
        int weeks;
        QList<qint64> completions;
        // With one week the first and the last row are the same, so a single entry serves as both
        // front() and back().
        std::vector<std::string> rows; // the first and the last rows
    };
    // In the Wednesday case the completion 1 ms before 9 December falls off the grid. The last row
    // reads 1 for Monday, 0 for Tuesday and 3 for Wednesday: 23:59 counts although today is given
    // as 15:00, while the 13th is a later day and stays absent.
    const Case cases[] = {
        // Wednesday 12 March 2025; 14 weeks start on Monday 9 December 2024.
        {"Wednesday",
         at(2025, 3, 12, 15),
         14,
         {at(2024, 12, 9), at(2024, 12, 9) - 1, at(2024, 12, 15, 23, 59), at(2025, 3, 10, 8),
          at(2025, 3, 12, 9), at(2025, 3, 12, 14), at(2025, 3, 12, 23, 59), at(2025, 3, 13, 9)},
         {"1000001", "103...."}},
        {"Sunday", at(2025, 3, 16, 9), 14, {at(2025, 3, 16, 20), at(2025, 3, 17, 1)},
         {"0000000", "0000001"}},
        {"Monday, one week", at(2025, 3, 10), 1, {at(2025, 3, 10, 23)}, {"1......"}},
        // Sunday 30 March 2025 has 23 hours in Kyiv.
        {"a week with the skipped hour",
         at(2025, 4, 2, 12),
         2,
         {at(2025, 3, 30, 3, 30), at(2025, 3, 30, 23, 30), at(2025, 3, 31, 0, 30)},
         {"0000002", "100...."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<HeatWeek> grid = Lists::heat(c.completions, c.weeks, c.today, cal);
        // Ends the test on a wrong size, since first() and last() need at least one week.
        ASSERT_EQ(grid.size(), c.weeks);
        for (const HeatWeek& week : grid)
            EXPECT_EQ(week.size(), 7);
        EXPECT_EQ(row(grid.first()), c.rows.front());
        EXPECT_EQ(row(grid.last()), c.rows.back());
        for (qsizetype w = 1; w + 1 < grid.size(); ++w)
            EXPECT_EQ(row(grid[w]), "0000000") << "row " << w;
    }
    EXPECT_TRUE(Lists::heat({}, 0, at(2025, 3, 12), cal).isEmpty());
}

TEST(Streak, CountsBackFromTodayOrYesterday)
{
    const Calendar cal = kyiv();
    // The day comes first and the month last: at(27, 10, 10) is 27 October, 10:00.
    const auto at = [&](int d, int h = 12, int mo = 3) { return local(cal, 2025, mo, d, h); };
    struct Case {
        const char* what;
        qint64 today;
        QList<qint64> completions;
        int streak;
    };
    // A today without completions does not break the streak: on the 12th, completions on the 11th
    // and 10th give 2, but the 10th alone gives 0.
    const Case cases[] = {
        {"none", at(12), {}, 0},
        {"today only", at(12), {at(12, 0)}, 1},
        {"today, yesterday and three days ago", at(12), {at(12), at(11), at(9)}, 2},
        {"yesterday and the day before", at(12), {at(11), at(10)}, 2},
        {"two days ago only", at(12), {at(10)}, 0},
        {"several on one day count once", at(12), {at(12, 8), at(12, 9), at(12, 10), at(11)}, 2},
        {"order does not matter", at(12), {at(9), at(11), at(12), at(10)}, 4},
        {"a later day is not counted", at(12), {at(13), at(11)}, 1},
        {"last ms of yesterday and first of today", at(12),
         {local(cal, 2025, 3, 12) - 1, local(cal, 2025, 3, 12)}, 2},
        // 30 March 2025 (23 hours) and 26 October 2025 (25 hours) in Kyiv.
        {"across the skipped hour", at(31, 10), {at(31, 0), at(30, 23), at(29, 23)}, 3},
        {"across the repeated hour", at(27, 10, 10), {at(26, 23, 10), at(25, 1, 10)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lists::streak(c.completions, c.today, cal), c.streak);
    }
}
