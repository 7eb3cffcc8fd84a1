/*
 * Checks the actions on task groups from their two entry points: GroupActions works on a group by
 * its id, SelectionBarModel on the tasks selected in the panel. Both write to the same store and
 * the same panel state, which holds the selection and the group being renamed. A rename is
 * started, then committed, and the commit ends the rename mode. The store's onEdit callback is
 * used to count how many changes an action makes.
 */
#include "list_fixture.h"
#include "panel/list/group_actions.h"

#include <QSignalSpy>

namespace moxiwell::test {
namespace {

class GroupActionsTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        actions.setStore(store.get());
        actions.setState(&state);
        bar.setStore(store.get());
        bar.setState(&state);
    }
    // The selection is a set, so the order of ids given here is lost and a result cannot depend on
    // it.
    void select(const QStringList& ids) { state.setSelected(QSet<QString>(ids.begin(), ids.end())); }

    GroupActions actions;
    SelectionBarModel bar;
};

TEST_F(GroupActionsTest, RenamingSavesTheTrimmedNameAndABlankNameKeepsTheOldOne)
{
    const QString g = groupOf({undated("a"), undated("b")});
    actions.startRename(g);
    EXPECT_EQ(state.renamingGroup(), g);
    EXPECT_EQ(actions.nameOf(g), "Нова група");

    actions.commitRename(g, "  Ремонт\t");
    EXPECT_EQ(group(g)->name, "Ремонт");
    EXPECT_FALSE(state.renamingGroup());

    actions.startRename(g);
    actions.commitRename(g, "   ");
    EXPECT_EQ(group(g)->name, "Ремонт");
    EXPECT_FALSE(state.renamingGroup()); // rename mode ends all the same
}

TEST_F(GroupActionsTest, ACommitLeavesAnotherGroupsRenameModeAlone)
{
    const QString g = groupOf({undated("a"), undated("b")});
    const QString h = groupOf({undated("c"), undated("d")});
    state.setRenamingGroup(h);
    // The name is saved although g is not the group in rename mode; the mode is ended only by a
    // commit for the group it belongs to.
    actions.commitRename(g, "Дім");
    EXPECT_EQ(group(g)->name, "Дім");
    EXPECT_EQ(state.renamingGroup(), h);

    // Enter, then the focus loss that follows it: the second commit writes nothing.
    int changes = 0;
    store->onEdit = [&] { ++changes; };
    actions.commitRename(h, "Сад");
    actions.commitRename(h, "Сад");
    EXPECT_EQ(changes, 1);
}

TEST_F(GroupActionsTest, TheUngroupButtonDissolvesTheGroup)
{
    const QString a = undated("a"), b = undated("b"), c = undated("c");
    const QString g = groupOf({a, b, c});
    // All three members leave at once; the group is not just cut down to its last one.
    actions.ungroup(g);
    EXPECT_TRUE(store->groups().isEmpty());
}

TEST_F(GroupActionsTest, TheBarCountsLoadedSelectedTasksAndOffersWhatApplies)
{
    const QString a = undated("a"), b = undated("b"), c = undated("c");
    groupOf({b, c});
    QSignalSpy changed(&bar, &SelectionBarModel::changed);

    select({a});
    EXPECT_EQ(bar.count(), 1);
    EXPECT_FALSE(bar.canGroup());
    EXPECT_FALSE(bar.anyGrouped());

    // One grouped task among the selected ones is enough for anyGrouped(), and two loaded tasks
    // are enough for canGroup().
    select({a, b, "gone"});
    EXPECT_EQ(bar.count(), 2); // the id of no loaded task is not counted
    EXPECT_TRUE(bar.canGroup());
    EXPECT_TRUE(bar.anyGrouped());

    // The selection is not touched here: the bar counts again because the store changed.
    store->deleteTask(a);
    EXPECT_EQ(bar.count(), 1);
    // One signal for each of the two selections and one for the deletion.
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(GroupActionsTest, GroupingTwoLooseTasksMakesANewGroupWhoseNameOpens)
{
    const QString a = undated("a"), b = undated("b");
    select({b, a});
    bar.groupSelected();
    const auto g = groupHolding(a);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->name, "Нова група");
    EXPECT_EQ(g->taskIds, (QStringList{a, b})); // the store's order
    EXPECT_EQ(state.renamingGroup(), g->id);
    EXPECT_TRUE(state.selected().isEmpty());
}

TEST_F(GroupActionsTest, GroupingWithAGroupedTaskJoinsThatGroupWithoutRenaming)
{
    const QString a = undated("a"), b = undated("b"), c = undated("c");
    const QString g = groupOf({a, b});
    int changes = 0;
    store->onEdit = [&] { ++changes; };
    // The loose c goes to the end of a's group. Grouping does not make a second group when a
    // selected task already has one.
    select({c, a});
    bar.groupSelected();
    EXPECT_EQ(group(g)->taskIds, (QStringList{a, b, c}));
    EXPECT_FALSE(state.renamingGroup());
    EXPECT_EQ(changes, 1); // one change of the store

    // Taking a and c out leaves b alone, and the group goes in the same change of the store, so
    // the count rises by one only.
    select({a, c});
    bar.ungroupSelected();
    EXPECT_FALSE(group(g)); // b alone: dissolved
    EXPECT_TRUE(state.selected().isEmpty());
    EXPECT_EQ(changes, 2);

    select({b});
    bar.cancel();
    EXPECT_TRUE(state.selected().isEmpty());
}

} // namespace
} // namespace moxiwell::test
