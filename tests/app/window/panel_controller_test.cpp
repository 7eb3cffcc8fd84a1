/*
 * Drives one controller through a fake platform and a manual scheduler to check when the panel
 * opens, closes, changes screens and replaces its window. Platform signals and direct calls go in;
 * the state, the fake windows' logs and the captured lines show the result. Some delayed steps
 * look at the state again when they fall due, which is why several tests reopen the panel while a
 * step is pending. The last tests cover the web view's creation, steps that outlast the
 * controller, and callbacks from the state and the world.
 */
#include "app/window/panel_controller.h"
#include "app/window/fake_panel_platform.h"

#include <QSignalSpy>

#include <cstdlib>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Raised by 100, so its top edge is at 1180 and a frame worked out from the size alone would be
// wrong.
const ScreenInfo rightScreen = plainScreen(QRectF(1440, 100, 1920, 1080));
const QRectF compact(88, 248, 1264, 652);

class PanelControllerTest : public PanelFixture {
protected:
    // The callback is handed over before reloads is initialised, so it may run only after
    // construction; the first call is expected from show().
    PanelControllerTest() : PanelFixture([this] { ++reloads; }) {}

    // The position is set before the signal, which carries none, so a listener has to ask the
    // platform for it.
    void hoverAt(QPointF p)
    {
        platform.pointerAt = p;
        emit platform.pointerMoved();
    }

    int reloads = 0;
};

} // namespace

TEST_F(PanelControllerTest, ShowOpensAtTheTopCentreAndTakesTheKeyboard)
{
    controller->show();
    EXPECT_TRUE(state().isOpen());
    EXPECT_EQ(state().openCount(), 1);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(window().frame, compact);
    EXPECT_FALSE(window().frames.back().second); // set without display
    EXPECT_EQ(window().keyed, 1);
    EXPECT_TRUE(controller->outsideMonitorsInstalled());
    EXPECT_EQ(log.lines().first(), "show (was open: false)");
}

TEST_F(PanelControllerTest, ShowingAgainRecentresResetsWideAndReloads)
{
    controller->show();
    controller->toggleWide();
    ASSERT_TRUE(state().geometry().wide);
    platform.screenList = {mainScreen, rightScreen};
    platform.pointerAt = {2000, 600};
    controller->show();
    EXPECT_FALSE(state().geometry().wide);
    EXPECT_EQ(state().geometry().screenSize, QSizeF(1920, 1080));
    // Centred on the second screen: x is 1440 + (1920 − 1264) / 2, and y is 100 + 1080 − 652 =
    // 528.
    EXPECT_EQ(window().frame, QRectF(1440 + 328, 528, 1264, 652));
    EXPECT_EQ(state().openCount(), 2);
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(log.count("show (was open: true)"), 1);
    EXPECT_EQ(platform.listeners(&PanelPlatform::mouseDownOutside), 1); // never stacked
}

TEST_F(PanelControllerTest, ScreenChoice)
{
    platform.screenList = {mainScreen, rightScreen};
    platform.pointerAt = {-500, -500};
    controller->show();
    EXPECT_EQ(window().frame, compact) << "pointer outside every screen: the main screen";

    // With no main screen to fall back on, show() still logs its line, hence the count of 2, but
    // opens nothing.
    platform.screenList.clear();
    platform.main.reset();
    controller->hide();
    scheduler.advance(1000);
    controller->show();
    EXPECT_FALSE(state().isOpen()) << "no screen at all: nothing shown";
    EXPECT_EQ(log.count("show (was open: false)"), 2);
}

TEST_F(PanelControllerTest, HoverDwellOpensAndLeavingCancels)
{
    controller->setHoverEnabled(true);
    // The hover band is the screen's top 3 points, 100 to either side of the centre: y from 897, x
    // from 620 to 820. Entering it starts a dwell of 250 ms.
    hoverAt({720, 899});
    scheduler.advance(249);
    EXPECT_FALSE(state().isOpen());
    hoverAt({730, 898}); // still in the zone: the dwell goes on, not restarted
    scheduler.advance(1);
    EXPECT_TRUE(state().isOpen());
    EXPECT_EQ(log.count("notch hover"), 1);
    EXPECT_FALSE(controller->hoverPending());

    controller->hide();
    scheduler.advance(1000);
    hoverAt({720, 899});
    scheduler.advance(200);
    hoverAt({720, 800}); // left the band
    scheduler.advance(1000);
    EXPECT_FALSE(state().isOpen());
    EXPECT_EQ(log.count("notch hover"), 1);
}

