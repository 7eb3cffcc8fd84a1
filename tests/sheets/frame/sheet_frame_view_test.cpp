// The sheet frame, the side buttons and the setting row, rendered offscreen: sizes and
// places read from the item tree, clicks sent to the window, PNGs for a person to look at.
#include "app/theme/palette.h"
#include "app/window/panel_state.h"
#include "support/render.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::OffscreenView;

namespace {

// Takes a point in window coordinates, rounds it to whole pixels and sends a left press and
// release there, so whatever item lies on top at that point gets the click, as with a real mouse.
void click(OffscreenView& view, const QPointF& at)
{
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, at.toPoint());
}

// Clicks the middle of the named item. The assertion leaves just this helper when the item is not
// found: the test is marked as failed but carries on with its next line.
void clickItem(OffscreenView& view, const QString& name)
{
    QQuickItem* item = view.find(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    click(view, view.rectOf(item).center());
}

// A sheet over a 700 × 620 card with `lines` rows of 40 points as its content.
const QByteArray sheetScene = R"(
    import QtQuick
    import Moxiwell.App.Theme
    import Moxiwell.Sheets.Frame
    Item {
        id: scene
        width: 700; height: 620
        property int lines: 3
        property string subtitle: ""
        property int closes: 0
        Rectangle { anchors.fill: parent; color: AppPalette.surface }
        Text { x: 24; y: 30; text: "Під аркушем"; font.pixelSize: 24; color: AppPalette.text }
        SheetCard {
            objectName: "sheet"
            anchors.fill: parent
            title: "Категорії"
            subtitle: scene.subtitle
            onCloseRequested: scene.closes++
            Repeater {
                model: scene.lines
                Rectangle {
                    required property int index
                    width: parent.width; height: 40; radius: 18
                    color: AppPalette.raised
                    Text { anchors.centerIn: parent; text: "рядок " + parent.index
                           color: AppPalette.text }
                }
            }
        }
    })";

// The palette is one shared object that outlives a test, so it is put back to dark after each one,
// even when an assertion ended the test early. Without that, a test that switched to light would
// change the colours of the next test's dark pictures.
class SheetFrameView : public ::testing::Test {
protected:
    void TearDown() override { Palette::instance()->setLight(false); }
    OffscreenView view{QSize(700, 620)};
};

} // namespace

TEST_F(SheetFrameView, ShortContentSitsInACardAsTallAsItNeeds)
{
    ASSERT_TRUE(view.load(sheetScene, {{"subtitle", "3 · підзаголовок"}}));
    ASSERT_TRUE(view.render());
    const QRectF card = view.rectOf(view.find("sheetCard"));
    // The header is reached as the parent of the close button, so moving the button into another
    // item would measure the wrong thing. Its height is read rather than fixed because it depends
    // on the text.
    const QRectF header = view.rectOf(view.find("sheetClose")->parentItem());
    // The card is 600 wide and centred in the 700 of the scene: (700 − 600) / 2 = 50 on the left.
    EXPECT_EQ(card.width(), 600);
    EXPECT_EQ(card.x(), 50);
    EXPECT_EQ(card.y(), 56);
    // header, 14, three rows of 40 with two gaps of 14, padding 18 above and below
    EXPECT_EQ(card.height(), 18 + header.height() + 14 + 3 * 40 + 2 * 14 + 18);
    // With nothing to scroll, the pill is hidden and the list does not react to dragging either,
    // so short content cannot be pulled out of place.
    EXPECT_FALSE(view.find("sheet")->property("scrolls").toBool());
    EXPECT_FALSE(view.find("sheetScrollPill")->isVisible());
    EXPECT_FALSE(view.find("sheetScroll")->property("interactive").toBool());

    // The subtitle sits 2 points under the title.
    const QRectF title = view.rectOf(view.find("sheetTitle"));
    const QRectF subtitle = view.rectOf(view.find("sheetSubtitle"));
    EXPECT_TRUE(view.find("sheetSubtitle")->isVisible());
    EXPECT_EQ(subtitle.top(), title.bottom() + 2);
    EXPECT_TRUE(view.writePng("sheet_card_short_dark"));
    Palette::instance()->setLight(true);
    // The new colours need another pass through the scene before the picture is written.
    ASSERT_TRUE(view.render());
    EXPECT_TRUE(view.writePng("sheet_card_short_light"));
}

