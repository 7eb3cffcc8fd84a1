// The tap-versus-drag decision of the task row and of its link handle.
#include "panel/row/drag_gesture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

using namespace moxiwell;

namespace {

// One press: the moves, then how it ends; what the gesture reports.
struct Case {
    const char* name;
    DragGesture::Kind kind;
    std::vector<QPointF> moves;
    bool cancelled;
    int taps;
    int steps;      // reports while moving
    QPointF endsAt; // the last report's location (ended true), when it dragged
};

} // namespace

TEST(DragGesture, ATapOrADragByTheDistanceFromThePress)
{
    using K = DragGesture::Kind;
    const Case cases[] = {
        {"row: 5 points is still a tap", K::Row, {{3, 4}}, false, 1, 0, {}},
        {"row: 6 points starts the drag", K::Row, {{6, 0}, {9, 0}}, false, 0, 2, {12, 0}},
        {"row: back under the threshold it keeps dragging", K::Row, {{0, 7}, {0, 1}}, false, 0,
         2, {12, 0}},
        {"link: 2 points starts the drag", K::Link, {{1.5, 1.5}}, false, 0, 1, {12, 0}},
        {"link: 1.4 points is a tap", K::Link, {{1, 1}}, false, 1, 0, {}},
        {"cancelled drag ends where it was last reported", K::Row, {{8, 0}}, true, 0, 1,
         {8, 0}},
        {"cancelled press is neither", K::Row, {{1, 0}}, true, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragGesture gesture;
        gesture.setKind(c.kind);
        QSignalSpy taps(&gesture, &DragGesture::tapped);
        QSignalSpy steps(&gesture, &DragGesture::dragged);
        gesture.press({0, 0});
        for (const QPointF& at : c.moves)
            gesture.move(at);
        EXPECT_EQ(steps.size(), c.steps);
        if (c.cancelled)
            gesture.cancel();
        else
            gesture.release({12, 0});
        EXPECT_EQ(taps.size(), c.taps);
        EXPECT_FALSE(gesture.dragging());
        if (c.steps == 0) {
            EXPECT_EQ(steps.size(), 0);
            continue;
        }
        ASSERT_EQ(steps.size(), c.steps + 1);
        const QList<QVariant> last = steps.last();
        EXPECT_EQ(last.at(0).toPointF(), QPointF(0, 0));
        EXPECT_EQ(last.at(1).toPointF(), c.endsAt);
        EXPECT_EQ(last.at(2).toPointF(), c.endsAt);
        EXPECT_TRUE(last.at(3).toBool());
        for (qsizetype i = 0; i + 1 < steps.size(); ++i)
            EXPECT_FALSE(steps.at(i).at(3).toBool()) << "ended only once, at the end";
    }
}

// Moves and releases without a press (a press taken by a control above) do nothing.
TEST(DragGesture, NothingWithoutAPress)
{
    DragGesture gesture;
    QSignalSpy taps(&gesture, &DragGesture::tapped);
    QSignalSpy steps(&gesture, &DragGesture::dragged);
    gesture.move({20, 0});
    gesture.release({20, 0});
    gesture.press({0, 0});
    gesture.release({0, 0});
    gesture.release({0, 0});
    EXPECT_EQ(taps.size(), 1);
    EXPECT_EQ(steps.size(), 0);
}
