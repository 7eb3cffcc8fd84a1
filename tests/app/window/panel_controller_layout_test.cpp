/*
 * Checks the order and timing of the panel's layout changes: wide and compact frames, task
 * dragging, the world, and the draw check with its recovery. Calls on the controller schedule
 * delayed steps, scheduler.advance() runs them in milliseconds, and the tests then read the state,
 * the fake window's log, the captured lines and the requested scripts. Many assertions come in
 * pairs one millisecond apart, so a changed delay fails at its exact edge.
 */
#include "app/window/panel_controller.h"
#include "app/window/fake_panel_platform.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// The origin is bottom-left: x is (1440 − 1264) / 2 = 88, and the top edge touches the screen's,
// so y is 900 − 652 = 248.
const QRectF compact(88, 248, 1264, 652);
const QRectF full(0, 0, 1440, 900);

class PanelLayoutTest : public PanelFixture {
protected:
    QStringList scriptCalls() const
    {
        QStringList list;
        for (const auto& args : scripts)
            list << args.at(0).toString();
        return list;
    }
    // Brings the page to ready, without which openWorld() requests no scripts. The 1000 ms let the
    // steps left by show() run, the draw check at 600 ms among them, and clearing the spy leaves a
    // test only its own scripts.
    void openWithReadyWorld()
    {
        controller->show();
        controller->world().webView(false, 100, 100);
        controller->world().handle(QJsonObject{{"type", "ready"}});
        scheduler.advance(1000);
        scripts.clear();
    }

    QSignalSpy scripts{&controller->world(), &WorldModel::scriptRequested};
};

} // namespace

TEST_F(PanelLayoutTest, WideGrowsTheWindowFirstAndShrinksItLast)
{
    controller->toggleWide(); // never shown: nothing
    EXPECT_FALSE(state().geometry().wide);

    controller->show();
    controller->toggleWide();
    EXPECT_TRUE(state().geometry().wide);
    EXPECT_EQ(window().frame, full);
    EXPECT_TRUE(window().frames.back().second);

    // Shrinking changes the state at once but keeps the window full for 450 ms, whereas growing
    // above resized it within the call.
    controller->toggleWide();
    EXPECT_FALSE(state().geometry().wide);
    EXPECT_EQ(window().frame, full);
    scheduler.advance(449);
    EXPECT_EQ(window().frame, full);
    scheduler.advance(1);
    EXPECT_EQ(window().frame, compact);
}

TEST_F(PanelLayoutTest, BackToWideWithinTheGuardKeepsTheScreen)
{
    controller->show();
    controller->toggleWide();
    controller->toggleWide();
    // The pending shrink is due at 450 ms, but the layout is wide again from 200 ms, so that step
    // must leave the frame alone.
    scheduler.advance(200);
    controller->toggleWide();
    scheduler.advance(1000);
    EXPECT_TRUE(state().geometry().wide);
    EXPECT_EQ(window().frame, full);
}

TEST_F(PanelLayoutTest, DragOutsideFlipsOncePerCrossing)
{
    controller->show(); // card: x 370..1070, y 280..900
    QSignalSpy flips(&state(), &PanelState::dragOutsideChanged);
    const QPointF path[] = {{700, 500}, {380, 500}, {371, 500}, {369, 500}, {200, 500},
                            {100, 500}, {370, 500}, {500, 500}, {500, 279}, {500, 100}};
    for (const QPointF p : path) {
        platform.pointerAt = p;
        controller->dragTask(QStringLiteral("t1"), false);
    }
    EXPECT_EQ(flips.count(), 3); // out at 369, in at 370 (left edge inside), out below 280
    EXPECT_TRUE(state().dragOutside());
    ASSERT_TRUE(controller->desk().ghost());
    EXPECT_TRUE(controller->desk().ghost()->visible);
    // The ghost's corner lies 140 left of and 24 above the last pointer position: (500 − 140, 100
    // + 24).
    EXPECT_EQ(controller->desk().ghost()->topLeft, QPointF(360, 124));
}

