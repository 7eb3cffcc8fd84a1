// The controller's operations that resize the window or hand the panel over: the wide
// layout, the world overlay, dragging a task to the desktop and the draw check.
#include "model/app_log.h"
#include "app/window/panel_controller.h"

#include <cmath>

namespace moxiwell {

namespace {

long whole(double v)
{
    return static_cast<long>(std::trunc(v));
}

} // namespace

QRectF PanelController::layoutFrame(const ScreenInfo& screen) const
{
    // Follows the current wide flag, so closing the world returns to the layout that was in use
    // before it.
    const PanelGeometry g = state_->geometry();
    return g.wide ? wideFrame(screen.frame, g.screenSize) : compactFrame(screen.frame);
}

void PanelController::toggleWide()
{
    // No screen is known until the first show(), and both layouts are placed on that screen.
    if (!screen_)
        return;
    PanelGeometry next = state_->geometry();
    next.wide = !next.wide;
    if (next.wide) {
        // The window grows first and the view animates into it.
        panel_->setFrame(wideFrame(screen_->frame, next.screenSize), true);
        state_->setGeometry(next);
        return;
    }
    // The view animates back first; the window shrinks afterwards unless wide came back.
    state_->setGeometry(next);
    const QRectF screenFrame = screen_->frame;
    later(wideShrinkDelay, [this, screenFrame] {
        if (!state_->geometry().wide)
            panel_->setFrame(compactFrame(screenFrame), true);
    });
}

QRectF PanelController::cardRect() const
{
    const PanelGeometry g = state_->geometry();
    return cardRectIn(panel_->frame(), g.screenSize, g.wide);
}

void PanelController::dragTask(const QString& id, bool ended)
{
    const QPointF pointer = platform_.pointer();
    // Tested against the card, not the window: the compact window is 1264 wide and the card 700,
    // so a pointer over the transparent margin already counts as outside.
    const bool inside = frameContains(cardRect(), pointer);
    state_->setDragOutside(!inside);
    if (ended) {
        desk_->endDrag(inside);
        // Cleared wherever the drag ended, or the view would go on showing a task held outside.
        state_->setDragOutside(false);
        return;
    }
    desk_->drag(id, !inside, pointer);
}

void PanelController::pauseWorldPage()
{
    world_->pause();
}

void PanelController::openWorld()
{
    if (!screen_ || state_->worldOpen())
        return;
    qCInfo(appLog).noquote() << QStringLiteral("world open");
    const QRectF frame = screen_->frame;
    panel_->setFrame(frame, true);
    // The same insets as openWorldFrame(): a 1440 × 900 screen gives 1408 × 884.
    world_->webView(false, frame.width() - 32, frame.height() - 16);
    world_->resume();
    world_->push();
    // The flag is set in a scheduled step, after the window has been given the full screen frame.
    later(0, [this] { state_->setWorldOpen(true); });
    later(worldPageDelay, [this] {
        if (state_->worldOpen())
            state_->setWorldPage(true);
    });
}

void PanelController::closeWorld()
{
    if (!state_->worldOpen())
        return;
    qCInfo(appLog).noquote() << QStringLiteral("world close");
    state_->setWorldPage(false);
    state_->setWorldOpen(false);
    // The flags drop at once, but the page is paused and the window shrunk 550 ms later. If the
    // world was reopened meanwhile, both are skipped and the window keeps the full frame.
    later(worldRestoreDelay, [this] {
        if (state_->worldOpen() || !screen_)
            return;
        pauseWorldPage();
        panel_->setFrame(layoutFrame(*screen_), true);
    });
}

void PanelController::openTaskFromWorld(const QString& id)
{
    // Does nothing when the world is already closed. The tab and filter are then widened so that
    // neither leaves out the task being expanded.
    closeWorld();
    state_->setTab(Tab::All);
    state_->setProjectFilter(std::nullopt);
    state_->setExpanded(id);
}

void PanelController::checkDrawn()
{
    if (!state_->isOpen() || !panel_)
        return;
    const QSizeF drawn = state_->cardDrawn();
    const QSizeF expected = expectedCardSize(state_->geometry());
    qCInfo(appLog).noquote() << QStringLiteral("card drawn %1×%2 of %3×%4")
                                    .arg(whole(drawn.width()))
                                    .arg(whole(drawn.height()))
                                    .arg(whole(expected.width()))
                                    .arg(whole(expected.height()));
    // The healing flag stops a loop: the reopened panel is checked again after 600 ms, while the
    // flag is cleared 1000 ms after the reopening, so a second frozen card is only logged.
    if (cardFroze(drawn, expected) && !state_->healing()) {
        qCWarning(appLog).noquote()
            << QStringLiteral("panel froze at the notch: rebuilding and reopening");
        state_->setHealing(true);
        rebuildWindows(QStringLiteral("froze at the notch"));
        // The panel is open here, so rebuildWindows() only hides it now and replaces the window at
        // 350 ms; reopening at 500 ms therefore finds the new window.
        later(healReopenDelay, [this] {
            show();
            later(healingClearDelay, [this] { state_->setHealing(false); });
        });
    }
    logWindowReport();
}

void PanelController::logWindowReport()
{
    // After a freeze this still describes the old window, whose replacement has only been
    // scheduled.
    const WindowReport r = panel_->report();
    qCInfo(appLog).noquote()
        << QStringLiteral("shown? visible %1 onScreen %2 alpha %3 frame %4 screen %5 "
                          "space-active %6 level %7")
               .arg(boolText(r.visible), boolText(r.onScreen), QString::number(r.alpha, 'f', 6),
                    rectText(r.frame), rectText(r.screenFrame), boolText(r.spaceActive))
               .arg(r.level);
}

} // namespace moxiwell
