/*
 * Tests the logic of the sheet frame and its side buttons with no window or QML: which sheet a tap
 * leads to, how tall the card's body may be, and what the buttons show. The button tests join a
 * real PanelState to a SideButtonsModel; changes go in through either one and are read back from
 * the other. The model has to be given its state first, since without one its toggles do nothing.
 */
#include "app/window/panel_state.h"
#include "sheets/frame/sheet_frame.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moxiwell;

namespace {

constexpr auto none = std::nullopt;
constexpr auto categories = PanelSheet::Categories;
constexpr auto settings = PanelSheet::Settings;
constexpr auto history = PanelSheet::History;

} // namespace

TEST(SheetFrame, ASideButtonClosesItsOwnSheetAndOpensItInPlaceOfAnyOther)
{
    struct Case {
        std::optional<PanelSheet> current;
        PanelSheet tapped;
        std::optional<PanelSheet> expected;
    };
    const Case cases[] = {
        {none, categories, categories}, {categories, categories, none},
        {settings, categories, categories}, {categories, settings, settings},
        {settings, settings, none},     {history, settings, settings},
    };
    for (const Case& c : cases) {
        // The −1 standing for no sheet appears in the trace number alone; toggledSheet itself
        // receives the empty optional.
        SCOPED_TRACE(int(c.current.value_or(PanelSheet(-1))) * 10 + int(c.tapped));
        EXPECT_EQ(toggledSheet(c.current, c.tapped), c.expected);
    }
}

// Offered 600: the card's 56 above, 16 below, 2 × 18 padding, a 28-point header and the
// 14-point gap leave 450 for the body.
TEST(SheetFrame, TheBodyScrollsOnlyWhenTheContentDoesNotFit)
{
    struct Case {
        qreal offered;
        qreal content;
        bool scrolls;
        qreal body;
    };
    // The fixed parts take 150, so 900 offered leaves 750. Content of exactly that height still
    // fits and one point more scrolls; 100 offered would give −50, which becomes 0.
    const Case cases[] = {
        {600, 0, false, 0},     {600, 200, false, 200}, {600, 450, false, 450},
        {600, 451, true, 450},  {600, 2000, true, 450}, {900, 750, false, 750}, {900, 751, true, 750},
        {100, 10, true, 0}, // no room at all: the body is empty and scrolls
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered * 10000 + c.content);
        SheetCardLayout layout;
        layout.setOffered(c.offered);
        layout.setHeader(28);
        layout.setContent(c.content);
        EXPECT_EQ(layout.scrolls(), c.scrolls);
        EXPECT_EQ(layout.bodyHeight(), c.body);
    }
}

// The repeated 600 must stay silent, so the three calls give two signals. A signal for an
// unchanged value would make whatever listens lay itself out again for nothing.
TEST(SheetFrame, LayoutAnnouncesOnlyRealChanges)
{
    SheetCardLayout layout;
    QSignalSpy changed(&layout, &SheetCardLayout::changed);
    layout.setOffered(600);
    layout.setOffered(600);
    layout.setContent(100);
    EXPECT_EQ(changed.count(), 2);
}

class SideButtonsRules : public ::testing::Test {
protected:
    // Changes one field in a copy of the current geometry and sets the whole back, so the other
    // fields keep their values.
    void setWide(bool wide)
    {
        PanelGeometry g = state.geometry();
        g.wide = wide;
        state.setGeometry(g);
    }

    PanelState state{std::nullopt, 0};
    SideButtonsModel model;
};

TEST_F(SideButtonsRules, FollowTheSheetAndTheLayout)
{
    // The spy starts before the state is attached, so attaching counts as well: with Settings, the
    // wide layout and History that makes the four signals expected at the end.
    QSignalSpy changed(&model, &SideButtonsModel::changed);
    model.setPanelState(&state);
    EXPECT_FALSE(model.categoriesOn());
    EXPECT_FALSE(model.settingsOn());
    EXPECT_FALSE(model.wide());
    EXPECT_EQ(model.wideIcon(), "arrow.up.left.and.arrow.down.right");
    EXPECT_EQ(model.wideTip(), "На весь екран");

    state.setSheet(PanelSheet::Settings);
    EXPECT_FALSE(model.categoriesOn());
    EXPECT_TRUE(model.settingsOn());
    setWide(true);
    EXPECT_TRUE(model.wide());
    EXPECT_EQ(model.wideIcon(), "arrow.down.right.and.arrow.up.left");
    EXPECT_EQ(model.wideTip(), "Компактно");
    state.setSheet(PanelSheet::History); // no button of its own
    EXPECT_FALSE(model.categoriesOn());
    EXPECT_FALSE(model.settingsOn());
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(SideButtonsRules, ToggleOpensSwitchesAndCloses)
{
    model.setPanelState(&state);
    model.toggle(0);
    EXPECT_EQ(state.sheet(), PanelSheet::Categories);
    model.toggle(1);
    EXPECT_EQ(state.sheet(), PanelSheet::Settings);
    model.toggle(1);
    EXPECT_EQ(state.sheet(), std::nullopt);
    // The sheet is closed at this point, so an index wrongly accepted would show up as an open
    // sheet.
    model.toggle(2); // the history sheet has no side button
    model.toggle(-1);
    EXPECT_EQ(state.sheet(), std::nullopt);
}

TEST_F(SideButtonsRules, WideButtonCallsTheControllerOnlyOnceItIsInstalled)
{
    model.setPanelState(&state);
    model.toggleWide(); // nothing installed: nothing happens, nothing fails
    // The model reports the state's geometry and does not flip a flag of its own when the button
    // is pressed.
    EXPECT_FALSE(model.wide());
    int calls = 0;
    state.toggleWide = [&] { ++calls; };
    model.toggleWide();
    EXPECT_EQ(calls, 1);

    SideButtonsModel orphan; // no panel state at all
    orphan.toggleWide();
    orphan.toggle(0);
    EXPECT_FALSE(orphan.categoriesOn());
}
