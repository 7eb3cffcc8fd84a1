/*
 * Tests the date logic without any view: DateRow's functions take a due, the current moment and a
 * calendar and return pill states, labels or a changed due with its reminder offset. DatePopState
 * holds the due and the month shown while the dropdown is open, and its actions change one or the
 * other. Dues come in three kinds that behave differently throughout: none, a day without a time,
 * and a day with a time. The current moment is fixed and passed in, so results do not depend on
 * when the tests run.
 */
#include "app/theme/formatters.h"
#include "editor/date/date_rules.h"
#include "model/records.h"
#include "support/kyiv.h"

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Must stay above `now`, which is computed from it: constants in one source file are initialised
// in the order they are declared.
const Calendar cal = kyiv();
// Wednesday 10 December 2025, 12:00 in Kyiv.
const qint64 now = local(cal, 2025, 12, 10, 12, 0);

// Day, hour and minute come first, and the month and year default to December 2025, so at(10, 10,
// 0) is 10 December, 10:00.
qint64 at(int d, int h, int m, int mo = 12, int y = 2025) { return local(cal, y, mo, d, h, m); }
// The date-only value of a day, made from its noon; any other moment of that day would have to
// give the same value.
qint64 dateOnly(int d, int mo = 12, int y = 2025) { return dateOnlyDue(at(d, 12, 0, mo, y), cal); }

} // namespace

TEST(DateRow, PillsChipAndReminderFollowTheDue)
{
    // The chip lights for a due outside today and tomorrow, or while picking. The reminder needs a
    // time of day, so the date-only case hides it.
    struct Case {
        const char* name;
        Due due;
        bool picking;
        bool today, tomorrow, chip, reminder;
        QString chipText;
    };
    const Case cases[] = {
        {"no due", std::nullopt, false, false, false, false, false, "Дата й час"},
        {"today 10:00", at(10, 10, 0), false, true, false, false, true,
         dueLabel(at(10, 10, 0), cal)},
        {"tomorrow, date only", dateOnly(11), false, false, true, false, false,
         dueLabel(dateOnly(11), cal)},
        {"after tomorrow", at(12, 9, 0), false, false, false, true, true, dueLabel(at(12, 9, 0), cal)},
        {"yesterday", at(9, 9, 0), false, false, false, true, true, dueLabel(at(9, 9, 0), cal)},
        {"today while picking", at(10, 10, 0), true, true, false, true, true,
         dueLabel(at(10, 10, 0), cal)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateRow::quickPillOn(c.due, 0, now, cal), c.today);
        EXPECT_EQ(DateRow::quickPillOn(c.due, 1, now, cal), c.tomorrow);
        EXPECT_EQ(DateRow::chipOn(c.due, c.picking, now, cal), c.chip);
        EXPECT_EQ(DateRow::reminderShown(c.due, cal), c.reminder);
        EXPECT_EQ(DateRow::chipText(c.due, cal), c.chipText);
    }
    // The cases above compare chipText with dueLabel itself, so this one literal pins down what
    // the label really looks like.
    EXPECT_EQ(dueLabel(at(10, 10, 0), cal), QString::fromUtf8("10 груд. · 10:00"));
}

TEST(DateRow, ActionsChangeTheDueAndTheReminder)
{
    const DateRow::Change timed{at(10, 10, 0), 15};
    // "Завтра" keeps the time and the offset; a date-only or missing due becomes tomorrow.
    EXPECT_EQ(DateRow::setDueDay(timed, 1, now, cal), (DateRow::Change{at(11, 10, 0), 15}));
    // The old day is dropped, not shifted: 20 December becomes the 11th, tomorrow as seen from
    // `now`, and stays date-only.
    EXPECT_EQ(DateRow::setDueDay({dateOnly(20), std::nullopt}, 1, now, cal).due, dateOnly(11));
    EXPECT_EQ(DateRow::setDueDay({}, 0, now, cal).due, dateOnly(10));
    // A new due from the dropdown: a time keeps the offset, a day without one drops it.
    EXPECT_EQ(DateRow::applyDue(timed, at(12, 18, 0), cal), (DateRow::Change{at(12, 18, 0), 15}));
    // An offset counts back from a time of day, so without one there is nothing to count from and
    // it is cleared.
    EXPECT_EQ(DateRow::applyDue(timed, dateOnly(12), cal), (DateRow::Change{dateOnly(12), {}}));
    EXPECT_EQ(DateRow::applyDue(timed, std::nullopt, cal), (DateRow::Change{}));
    EXPECT_EQ(DateRow::clearDue(), (DateRow::Change{}));
}

