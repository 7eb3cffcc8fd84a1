#pragma once
// The rules of the task form's date row and of the date dropdown: which pills are lit, what
// the chip and the reminder menu say, and how each action changes the due and the reminder
// offset. Dues are milliseconds since 1970; a due at 23:59:59.999 local time is a day
// without a time of day. The current time and the calendar are arguments.

#include "model/calendar.h"

#include <QList>
#include <QString>

#include <optional>

namespace moxiwell {

using Due = std::optional<qint64>;
using Minutes = std::optional<int>;

// One row of the reminder menu.
struct ReminderOption {
    QString label;
    Minutes minutes; // absent: no reminder
};

// The seven rows of the reminder menu, in menu order.
[[nodiscard]] const QList<ReminderOption>& reminderOptions();

namespace DateRow {

// The due and the reminder offset after an action of the row or of the dropdown.
struct Change {
    Due due;
    Minutes remindBefore;
    friend bool operator==(const Change&, const Change&) = default;
};

// True when the due lies within today or tomorrow.
[[nodiscard]] bool isTodayOrTomorrow(qint64 due, qint64 now, const Calendar& calendar);
// The start of the day `offset` days after today (0 today, 1 tomorrow).
[[nodiscard]] qint64 quickDay(int offset, qint64 now, const Calendar& calendar);
// A quick pill is lit when the due lies on its day.
[[nodiscard]] bool quickPillOn(Due due, int offset, qint64 now, const Calendar& calendar);
// The date chip is lit while the dropdown is open, or for a due after tomorrow or before
// today.
[[nodiscard]] bool chipOn(Due due, bool picking, qint64 now, const Calendar& calendar);
// The chip's text: the due's short label, or "Дата й час".
[[nodiscard]] QString chipText(Due due, const Calendar& calendar);
// The reminder menu shows only for a due with a time of day.
[[nodiscard]] bool reminderShown(Due due, const Calendar& calendar);
// The menu's label: the first row whose minutes equal the offset; empty when none does.
[[nodiscard]] QString reminderLabel(Minutes remindBefore);
// The menu's symbol: "bell.slash" without a reminder, "bell.fill" with one.
[[nodiscard]] QString reminderSymbol(Minutes remindBefore);

// A quick pill: the due moved onto its day (its time of day kept), the offset unchanged.
[[nodiscard]] Change setDueDay(Change current, int offset, qint64 now, const Calendar& calendar);
// A new due from the dropdown: a due without a time of day (or none) drops the reminder.
[[nodiscard]] Change applyDue(Change current, Due due, const Calendar& calendar);
// "Без дати": no due, no reminder.
[[nodiscard]] Change clearDue();

} // namespace DateRow

// The working state of the date dropdown: the due being edited and the month shown.
class DatePopState {
public:
    DatePopState(Due due, qint64 month, Calendar calendar);

    [[nodiscard]] Due due() const { return due_; }
    [[nodiscard]] qint64 month() const { return month_; }

    // The due's hour and minute when it has a time of day.
    [[nodiscard]] std::optional<int> selectedHour() const;
    [[nodiscard]] std::optional<int> selectedMinute() const;
    // The day a time pick lands on: the due, or the last millisecond of today.
    [[nodiscard]] qint64 baseDay(qint64 now) const;
    // 0…23.
    [[nodiscard]] static QList<int> hours();
    // The multiples of 5, with the selected minute added when it is not one.
    [[nodiscard]] QList<int> minutes() const;
    // The 42 days of the grid.
    [[nodiscard]] QList<qint64> days() const;
    [[nodiscard]] bool isSelected(qint64 day) const;
    [[nodiscard]] bool isToday(qint64 day, qint64 now) const;
    [[nodiscard]] bool isInMonth(qint64 day) const;
    // "Грудень 2026".
    [[nodiscard]] QString title() const;
    // The footer's text: the due's label, or "дату не обрано".
    [[nodiscard]] QString footerText() const;
    // The value a time column scrolls to when it appears: the selected one, else the tenth
    // (or the last of fewer).
    [[nodiscard]] static int scrollTarget(const QList<int>& values, std::optional<int> selected);

    // The actions. Each returns true when the due was set (and must be reported), false when
    // nothing happened.
    void shiftMonth(int step);
    bool selectDay(qint64 day);
    bool pickHour(int hour, qint64 baseDay);
    bool pickMinute(int minute, qint64 baseDay);
    bool clearTime();
    bool clearDate();

private:
    Due due_;
    qint64 month_;
    Calendar calendar_;
};

} // namespace moxiwell
