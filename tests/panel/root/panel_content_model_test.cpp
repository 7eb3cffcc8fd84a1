#include "panel/root/panel_content_model.h"

#include "support/kyiv.h"
#include "support/tasks.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

class ContentModel : public ::testing::Test {
protected:
    Calendar cal = kyiv();
    qint64 now = local(cal, 2026, 3, 12, 10, 0);
    PanelState state{std::nullopt, now};

    Lists lists(std::optional<QString> filter = std::nullopt) const
    {
        const qint64 today = local(cal, 2026, 3, 12, 18, 0);
        const qint64 later = local(cal, 2026, 3, 20, 9, 0);
        const QList<TaskItem> tasks{
            openTask("a", today), inCategory(openTask("b", today), "work"),
            inCategory(openTask("c", later), "work"), openTask("idea"),
            doneTask("d", now - 1000, today)};
        return Lists(tasks, now, cal, std::move(filter));
    }
};

} // namespace

TEST_F(ContentModel, ThreePillsWhoseCountsFollowTheCategoryFilter)
{
    using Option = PanelContentModel::TabOption;
    EXPECT_EQ(PanelContentModel::tabOptions(lists()),
              (QList<Option>{{"Всі", 4}, {"Сьогодні", 2}, {"Календар", std::nullopt}}));
    EXPECT_EQ(PanelContentModel::tabOptions(lists("work")),
              (QList<Option>{{"Всі", 2}, {"Сьогодні", 1}, {"Календар", std::nullopt}}));
}

TEST_F(ContentModel, TabsWithoutAPillSelectTheFirst)
{
    const std::pair<Tab, int> cases[] = {{Tab::All, 0}, {Tab::Today, 1}, {Tab::Calendar, 2},
                                         {Tab::Upcoming, 0}, {Tab::Ideas, 0}};
    for (auto [tab, index] : cases)
        EXPECT_EQ(PanelContentModel::tabIndex(tab), index) << int(tab);
    EXPECT_EQ(PanelContentModel::tabTitle(Tab::Upcoming), "Заплановано");
    EXPECT_EQ(PanelContentModel::tabTitle(Tab::Ideas), "Ідеї");
}

TEST_F(ContentModel, ChoosingAPillClearsTheExpandedRowAndTheSelectionEvenWhenUnchanged)
{
    PanelContentModel model;
    model.setState(&state);
    for (int index : {2, 2, 0}) {
        state.setExpanded(QStringLiteral("a"));
        state.setSelected({QStringLiteral("a"), QStringLiteral("b")});
        model.chooseTab(index);
        EXPECT_EQ(state.tab(), PanelContentModel::pillTabs().at(index));
        EXPECT_EQ(state.expanded(), std::nullopt);
        EXPECT_TRUE(state.selected().isEmpty());
    }
    // Out of range does nothing.
    model.chooseTab(3);
    EXPECT_EQ(state.tab(), Tab::All);
}

TEST_F(ContentModel, SelectionBarHidesTheToastUntilTheSelectionIsEmptied)
{
    using Bar = PanelContentModel::BottomBar;
    EXPECT_EQ(PanelContentModel::bottomBar(state), Bar::None);
    state.setJustDone(JustDone{.id = "a", .title = "a"});
    EXPECT_EQ(PanelContentModel::bottomBar(state), Bar::UndoToast);
    state.setSelected({QStringLiteral("b")});
    EXPECT_EQ(PanelContentModel::bottomBar(state), Bar::Selection);
    state.setSelected({});
    EXPECT_EQ(PanelContentModel::bottomBar(state), Bar::UndoToast);
    state.setJustDone(std::nullopt);
    state.setSelected({QStringLiteral("b")});
    EXPECT_EQ(PanelContentModel::bottomBar(state), Bar::Selection);
}

TEST_F(ContentModel, TellsQmlOfEveryChangeItShows)
{
    Store store(QStringLiteral(":memory:"), cal, [this] { return now; });
    PanelContentModel model;
    model.setStore(&store);
    model.setState(&state);
    QSignalSpy changed(&model, &PanelContentModel::changed);

    const auto counts = [&model] {
        QList<int> out;
        for (const QVariant& option : model.tabOptions())
            out.append(option.toMap().value(QStringLiteral("count")).toInt());
        return out;
    };
    EXPECT_EQ(counts(), (QList<int>{0, 0, -1}));
    store.addTask(Capture{.title = "milk", .dueAt = local(cal, 2026, 3, 12, 23, 59, 59) + 999});
    EXPECT_EQ(counts(), (QList<int>{1, 1, -1}));
    state.setProjectFilter(QStringLiteral("none"));
    EXPECT_EQ(counts(), (QList<int>{0, 0, -1}));
    state.setTab(Tab::Calendar);
    state.setJustDone(JustDone{.id = "a", .title = "a"});
    EXPECT_GE(changed.count(), 4);
    EXPECT_TRUE(model.calendarShown());
    EXPECT_EQ(model.bottomBar(), PanelContentModel::BottomBar::UndoToast);
    EXPECT_EQ(model.tabIndex(), 2);
    // "чт, 12 березня" in the uk_UA locale's pattern.
    EXPECT_TRUE(model.dayText().contains(QStringLiteral("12 березня")));
}