TEST(DateRow, QuickDaysNearTheEndOfAMonthAndAYear)
{
    const qint64 newYearsEve = local(cal, 2025, 12, 31, 23, 30);
    // At 23:30 the next day is half an hour away, yet the result is the midnight that starts 1
    // January, not 23:30 on that day.
    EXPECT_EQ(DateRow::quickDay(1, newYearsEve, cal), local(cal, 2026, 1, 1));
    // The time comes from the due (08:15), not from the current moment (23:30).
    EXPECT_EQ(DateRow::setDueDay({local(cal, 2025, 12, 31, 8, 15), 5}, 1, newYearsEve, cal),
              (DateRow::Change{local(cal, 2026, 1, 1, 8, 15), 5}));
    const qint64 endOfFebruary = local(cal, 2028, 2, 28, 9, 0); // 2028 is a leap year
    EXPECT_EQ(DateRow::quickDay(1, endOfFebruary, cal), local(cal, 2028, 2, 29));
    // The two-day span runs up to, but not including, the start of the day after tomorrow: 23:59
    // on 1 January is in, 00:00 on 2 January is out.
    EXPECT_TRUE(DateRow::isTodayOrTomorrow(local(cal, 2026, 1, 1, 23, 59), newYearsEve, cal));
    EXPECT_FALSE(DateRow::isTodayOrTomorrow(local(cal, 2026, 1, 2, 0, 0), newYearsEve, cal));
}

TEST(DateRow, ReminderMenuLabels)
{
    const QStringList labels = {"Без нагадування", "В момент", "За 5 хв", "За 15 хв",
                                "За 30 хв", "За 1 год", "За 1 день"};
    // Paired with the labels by index. No value means no reminder, while 0 is a reminder at the
    // due moment itself, so the two must not be merged.
    const std::optional<int> minutes[] = {std::nullopt, 0, 5, 15, 30, 60, 1440};
    ASSERT_EQ(reminderOptions().size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(reminderOptions()[i].label, labels[i]);
        EXPECT_EQ(reminderOptions()[i].minutes, minutes[i]);
        EXPECT_EQ(DateRow::reminderLabel(minutes[i]), labels[i]);
    }
    EXPECT_EQ(DateRow::reminderLabel(10), QString()) << "an offset of no row";
    // An offset missing from the menu has no label but still shows the bell, since a reminder is
    // set.
    EXPECT_EQ(DateRow::reminderSymbol(10), "bell.fill");
    EXPECT_EQ(DateRow::reminderSymbol(std::nullopt), "bell.slash");
}

TEST(DatePop, TimeColumnsAndSelection)
{
    {
        const DatePopState none(std::nullopt, now, cal);
        EXPECT_FALSE(none.selectedHour());
        EXPECT_EQ(none.minutes().size(), 12);
        // With nothing selected the columns still need a place to open at: hour 9, and minute 45,
        // the tenth of the twelve steps.
        EXPECT_EQ(DatePopState::scrollTarget(DatePopState::hours(), none.selectedHour()), 9);
        EXPECT_EQ(DatePopState::scrollTarget(none.minutes(), none.selectedMinute()), 45);
        EXPECT_EQ(none.footerText(), QString::fromUtf8("дату не обрано"));
        EXPECT_EQ(none.baseDay(now), dateOnly(10));
    }
    {
        const DatePopState odd(at(14, 10, 7), now, cal);
        EXPECT_EQ(odd.selectedHour(), 10);
        // The 7 is inserted in order between 5 and 10, which makes thirteen entries instead of
        // twelve.
        EXPECT_EQ(odd.minutes(), (QList<int>{0, 5, 7, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55}));
        EXPECT_EQ(DatePopState::scrollTarget(odd.minutes(), odd.selectedMinute()), 7);
        // Selection compares days, so the midnight of a cell matches a due at 10:07 on that day.
        EXPECT_TRUE(odd.isSelected(at(14, 0, 0)));
        EXPECT_FALSE(odd.isSelected(at(15, 0, 0)));
        EXPECT_EQ(odd.footerText(), dueLabel(at(14, 10, 7), cal));
    }
    // Minute 5 is already one of the steps, so it is not added a second time.
    EXPECT_EQ(DatePopState(at(14, 10, 5), now, cal).minutes().size(), 12);
    const DatePopState midnight(at(14, 0, 0), now, cal);
    // Midnight is a real time: hour 0 and minute 0 count as selected, unlike the absent values of
    // a date-only due.
    EXPECT_EQ(midnight.selectedHour(), 0);
    EXPECT_EQ(midnight.selectedMinute(), 0);
    // A date-only due has no time components.
    EXPECT_FALSE(DatePopState(dateOnly(14), now, cal).selectedMinute());
}