TEST_F(PanelLayoutTest, DropPinsOnlyOutsideTheCard)
{
    controller->show();
    struct Case {
        const char* name;
        QPointF drop;
        bool pinned;
    };
    const Case cases[] = {{"inside", {700, 500}, false}, {"outside", {200, 300}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString::fromLatin1(c.name);
        // Every drag first leaves the card, so the inside case shows that the drop point decides
        // and not an earlier excursion.
        platform.pointerAt = {150, 150};
        controller->dragTask(id, false);
        platform.pointerAt = c.drop;
        controller->dragTask(id, false);
        controller->dragTask(id, true);
        EXPECT_FALSE(state().dragOutside());
        EXPECT_FALSE(controller->desk().ghost());
        EXPECT_EQ(controller->desk().pins().contains(id), c.pinned);
        if (c.pinned) {
            EXPECT_EQ(controller->desk().pins().value(id), QPointF(60, 324));
        }
    }
}

TEST_F(PanelLayoutTest, WorldOpensInStepsAndResumesTheReadyPage)
{
    controller->openWorld(); // never shown: nothing
    scheduler.advance(0);
    EXPECT_FALSE(state().worldOpen());

    openWithReadyWorld();
    // The order is fixed: the window grows within the call, worldOpen follows on the next
    // scheduler run, and worldPage comes 450 ms later.
    controller->openWorld();
    EXPECT_EQ(window().frame, full);
    EXPECT_FALSE(state().worldOpen());
    controller->openWorld(); // the flag is not set yet: the steps run again, harmlessly
    scheduler.advance(0);
    EXPECT_TRUE(state().worldOpen());
    EXPECT_FALSE(state().worldPage());
    scheduler.advance(449);
    EXPECT_FALSE(state().worldPage());
    scheduler.advance(1);
    EXPECT_TRUE(state().worldPage());
    // Both calls came before worldOpen was set, so each requested a resume; a repeated call is
    // ignored only once the flag is true.
    EXPECT_EQ(scriptCalls().count("orbel.resume()"), 2);

    scripts.clear();
    controller->openWorld(); // open: nothing
    EXPECT_TRUE(scriptCalls().isEmpty());
    EXPECT_EQ(log.count("world open"), 2);
}

TEST_F(PanelLayoutTest, WorldNotReadyGetsNoScripts)
{
    controller->show();
    controller->openWorld();
    scheduler.advance(1000);
    controller->closeWorld();
    scheduler.advance(1000);
    // The page never reported ready, so neither resume nor pause is requested, yet the frame still
    // returns to compact.
    EXPECT_TRUE(scriptCalls().isEmpty());
    EXPECT_EQ(window().frame, compact);
}

TEST_F(PanelLayoutTest, WorldClosesThenPausesAndRestoresTheFrame)
{
    openWithReadyWorld();
    controller->closeWorld(); // closed: nothing
    EXPECT_EQ(log.count("world close"), 0);

    controller->toggleWide();
    controller->openWorld();
    scheduler.advance(1000);
    scripts.clear();
    // Both flags drop within the call, while the pause and the frame wait 550 ms.
    controller->closeWorld();
    EXPECT_FALSE(state().worldPage());
    EXPECT_FALSE(state().worldOpen());
    scheduler.advance(549);
    EXPECT_TRUE(scriptCalls().isEmpty());
    scheduler.advance(1);
    EXPECT_EQ(scriptCalls(), QStringList{"orbel.pause()"});
    EXPECT_EQ(window().frame, full) << "wide layout kept";

    // Leaving wide first, and letting its 450 ms pass, makes compact the frame to restore after
    // the next closing.
    controller->toggleWide();
    scheduler.advance(1000);
    controller->openWorld();
    scheduler.advance(1000);
    scripts.clear();
    controller->closeWorld();
    scheduler.advance(550);
    EXPECT_EQ(window().frame, compact);
}

TEST_F(PanelLayoutTest, ReopeningTheWorldWithinTheGuardSkipsPauseAndRestore)
{
    openWithReadyWorld();
    controller->openWorld();
    scheduler.advance(1000);
    controller->closeWorld();
    scheduler.advance(300);
    // The closing step is still pending, due at 550 ms; it finds the world open again and must
    // neither pause the page nor shrink the window.
    controller->openWorld();
    scheduler.advance(1000);
    EXPECT_FALSE(scriptCalls().contains("orbel.pause()"));
    EXPECT_EQ(window().frame, full);
    EXPECT_TRUE(state().worldPage());
}

TEST_F(PanelLayoutTest, HideClosesTheWorldAtOnce)
{
    openWithReadyWorld();
    controller->openWorld();
    scheduler.advance(1000);
    scripts.clear();
    // Unlike closeWorld(), hiding requests the pause within the call.
    controller->hide();
    EXPECT_FALSE(state().worldOpen());
    EXPECT_FALSE(state().worldPage());
    EXPECT_EQ(scriptCalls(), QStringList{"orbel.pause()"});
    scheduler.advance(1000);
    EXPECT_EQ(window().frame, full) << "the next show resets the frame";
}

TEST_F(PanelLayoutTest, OpeningATaskFromTheWorld)
{
    controller->show();
    state().setTab(Tab::Ideas);
    state().setProjectFilter(QStringLiteral("p1"));
    controller->openWorld();
    scheduler.advance(1000);
    controller->world().onOpenTask(QStringLiteral("t9"));
    EXPECT_FALSE(state().worldOpen());
    EXPECT_EQ(state().tab(), Tab::All);
    EXPECT_FALSE(state().projectFilter());
    EXPECT_EQ(state().expanded(), QStringLiteral("t9"));
}

TEST_F(PanelLayoutTest, DrawCheckThreshold)
{
    struct Case {
        double drawnWidth;
        bool recovers;
    };
    // The limit is 0.6 of the expected width, 700 × 0.6 = 420, and only a narrower card counts as
    // frozen.
    const Case cases[] = {{419, true}, {420, false}};
    // Otherwise the fake platform would replace the drawn size with the expected one whenever the
    // geometry changes.
    platform.drawsCard = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawnWidth);
        log.clear();
        state().setCardDrawn({c.drawnWidth, 620});
        controller->show();
        scheduler.advance(600);
        EXPECT_EQ(log.count(QStringLiteral("card drawn %1×620 of 700×620")
                                .arg(static_cast<int>(c.drawnWidth))),
                  1);
        EXPECT_EQ(state().healing(), c.recovers);
        EXPECT_EQ(log.count("panel froze at the notch: rebuilding and reopening"),
                  c.recovers ? 1 : 0);
        EXPECT_TRUE(log.lines().last().startsWith("shown? visible true onScreen true alpha "));
        controller->hide();
        // Lets the pending steps run and clears healing, since a healing panel only logs a freeze
        // and the next case would start differently.
        scheduler.advance(5000);
        state().setHealing(false);
    }
}

