/*
 * Drives the drag controller as the list would: frames of rows are reported first, then pointer
 * moves, then a release, which is the same call with its last argument true. While a drag runs,
 * the tests read the feedback (drop index, row offsets, highlighted block, preview); after the
 * release they read the saved order and the groups in the store. Reordering and linking are two
 * separate gestures over the same frames. The model supplies the section's ids and blocks, but no
 * view exists, so frames change only when a test reports them.
 */
#include "app/window/staging.h"
#include "list_fixture.h"
#include "panel/list/drag_controller.h"
#include "panel/list/task_list_model.h"

#include <QSignalSpy>

namespace moxiwell::test {
namespace {

// Rows 50 high, 6 apart, one under the other from y = 0: row n spans 56n … 56n + 50 and
// its midpoint is 56n + 25.
QRectF rowAt(int n)
{
    return {0, 56.0 * n, 300, 50};
}

// The controller, the model and the tests share one store and one panel state. ListTest::SetUp()
// must run first, since the store pointer is handed on right after it. The model is set to the tab
// All, which is why the drags use the order key "all".
class DragTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        drag.setStore(store.get());
        drag.setState(&state);
        model.setStore(store.get());
        model.setTab(rawValue(Tab::All));
        drag.setModel(&model);
        drag.setStaging(&staging);
    }

    // Reports the frames of the rows as the list shows them: consecutive rows, group blocks
    // framed from 6 above their first member to 6 below their last.
    void layOut()
    {
        // Only task rows take a place: headers are skipped and leave no gap, so the n-th task
        // always lies at rowAt(n). A block of rows 1 and 2 is thus framed from 56 - 6 = 50 to 112
        // + 56 = 168.
        int n = 0;
        for (const TaskListModel::Item& it : model.items()) {
            if (it.kind != TaskListModel::Kind::Row)
                continue;
            drag.reportFrame(it.key(), rowAt(n));
            if (!it.blockId().isEmpty())
                drag.reportPiece(it.blockId(), it.key(), rowAt(n).adjusted(-6, -6, 6, 6));
            ++n;
        }
    }
    QString blockOf(const QString& taskId) const
    {
        // The task must be in the list, as the index is used unchecked.
        return model.items()[model.indexOfTask(taskId)].blockId();
    }
    // A whole drag: start, move to y, release.
    void dragTo(const QString& id, qreal y)
    {
        // The start is the midpoint of the task's reported frame, so layOut() or reportFrame() has
        // to come first; at() fails for a task without a frame.
        const qreal start = drag.frames().at(id).center().y();
        drag.reorder(id, "all", start, 0, false);
        drag.reorderDrag(id, model.sectionIds("all"), "all", y, y - start, false);
        drag.reorderDrag(id, model.sectionIds("all"), "all", y, y - start, true);
    }
    QStringList savedOrder() const { return store->orders().value("all"); }

    TaskListModel model;
    DragController drag;
    Staging staging;
};

TEST_F(DragTest, TheDropIndexCountsTheOtherRowsWhoseMidpointIsAboveThePointer)
{
    // Midpoints are a 25, b 81 and c 137. The dragged row is not counted: with a dragged to 138, b
    // and c are passed and the index is 2, the last place among three.
    const QStringList ids{dated("a", 11), dated("b", 12), dated("c", 13)};
    layOut();
    const struct {
        int dragged;
        qreal y;
        int index;
    } cases[] = {
        {0, -40, 0},   // above everything: the first place
        {0, 80, 0},    // just above b's midpoint (81)
        {0, 81, 0},    // exactly on b's midpoint: not passed
        {0, 81.5, 1},  // below it
        {0, 138, 2},   // below c's midpoint: the last place
        {0, 900, 2},
        {2, 24, 0},    // c above a's midpoint
        {2, 26, 1},
        {1, 60, 1},    // b at its own place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dragged << " at " << c.y);
        const QString id = ids[c.dragged];
        drag.reorderDrag(id, ids, "all", c.y, 0, false);
        EXPECT_EQ(drag.dropIndex(), c.index);
        // Each case ends its drag so that the next one starts anew. Some releases save an order,
        // but later cases are not disturbed: they pass the same ids and the frames stay as
        // reported.
        drag.reorderDrag(id, ids, "all", c.y, 0, true);
        EXPECT_FALSE(drag.drag());
    }
}

