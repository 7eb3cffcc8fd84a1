/*
 * Checks the scroll pill from its arithmetic up to its place on screen. A pure function turns
 * offset, content and track height into a position and a length; the state object takes the same
 * values through setters, signals changes of the result and stays active while the offset moves;
 * the QML overlay draws the pill. The activity test runs in real time and must keep the event loop
 * turning.
 */
#include "app/controls/scroll_pill.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;

TEST(PillGeometry, Cases)
{
    struct Case {
        const char* name;
        qreal offset, content, height;
        std::optional<PillGeometry> expected;
    };
    // The length is the track's share of the content, at least 28, and the position is the
    // scrolled fraction of the room left. At offset 9900 of 10000 the share is 1, raised to 28,
    // and the pill ends at 100 - 28 = 72. Overscroll is clamped first: 500 counts as the largest
    // offset, 100.
    const Case cases[] = {
        {"content shorter than the track", 0, 60, 100, std::nullopt},
        {"content as tall as the track", 0, 100, 100, std::nullopt},
        {"content one point taller", 0, 101, 100, std::nullopt},
        {"just over one point taller", 0, 101.5, 100, PillGeometry{0, 100 * 100 / 101.5}},
        {"no track", 0, 200, 0, std::nullopt},
        {"negative track", 0, 200, -8, std::nullopt},
        {"twice the track, top", 0, 200, 100, PillGeometry{0, 50}},
        {"twice the track, middle", 50, 200, 100, PillGeometry{25, 50}},
        {"twice the track, bottom", 100, 200, 100, PillGeometry{50, 50}},
        {"overscroll above the top", -30, 200, 100, PillGeometry{0, 50}},
        {"overscroll beyond the end", 500, 200, 100, PillGeometry{50, 50}},
        {"very long content", 9900, 10000, 100, PillGeometry{72, 28}},
        {"short track keeps the minimum", 0, 40, 20, PillGeometry{0, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = pillGeometry(c.offset, c.content, c.height, 28);
        // Must stop the test on a mismatch, since the lines below read the expected value whenever
        // there is a result.
        ASSERT_EQ(g.has_value(), c.expected.has_value());
        if (g) {
            EXPECT_DOUBLE_EQ(g->position, c.expected->position);
            EXPECT_DOUBLE_EQ(g->length, c.expected->length);
        }
    }
}

TEST(ScrollPillState, MovementKeepsItActiveUntilItRestsForTheQuietTime)
{
    ScrollPillState state;
    state.setQuietMs(400);
    state.setTrackHeight(100);
    state.setContent(200);
    EXPECT_FALSE(state.active());

    QSignalSpy active(&state, &ScrollPillState::activeChanged);
    // Three waits of 250 ms add up to 750, well over the quiet time of 400, so the state stays
    // active only if each movement starts the quiet time afresh. The single signal afterwards
    // shows that it did not drop in between.
    for (int step = 1; step <= 3; ++step) {
        state.setOffset(step * 10);
        QTest::qWait(250); // less than the quiet time since the last movement
        EXPECT_TRUE(state.active());
    }
    EXPECT_EQ(active.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state.active(); }, 2000));
    EXPECT_EQ(active.size(), 2);
}

TEST(ScrollPillState, GeometryIsSignalledOnlyWhenItChanges)
{
    ScrollPillState state;
    QSignalSpy geometry(&state, &ScrollPillState::geometryChanged);
    state.setTrackHeight(100);
    state.setContent(80); // still no pill
    EXPECT_EQ(geometry.size(), 0);
    state.setContent(200);
    EXPECT_EQ(geometry.size(), 1);
    EXPECT_TRUE(state.shown());
    // Clamped to offset 0, which gives position 0 and length 50 as before, so neither call may
    // signal.
    state.setOffset(-20); // overscroll: the pill stays at the top
    state.setOffset(0);
    EXPECT_EQ(geometry.size(), 1);
}

TEST(ScrollPill, OverlayPlacesThePillBesideTheView)
{
    QQmlEngine engine;
    // The controls module is loaded from the resources built into the program, under the prefix Qt
    // uses for QML modules.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Moxiwell.App.Controls
        Item {
            width: 200; height: 108
            ScrollPill { anchors.fill: parent; content: 200; offset: 100; color: "black" }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* overlay = qobject_cast<QQuickItem*>(root.get())->childItems().first();
    QQuickItem* pill = nullptr;
    // Leaves the overlay's last child item in `pill`, or null if it has none.
    for (QQuickItem* child : overlay->childItems())
        pill = child;
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->x(), 206); // 6 beyond the trailing edge
    EXPECT_EQ(pill->y(), 54);  // bottom of a track of 108 - 8, inset 4
    EXPECT_EQ(pill->width(), 4);
    // Half of the track of 100, because the content of 200 is twice as long; at offset 100, the
    // end, the pill fills the lower half.
    EXPECT_EQ(pill->height(), 50);
}