TEST_F(PanelControllerTest, HoverWhileOpenCancelsThePendingDwell)
{
    controller->setHoverEnabled(true);
    hoverAt({720, 899});
    controller->show();
    // A dwell began before show(). None may be left after a move with the panel open, or it could
    // show the panel again and raise openCount to 2.
    hoverAt({720, 899});
    EXPECT_FALSE(controller->hoverPending());
    scheduler.advance(1000);
    EXPECT_EQ(state().openCount(), 1);
}

TEST_F(PanelControllerTest, HoverMonitorFollowsTheSetting)
{
    controller->setHoverEnabled(true);
    // Repeating the setting must not connect a second time, or each pointer move would be handled
    // twice.
    controller->setHoverEnabled(true);
    EXPECT_EQ(platform.listeners(&PanelPlatform::pointerMoved), 1);
    controller->setHoverEnabled(false);
    EXPECT_EQ(platform.listeners(&PanelPlatform::pointerMoved), 0);
    hoverAt({720, 899});
    scheduler.advance(1000);
    EXPECT_FALSE(state().isOpen());
}

TEST_F(PanelControllerTest, HideOrdersOutAfterItsGuard)
{
    controller->show();
    controller->hide();
    EXPECT_FALSE(state().isOpen());
    EXPECT_FALSE(controller->outsideMonitorsInstalled());
    // The state closes within hide(), but the window is ordered out only after 300 ms.
    scheduler.advance(299);
    EXPECT_TRUE(window().visible);
    scheduler.advance(1);
    EXPECT_FALSE(window().visible);

    controller->show();
    controller->hide();
    scheduler.advance(100);
    controller->show(); // reopened within 0.3 s: stays on screen
    scheduler.advance(1000);
    EXPECT_TRUE(window().visible);
    // The one order-out belongs to the first hide; the second hide's step fell due with the panel
    // open again and left the window alone.
    EXPECT_EQ(window().orderedOut, 1);

    controller->hide();
    controller->hide();
    EXPECT_EQ(log.count("hide (was open: false)"), 1);
}

