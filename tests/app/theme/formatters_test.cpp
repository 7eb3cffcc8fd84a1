/*
 * Checks the Ukrainian texts for dates, countdowns and task counts, mostly as tables of input and
 * exact expected string. Every instant is built in Kyiv time by a shared calendar and passed in
 * together with now, so the results don't depend on the machine's clock or zone. A due without a
 * time of day is represented by the last millisecond of its day, and several tests check that this
 * one value is told apart from real times.
 */
#include "app/theme/formatters.h"

#include "model/records.h"
#include "support/kyiv.h"

#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::kyiv;
using moxiwell::test::local;

namespace {

const Calendar cal = kyiv();

// Gives 23:59:59.999 of that day, the value that stands for "no time of day".
qint64 dateOnly(int y, int mo, int d)
{
    return dateOnlyDue(local(cal, y, mo, d), cal);
}

} // namespace

TEST(Formatters, UkrainianFormats)
{
    struct Case {
        DateFormat format;
        qint64 ms;
        const char* text;
    };
    // formatDate does not treat a date-only due specially: asked for the time, it prints 23:59.
    // Leaving the time out is up to the callers, as the relative text and the due label do.
    const Case cases[] = {
        {DateFormat::Time, local(cal, 2025, 3, 14, 9, 5), "09:05"},
        {DateFormat::Time, dateOnly(2025, 3, 14), "23:59"},
        {DateFormat::ShortDate, local(cal, 2025, 3, 14), "14 бер."},
        {DateFormat::ShortDate, local(cal, 2025, 1, 5), "5 січ."},
        {DateFormat::LongDay, local(cal, 2025, 3, 14), "пʼятниця, 14 березня"},
        {DateFormat::ShortDay, local(cal, 2025, 3, 14), "пт, 14 березня"},
        {DateFormat::MonthTitle, local(cal, 2025, 3, 14), "березень 2025\u202Fр."},
        // Kyiv's zone, not UTC: 23:30 local on the 31st is still December.
        {DateFormat::ShortDate, local(cal, 2025, 12, 31, 23, 30), "31 груд."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatDate(c.format, c.ms, cal), QString::fromUtf8(c.text));
    }
}

TEST(Formatters, MonthTitleDropsTheYearMarkAndCapitalises)
{
    // Built on the MonthTitle format above: "березень 2025 р." loses its ending and gains a
    // capital letter.
    EXPECT_EQ(monthTitle(local(cal, 2026, 12, 1), cal), "Грудень 2026");
    EXPECT_EQ(monthTitle(local(cal, 2025, 3, 31, 23, 59), cal), "Березень 2025");
}

