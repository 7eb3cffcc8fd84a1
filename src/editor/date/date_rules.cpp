/*
 * Works out what the date row shows and what its actions do to a due and its reminder offset. The
 * DateRow functions keep no state: they take the current pair and return a new one. DatePopState
 * holds the dropdown's due and month, and each of its actions changes one of the two, so the month
 * shown may differ from the month of the due. Throughout, hasTime() decides whether a due has an
 * hour, a minute and a reminder.
 */
#include "editor/date/date_rules.h"

#include "app/theme/formatters.h"
#include "calendar/layout/calendar_layout.h"
#include "model/records.h"

namespace moxiwell {

const QList<ReminderOption>& reminderOptions()
{
    // The order is part of the contract, since callers choose a row by index. An absent value
    // means no reminder, while 0 means one at the due itself.
    static const QList<ReminderOption> options = {
        {QStringLiteral("Без нагадування"), std::nullopt},
        {QStringLiteral("В момент"), 0},
        {QStringLiteral("За 5 хв"), 5},
        {QStringLiteral("За 15 хв"), 15},
        {QStringLiteral("За 30 хв"), 30},
        {QStringLiteral("За 1 год"), 60},
        {QStringLiteral("За 1 день"), 1440},
    };
    return options;
}

namespace DateRow {

bool isTodayOrTomorrow(qint64 due, qint64 now, const Calendar& calendar)
{
    const qint64 days = calendar.daysBetween(now, due);
    return days == 0 || days == 1;
}

qint64 quickDay(int offset, qint64 now, const Calendar& calendar)
{
    // The start of day is taken again after the shift, so the result is a day's start even if
    // addDays() lands off midnight.
    return calendar.startOfDay(calendar.addDays(calendar.startOfDay(now), offset));
}

bool quickPillOn(Due due, int offset, qint64 now, const Calendar& calendar)
{
    return due && calendar.isSameDay(*due, quickDay(offset, now, calendar));
}

bool chipOn(Due due, bool picking, qint64 now, const Calendar& calendar)
{
    // A due today or tomorrow is shown by the quick pills, so the chip stays unlit unless the
    // dropdown is open.
    return picking || (due && !isTodayOrTomorrow(*due, now, calendar));
}

QString chipText(Due due, const Calendar& calendar)
{
    return due ? dueLabel(*due, calendar) : QStringLiteral("Дата й час");
}

bool reminderShown(Due due, const Calendar& calendar)
{
    return due && hasTime(*due, calendar);
}

QString reminderLabel(Minutes remindBefore)
{
    // An absent offset equals only the absent row, not the 0 row. An offset of 20 matches none and
    // gives an empty string.
    for (const ReminderOption& option : reminderOptions())
        if (option.minutes == remindBefore)
            return option.label;
    return {};
}

QString reminderSymbol(Minutes remindBefore)
{
    return remindBefore ? QStringLiteral("bell.fill") : QStringLiteral("bell.slash");
}

Change setDueDay(Change current, int offset, qint64 now, const Calendar& calendar)
{
    // The offset is relative to the due, so it still holds on the new day.
    current.due = moveDue(current.due, quickDay(offset, now, calendar), calendar);
    return current;
}

Change applyDue(Change current, Due due, const Calendar& calendar)
{
    current.due = due;
    // The menu is hidden for such a due, so an offset left here would be set but not visible.
    if (!due || !hasTime(*due, calendar))
        current.remindBefore.reset();
    return current;
}

Change clearDue()
{
    return {};
}

} // namespace DateRow

DatePopState::DatePopState(Due due, qint64 month, Calendar calendar)
    : due_(due), month_(month), calendar_(std::move(calendar))
{
}

std::optional<int> DatePopState::selectedHour() const
{
    // Without the hasTime() test a day without a time would read as 23:59.
    if (!due_ || !hasTime(*due_, calendar_))
        return std::nullopt;
    return calendar_.fields(*due_).hour;
}

std::optional<int> DatePopState::selectedMinute() const
{
    if (!due_ || !hasTime(*due_, calendar_))
        return std::nullopt;
    return calendar_.fields(*due_).minute;
}

qint64 DatePopState::baseDay(qint64 now) const
{
    return due_ ? *due_ : dateOnlyDue(now, calendar_);
}

QList<int> DatePopState::hours()
{
    QList<int> values;
    for (int h = 0; h < 24; ++h)
        values.append(h);
    return values;
}

QList<int> DatePopState::minutes() const
{
    QList<int> values;
    for (int m = 0; m < 60; m += 5)
        values.append(m);
    // A due at 14:37 gives 0, 5 … 35, 37, 40 … 55, so the column has a row for the selected
    // minute.
    if (const auto selected = selectedMinute(); selected && *selected % 5 != 0) {
        values.append(*selected);
        std::sort(values.begin(), values.end());
    }
    return values;
}

QList<qint64> DatePopState::days() const
{
    return CalendarLayout::monthDays(month_, calendar_);
}

bool DatePopState::isSelected(qint64 day) const
{
    return due_ && calendar_.isSameDay(*due_, day);
}

bool DatePopState::isToday(qint64 day, qint64 now) const
{
    return calendar_.isSameDay(day, now);
}

bool DatePopState::isInMonth(qint64 day) const
{
    // The year is compared too, or December 2025 would count as part of December 2026.
    const DateFields a = calendar_.fields(day);
    const DateFields b = calendar_.fields(month_);
    return a.year == b.year && a.month == b.month;
}

QString DatePopState::title() const
{
    return monthTitle(month_, calendar_);
}

QString DatePopState::footerText() const
{
    return due_ ? dueLabel(*due_, calendar_) : QStringLiteral("дату не обрано");
}

int DatePopState::scrollTarget(const QList<int>& values, std::optional<int> selected)
{
    if (selected)
        return *selected;
    if (values.isEmpty())
        return 0;
    // The 24 hours give index 9, hour 9; the 12 minutes give 45; a list of three gives its last
    // value.
    return values.at(std::min<qsizetype>(values.size(), 10) - 1);
}

void DatePopState::shiftMonth(int step)
{
    month_ = calendar_.addMonths(month_, step);
}

bool DatePopState::selectDay(qint64 day)
{
    due_ = moveDue(due_, day, calendar_);
    return true;
}

bool DatePopState::pickHour(int hour, qint64 baseDay)
{
    // Keeps the minute already chosen, or takes 0: picking 14 on a day without a time gives 14:00.
    due_ = calendar_.setTime(baseDay, hour, selectedMinute().value_or(0), 0);
    return true;
}

bool DatePopState::pickMinute(int minute, qint64 baseDay)
{
    // With no hour chosen yet, 9 is used: picking 30 gives 09:30.
    due_ = calendar_.setTime(baseDay, selectedHour().value_or(9), minute, 0);
    return true;
}

bool DatePopState::clearTime()
{
    if (!due_)
        return false;
    due_ = dateOnlyDue(*due_, calendar_);
    return true;
}

bool DatePopState::clearDate()
{
    // Returns true even when there was no due, so the caller reports it either way.
    due_.reset();
    return true;
}

} // namespace moxiwell