TEST_F(DragTest, DraggingTheFirstRowBelowTheLastShiftsTheOthersUpAndSavesTheOrder)
{
    const QString a = dated("a", 11), b = dated("b", 12), c = dated("c", 13);
    const QString hidden = dated("elsewhere", 14);
    // The saved order holds a task the section does not show. The drop must not lose it.
    store->setOrder("all", {hidden, a, b, c});
    const QStringList section{a, b, c}; // what the list showed, say, filtered
    for (int n = 0; n < 3; ++n)
        drag.reportFrame(section[n], rowAt(n));
    const QRectF frameOfA = drag.frames().at(a);
    drag.reorderDrag(a, section, "all", 25, 0, false);
    // Frames reported during the drag do not move the measure: b's live frame now lies
    // below the pointer, yet b still counts as passed.
    drag.reportFrame(b, rowAt(4));
    // With the midpoints measured at the start, 81 and 137 both lie above 150, which gives index
    // 2. The live frame of b has its midpoint at 249 and would give 1.
    drag.reorderDrag(a, section, "all", 150, 125, false);

    EXPECT_EQ(drag.dropIndex(), 2);
    // One step is a row's height and the gap, 50 + 6. The dragged row keeps offset 0: it is hidden
    // in the list and shown as the preview, moved by the drag's distance of 125.
    EXPECT_EQ(drag.rowOffset(b), -56);
    EXPECT_EQ(drag.rowOffset(c), -56);
    EXPECT_EQ(drag.rowOffset(a), 0);
    EXPECT_TRUE(drag.hidden(a));
    EXPECT_TRUE(drag.previewShown());
    EXPECT_EQ(drag.previewRect(), frameOfA.translated(0, 125));

    drag.reorderDrag(a, section, "all", 150, 125, true);
    // The section in its new order comes first, then the saved ids that it lacked.
    EXPECT_EQ(savedOrder(), (QStringList{b, c, a, hidden}));
    EXPECT_FALSE(drag.drag());
    EXPECT_FALSE(drag.hidden(a));
}

TEST_F(DragTest, DraggingUpShiftsTheRowsBetweenDown)
{
    const QStringList ids{dated("a", 11), dated("b", 12), dated("c", 13), dated("d", 14)};
    layOut();
    // 60 is past a's midpoint (25) but not b's (81), so d lands at index 1, and b and c make room
    // by moving one step down.
    drag.reorderDrag(ids[3], ids, "all", 60, -108, false); // between a and b
    EXPECT_EQ(drag.dropIndex(), 1);
    EXPECT_EQ(drag.rowOffset(ids[0]), 0);
    EXPECT_EQ(drag.rowOffset(ids[1]), 56);
    EXPECT_EQ(drag.rowOffset(ids[2]), 56);
    drag.reorderDrag(ids[3], ids, "all", 60, -108, true);
    EXPECT_EQ(savedOrder(), (QStringList{ids[0], ids[3], ids[1], ids[2]}));
}

TEST_F(DragTest, ADropAtItsOwnPlaceWritesNoOrder)
{
    const QStringList ids{dated("a", 11), dated("b", 12), dated("c", 13)};
    layOut();
    // At 70 only a is passed, so b's index is 1, where it already stands.
    dragTo(ids[1], 70);
    EXPECT_FALSE(store->orders().contains("all"));
    // Looks into the database too, so that an order written there but absent from the store's
    // memory would be noticed.
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM settings WHERE key = 'order:all'"), 0);
}