TEST(DatePop, ActionsSetTheDue)
{
    // A day of the next month keeps the time; the month shown does not change.
    DatePopState pop(at(10, 10, 30), now, cal);
    const qint64 month = pop.month();
    EXPECT_TRUE(pop.selectDay(local(cal, 2026, 1, 3)));
    EXPECT_EQ(pop.due(), local(cal, 2026, 1, 3, 10, 30));
    EXPECT_EQ(pop.month(), month);
    // 1 December 2025 is a Monday, so 42 days from it end on 11 January, and 3 January has a cell
    // in December's grid.
    EXPECT_EQ(pop.days().back(), local(cal, 2026, 1, 11));
    EXPECT_TRUE(pop.isSelected(local(cal, 2026, 1, 3))) << "the trailing cell is filled";

    // With no due, picks land on today; with a date-only due, on its day.
    DatePopState none(std::nullopt, now, cal);
    none.pickHour(14, none.baseDay(now));
    EXPECT_EQ(none.due(), at(10, 14, 0));
    DatePopState noneMinute(std::nullopt, now, cal);
    // A minute picked with no time set needs an hour, and 9 is used: 25 gives 09:25 today.
    noneMinute.pickMinute(25, noneMinute.baseDay(now));
    EXPECT_EQ(noneMinute.due(), at(10, 9, 25));
    DatePopState third(dateOnly(3), now, cal);
    third.pickMinute(15, third.baseDay(now));
    EXPECT_EQ(third.due(), at(3, 9, 15));
    DatePopState thirdHour(dateOnly(3), now, cal);
    // An hour picked with no time set starts at minute 0, giving 18:00.
    thirdHour.pickHour(18, thirdHour.baseDay(now));
    EXPECT_EQ(thirdHour.due(), at(3, 18, 0));
    // A timed due keeps the other component.
    DatePopState timed(at(5, 10, 40), now, cal);
    timed.pickHour(7, timed.baseDay(now));
    EXPECT_EQ(timed.due(), at(5, 7, 40));

    // "Без часу": the day's date-only value; nothing without a due.
    DatePopState evening(at(10, 18, 0), now, cal);
    EXPECT_TRUE(evening.clearTime());
    EXPECT_EQ(evening.due(), dateOnly(10));
    EXPECT_TRUE(evening.clearTime()) << "date-only stays and is still reported";
    EXPECT_EQ(evening.due(), dateOnly(10));
    DatePopState empty(std::nullopt, now, cal);
    // The result tells whether there is a due to report: false without one, but true for a due
    // that was already date-only.
    EXPECT_FALSE(empty.clearTime());
    EXPECT_TRUE(evening.clearDate());
    EXPECT_EQ(evening.due(), std::nullopt);
}

TEST(DatePop, MonthNavigationAndTitle)
{
    const qint64 due = local(cal, 2026, 1, 14, 10, 0);
    DatePopState pop(due, due, cal);
    EXPECT_EQ(pop.title(), QString::fromUtf8("Січень 2026"));
    pop.shiftMonth(-1);
    EXPECT_EQ(pop.title(), QString::fromUtf8("Грудень 2025"));
    // Turning the pages moves only the month shown; the due stays on 14 January.
    EXPECT_EQ(pop.due(), due);
    EXPECT_TRUE(pop.isInMonth(local(cal, 2025, 12, 1)));
    EXPECT_FALSE(pop.isInMonth(local(cal, 2026, 1, 1)));
    // The current moment is an argument here, so the answer follows the December `now` and not the
    // January moment the state was built with.
    EXPECT_TRUE(pop.isToday(at(10, 0, 0), now));
}

TEST(DatePop, TimesOnTheSpringForwardDay)
{
    // 30 March 2025: Kyiv's clocks jump from 03:00 to 04:00.
    const qint64 day = local(cal, 2025, 3, 30, 10, 0);
    DatePopState pop(dateOnlyDue(day, cal), day, cal);
    // A date-only due picked at hour 3 would become 03:00, which does not exist on this day.
    pop.pickHour(3, pop.baseDay(day));
    EXPECT_EQ(pop.due(), local(cal, 2025, 3, 30, 4, 0)) << "the skipped hour moves forward";
    // Moving a 03:30 due of another day onto that day keeps the wall time where it exists.
    DatePopState moved(local(cal, 2025, 3, 29, 3, 30), day, cal);
    moved.selectDay(local(cal, 2025, 3, 31));
    EXPECT_EQ(moved.due(), local(cal, 2025, 3, 31, 3, 30));
    // 03:30 falls inside the gap, and the result is 04:00, the first moment after it, not 04:30.
    moved.selectDay(local(cal, 2025, 3, 30));
    EXPECT_EQ(moved.due(), local(cal, 2025, 3, 30, 4, 0));
}
