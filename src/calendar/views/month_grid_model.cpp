/*
 * Presents the month grid as a flat list with one row per day, each holding a date, a few task
 * titles and a count of the rest. The store, the anchor, the project filter and the grid's height
 * feed one rebuild, which computes all cells afresh and then announces just the rows that differ.
 * Taps go to the panel state as a day or a task to open.
 */
#include "calendar/views/month_grid_model.h"

#include "app/controls/rebind.h"
#include "app/theme/color.h"
#include "app/theme/formatters.h"
#include "calendar/layout/calendar_layout.h"
#include "calendar/views/calendar_rules.h"
#include "model/lists.h"

#include <QVariantMap>

namespace moxiwell {

QStringList MonthGridModel::weekdays()
{
    return weekdayShortNames();
}

MonthGridModel::MonthGridModel(QObject* parent) : QAbstractListModel(parent) {}

void MonthGridModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_) {
        connect(store_, &Store::tasksChanged, this, &MonthGridModel::rebuild);
        // Titles carry their project's colour, so a recoloured project must redraw cells even when
        // no task changed.
        connect(store_, &Store::projectsChanged, this, &MonthGridModel::rebuild);
    }
    emit storeChanged();
    rebuild();
}

void MonthGridModel::setState(PanelState* state)
{
    if (!rebind(state_, state, this))
        return;
    if (state_) {
        connect(state_, &PanelState::calendarAnchorChanged, this, &MonthGridModel::rebuild);
        connect(state_, &PanelState::projectFilterChanged, this, &MonthGridModel::rebuild);
    }
    emit stateChanged();
    rebuild();
}

void MonthGridModel::setHeight(double height)
{
    if (qFuzzyCompare(height_, height))
        return;
    // Taken before height_ changes, because titlesPerCell() reads it. Cells depend on the height
    // only through this count: 632 gives cells of 100 and (100 - 34) / 19 = 3.47, so 3 titles; 650
    // still gives 3 and needs no rebuild, while 692 gives 4.
    const int before = titlesPerCell();
    height_ = height;
    emit heightChanged();
    if (titlesPerCell() != before)
        rebuild();
}

double MonthGridModel::cellHeight() const
{
    return CalendarRules::cellHeight(height_);
}

int MonthGridModel::titlesPerCell() const
{
    return CalendarRules::titlesPerCell(height_);
}

int MonthGridModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children, so a valid parent must report 0 rows.
    return parent.isValid() ? 0 : int(cells_.size());
}

QVariant MonthGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= cells_.size())
        return {};
    const Cell& c = cells_.at(index.row());
    switch (role) {
    case DateRole: return c.date;
    case NumberRole: return c.number;
    case InMonthRole: return c.inMonth;
    case TodayRole: return c.today;
    case OverflowRole: return c.overflow;
    case TitlesRole: {
        QVariantList out;
        for (const Title& t : c.titles)
            out.append(QVariantMap{{QStringLiteral("taskId"), t.id},
                                   {QStringLiteral("title"), t.title},
                                   {QStringLiteral("done"), t.done},
                                   {QStringLiteral("hasColor"), t.color.has_value()},
                                   {QStringLiteral("tint"), t.color.value_or(QColor())}});
        return out;
    }
    default: return {};
    }
}

QHash<int, QByteArray> MonthGridModel::roleNames() const
{
    return {{DateRole, "date"},       {NumberRole, "number"}, {InMonthRole, "inMonth"},
            {TodayRole, "today"},     {TitlesRole, "titles"}, {OverflowRole, "overflow"}};
}

void MonthGridModel::rebuild()
{
    // Both objects are needed; while one is missing, the cells stay as they were.
    if (!store_ || !state_)
        return;
    const Calendar& cal = store_->calendar();
    const qint64 anchor = state_->calendarAnchor();
    const int month = cal.fields(anchor).month;
    const qint64 today = cal.startOfDay(store_->now());
    const QList<qint64> days = CalendarLayout::monthDays(anchor, cal);
    // The end is the start of the day after the last cell, so tasks due late on that last day are
    // still included. The map's keys are the values in `days`, which is why the lookup by `d`
    // below matches exactly.
    const QHash<qint64, QList<TaskItem>> byDay = CalendarRules::tasksByDay(
        Lists::filtered(store_->tasks(), state_->projectFilter()), days,
        cal.startOfDayAfter(days.back(), 1));
    const int fit = titlesPerCell();

    QList<Cell> next;
    next.reserve(days.size());
    for (const qint64 d : days) {
        const DateFields f = cal.fields(d);
        Cell cell{.date = d, .number = f.day, .inMonth = f.month == month, .today = d == today,
                  .titles = {}, .overflow = 0};
        QList<TaskItem> list = byDay.value(d);
        // Sorting has to precede the cut to `fit`, so that open tasks take the title slots and
        // completed ones fall into the overflow first.
        CalendarRules::sortDayOrder(list);
        for (qsizetype i = 0; i < list.size() && i < fit; ++i) {
            const TaskItem& t = list.at(i);
            std::optional<QColor> color;
            if (const std::optional<Project> p = store_->project(t.projectId))
                color = colorFromHex(p->color);
            cell.titles.append(Title{t.id, t.title, t.completedAt.has_value(), color});
        }
        // Five tasks with room for three leave 2; two tasks would give -1, which the maximum turns
        // into 0.
        cell.overflow = int(std::max<qsizetype>(0, list.size() - fit));
        next.append(std::move(cell));
    }
    // Rows can be compared in place only when their number is unchanged. The first fill of an
    // empty model therefore goes through a reset.
    if (cells_.size() != next.size()) {
        beginResetModel();
        cells_ = std::move(next);
        endResetModel();
        return;
    }
    for (int i = 0; i < cells_.size(); ++i) {
        if (cells_.at(i) == next.at(i))
            continue;
        // The cell is stored before the signal because views answer it by calling data(). No roles
        // are named, which means that all may have changed.
        cells_[i] = next.at(i);
        emit dataChanged(index(i), index(i));
    }
}

void MonthGridModel::openDay(int cell)
{
    if (state_ && cell >= 0 && cell < cells_.size())
        state_->setCalendarDay(cells_.at(cell).date);
}

void MonthGridModel::openTask(const QString& id)
{
    // The id is passed on unchecked; CalendarTabModel::editorTaskId() looks it up and shows no
    // editor task if the store has none.
    if (state_)
        state_->setCalendarEditing(id);
}

} // namespace moxiwell
