/*
 * Supplies the panel's content with its tab pills and their counts, the current pill's index, the
 * bottom bar and the day's text. The getters work these out from the store and the panel state on
 * each call, and both setters forward their object's signals to the one signal, changed. chooseTab
 * goes the other way and writes the choice into the panel state. With the store or state it needs
 * absent, a getter returns an empty or neutral value.
 */
#include "panel/root/panelcontentmodel.h"

#include "app/controls/rebind.h"
#include "app/theme/formatters.h"
#include "model/lists.h"
#include "model/records.h"

#include <QVariantMap>

namespace moxiwell {

PanelContentModel::PanelContentModel(QObject* parent) : QObject(parent) {}

void PanelContentModel::setStore(Store* store)
{
    if (!rebind(m_store, store, this))
        return;
    if (m_store)
        connect(m_store, &Store::tasksChanged, this, &PanelContentModel::changed);
    emit storeChanged();
    emit changed();
}

void PanelContentModel::setState(PanelState* state)
{
    if (!rebind(m_state, state, this))
        return;
    if (m_state) {
        // A braced list needs one common pointer type, so a signal with other parameters has to be
        // connected outside this loop.
        for (auto signal : {&PanelState::tabChanged, &PanelState::projectFilterChanged,
                            &PanelState::selectedChanged, &PanelState::justDoneChanged,
                            &PanelState::openCountChanged})
            connect(m_state, signal, this, &PanelContentModel::changed);
    }
    emit stateChanged();
    emit changed();
}

// The order here is the meaning of a tab index: tabOptions, tabIndex and chooseTab all go through
// this list, so they stay in step when it changes.
const QList<Tab>& PanelContentModel::pillTabs()
{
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
        // The calendar's count stays unset and reaches QML as -1, which keeps it apart from 0, a
        // tab without tasks.
        if (tab != Tab::Calendar)
            option.count = lists.tasksFor(tab).size();
        out.append(option);
    }
    return out;
}

int PanelContentModel::tabIndex(Tab tab)
{
    const qsizetype at = pillTabs().indexOf(tab);
    // Upcoming and Ideas have titles but no pill, so they yield 0, the index of All.
    return at < 0 ? 0 : int(at);
}

PanelContentModel::BottomBar PanelContentModel::bottomBar(const PanelState& state)
{
    // The selection wins over the toast when both apply; the toast can show once the selection is
    // empty, if justDone is still set.
    if (!state.selected().isEmpty())
        return BottomBar::Selection;
    if (state.justDone())
        return BottomBar::UndoToast;
    return BottomBar::None;
}

QVariantList PanelContentModel::tabOptions() const
{
    QVariantList out;
    if (!m_store || !m_state)
        return out;
    const Lists lists(m_store->tasks(), m_store->now(), m_store->calendar(),
                      m_state->projectFilter());
    for (const TabOption& option : tabOptions(lists)) {
        out.append(QVariantMap{{QStringLiteral("title"), option.title},
                               {QStringLiteral("count"), option.count ? int(*option.count) : -1}});
    }
    return out;
}

int PanelContentModel::tabIndex() const
{
    return m_state ? tabIndex(m_state->tab()) : 0;
}

PanelContentModel::BottomBar PanelContentModel::bottomBar() const
{
    return m_state ? bottomBar(*m_state) : BottomBar::None;
}

bool PanelContentModel::calendarShown() const
{
    return m_state && m_state->tab() == Tab::Calendar;
}

QString PanelContentModel::dayText() const
{
    return m_store ? formatDate(DateFormat::ShortDay, m_store->now(), m_store->calendar())
                   : QString();
}

void PanelContentModel::chooseTab(int index)
{
    // With three pills, 0 to 2 pass; -1 and 3 leave the state untouched.
    if (!m_state || index < 0 || index >= pillTabs().size())
        return;
    m_state->setTab(pillTabs().at(index));
    m_state->setExpanded(std::nullopt);
    m_state->setSelected({});
}

} // namespace moxiwell
