// The three tiles rendered offscreen, empty and busy, in both appearances.
#include "app/theme/palette.h"
#include "panel/tiles/tile_model.h"
#include "support/kyiv.h"
#include "support/render.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// The sizes add up to the 756 by 200 view the tests open: three tiles of 236 with four gaps of 12,
// and the tallest tile, 176, with 12 above and below. The model is a required property, so each
// load has to pass it in.
const QByteArray scene = R"(
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Panel.Tiles
Rectangle {
    id: root
    required property TileModel tiles
    width: 3 * 236 + 4 * 12
    height: 176 + 24
    color: AppPalette.surface
    Row {
        x: 12; y: 12
        spacing: 12
        TodayTile { width: 236; height: 150; tiles: root.tiles; background: AppPalette.background }
        NextTile { width: 236; height: 150; tiles: root.tiles; background: AppPalette.background }
        ForestTile { objectName: "forestTile"; width: 236; height: 176; tiles: root.tiles; background: AppPalette.background }
    }
}
)";

// Gives each test its own in-memory store with a model already attached, at a fixed time, so the
// texts on the tiles can be compared exactly.
class TilesView : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.setStore(&store);
    }
    void TearDown() override { Palette::instance()->setLight(false); }

    // The forest tile's header text at its right end.
    static QQuickItem* forestTrailing(OffscreenView& view)
    {
        // The search starts at the forest tile, so an item of the same name in another tile can't
        // be picked up.
        return view.find("forestTile")->findChild<QQuickItem*>(QStringLiteral("tileTrailing"));
    }

    QString text(OffscreenView& view, const char* name)
    {
        // An item that isn't found yields a marker text, so the comparison fails with a readable
        // message instead of a null pointer.
        QQuickItem* item = view.find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }

    // The order of these members matters: the store is built from the calendar and reads the time
    // through its callback, so both come before it. The model comes last and is therefore
    // destroyed before the store it points to.
    Calendar cal = kyiv();
    qint64 now = local(cal, 2026, 3, 12, 10, 0);
    Store store{QStringLiteral(":memory:"), cal, [this] { return now; }};
    TileModel model;
};

} // namespace

TEST_F(TilesView, NothingToDo)
{
    OffscreenView view(QSize(756, 200));
    ASSERT_TRUE(view.load(scene, {{"tiles", QVariant::fromValue(&model)}}));
    ASSERT_TRUE(view.render());
    EXPECT_EQ(text(view, "todayRemaining"), "0");
    EXPECT_EQ(text(view, "todayCaption"), "все зроблено");
    EXPECT_EQ(view.find("todayRing")->property("label").toString(), "0/0");
    // With no timed task ahead the tile shows fixed texts in place of a time and a title, and
    // hides the countdown.
    EXPECT_EQ(text(view, "nextTime"), "Вільно");
    EXPECT_EQ(text(view, "nextTitle"), "нічого з часом попереду");
    EXPECT_FALSE(view.find("nextCountdown")->isVisible());
    EXPECT_FALSE(forestTrailing(view)->isVisible()); // streak 0
    EXPECT_EQ(text(view, "forestWeek"), "0 дерев цього тижня");
    EXPECT_TRUE(view.writePng("tiles-empty"));
}

TEST_F(TilesView, BusyDayInBothAppearances)
{
    const QString work = *store.saveProject(std::nullopt, "Робота", "#3B82F6", "briefcase");
    // Long enough to need more than two lines in a tile 236 wide, and due first, so it is the one
    // the next tile shows.
    store.addTask(Capture{.title = "Узгодити з бухгалтерією квартальний звіт, надіслати його "
                                   "керівникові відділу та отримати підпис до кінця дня",
                          .dueAt = local(cal, 2026, 3, 12, 10, 45), .projectId = work});
    store.addTask(Capture{.title = "<i>Купити</i> молоко", .dueAt = local(cal, 2026, 3, 12, 18, 0)});
    // The last millisecond of the day: it must still count as today, which makes three tasks left.
    store.addTask(Capture{.title = "Прибрати", .dueAt = local(cal, 2026, 3, 12, 23, 59, 59) + 999});
    // It has no due time, yet counts for today because it is completed today, giving 1 of 4 on the
    // ring.
    const QString done = *store.addTask(Capture{.title = "Зарядка"});
    store.setDone(done, true);

    // The tasks are stored once and both passes read the same model, so the expected texts are the
    // same in each. The appearance is set before the view loads, and each pass opens a new view.
    for (bool light : {false, true}) {
        Palette::instance()->setLight(light);
        OffscreenView view(QSize(756, 200));
        ASSERT_TRUE(view.load(scene, {{"tiles", QVariant::fromValue(&model)}}));
        ASSERT_TRUE(view.render());
        EXPECT_EQ(text(view, "todayRemaining"), "3");
        EXPECT_EQ(view.find("todayRing")->property("label").toString(), "1/4");
        EXPECT_EQ(text(view, "nextTime"), "10:45");
        EXPECT_EQ(text(view, "nextCountdown"), "через 45 хв");
        // The time takes the colour of the task's category, which stays the same in light and
        // dark.
        EXPECT_EQ(view.find("nextTime")->property("color").value<QColor>(), QColor("#3B82F6"));
        // A title of three lines and more is cut after two.
        QQuickItem* title = view.find("nextTitle");
        EXPECT_EQ(title->property("lineCount").toInt(), 2);
        EXPECT_TRUE(title->property("truncated").toBool());
        EXPECT_TRUE(forestTrailing(view)->isVisible());
        EXPECT_EQ(forestTrailing(view)->property("text").toString(), "1 дн. поспіль");
        EXPECT_EQ(text(view, "forestWeek"), "1 дерево цього тижня");
        // Each appearance has its own file name, so the second picture doesn't overwrite the
        // first.
        EXPECT_TRUE(view.writePng(light ? "tiles-busy-light" : "tiles-busy-dark"));
    }
}
