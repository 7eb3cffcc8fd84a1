/*
 * Supplies the tab pills with titles and task counts, and translates between a tab and its pill's
 * position. The order in pillTabs drives both the options and the translation, so a position
 * picked in the view leads back to the right tab. The model rebuilds its options when the tasks,
 * the category filter or the open count change, while a tab change moves only the highlight.
 */
#include "panel/filter/tab_pills.h"

#include "app/window/panelstate.h"
#include "model/lists.h"
#include "model/store.h"

#include <QVariantMap>

#include <array>

namespace moxiwell {

namespace {

// Positions are indexes into this array, so reordering it renumbers the pills; a tab added here
// also needs a title in tabTitle().
constexpr std::array<Tab, 3> pillTabs{Tab::All, Tab::Today, Tab::Calendar};

QString tabTitle(Tab tab)
{
    switch (tab) {
    case Tab::All:
        return QStringLiteral("Всі");
    case Tab::Today:
        return QStringLiteral("Сьогодні");
    case Tab::Calendar:
        return QStringLiteral("Календар");
    // These tabs have no pill. Naming them instead of using a default lets compilers warn when a
    // new Tab value is not handled.
    case Tab::Upcoming:
    case Tab::Ideas:
        break;
    }
    return {};
}

} // namespace

QList<TabPill> tabPills(const Lists& lists)
{
    QList<TabPill> pills;
    for (const Tab tab : pillTabs) {
        std::optional<int> count;
        // The calendar's count stays absent, which differs from 0: refresh() leaves the key out,
        // whereas an empty list gives a count of 0.
        if (tab != Tab::Calendar)
            count = static_cast<int>(lists.tasksFor(tab).size());
        pills.append({tab, tabTitle(tab), count});
    }
    return pills;
}

int tabPosition(Tab tab)
{
    for (std::size_t i = 0; i < pillTabs.size(); ++i) {
        if (pillTabs[i] == tab)
            return static_cast<int>(i);
    }
    // Tab::Upcoming, for example, highlights position 0, the pill of Tab::All.
    return 0;
}

Tab tabAtPosition(int position)
{
    // Checked before the cast below, where -1 would turn into a huge index.
    if (position < 0 || position >= static_cast<int>(pillTabs.size()))
        return Tab::All;
    return pillTabs[static_cast<std::size_t>(position)];
}

void TabPillsModel::setStore(Store* store)
{
    if (store_ == store)
        return;
    // Without this the old store would go on triggering refresh(). A destroyed store already reads
    // as null and has no connections left.
    if (store_)
        disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store_)
        connect(store_, &Store::tasksChanged, this, &TabPillsModel::refresh);
    emit storeChanged();
    refresh();
}

void TabPillsModel::setPanelState(PanelState* state)
{
    if (state_ == state)
        return;
    if (state_)
        disconnect(state_, nullptr, this, nullptr);
    state_ = state;
    if (state_) {
        connect(state_, &PanelState::tabChanged, this, &TabPillsModel::selectionChanged);
        connect(state_, &PanelState::projectFilterChanged, this, &TabPillsModel::refresh);
        // Counts move with the day: fresh each time the panel opens.
        connect(state_, &PanelState::openCountChanged, this, &TabPillsModel::refresh);
    }
    emit panelStateChanged();
    emit selectionChanged();
    refresh();
}

// Without a panel state the result is position 1, the place of Tab::Today.
int TabPillsModel::selection() const { return tabPosition(state_ ? state_->tab() : Tab::Today); }

void TabPillsModel::choose(int position)
{
    if (!state_)
        return;
    // The expanded row and the selection are cleared even when the picked pill is already the
    // current one.
    state_->setTab(tabAtPosition(position));
    state_->setExpanded(std::nullopt);
    state_->setSelected({});
}

void TabPillsModel::refresh()
{
    QVariantList options;
    if (store_) {
        const Lists lists(store_->tasks(), store_->now(), store_->calendar(),
                          state_ ? state_->projectFilter() : std::nullopt);
        for (const TabPill& pill : tabPills(lists)) {
            QVariantMap option{{QStringLiteral("title"), pill.title}};
            if (pill.count)
                option.insert(QStringLiteral("count"), *pill.count);
            options.append(option);
        }
    }
    // Reopening the panel with unchanged counts ends here, so the view does not rebuild its pills.
    if (options == options_)
        return;
    options_ = options;
    emit optionsChanged();
}

} // namespace moxiwell