TEST_F(DragTest, OutsideTheCardThereIsNoFeedbackAndADropChangesNothing)
{
    const QString a = dated("a", 11), b = dated("b", 12);
    const QString g1 = dated("g1", 13), g2 = dated("g2", 14);
    groupOf({g1, g2});
    layOut();
    const QString block = blockOf(g1);
    // The block holds rows 2 and 3 and spans 106 to 224, so its centre is 165. The row a started
    // at 25, hence the distance of inBlock - 25.
    const qreal inBlock = drag.frames().at("frame:" + block).center().y();
    drag.reorderDrag(a, model.sectionIds("all"), "all", inBlock, inBlock - 25, false);
    EXPECT_TRUE(drag.dropping(block));

    QSignalSpy changes(&drag, &DragController::dragChanged);
    // Leaving the card is told through the panel state, not by a pointer move. The controller has
    // to listen to it and announce the loss of all feedback in one signal.
    state.setDragOutside(true);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(drag.dropIndex());
    EXPECT_FALSE(drag.dropTargetKey());
    EXPECT_FALSE(drag.dropping(block));
    EXPECT_FALSE(drag.hidden(a));
    EXPECT_FALSE(drag.previewShown());
    EXPECT_EQ(drag.rowOffset(b), 0);

    const auto groupsBefore = store->groups();
    // The release comes at the very point that had highlighted the block, so only the outside flag
    // keeps a from joining the group.
    drag.reorderDrag(a, model.sectionIds("all"), "all", inBlock, inBlock - 25, true);
    EXPECT_FALSE(drag.drag());
    EXPECT_EQ(store->groups(), groupsBefore);
    EXPECT_FALSE(store->orders().contains("all"));
}

TEST_F(DragTest, AnEndWithoutADragChangesNothing)
{
    const QStringList ids{dated("a", 11), dated("b", 12)};
    layOut();
    // A release at 200 would put a below b had a move come before it. Without one no drag exists
    // to finish.
    drag.reorderDrag(ids[0], ids, "all", 200, 175, true);
    EXPECT_FALSE(store->orders().contains("all"));
    EXPECT_FALSE(drag.drag());
}

TEST_F(DragTest, DroppingOnAnotherGroupsBlockMovesTheTaskIntoThatGroup)
{
    const QString a = dated("a", 11), b = dated("b", 12), c = dated("c", 13);
    const QString d = dated("d", 14), e = dated("e", 15);
    const QString first = groupOf({a, b});
    const QString second = groupOf({d, e});
    layOut();
    const QString target = blockOf(d);
    // Rows 3 and 4 with 6 on every side: from 162 to 280.
    EXPECT_EQ(drag.frames().at("frame:" + target), QRectF(-6, 56 * 3 - 6, 312, 56 + 50 + 12));

    // Over its own group's block there is no highlight.
    drag.reorderDrag(a, model.sectionIds("all"), "all", 30, 5, false);
    // The target key is set over the task's own block as well; only dropping() tells whether that
    // block should be highlighted.
    EXPECT_EQ(drag.dropTargetKey(), blockOf(a));
    EXPECT_FALSE(drag.dropping(blockOf(a)));
    // Over the other block there is, up to its edges.
    const qreal top = drag.frames().at("frame:" + target).top();
    drag.reorderDrag(a, model.sectionIds("all"), "all", top, top - 25, false);
    EXPECT_TRUE(drag.dropping(target));
    EXPECT_FALSE(drag.dropping(blockOf(a)));
    // The pointer is at 242. The midpoints of b (81), c (137) and d (193) are passed and e's (249)
    // is not, so a gets index 3 among the others. Being inside 162 to 280 is what moves it to the
    // second group.
    drag.reorderDrag(a, model.sectionIds("all"), "all", top + 80, top + 55, false);
    drag.reorderDrag(a, model.sectionIds("all"), "all", top + 80, top + 55, true);

    // The order is saved (a between d and e) and a joins the second group; the first, left
    // with one task, is gone.
    EXPECT_EQ(savedOrder(), (QStringList{b, c, d, a, e}));
    EXPECT_EQ(groupHolding(a)->id, second);
    EXPECT_FALSE(group(first));
}

TEST_F(DragTest, DroppingAMemberOutsideEveryBlockTakesItOutOfItsGroup)
{
    const QString a = dated("a", 11), b = dated("b", 12), c = dated("c", 13);
    const QString g = groupOf({b, c});
    layOut();
    // The block of b and c spans 50 to 168, so 10 is outside it, and it is above a's midpoint of
    // 25, which gives index 0.
    dragTo(c, 10); // above a
    EXPECT_EQ(savedOrder(), (QStringList{c, a, b}));
    EXPECT_FALSE(group(g)); // one member left: the group is deleted
    EXPECT_FALSE(groupHolding(b));
}