TEST_F(PanelControllerTest, ClosingTriggers)
{
    // Each case raises its trigger through whichever argument it needs, the platform or the
    // controller; a null line means that no log line is checked.
    struct Case {
        const char* name;
        std::function<void(FakePanelPlatform&, WindowLog&, PanelController&)> act;
        bool closes;
        const char* line;
    };
    const Case cases[] = {
        {"click in another application",
         [](auto& p, auto&, auto&) { emit p.mouseDownOutside(); }, true, "click outside → close"},
        {"another application activated",
         [](auto& p, auto&, auto&) { emit p.applicationActivated(QString()); }, true,
         "switched to ? → close"},
        {"window loses the keyboard",
         [](auto&, auto&, auto& c) { c.panel()->onResignKey(); }, false,
         "resign key (kept open); frontmost: ?"},
        {"Escape", [](auto&, auto&, auto& c) { c.panel()->onCancel(); }, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller->show();
        // Drops the lines from show(), so the count covers the trigger alone.
        log.clear();
        c.act(platform, window(), *controller);
        EXPECT_EQ(state().isOpen(), !c.closes);
        if (c.line) {
            EXPECT_EQ(log.count(c.line), 1);
        }
        // Closes the panel for the case that keeps it open, then lets the order-out run before the
        // next case.
        controller->hide();
        scheduler.advance(1000);
    }
    log.clear();
    emit platform.mouseDownOutside(); // closed: no monitor listens
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(PanelControllerTest, EscapeClosesTheWorldFirst)
{
    controller->show();
    controller->openWorld();
    scheduler.advance(0);
    ASSERT_TRUE(state().worldOpen());
    // Escape arrives as the window's onCancel: the first closes only the world, the second finds
    // no world open and closes the panel.
    controller->panel()->onCancel();
    EXPECT_FALSE(state().worldOpen());
    EXPECT_TRUE(state().isOpen());
    controller->panel()->onCancel();
    EXPECT_FALSE(state().isOpen());
}

TEST_F(PanelControllerTest, RebuildWhileClosedReplacesTheWindow)
{
    // The reference survives the rebuild because the list holds shared pointers: growing it moves
    // the pointers, not the logs, and the old log outlives its window.
    WindowLog& old = window();
    emit platform.screensChanged();
    EXPECT_EQ(platform.windows.size(), 2u);
    EXPECT_TRUE(old.detached);
    EXPECT_TRUE(old.destroyed);
    EXPECT_GE(old.orderedOut, 1);
    EXPECT_FALSE(window().visible);
    EXPECT_EQ(controller->desk().rebuildCount(), 1);
    EXPECT_EQ(log.count("rebuild windows: screens changed"), 1);

    emit platform.woke(QStringLiteral("wake"));
    EXPECT_EQ(platform.windows.size(), 3u);
}

TEST_F(PanelControllerTest, RebuildWhileOpenClosesAndRetries)
{
    controller->show();
    // An open panel is closed rather than rebuilt, and the retry comes after 350 ms, past the 300
    // ms that hide() takes to order the window out. Both attempts log, hence two wake lines.
    controller->rebuildWindows(QStringLiteral("wake"));
    EXPECT_FALSE(state().isOpen());
    EXPECT_EQ(platform.windows.size(), 1u);
    scheduler.advance(349);
    EXPECT_EQ(platform.windows.size(), 1u);
    scheduler.advance(1);
    EXPECT_EQ(platform.windows.size(), 2u);
    EXPECT_EQ(log.count("rebuild windows: wake"), 2);

    // Opened again before the retry: the retry closes it and tries once more.
    controller->show();
    controller->rebuildWindows(QStringLiteral("again"));
    scheduler.advance(100);
    controller->show();
    // At 100 + 250 = 350 ms the retry meets the reopened panel, closes it and waits another 350 ms
    // before the third window is made.
    scheduler.advance(250);
    EXPECT_FALSE(state().isOpen());
    EXPECT_EQ(platform.windows.size(), 2u);
    scheduler.advance(350);
    EXPECT_EQ(platform.windows.size(), 3u);
}

TEST_F(PanelControllerTest, OpenRequestShowsOnlyWhenClosed)
{
    controller->openRequested();
    controller->openRequested();
    EXPECT_EQ(state().openCount(), 1);
    EXPECT_EQ(log.count("opened from Finder / Spotlight / launch"), 2);
}

// The web engine loads only with the world: showing the panel makes no web view, the
// world's first opening makes it at the screen's size less the margins, and later openings
// keep it.
TEST_F(PanelControllerTest, WebViewIsMadeWhenTheWorldFirstOpens)
{
    controller->show();
    scheduler.advance(5000);
    EXPECT_EQ(controller->world().web(), nullptr);
    EXPECT_EQ(webs.made, 0);
    controller->openWorld();
    ASSERT_NE(controller->world().web(), nullptr);
    // The margins are 16 on the left, right and bottom: 1440 − 32 = 1408 and 900 − 16 = 884. The
    // 28 in the address is the top bar's height.
    EXPECT_EQ(webs.last->options.size, QSizeF(1408, 884));
    EXPECT_EQ(webs.last->options.url, QUrl("orbel://world/index.html?top=28"));
    scheduler.advance(1000);
    controller->closeWorld();
    scheduler.advance(1000);
    controller->openWorld();
    EXPECT_EQ(webs.made, 1);
}

TEST_F(PanelControllerTest, DelayedStepsDoNothingOnceTheControllerIsGone)
{
    controller->setHoverEnabled(true);
    hoverAt({720, 899});
    controller->show();
    controller->hide();
    const std::shared_ptr<WindowLog> shown = platform.windows.back();
    ASSERT_GE(scheduler.pendingCount(), 2u); // the order-out and draw check steps
    // Counted before the reset, so a line logged while the controller is destroyed would fail the
    // check too.
    const qsizetype lines = log.lines().size();
    controller.reset();
    // The steps run in a child process, so that one reaching into the gone controller fails
    // this test with its crash instead of ending the whole run. They do nothing: no line, the
    // window is never ordered out.
    EXPECT_EXIT(
        {
            scheduler.advance(5000);
            const bool quiet = scheduler.pendingCount() == 0 && log.lines().size() == lines
                && shown->orderedOut == 0;
            std::_Exit(quiet ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(PanelControllerTest, StateCallbacksReachTheController)
{
    controller->show();
    // Requests on the state must have the same effect as direct calls, delays included: the world
    // still needs a scheduler run before worldOpen is set.
    state().requestToggleWide();
    EXPECT_TRUE(state().geometry().wide);
    state().requestPinTask(QStringLiteral("t1"));
    EXPECT_TRUE(controller->desk().pins().contains(QStringLiteral("t1")));
    state().requestOpenWorld();
    scheduler.advance(0);
    EXPECT_TRUE(state().worldOpen());
    controller->world().onClose();
    EXPECT_FALSE(state().worldOpen());
    // The full height less the visible one, 900 − 872.
    EXPECT_EQ(controller->world().topInset, 28);
}
