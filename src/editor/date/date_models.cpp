/*
 * Feeds the date row and its dropdown to QML. A dropdown action changes the DatePopState, then
 * report() rebuilds the grid and emits edited(); the row model answers by sending the new due
 * through applyDue() and commit() into the draft. The draft's changed signal is relayed as
 * stateChanged, on which the row's values are worked out afresh, since the row keeps no copy of
 * the due. Moving the month refreshes the grid only and does not reach the draft.
 */
#include "editor/date/date_models.h"

#include "app/controls/nullable.h"
#include "app/controls/rebind.h"
#include "app/theme/formatters.h"
#include "model/records.h"

#include <QQmlEngine>

namespace moxiwell {

void DatePopDays::setCells(const QList<Cell>& cells)
{
    // A changed row count, as on the first fill, cannot be told through dataChanged, so the model
    // is reset.
    if (cells.size() != cells_.size()) {
        beginResetModel();
        cells_ = cells;
        endResetModel();
        return;
    }
    // With the count unchanged, only cells that differ are announced. Picking another day of the
    // month shown touches two: the one left and the one chosen.
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (cells.at(i) == cells_.at(i))
            continue;
        cells_[i] = cells.at(i);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

int DatePopDays::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(cells_.size());
}

QVariant DatePopDays::data(const QModelIndex& index, int role) const
{
    // Also rejects an index of another model or a row out of range, which keeps the at() below
    // within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Cell& cell = cells_.at(index.row());
    switch (role) {
    case DayRole:
        // Milliseconds fit a double exactly up to 2^53, so selectDay() gets the same day back when
        // it casts to qint64.
        return double(cell.day);
    case LabelRole:
        return QString::number(cell.number);
    case SelectedRole:
        return cell.selected;
    case TodayRole:
        return cell.today;
    case InMonthRole:
        return cell.inMonth;
    default:
        return {};
    }
}

QHash<int, QByteArray> DatePopDays::roleNames() const
{
    return {{DayRole, "day"},
            {LabelRole, "label"},
            {SelectedRole, "selected"},
            {TodayRole, "today"},
            {InMonthRole, "inMonth"}};
}

DatePopModel::DatePopModel(QObject* parent)
    : QObject(parent), now_([] { return nowMs(); }), state_(std::nullopt, nowMs(), calendar_)
{
    begin(std::nullopt);
}

void DatePopModel::setClock(NowFunction now, Calendar calendar)
{
    now_ = std::move(now);
    calendar_ = std::move(calendar);
    // The state holds its own copy of the calendar, so it is rebuilt with the same due and month.
    state_ = DatePopState(state_.due(), state_.month(), calendar_);
    refresh();
}

void DatePopModel::begin(Due due)
{
    // Must come before the scroll targets, which are read from the new state.
    state_ = DatePopState(due, due.value_or(now_()), calendar_);
    hourScroll_ = DatePopState::scrollTarget(hours(), state_.selectedHour());
    minuteScroll_ = DatePopState::scrollTarget(minutes(), state_.selectedMinute());
    refresh();
}

QVariant DatePopModel::due() const { return nullable(state_.due()); }

QStringList DatePopModel::weekdayLabels()
{
    return weekdayShortNames();
}

void DatePopModel::refresh()
{
    // Read once, so that all cells agree on today even if midnight passes during the loop.
    const qint64 now = now_();
    QList<DatePopDays::Cell> cells;
    for (qint64 day : state_.days())
        cells.append({day, calendar_.fields(day).day, state_.isSelected(day),
                      state_.isToday(day, now), state_.isInMonth(day)});
    // The grid is filled before changed() is emitted, so a listener finds both in step.
    days_.setCells(cells);
    emit changed();
}

void DatePopModel::report()
{
    refresh();
    emit edited();
}

void DatePopModel::shiftMonth(int step)
{
    // The due is untouched, hence refresh() and not report().
    state_.shiftMonth(step);
    refresh();
}

void DatePopModel::selectDay(double day)
{
    if (state_.selectDay(qint64(day)))
        report();
}

void DatePopModel::pickHour(int hour)
{
    // Without a due, baseDay() supplies today, so picking a time alone also sets a date.
    if (state_.pickHour(hour, state_.baseDay(now_())))
        report();
}

void DatePopModel::pickMinute(int minute)
{
    if (state_.pickMinute(minute, state_.baseDay(now_())))
        report();
}

void DatePopModel::clearTime()
{
    // False when there is no due: nothing is emitted then.
    if (state_.clearTime())
        report();
}

void DatePopModel::clearDate()
{
    // edited() goes out first, so the draft has lost its due before the dropdown is asked to
    // close.
    if (state_.clearDate())
        report();
    emit closeRequested();
}

void DatePopModel::done() { emit closeRequested(); }

DateRowModel::DateRowModel(QObject* parent) : QObject(parent), now_([] { return nowMs(); })
{
    QQmlEngine::setObjectOwnership(&pop_, QQmlEngine::CppOwnership); // a member
    connect(&pop_, &DatePopModel::edited, this, [this] { applyDue(pop_.state().due()); });
}

void DateRowModel::setClock(NowFunction now, Calendar calendar)
{
    // Copied here before the arguments are moved into the dropdown, so both run on the same clock.
    now_ = now;
    calendar_ = calendar;
    pop_.setClock(std::move(now), std::move(calendar));
    emit stateChanged();
}

void DateRowModel::setDraft(TaskDraft* draft)
{
    if (!rebind(draft_, draft, this))
        return;
    if (draft_)
        connect(draft_, &TaskDraft::changed, this, &DateRowModel::stateChanged);
    // Emitted for a null draft too, so the row falls back to showing no date.
    emit stateChanged();
}

DateRow::Change DateRowModel::current() const
{
    if (!draft_)
        return {};
    const TaskItem shown = draft_->shown();
    // Tests whether an offset is present, not its value: 0 means a reminder at the due itself and
    // must not turn into none.
    return {shown.dueAt, shown.remindBefore ? Minutes(int(*shown.remindBefore)) : std::nullopt};
}

QVariant DateRowModel::remindBefore() const { return nullable(current().remindBefore); }

bool DateRowModel::todayOn() const
{
    return DateRow::quickPillOn(current().due, 0, now_(), calendar_);
}
bool DateRowModel::tomorrowOn() const
{
    return DateRow::quickPillOn(current().due, 1, now_(), calendar_);
}
bool DateRowModel::chipOn() const
{
    return DateRow::chipOn(current().due, picking_, now_(), calendar_);
}
QString DateRowModel::chipText() const { return DateRow::chipText(current().due, calendar_); }
bool DateRowModel::reminderShown() const
{
    return DateRow::reminderShown(current().due, calendar_);
}
QString DateRowModel::reminderText() const
{
    return DateRow::reminderLabel(current().remindBefore);
}
QString DateRowModel::reminderSymbol() const
{
    return DateRow::reminderSymbol(current().remindBefore);
}

QStringList DateRowModel::reminderLabels()
{
    QStringList labels;
    for (const ReminderOption& option : reminderOptions())
        labels.append(option.label);
    return labels;
}

void DateRowModel::commit(const DateRow::Change& change)
{
    // Without a draft the action is dropped.
    if (!draft_)
        return;
    draft_->setSchedule(change.due, change.remindBefore ? std::optional<qint64>(*change.remindBefore)
                                                        : std::nullopt);
}

void DateRowModel::setDueDay(int offset)
{
    commit(DateRow::setDueDay(current(), offset, now_(), calendar_));
}

void DateRowModel::applyDue(Due due) { commit(DateRow::applyDue(current(), due, calendar_)); }

void DateRowModel::clearDue() { commit(DateRow::clearDue()); }

void DateRowModel::setReminder(int index)
{
    // The index is a position in reminderOptions(), the order reminderLabels() also follows: 3
    // gives 15 minutes. An index outside the list, such as -1, changes nothing.
    const QList<ReminderOption>& options = reminderOptions();
    if (index < 0 || index >= options.size())
        return;
    DateRow::Change change = current();
    change.remindBefore = options.at(index).minutes;
    commit(change);
}

void DateRowModel::openPop()
{
    // Runs before picking_ turns true, so the dropdown's state is ready when stateChanged
    // announces it. A call while it is open restarts the state without a signal.
    pop_.begin(current().due);
    if (picking_)
        return;
    picking_ = true;
    emit stateChanged();
}

void DateRowModel::popClosed()
{
    // A repeated close is ignored. Nothing is written here, as each edit reached the draft when it
    // was made.
    if (!picking_)
        return;
    picking_ = false;
    emit stateChanged();
}

} // namespace moxiwell
