/*
 * Checks the conversion between epoch milliseconds and local date fields, mostly in Kyiv time. The
 * tests build instants with dateFromYmd, setTime or the local helper, then read them back through
 * fields or compare the raw milliseconds. The daylight-saving dates matter most, because there a
 * day is not 24 hours long.
 */
#include "model/calendar.h"

#include "support/kyiv.h"

#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::kyiv;
using moxiwell::test::local;

TEST(Calendar, FieldsAndWeekdayInKyiv)
{
    const Calendar cal = kyiv();
    const qint64 t = local(cal, 2025, 3, 14, 10, 5, 7) + 250;
    const DateFields f = cal.fields(t);
    EXPECT_EQ(f.year, 2025);
    EXPECT_EQ(f.month, 3);
    EXPECT_EQ(f.day, 14);
    EXPECT_EQ(f.hour, 10);
    EXPECT_EQ(f.minute, 5);
    EXPECT_EQ(f.second, 7);
    EXPECT_EQ(f.millisecond, 250);
    EXPECT_EQ(f.weekday, 6); // a Friday
    // Winter time is UTC+2: 2025-03-14 10:05:07 local is 08:05:07 UTC.
    EXPECT_EQ(t, 1741939507250);
}

TEST(Calendar, SkippedHourMovesToNextValidTime)
{
    // Europe/Kyiv skips 03:00–04:00 on the last Sunday of March (2025-03-30).
    const Calendar cal = kyiv();
    const qint64 day = cal.dateFromYmd(2025, 3, 30);
    // 03:30 falls in the gap and becomes 04:00, the first instant after it, not 04:30.
    const qint64 t = cal.setTime(day, 3, 30);
    const DateFields f = cal.fields(t);
    EXPECT_EQ(f.hour, 4);
    EXPECT_EQ(f.minute, 0);
    EXPECT_EQ(f.day, 30);
}

TEST(Calendar, RepeatedHourTakesTheFirst)
{
    // 2025-10-26: 03:00–04:00 happens twice; the first is still summer time (UTC+3).
    const Calendar cal = kyiv();
    const qint64 t = cal.setTime(cal.dateFromYmd(2025, 10, 26), 3, 30);
    EXPECT_EQ(t, 1761438600000); // 2025-10-26 00:30 UTC
}

TEST(Calendar, DayArithmeticAcrossDaylightSaving)
{
    const Calendar cal = kyiv();
    const qint64 start = cal.dateFromYmd(2025, 3, 30);
    // addDays steps by date: adding 24 hours to this midnight would give 01:00 on the 31st.
    const qint64 next = cal.addDays(start, 1);
    // The spring day is 23 hours long; the autumn one 25.
    EXPECT_EQ(next - start, 23 * 3600 * 1000LL);
    const qint64 autumn = cal.dateFromYmd(2025, 10, 26);
    EXPECT_EQ(cal.addDays(autumn, 1) - autumn, 25 * 3600 * 1000LL);
    EXPECT_EQ(cal.startOfDay(next - 1), start);
    // Dates are counted, not elapsed time; 23 hours divided by 24 would give 0.
    EXPECT_EQ(cal.daysBetween(start, next), 1);
    EXPECT_TRUE(cal.isSameDay(start, next - 1));
    EXPECT_FALSE(cal.isSameDay(start, next));
    // Wall time is kept when adding days over the jump.
    const qint64 noon = cal.setTime(cal.dateFromYmd(2025, 3, 29), 12, 0);
    EXPECT_EQ(cal.fields(cal.addDays(noon, 1)).hour, 12);
}

TEST(Calendar, LenientDates)
{
    const Calendar cal = kyiv();
    struct Case { int y, m, d; int ey, em, ed; };
    // Excess days carry over: 31 February is three days past the 28th in 2025, so 3 March, but two
    // past the 29th in 2024, so 2 March. Day 0 is the last day of the month before.
    const Case cases[] = {
        {2025, 2, 31, 2025, 3, 3},
        {2024, 2, 31, 2024, 3, 2},
        {2025, 13, 1, 2026, 1, 1},
        {2025, 1, 0, 2024, 12, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        const DateFields f = cal.fields(cal.dateFromYmd(c.y, c.m, c.d));
        EXPECT_EQ(f.year, c.ey);
        EXPECT_EQ(f.month, c.em);
        EXPECT_EQ(f.day, c.ed);
        EXPECT_EQ(f.hour, 0);
    }
}

TEST(Calendar, CopiesAreIndependentAndAddMonthsYears)
{
    Calendar a = kyiv();
    Calendar b = a;
    EXPECT_EQ(b.timeZoneId(), a.timeZoneId());
    const qint64 jan31 = a.dateFromYmd(2025, 1, 31);
    // Unlike dateFromYmd, addMonths stops at the month's last day instead of running into March.
    EXPECT_EQ(b.fields(b.addMonths(jan31, 1)).day, 28);
    EXPECT_EQ(a.fields(a.addYears(a.dateFromYmd(2024, 2, 29), 1)).day, 28);
    Calendar utc(QStringLiteral("UTC"));
    a = utc;
    EXPECT_EQ(a.fields(0).hour, 0);
}
