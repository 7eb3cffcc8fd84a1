#include "app/window/panel_state.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moxiwell;

TEST(PanelState, FreshStateShowsTodayWithNothingOpen)
{
    const PanelState s(std::nullopt, 1234);
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(s.geometry(), PanelGeometry::fromScreen(std::nullopt));
    EXPECT_EQ(s.tab(), Tab::Today);
    EXPECT_FALSE(s.projectFilter() || s.expanded() || s.renamingGroup() || s.calendarEditing()
                 || s.calendarDay() || s.sheet() || s.justDone());
    EXPECT_TRUE(s.selected().isEmpty());
    EXPECT_EQ(s.calendarAnchor(), 1234);
    EXPECT_EQ(s.openCount(), 0);
    EXPECT_EQ(s.cardDrawn(), QSizeF(0, 0));
    EXPECT_FALSE(s.healing() || s.worldOpen() || s.worldPage() || s.dragOutside());
    EXPECT_FALSE(s.toggleWide || s.openWorld || s.dragTask || s.pinTask || s.closeWorld);
}

TEST(PanelState, GeometryOfTheMainScreen)
{
    const ScreenInfo screen{.frame = QRectF(0, 0, 1920, 1080),
                            .visibleFrame = QRectF(0, 0, 1920, 1050)};
    const PanelState s(screen, 0);
    EXPECT_EQ(s.geometry().topInset, 30);
    EXPECT_EQ(s.geometry().screenSize, QSizeF(1920, 1080));
}

TEST(PanelState, ChangeSignalsFireOncePerRealChange)
{
    PanelState s(std::nullopt, 0);
    QSignalSpy filter(&s, &PanelState::projectFilterChanged);
    s.setProjectFilter(QStringLiteral("p1"));
    s.setProjectFilter(QStringLiteral("p1"));
    s.setProjectFilter(std::nullopt);
    EXPECT_EQ(filter.count(), 2);

    QSignalSpy done(&s, &PanelState::justDoneChanged);
    s.setJustDone(JustDone{.id = "t1", .title = "Milk"});
    s.setJustDone(JustDone{.id = "t1", .title = "Milk"});
    s.setJustDone(JustDone{.id = "t1", .title = "Bread"});
    EXPECT_EQ(done.count(), 2);
    EXPECT_NE((JustDone{.id = "t1", .title = "Milk"}), (JustDone{.id = "t1", .title = "Bread"}));
}

TEST(PanelState, ViewsWriteThroughProperties)
{
    PanelState s(std::nullopt, 0);
    s.setProperty("projectFilter", QStringLiteral("p1"));
    EXPECT_EQ(s.projectFilter(), QStringLiteral("p1"));
    s.setProperty("projectFilter", QString());
    EXPECT_FALSE(s.projectFilter());

    s.setProperty("sheet", 2);
    EXPECT_EQ(s.sheet(), PanelSheet::History);
    s.setProperty("sheet", -1);
    EXPECT_FALSE(s.sheet());

    s.setProperty("tab", rawValue(Tab::Calendar));
    EXPECT_EQ(s.tab(), Tab::Calendar);
    s.setProperty("tab", 99); // no such tab: unchanged
    EXPECT_EQ(s.tab(), Tab::Calendar);

    s.setProperty("selected", QStringList{"b", "a", "b"});
    EXPECT_EQ(s.selected(), (QSet<QString>{"a", "b"}));
    EXPECT_EQ(s.property("selected").toStringList(), (QStringList{"a", "b"}));

    s.setProperty("calendarDay", QVariant::fromValue<qint64>(86'400'000));
    EXPECT_EQ(s.calendarDay(), 86'400'000);
    s.setProperty("calendarDay", QVariant());
    EXPECT_FALSE(s.calendarDay());

    EXPECT_TRUE(s.property("justDone").isNull());
}

TEST(PanelState, RequestsRunTheInstalledCallbacks)
{
    PanelState s(std::nullopt, 0);
    s.requestToggleWide(); // absent: nothing
    QStringList calls;
    s.dragTask = [&](const QString& id, bool ended) {
        calls << id + (ended ? ":end" : ":move");
    };
    s.pinTask = [&](const QString& id) { calls << "pin " + id; };
    s.requestDragTask("t1", false);
    s.requestDragTask("t1", true);
    s.requestPinTask("t2");
    EXPECT_EQ(calls, (QStringList{"t1:move", "t1:end", "pin t2"}));
}