TEST_F(SheetFrameView, TallContentScrollsInsideTheCardWithThePill)
{
    // Twenty rows of 40 with 19 gaps of 14 make 1066 points, far more than a 620-point scene can
    // hold. The card then grows down to its limit, 16 above the bottom edge, and the rest scrolls.
    ASSERT_TRUE(view.load(sheetScene, {{"lines", 20}}));
    ASSERT_TRUE(view.render());
    const QRectF card = view.rectOf(view.find("sheetCard"));
    EXPECT_TRUE(view.find("sheet")->property("scrolls").toBool());
    EXPECT_TRUE(view.find("sheetScrollPill")->isVisible());
    EXPECT_EQ(card.bottom(), 620 - 16);
    EXPECT_FALSE(view.find("sheetSubtitle")->isVisible()) << "no subtitle: only the title";

    // Growing room: the same content fits once the card is given enough height.
    view.root()->setHeight(2000);
    // The root item and the window are both resized, and the render that follows lets the layout
    // settle before the flag is read. Going back to 620 makes the content scroll again, which the
    // picture below needs.
    view.window().resize(700, 2000);
    ASSERT_TRUE(view.render());
    EXPECT_FALSE(view.find("sheet")->property("scrolls").toBool());
    view.root()->setHeight(620);
    view.window().resize(700, 620);
    ASSERT_TRUE(view.render());

    QQuickItem* scroll = view.find("sheetScroll");
    // An offset of 200 is well inside the range, as more than 500 points of the content lie below
    // the visible part, so the picture shows rows cut at both ends.
    scroll->setProperty("contentY", 200);
    ASSERT_TRUE(view.render());
    EXPECT_TRUE(view.writePng("sheet_card_scrolling_dark"));
}

TEST_F(SheetFrameView, BackdropAndCloseButtonCloseButTheCardDoesNot)
{
    ASSERT_TRUE(view.load(sheetScene));
    ASSERT_TRUE(view.render());
    // The card spans x from 50 to 650 and starts at y 56, so (300, 150) falls on it and x = 20
    // falls beside it. Both clicks are sent before the count is read: a total of 1 means that just
    // one of them asked to close.
    click(view, {300, 150}); // inside the card
    click(view, {20, 300});  // on the backdrop beside the card
    EXPECT_EQ(view.root()->property("closes").toInt(), 1);
    clickItem(view, "sheetClose");
    // The sheet merely asks to be closed and the scene counts the requests. It stays in place
    // after the backdrop click, which is why its close button can still be clicked.
    EXPECT_EQ(view.root()->property("closes").toInt(), 2);
}

TEST_F(SheetFrameView, SideButtonsToggleSheetsAndShowTheLayout)
{
    PanelState state(std::nullopt, 0);
    int wideCalls = 0;
    state.toggleWide = [&] { ++wideCalls; };
    ASSERT_TRUE(view.load(R"(
        import QtQuick
        import Moxiwell.App.Theme
        import Moxiwell.App.Window
        import Moxiwell.Sheets.Frame
        Rectangle {
            width: 260; height: 60
            color: AppPalette.surface
            required property PanelState panel
            SideButtons { x: 12; y: 10; width: 236; state: parent.panel }
        })",
                          {{"panel", QVariant::fromValue(&state)}}));
    ASSERT_TRUE(view.render());

    const QRectF categories = view.rectOf(view.find("categoriesButton"));
    const QRectF settings = view.rectOf(view.find("settingsButton"));
    const QRectF wide = view.rectOf(view.find("wideButton"));
    // The categories button takes what the two fixed buttons and the gaps leave: 236 − 88 − 16 =
    // 132. Together, 132 + 8 + 44 + 8 + 44 fills the 236 again.
    EXPECT_EQ(categories.size(), QSizeF(236 - 2 * 44 - 2 * 8, 40));
    EXPECT_EQ(settings.size(), QSizeF(44, 40));
    EXPECT_EQ(wide.size(), QSizeF(44, 40));
    EXPECT_EQ(settings.left(), categories.right() + 8);
    EXPECT_EQ(wide.left(), settings.right() + 8);
    EXPECT_EQ(view.find("categoriesButton")->property("tip").toString(), "");
    EXPECT_EQ(view.find("settingsButton")->property("tip").toString(), "Налаштування");
    EXPECT_EQ(view.find("wideButton")->property("tip").toString(), "На весь екран");
    EXPECT_TRUE(view.writePng("side_buttons_compact_dark"));

    // Three clicks walk through the toggle: the first opens a sheet, the second replaces it
    // without closing it first, and the third, on the button of the open sheet, closes it.
    clickItem(view, "categoriesButton");
    EXPECT_EQ(state.sheet(), PanelSheet::Categories);
    clickItem(view, "settingsButton");
    EXPECT_EQ(state.sheet(), PanelSheet::Settings);
    ASSERT_TRUE(view.render());
    EXPECT_TRUE(view.find("settingsButton")->property("on").toBool());
    EXPECT_FALSE(view.find("categoriesButton")->property("on").toBool());
    clickItem(view, "settingsButton");
    EXPECT_EQ(state.sheet(), std::nullopt);

    clickItem(view, "wideButton");
    EXPECT_EQ(wideCalls, 1);
    // Works on a copy of the geometry so that just the wide flag changes. The categories sheet is
    // opened as well, so that the pictures show two buttons lit.
    PanelGeometry g = state.geometry();
    g.wide = true;
    state.setGeometry(g);
    state.setSheet(PanelSheet::Categories);
    ASSERT_TRUE(view.render());
    EXPECT_TRUE(view.find("wideButton")->property("on").toBool());
    EXPECT_EQ(view.find("wideButton")->property("tip").toString(), "Компактно");
    QTest::qWait(250); // the colours' short animation
    EXPECT_TRUE(view.writePng("side_buttons_wide_dark"));
    Palette::instance()->setLight(true);
    ASSERT_TRUE(view.render());
    // Switching the palette sets off the colour animation again, so the light picture waits too;
    // taken at once it could show colours halfway between the two.
    QTest::qWait(250);
    EXPECT_TRUE(view.writePng("side_buttons_wide_light"));
}

