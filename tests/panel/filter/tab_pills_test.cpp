/*
 * Checks the row of tab pills on two levels. The plain functions are fed a hand-made task list and
 * a fixed time, with no store. The model is then joined to a store and a panel state, and the last
 * test changes the tab from both sides, through the model and straight in the state, and reads the
 * result on the other side.
 */
#include "panel/filter/tab_pills.h"

#include "app/window/panelstate.h"
#include "model/lists.h"
#include "model/store.h"
#include "support/kyiv.h"
#include "support/tasks.h"

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

TEST(TabPills, OptionsWithCountsOfTheirLists)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 15, 10);
    const QList<TaskItem> tasks{
        openTask("overdue", local(cal, 2025, 3, 14, 9)),
        openTask("today", local(cal, 2025, 3, 15, 18)),
        openTask("later", local(cal, 2025, 3, 20, 9)),
        inCategory(openTask("idea"), "home"),
        doneTask("done", now - 1000, local(cal, 2025, 3, 15, 9)),
    };
    const QList<TabPill> pills = tabPills(Lists(tasks, now, cal));
    ASSERT_EQ(pills.size(), 3);
    // Four open tasks: overdue, today, later and the undated idea; the done one is left out. Today
    // counts 2 because the overdue task is included.
    EXPECT_EQ(pills[0], (TabPill{Tab::All, "Всі", 4}));
    EXPECT_EQ(pills[1], (TabPill{Tab::Today, "Сьогодні", 2}));
    EXPECT_EQ(pills[2], (TabPill{Tab::Calendar, "Календар", std::nullopt}));

    // The counts follow the category filter.
    const QList<TabPill> home = tabPills(Lists(tasks, now, cal, QStringLiteral("home")));
    // Only the idea is in "home". It has no date, so today gets a real 0, unlike the calendar
    // pill, which has no count.
    EXPECT_EQ(home[0].count, 1);
    EXPECT_EQ(home[1].count, 0);
}

TEST(TabPills, PositionsOfTabs)
{
    struct Case {
        Tab tab;
        int position;
    };
    // Upcoming and Ideas have no pill of their own and fall back to position 0, so going from tab
    // to position and back gives All for them.
    for (const Case c : {Case{Tab::All, 0}, Case{Tab::Today, 1}, Case{Tab::Calendar, 2},
                         Case{Tab::Upcoming, 0}, Case{Tab::Ideas, 0}}) {
        SCOPED_TRACE(rawValue(c.tab));
        EXPECT_EQ(tabPosition(c.tab), c.position);
    }
    EXPECT_EQ(tabAtPosition(0), Tab::All);
    EXPECT_EQ(tabAtPosition(1), Tab::Today);
    EXPECT_EQ(tabAtPosition(2), Tab::Calendar);
}

TEST(TabPills, ChoosingATabClosesTheRowAndClearsTheSelection)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 15, 10);
    Store store(QStringLiteral(":memory:"), cal, [now] { return now; });
    PanelState state(std::nullopt, now);
    TabPillsModel model;
    model.setStore(&store);
    model.setPanelState(&state);
    EXPECT_EQ(model.selection(), 1); // the panel starts on today

    Capture c;
    c.title = QStringLiteral("Ідея");
    store.addTask(c);
    EXPECT_EQ(model.options().at(0).toMap().value("count").toInt(), 1);
    // A missing count is a missing key in the map, not a null or 0 under it.
    EXPECT_FALSE(model.options().at(2).toMap().contains("count"));

    state.setExpanded(QStringLiteral("x"));
    state.setSelected({QStringLiteral("x"), QStringLiteral("y")});
    model.choose(2);
    EXPECT_EQ(state.tab(), Tab::Calendar);
    EXPECT_EQ(model.selection(), 2);
    EXPECT_EQ(state.expanded(), std::nullopt);
    EXPECT_TRUE(state.selected().isEmpty());
    // The tab is set in the state, past the model, and the selection still follows.
    state.setTab(Tab::Ideas);
    EXPECT_EQ(model.selection(), 0);
}
