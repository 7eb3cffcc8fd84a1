/*
 * Turns the store's tasks and the panel's state into the values the card's QML binds to, and turns
 * a pill click back into panel state. Nothing is cached: the store's and the state's signals are
 * all forwarded to one `changed` signal, and each getter computes its value anew when read. The
 * static overloads hold the decisions and work on plain arguments; the member overloads add the
 * null checks and feed them the current store and state.
 */
#include "panel/root/panel_content_model.h"

#include "app/controls/rebind.h"
#include "app/theme/formatters.h"
#include "model/lists.h"
#include "model/records.h"

#include <QVariantMap>

namespace moxiwell {

PanelContentModel::PanelContentModel(QObject* parent) : QObject(parent) {}

void PanelContentModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_)
        connect(store_, &Store::tasksChanged, this, &PanelContentModel::changed);
    emit storeChanged();
    // Emitted for a null store too, so that bindings drop to the empty values the getters return
    // without one.
    emit changed();
}

void PanelContentModel::setState(PanelState* state)
{
    if (!rebind(state_, state, this))
        return;
    if (state_) {
        // The braced list deduces one element type, so a signal added here must have the same
        // signature as the others.
        for (auto signal : {&PanelState::tabChanged, &PanelState::projectFilterChanged,
                            &PanelState::selectedChanged, &PanelState::justDoneChanged,
                            &PanelState::openCountChanged})
            connect(state_, signal, this, &PanelContentModel::changed);
    }
    emit stateChanged();
    emit changed();
}

const QList<Tab>& PanelContentModel::pillTabs()
{
    // The order is the contract between `tabOptions`, `tabIndex` and `chooseTab`, which all use
    // positions in this list: 0 is All, 2 is Calendar.
    static const QList<Tab> tabs{Tab::All, Tab::Today, Tab::Calendar};
    return tabs;
}

QString PanelContentModel::tabTitle(Tab tab)
{
    switch (tab) {
    case Tab::All: return QStringLiteral("Всі");
    case Tab::Today: return QStringLiteral("Сьогодні");
    case Tab::Upcoming: return QStringLiteral("Заплановано");
    case Tab::Ideas: return QStringLiteral("Ідеї");
    case Tab::Calendar: return QStringLiteral("Календар");
    }
    return {};
}

QList<PanelContentModel::TabOption> PanelContentModel::tabOptions(const Lists& lists)
{
    QList<TabOption> out;
    for (Tab tab : pillTabs()) {
        TabOption option{.title = tabTitle(tab)};
        if (tab != Tab::Calendar)
            option.count = lists.tasksFor(tab).size();
        out.append(option);
    }
    return out;
}

int PanelContentModel::tabIndex(Tab tab)
{
    // Upcoming and Ideas have no pill, so `indexOf` gives -1 and the All pill is shown as
    // selected.
    const qsizetype at = pillTabs().indexOf(tab);
    return at < 0 ? 0 : int(at);
}

PanelContentModel::BottomBar PanelContentModel::bottomBar(const PanelState& state)
{
    // Tested first, so a selection hides the undo toast while both apply.
    if (!state.selected().isEmpty())
        return BottomBar::Selection;
    if (state.justDone())
        return BottomBar::UndoToast;
    return BottomBar::None;
}

QVariantList PanelContentModel::tabOptions() const
{
    QVariantList out;
    if (!store_ || !state_)
        return out;
    const Lists lists(store_->tasks(), store_->now(), store_->calendar(),
                      state_->projectFilter());
    for (const TabOption& option : tabOptions(lists)) {
        // The test is for presence, not value: an empty tab gives 0, and only Calendar, whose
        // count is never set, gives -1.
        out.append(QVariantMap{{QStringLiteral("title"), option.title},
                               {QStringLiteral("count"), option.count ? int(*option.count) : -1}});
    }
    return out;
}

int PanelContentModel::tabIndex() const
{
    return state_ ? tabIndex(state_->tab()) : 0;
}

PanelContentModel::BottomBar PanelContentModel::bottomBar() const
{
    return state_ ? bottomBar(*state_) : BottomBar::None;
}

bool PanelContentModel::calendarShown() const
{
    return state_ && state_->tab() == Tab::Calendar;
}

QString PanelContentModel::dayText() const
{
    return store_ ? formatDate(DateFormat::ShortDay, store_->now(), store_->calendar())
                   : QString();
}

void PanelContentModel::chooseTab(int index)
{
    if (!state_ || index < 0 || index >= pillTabs().size())
        return;
    state_->setTab(pillTabs().at(index));
    state_->setExpanded(std::nullopt);
    state_->setSelected({});
}

} // namespace moxiwell
