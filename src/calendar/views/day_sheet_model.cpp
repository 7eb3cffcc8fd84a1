/*
 * Keeps the ordered task ids of the open day and refreshes them when the store's tasks, the day or
 * the project filter change. The subtitle counts those cached ids, while the title is worked out
 * on each read. Commands go to the store or the panel state, and the list follows through their
 * signals.
 */
#include "calendar/views/day_sheet_model.h"

#include "app/controls/rebind.h"
#include "app/theme/formatters.h"
#include "calendar/views/calendar_rules.h"
#include "model/lists.h"

namespace moxiwell {

DaySheetModel::DaySheetModel(QObject* parent) : QObject(parent) {}

void DaySheetModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_)
        connect(store_, &Store::tasksChanged, this, &DaySheetModel::refresh);
    emit storeChanged();
    refresh();
}

void DaySheetModel::setState(PanelState* state)
{
    if (!rebind(state_, state, this))
        return;
    if (state_) {
        connect(state_, &PanelState::calendarDayChanged, this, &DaySheetModel::refresh);
        connect(state_, &PanelState::projectFilterChanged, this, &DaySheetModel::refresh);
    }
    emit stateChanged();
    refresh();
}

void DaySheetModel::refresh()
{
    // Without a store, a state or a day the list stays empty, so closing the sheet also clears the
    // rows and the count.
    QStringList ids;
    if (store_ && state_ && state_->calendarDay()) {
        const QList<TaskItem> tasks = CalendarRules::dayTasks(
            Lists::filtered(store_->tasks(), state_->projectFilter()),
            *state_->calendarDay(), store_->calendar());
        for (const TaskItem& t : tasks)
            ids.append(t.id);
    }
    // A change that leaves the day's list as it was (a task ticked, renamed) keeps its rows:
    // each row follows its own task.
    const bool listChanged = ids != ids_;
    // The comparison must come before this move, and the move before the signals, whose receivers
    // read ids_. Order counts too: ticking the first of two open tasks turns [a, b] into [b, a],
    // which is a change.
    ids_ = std::move(ids);
    emit changed();
    if (listChanged)
        emit taskIdsChanged();
}

QString DaySheetModel::title() const
{
    if (!store_ || !state_ || !state_->calendarDay())
        return {};
    return dayTitle(*state_->calendarDay(), store_->now(), store_->calendar());
}

QString DaySheetModel::subtitle() const
{
    return CalendarRules::daySubtitle(ids_.size());
}

bool DaySheetModel::submit(const QString& text)
{
    // With no day open nothing is parsed or added, and the caller gets the same false as for a
    // refused task.
    if (!store_ || !state_ || !state_->calendarDay())
        return false;
    const Capture capture =
        CalendarRules::dayCapture(text, store_->projects(), store_->now(), *state_->calendarDay(),
                                  state_->projectFilter(), store_->calendar());
    return store_->addTask(capture).has_value();
}

void DaySheetModel::showWeek()
{
    if (!state_ || !state_->calendarDay())
        return;
    // The day is cleared last because the anchor is taken from it: once it is reset, there is no
    // value left to dereference.
    state_->setCalendarAnchor(*state_->calendarDay());
    state_->setCalendarMonth(false);
    state_->setCalendarDay(std::nullopt);
}

void DaySheetModel::close()
{
    if (state_)
        state_->setCalendarDay(std::nullopt);
}

} // namespace moxiwell