TEST_F(PanelLayoutTest, RecoveryRebuildsReopensAndRunsOnce)
{
    platform.drawsCard = false;
    state().setCardDrawn({0, 0});
    controller->show();
    scheduler.advance(600); // card never drawn: recovery
    EXPECT_TRUE(state().healing());
    EXPECT_FALSE(state().isOpen());
    EXPECT_EQ(log.count("rebuild windows: froze at the notch"), 1);
    // Rebuilding an open panel closes it and retries after 350 ms, so the second window appears
    // only now, 150 ms before the reopening.
    scheduler.advance(350);
    EXPECT_EQ(platform.windows.size(), 2u);
    EXPECT_FALSE(state().isOpen());
    scheduler.advance(150); // 0.5 s after the check: reopened on the new window
    EXPECT_TRUE(state().isOpen());
    EXPECT_EQ(window().keyed, 1);
    scheduler.advance(600); // its own draw check, still healing: logs only
    EXPECT_EQ(log.count("panel froze at the notch: rebuilding and reopening"), 1);
    EXPECT_EQ(log.count("card drawn 0×0 of 700×620"), 2);
    EXPECT_TRUE(state().healing());
    scheduler.advance(400); // 1.0 s after the reopening
    EXPECT_FALSE(state().healing());
}

TEST_F(PanelLayoutTest, DrawCheckInTheWideLayout)
{
    platform.drawsCard = false;
    controller->show();
    state().setCardDrawn({686, 876});
    controller->toggleWide();
    // Called directly, without the 600 ms wait; the limit follows the wide card, 1142 × 0.6 =
    // 685.2, so 686 passes.
    controller->checkDrawn();
    EXPECT_EQ(log.count("card drawn 686×876 of 1142×876"), 1);
    EXPECT_FALSE(state().healing());
    controller->hide();
    controller->checkDrawn(); // closed: nothing
    EXPECT_EQ(log.count("card drawn 686×876 of 1142×876"), 1);
}
