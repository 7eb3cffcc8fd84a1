/*
 * Derives what the calendar header and overlays show from the store and the panel state, keeping
 * no copy of either's data. Commands write to the panel state, whose signals come back as
 * `changed`, so that bindings read the getters again. Until both objects are set, the title and
 * the editor's task id are empty.
 */
#include "calendar/views/calendar_tab_model.h"

#include "app/controls/rebind.h"
#include "calendar/views/calendar_rules.h"

#include <QVariantMap>

namespace moxiwell {

CalendarTabModel::CalendarTabModel(QObject* parent) : QObject(parent) {}

void CalendarTabModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_)
        connect(store_, &Store::tasksChanged, this, &CalendarTabModel::changed);
    emit storeChanged();
    emit changed();
}

void CalendarTabModel::setState(PanelState* state)
{
    if (!rebind(state_, state, this))
        return;
    if (state_) {
        // These four signals match the state the getters read. A getter that reads anything more
        // of the state needs its signal here, or bindings keep the old value.
        for (auto signal : {&PanelState::calendarMonthChanged, &PanelState::calendarAnchorChanged,
                            &PanelState::calendarDayChanged, &PanelState::calendarEditingChanged})
            connect(state_, signal, this, &CalendarTabModel::changed);
    }
    emit stateChanged();
    emit changed();
}

QString CalendarTabModel::title() const
{
    if (!store_ || !state_)
        return {};
    return CalendarRules::title(state_->calendarMonth(), state_->calendarAnchor(),
                                store_->calendar());
}

QVariantList CalendarTabModel::modeOptions()
{
    // The order is a contract: modeIndex() and chooseMode() take position 0 as the week and 1 as
    // the month.
    return {QVariantMap{{QStringLiteral("title"), QStringLiteral("Тиждень")}},
            QVariantMap{{QStringLiteral("title"), QStringLiteral("Місяць")}}};
}

int CalendarTabModel::modeIndex() const
{
    return month() ? 1 : 0;
}

QString CalendarTabModel::editorTaskId() const
{
    if (!store_ || !state_ || !state_->calendarEditing())
        return {};
    // The state may still name a task that the store no longer finds; the lookup then gives "",
    // and tasksChanged makes bindings ask again.
    const TaskItem* task = store_->findTask(*state_->calendarEditing());
    return task ? task->id : QString();
}

void CalendarTabModel::step(int by)
{
    // Other values of `by`, 0 included, are ignored here, since CalendarRules::step would accept
    // them: 3 would move a week grid 21 days.
    if (!store_ || !state_ || (by != 1 && by != -1))
        return;
    state_->setCalendarAnchor(CalendarRules::step(state_->calendarMonth(),
                                                  state_->calendarAnchor(), by,
                                                  store_->calendar()));
}

void CalendarTabModel::showToday()
{
    if (store_ && state_)
        state_->setCalendarAnchor(store_->now());
}

void CalendarTabModel::chooseMode(int index)
{
    // Any index but 1, even -1, selects the week grid.
    if (state_)
        state_->setCalendarMonth(index == 1);
}

void CalendarTabModel::closeEditor()
{
    if (state_)
        state_->setCalendarEditing(std::nullopt);
}

} // namespace moxiwell