// Puts a row with a short subtitle and one with a very long subtitle under each other, to compare
// their heights and to see where the icon and the control end up once the text wraps.
TEST_F(SheetFrameView, SettingRowWrapsALongSubtitleAndKeepsItsEndsCentred)
{
    ASSERT_TRUE(view.load(R"(
        import QtQuick
        import Moxiwell.App.Controls
        import Moxiwell.App.Theme
        import Moxiwell.Sheets.Frame
        Rectangle {
            id: scene
            width: 564; height: 300
            property real rowWidth: 564
            color: AppPalette.background
            Column {
                x: 0; y: 10; width: scene.rowWidth; spacing: 6
                SettingRow {
                    objectName: "shortRow"
                    width: parent.width
                    icon: "bell.fill"; title: "Сповіщення"; subtitle: "дозволено"
                    PillButtonStyle { text: "Системні налаштування" }
                }
                SettingRow {
                    objectName: "longRow"
                    width: parent.width
                    icon: "externaldrive"; title: "Дані"
                    subtitle: "Файл бази даних лежить у теці користувача; його шлях дуже довгий і не вміщується в один рядок: /home/user/.local/share/Orbel/orbel.db"
                    PillButtonStyle { objectName: "longTrailing"; text: "Показати" }
                }
            }
        })"));
    ASSERT_TRUE(view.render());
    QQuickItem* shortRow = view.find("shortRow");
    QQuickItem* longRow = view.find("longRow");
    // Both rows hold a settingLabel, so the search starts from the row itself; a search of the
    // whole view by that name could return the other row's label.
    const qreal shortLabel = shortRow->findChild<QQuickItem*>("settingLabel")->height();
    // The content counts as at least 32 high, with 24 of padding in all: a label of 20 gives a row
    // of 56, and one of 40 gives 64.
    EXPECT_EQ(shortRow->height(), std::max<qreal>(32, shortLabel) + 24);
    EXPECT_GT(longRow->height(), shortRow->height());

    const QRectF row = view.rectOf(longRow);
    const QRectF tile = view.rectOf(longRow->findChild<QQuickItem*>("settingIcon"));
    const QRectF label = view.rectOf(longRow->findChild<QQuickItem*>("settingLabel"));
    const QRectF trailing = view.rectOf(longRow->findChild<QQuickItem*>("longTrailing"));
    // The icon and the control are centred on the row, not on the first line of text, so they move
    // down together as the subtitle grows.
    EXPECT_EQ(tile.center().y(), row.center().y());
    EXPECT_EQ(trailing.center().y(), row.center().y());
    EXPECT_EQ(trailing.right(), row.right() - 12);
    EXPECT_GE(trailing.left() - label.right(), 8);
    EXPECT_TRUE(view.writePng("setting_rows_dark"));

    // A very narrow card still keeps 8 points between label and control.
    view.root()->setProperty("rowWidth", 220);
    // The rows take their width from the column, which follows rowWidth. The rectangles read
    // earlier are plain copies of the old places, so the label and the control are measured anew
    // after this render.
    ASSERT_TRUE(view.render());
    const QRectF narrowLabel = view.rectOf(longRow->findChild<QQuickItem*>("settingLabel"));
    const QRectF narrowTrailing = view.rectOf(longRow->findChild<QQuickItem*>("longTrailing"));
    EXPECT_GE(narrowTrailing.left() - narrowLabel.right(), 8);
    Palette::instance()->setLight(true);
    ASSERT_TRUE(view.render());
    EXPECT_TRUE(view.writePng("setting_rows_narrow_light"));
}