TEST_F(DragTest, DroppingAMemberInsideItsOwnBlockKeepsItsGroup)
{
    const QString a = dated("a", 11), b = dated("b", 12), c = dated("c", 13);
    const QString g = groupOf({a, b, c});
    layOut();
    // 100 is past b (81) but not c (137), and the block reaches down to 168.
    dragTo(a, 100); // below b, still inside the block
    EXPECT_EQ(savedOrder(), (QStringList{b, a, c}));
    // The saved order changes while the group's own list of ids stays as it was: the order on
    // screen does not come from taskIds.
    EXPECT_EQ(group(g)->taskIds, (QStringList{a, b, c}));
}

// Frames live in an ordered map: when two group blocks span the pointer, the first key wins.
TEST_F(DragTest, OverlappingBlocksResolveToTheFirstKey)
{
    const QStringList section{"t1", "t2", "t3", "t4"};
    // A block's key ends in the id of a task, which must be in the section for the block to count.
    // "elsewhere" is not, and "frame:bad" lacks these parts, so both are passed over although they
    // span every point tried here.
    drag.reportFrame("frame:g:zz:t3", QRectF(0, 0, 300, 200));
    drag.reportFrame("frame:g:aa:t1", QRectF(0, 100, 300, 200));
    drag.reportFrame("frame:g:mm:elsewhere", QRectF(0, 0, 300, 400));
    drag.reportFrame("frame:bad", QRectF(0, 0, 300, 400));
    drag.reorderDrag("t2", section, "all", 0, 0, false); // the drag measures these frames
    // Both aa (100 to 300) and zz (0 to 200) span 150, and aa sorts first although it was reported
    // second. At 50 only zz is left.
    EXPECT_EQ(drag.groupBlock(150, section), "g:aa:t1");
    EXPECT_EQ(drag.groupBlock(50, section), "g:zz:t3");
    EXPECT_EQ(drag.groupBlock(200, section), "g:aa:t1"); // both edges count
    EXPECT_EQ(drag.groupBlock(300, section), "g:aa:t1");
    // Just below aa's lower edge; the frames that still reach this far are the two that do not
    // count.
    EXPECT_FALSE(drag.groupBlock(300.5, section));
}

TEST_F(DragTest, ABlockFrameIsTheUnionOfItsBuiltPieces)
{
    drag.reportPiece("g:x:a", "", QRectF(0, 0, 300, 30));
    drag.reportPiece("g:x:a", "a", QRectF(0, 30, 300, 56));
    // The union runs from 0 to 30 + 56 = 86. It shrinks again as pieces are forgotten and goes
    // away with the last one, so no frame is left for a block that is not built.
    EXPECT_EQ(drag.frames().at("frame:g:x:a"), QRectF(0, 0, 300, 86));
    drag.forgetPiece("g:x:a", "");
    EXPECT_EQ(drag.frames().at("frame:g:x:a"), QRectF(0, 30, 300, 56));
    drag.forgetPiece("g:x:a", "a");
    EXPECT_FALSE(drag.frames().contains("frame:g:x:a"));
}

TEST_F(DragTest, LinkingTwoLooseTasksMakesANewGroupAndOpensItsName)
{
    const QString a = dated("a", 11), b = dated("b", 12);
    layOut();
    // The points are the start and the pointer. The pointer's y of 60 lies in row 1 (56 to 106),
    // which is b.
    drag.linkDrag(a, {270, 25}, {200, 60}, false);
    EXPECT_EQ(drag.linkTarget(), b);
    EXPECT_TRUE(drag.linkTargetShown());
    EXPECT_EQ(drag.linkTargetRect(), rowAt(1));
    drag.linkDrag(a, {270, 25}, {200, 60}, true);
    const auto g = groupHolding(a);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->name, "Нова група");
    EXPECT_EQ(g->taskIds, (QStringList{a, b}));
    // The new group starts in rename mode, which lives in the panel state and is told by the
    // group's id.
    EXPECT_EQ(state.renamingGroup(), g->id);
    EXPECT_FALSE(drag.link());
}

TEST_F(DragTest, LinkingOntoAGroupedTaskJoinsItsGroupWithoutRenaming)
{
    const QString a = dated("a", 11), b = dated("b", 12), c = dated("c", 13);
    const QString g = groupOf({b, c});
    layOut();
    // 120 lies in row 2 (112 to 162). Unlike a reorder, a link may end in its first call: the end
    // alone carries both points.
    drag.linkDrag(a, {270, 25}, {200, 120}, true); // onto c
    EXPECT_EQ(group(g)->taskIds, (QStringList{b, c, a}));
    EXPECT_FALSE(state.renamingGroup());
}

