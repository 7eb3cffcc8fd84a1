#include "editor/date/date_models.h"

#include "app/controls/nullable.h"
#include "model/records.h"

namespace moxiwell {

DateRowModel::DateRowModel(QObject* parent) : QObject(parent), now_([] { return nowMs(); }) {}

void DateRowModel::setClock(NowFunction now, Calendar calendar)
{
    now_ = std::move(now);
    calendar_ = std::move(calendar);
    emit stateChanged();
}

QVariant DateRowModel::due() const { return nullable(state_.due); }

void DateRowModel::setDue(const QVariant& v)
{
    const auto due = fromNullable<qint64>(v);
    if (due == state_.due)
        return;
    state_.due = due;
    emit stateChanged();
}

QVariant DateRowModel::remindBefore() const { return nullable(state_.remindBefore); }

void DateRowModel::setRemindBefore(const QVariant& v)
{
    const auto minutes = fromNullable<int>(v);
    if (minutes == state_.remindBefore)
        return;
    state_.remindBefore = minutes;
    emit stateChanged();
}

void DateRowModel::setPicking(bool v)
{
    if (picking_ == v)
        return;
    picking_ = v;
    emit stateChanged();
}

bool DateRowModel::todayOn() const { return DateRow::quickPillOn(state_.due, 0, now_(), calendar_); }
bool DateRowModel::tomorrowOn() const
{
    return DateRow::quickPillOn(state_.due, 1, now_(), calendar_);
}
bool DateRowModel::chipOn() const { return DateRow::chipOn(state_.due, picking_, now_(), calendar_); }
QString DateRowModel::chipText() const { return DateRow::chipText(state_.due, calendar_); }
bool DateRowModel::reminderShown() const { return DateRow::reminderShown(state_.due, calendar_); }
QString DateRowModel::reminderText() const { return DateRow::reminderLabel(state_.remindBefore); }
QString DateRowModel::reminderSymbol() const
{
    return DateRow::reminderSymbol(state_.remindBefore);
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
    const bool differs = !(change == state_);
    state_ = change;
    if (differs)
        emit stateChanged();
    emit edited(nullable(state_.due), nullable(state_.remindBefore));
}

void DateRowModel::setDueDay(int offset)
{
    commit(DateRow::setDueDay(state_, offset, now_(), calendar_));
}

void DateRowModel::applyDue(const QVariant& due)
{
    commit(DateRow::applyDue(state_, fromNullable<qint64>(due), calendar_));
}

void DateRowModel::clearDue() { commit(DateRow::clearDue()); }

void DateRowModel::setReminder(int index)
{
    const QList<ReminderOption>& options = reminderOptions();
    if (index < 0 || index >= options.size())
        return;
    DateRow::Change change = state_;
    change.remindBefore = options.at(index).minutes;
    commit(change);
}

void DatePopDays::setCells(const QList<Cell>& cells)
{
    if (cells.size() != cells_.size()) {
        beginResetModel();
        cells_ = cells;
        endResetModel();
        return;
    }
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
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Cell& cell = cells_.at(index.row());
    switch (role) {
    case DayRole:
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
    refresh();
}

void DatePopModel::setClock(NowFunction now, Calendar calendar)
{
    now_ = std::move(now);
    calendar_ = std::move(calendar);
    state_ = DatePopState(state_.due(), state_.month(), calendar_);
    refresh();
}

void DatePopModel::begin(const QVariant& due)
{
    const auto value = fromNullable<qint64>(due);
    state_ = DatePopState(value, value.value_or(now_()), calendar_);
    refresh();
}

QVariant DatePopModel::due() const { return nullable(state_.due()); }

QStringList DatePopModel::weekdayLabels()
{
    return {QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср"), QStringLiteral("Чт"),
            QStringLiteral("Пт"), QStringLiteral("Сб"), QStringLiteral("Нд")};
}

int DatePopModel::hourScrollTarget() const
{
    return DatePopState::scrollTarget(hours(), state_.selectedHour());
}

int DatePopModel::minuteScrollTarget() const
{
    return DatePopState::scrollTarget(minutes(), state_.selectedMinute());
}

void DatePopModel::refresh()
{
    const qint64 now = now_();
    QList<DatePopDays::Cell> cells;
    for (qint64 day : state_.days())
        cells.append({day, calendar_.fields(day).day, state_.isSelected(day),
                      state_.isToday(day, now), state_.isInMonth(day)});
    days_.setCells(cells);
    emit changed();
}

void DatePopModel::report()
{
    refresh();
    emit dueEdited(due());
}

void DatePopModel::shiftMonth(int step)
{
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
    if (state_.clearTime())
        report();
}

void DatePopModel::clearDate()
{
    if (state_.clearDate())
        report();
    emit closeRequested();
}

void DatePopModel::done() { emit closeRequested(); }

} // namespace moxiwell