TEST(TextHelpers, RelativeDueText)
{
    const qint64 now = local(cal, 2025, 3, 14, 12, 0);
    struct Case {
        const char* name;
        qint64 due;
        const char* text;
    };
    // The time is shown for timed dues except yesterday's, which read only "вчора". Today's time
    // stands alone, even when it has passed; further away the short date takes the place of the
    // day word. The case after the loop needs calendar days: 24 hours after the start of 30 March
    // is 01:00 on the 31st, so 00:30 would still count as today.
    const Case cases[] = {
        {"date-only today", dateOnly(2025, 3, 14), "сьогодні"},
        {"timed today", local(cal, 2025, 3, 14, 14, 30), "14:30"},
        {"timed today, already past", local(cal, 2025, 3, 14, 8, 0), "08:00"},
        {"date-only tomorrow", dateOnly(2025, 3, 15), "завтра"},
        {"timed tomorrow", local(cal, 2025, 3, 15, 9, 0), "завтра 09:00"},
        {"timed yesterday", local(cal, 2025, 3, 13, 9, 0), "вчора"},
        {"date-only next week", dateOnly(2025, 3, 21), "21 бер."},
        {"timed next week", local(cal, 2025, 3, 21, 7, 45), "21 бер. 07:45"},
        {"two days ago", local(cal, 2025, 3, 12, 7, 45), "12 бер. 07:45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(relativeDueText(c.due, now, cal), QString::fromUtf8(c.text));
    }
    // Tomorrow across the spring-forward night (a 23-hour day).
    EXPECT_EQ(relativeDueText(local(cal, 2025, 3, 31, 0, 30), local(cal, 2025, 3, 30, 23, 0), cal),
              "завтра 00:30");
}

TEST(TextHelpers, DayTitle)
{
    const qint64 now = local(cal, 2025, 3, 14, 12, 0);
    // Only tomorrow gets a word of its own here; today is spelled out with its weekday like any
    // other date.
    EXPECT_EQ(dayTitle(local(cal, 2025, 3, 15), now, cal), "Завтра");
    EXPECT_EQ(dayTitle(local(cal, 2025, 3, 14), now, cal), "Пʼятниця, 14 березня");
    EXPECT_EQ(dayTitle(local(cal, 2025, 3, 17), now, cal), "Понеділок, 17 березня");
}

TEST(TextHelpers, CountdownText)
{
    const qint64 now = local(cal, 2025, 3, 14, 12, 0);
    const qint64 min = 60'000;
    struct Case {
        qint64 ahead;
        const char* text;
    };
    // Minutes are rounded up, so 30 seconds read as 1 and 59 minutes plus 1 ms already as an hour.
    // They are shown next to the hours up to 2 h 59 min; 239 minutes, or 3 h 59 min, read as 3
    // hours. From 1440 minutes on, only whole days count, rounded down: 2879 is still one day.
    const Case cases[] = {
        {-5 * min, "через 0 хв"},
        {0, "через 0 хв"},
        {30'000, "через 1 хв"},
        {59 * min, "через 59 хв"},
        {59 * min + 1, "через 1 год"},
        {60 * min, "через 1 год"},
        {61 * min, "через 1 год 1 хв"},
        {120 * min, "через 2 год"},
        {179 * min, "через 2 год 59 хв"},
        {239 * min, "через 3 год"},
        {1439 * min, "через 23 год"},
        {1440 * min, "через 1 дн."},
        {2879 * min, "через 1 дн."},
        {10 * 1440 * min, "через 10 дн."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(countdownText(now + c.ahead, now), QString::fromUtf8(c.text));
    }
    // Extreme instants (a due that came from elsewhere) neither overflow nor go negative.
    EXPECT_EQ(countdownText(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()),
              "через 213503982334 дн.");
    // A due in the past counts as zero, and so does this one, although subtracting now from it
    // would overflow.
    EXPECT_EQ(countdownText(std::numeric_limits<qint64>::min(), now), "через 0 хв");
}

TEST(TextHelpers, TaskCountText)
{
    struct Case {
        qint64 n;
        const char* text;
    };
    // The noun follows the last digit: 1 takes "задача", 2 to 4 take "задачі", the rest "задач".
    // Numbers whose last two digits are 11 to 14 are the exception and take "задач", hence 111 and
    // 112 next to 101 and 1002.
    const Case cases[] = {
        {0, "0 задач"},     {1, "1 задача"},    {2, "2 задачі"},    {4, "4 задачі"},
        {5, "5 задач"},     {11, "11 задач"},   {12, "12 задач"},   {14, "14 задач"},
        {21, "21 задача"},  {22, "22 задачі"},  {25, "25 задач"},   {111, "111 задач"},
        {112, "112 задач"}, {101, "101 задача"}, {1002, "1002 задачі"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(taskCountText(c.n), QString::fromUtf8(c.text));
    }
}

TEST(TextHelpers, DueLabel)
{
    // A timed due shows date and time with a dot between them; a date-only one loses the dot as
    // well.
    EXPECT_EQ(dueLabel(local(cal, 2025, 1, 5, 10, 0), cal), "5 січ. · 10:00");
    EXPECT_EQ(dueLabel(dateOnly(2025, 1, 5), cal), "5 січ.");
    // 23:59:59.000 is a time of day; only the last millisecond means "no time".
    EXPECT_EQ(dueLabel(dateOnly(2025, 1, 5) - 999, cal), "5 січ. · 23:59");
}