TEST_F(DragTest, LinksOntoItselfEmptySpaceOrADoneTaskGroupNothing)
{
    const QString a = dated("a", 11), b = dated("b", 12);
    const QString x = done("x");
    layOut();
    // Moves the done row away from the place layOut() gave it, to 280 to 330.
    drag.reportFrame(x, rowAt(5));
    // In turn: a itself (0 to 50), the gap between 50 and 56, far below every row, and the done
    // task at 300.
    const QPointF ends[] = {{200, 20}, {200, 53}, {200, 700}, {200, 56 * 5 + 20}};
    for (const QPointF& at : ends) {
        SCOPED_TRACE(testing::Message() << at.y());
        drag.linkDrag(a, {270, 25}, at, false);
        EXPECT_FALSE(drag.linkTarget());
        drag.linkDrag(a, {270, 25}, at, true);
        EXPECT_TRUE(store->groups().isEmpty());
        EXPECT_FALSE(drag.link());
    }
    Q_UNUSED(b);
}

TEST_F(DragTest, StagedScenesStartFromTheReportedFrames)
{
    const QString a = dated("a", 11), b = dated("b", 12), c = dated("c", 13);
    groupOf({b, c});
    layOut();

    // One scene is staged at a time; staging.reset() clears its flag before the next is set.
    staging.setSnapshotReorder(true);
    drag.stageDelayed();
    ASSERT_TRUE(drag.drag());
    EXPECT_EQ(drag.drag()->id, a);
    EXPECT_EQ(drag.drag()->key, "today");
    // Row a starts at its midpoint of 25 and is staged 120 further down.
    EXPECT_EQ(drag.drag()->y, 25 + 120);
    EXPECT_EQ(drag.drag()->dy, 120);
    staging.reset();

    staging.setSnapshotDropGroup(true);
    drag.stageDelayed();
    ASSERT_TRUE(drag.drag());
    EXPECT_EQ(drag.drag()->id, a);
    // The block's top edge is 56 - 6 = 50, and the pointer is put 70 below it, at 120, well inside
    // its span of 50 to 168.
    EXPECT_EQ(drag.drag()->y, 56 - 6 + 70);
    EXPECT_TRUE(drag.dropping(blockOf(b)));
    staging.reset();

    staging.setSnapshotLink(true);
    // The link scene is staged by a frame report, not by stageDelayed(), and only by one that
    // changes the frame.
    drag.reportFrame(a, rowAt(0)); // unchanged: nothing to stage on
    EXPECT_FALSE(drag.link());
    drag.reportFrame(a, rowAt(0).adjusted(0, 0, 0, 1));
    ASSERT_TRUE(drag.link());
    EXPECT_EQ(drag.link()->from, a);
    // The row is now 51 high, so its midpoint is 25.5. Both x values are counted back from its
    // right edge at 300.
    EXPECT_EQ(drag.link()->start, QPointF(300 - 56, 25.5));
    EXPECT_EQ(drag.link()->at, QPointF(300 - 120, 25.5 + 140));
}

TEST_F(DragTest, AWatchFollowsItsRow)
{
    const QStringList ids{dated("a", 11), dated("b", 12)};
    layOut();
    DragWatch watch;
    watch.setController(&drag);
    watch.setTaskId(ids[1]);
    // The spy is set up after the controller and the task id, so it counts only what the drag
    // causes.
    QSignalSpy changed(&watch, &DragWatch::changed);
    drag.reorderDrag(ids[0], ids, "all", 100, 75, false);
    EXPECT_EQ(watch.offset(), -56);
    EXPECT_EQ(changed.count(), 1);
    // The controller's drag has changed, but b's offset is still -56. The watch compares its own
    // values, so a row is not told of every pointer move.
    drag.reorderDrag(ids[0], ids, "all", 101, 76, false); // same shift: no signal
    EXPECT_EQ(changed.count(), 1);
    drag.linkDrag(ids[1], {}, {}, false);
    EXPECT_TRUE(watch.linking());
}

} // namespace
} // namespace moxiwell::test
