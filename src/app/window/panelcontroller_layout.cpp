// The controller's operations that resize the window or hand the panel over: the wide
// layout, the world overlay, dragging a task to the desktop and the draw check.
#include "app/window/applog.h"
#include "app/window/panelcontroller.h"

#include <cmath>

namespace moxiwell {

namespace {

// These go to the world page through evaluate, and only when the model is ready and has a web
// view.
const QString resumeScript = QStringLiteral("orbel.resume()");
const QString pauseScript = QStringLiteral("orbel.pause()");

// Cuts toward zero, so a drawn width of 719.9 is logged as 719, not 720.
long whole(double v)
{
    return static_cast<long>(std::trunc(v));
}

} // namespace

// Reads the geometry at the time of the call, so closeWorld returns to whichever layout is current
// by then.
QRectF PanelController::layoutFrame(const ScreenInfo& screen) const
{
    const PanelGeometry g = m_state->geometry();
    return g.wide ? wideFrame(screen.frame, g.screenSize) : compactFrame(screen.frame);
}

void PanelController::toggleWide()
{
    // Both layouts are computed from the screen's frame, so without a screen the state stays as it
    // is too.
    if (!m_screen)
        return;
    PanelGeometry next = m_state->geometry();
    next.wide = !next.wide;
    if (next.wide) {
        // The window grows first and the view animates into it.
        m_panel->setFrame(wideFrame(m_screen->frame, next.screenSize), true);
        m_state->setGeometry(next);
        return;
    }
    // The view animates back first; the window shrinks afterwards unless wide came back.
    m_state->setGeometry(next);
    // The screen's frame is copied because m_screen may differ or be empty when the delay ends.
    // The wide flag, in contrast, is read late: wide, compact, wide again within the delay leaves
    // the large frame alone.
    const QRectF screenFrame = m_screen->frame;
    later(wideShrinkDelay, [this, screenFrame] {
        if (!m_state->geometry().wide)
            m_panel->setFrame(compactFrame(screenFrame), true);
    });
}

QRectF PanelController::cardRect() const
{
    const PanelGeometry g = m_state->geometry();
    return cardRectIn(m_panel->frame(), g.screenSize, g.wide);
}

// Runs for each step of a drag. The pointer is tested against the card, not the whole window, so
// the transparent margins count as outside.
void PanelController::dragTask(const QString& id, bool ended)
{
    const QPointF pointer = m_platform.pointer();
    const bool inside = frameContains(cardRect(), pointer);
    m_state->setDragOutside(!inside);
    if (ended) {
        // The desk learns where the drag ended before the flag is cleared; clearing it keeps the
        // views from showing an outside drag that is over.
        m_desk->endDrag(inside);
        m_state->setDragOutside(false);
        return;
    }
    m_desk->drag(id, !inside, pointer);
}

void PanelController::pauseWorldPage()
{
    if (m_world->ready() && m_world->web())
        m_world->evaluate(pauseScript);
}

void PanelController::openWorld()
{
    if (!m_screen || m_state->worldOpen())
        return;
    qCInfo(appLog).noquote() << QStringLiteral("world open");
    const QRectF frame = m_screen->frame;
    m_panel->setFrame(frame, true);
    // The page is smaller than the screen: 1200×800 gives 1168×784.
    m_world->webView(false, frame.width() - 32, frame.height() - 16);
    if (m_world->ready() && m_world->web())
        m_world->evaluate(resumeScript);
    m_world->push();
    // The flag is set from a scheduled step, after the frame and the web view have been requested.
    // The page follows later, and only if the world was not closed meanwhile.
    later(0, [this] { m_state->setWorldOpen(true); });
    later(worldPageDelay, [this] {
        if (m_state->worldOpen())
            m_state->setWorldPage(true);
    });
}

void PanelController::closeWorld()
{
    if (!m_state->worldOpen())
        return;
    qCInfo(appLog).noquote() << QStringLiteral("world close");
    m_state->setWorldPage(false);
    m_state->setWorldOpen(false);
    // Reopening within the delay keeps the full-screen frame and leaves the page running.
    later(worldRestoreDelay, [this] {
        if (m_state->worldOpen() || !m_screen)
            return;
        pauseWorldPage();
        m_panel->setFrame(layoutFrame(*m_screen), true);
    });
}

// With the world already closed, closeWorld returns at once and the task is still expanded. The
// tab and filter are reset so that neither narrows the list around it.
void PanelController::openTaskFromWorld(const QString& id)
{
    closeWorld();
    m_state->setTab(Tab::All);
    m_state->setProjectFilter(std::nullopt);
    m_state->setExpanded(id);
}

void PanelController::checkDrawn()
{
    if (!m_state->isOpen() || !m_panel)
        return;
    const QSizeF drawn = m_state->cardDrawn();
    const QSizeF expected = expectedCardSize(m_state->geometry());
    qCInfo(appLog).noquote() << QStringLiteral("card drawn %1×%2 of %3×%4")
                                    .arg(whole(drawn.width()))
                                    .arg(whole(drawn.height()))
                                    .arg(whole(expected.width()))
                                    .arg(whole(expected.height()));
    if (cardFroze(drawn, expected) && !m_state->healing()) {
        qCWarning(appLog).noquote()
            << QStringLiteral("panel froze at the notch: rebuilding and reopening");
        // While this flag is set, another check only logs, so a panel that freezes again cannot
        // start a loop of rebuilds. It is cleared healingClearDelay after the reopening, not after
        // the rebuild.
        m_state->setHealing(true);
        rebuildWindows(QStringLiteral("froze at the notch"));
        later(healReopenDelay, [this] {
            show();
            later(healingClearDelay, [this] { m_state->setHealing(false); });
        });
    }
    logWindowReport();
}

void PanelController::logWindowReport()
{
    const WindowReport r = m_panel->report();
    // The six texts fill %1 to %6 in one pass; the numeric level needs its own call for %7.
    qCInfo(appLog).noquote()
        << QStringLiteral("shown? visible %1 onScreen %2 alpha %3 frame %4 screen %5 "
                          "space-active %6 level %7")
               .arg(boolText(r.visible), boolText(r.onScreen), QString::number(r.alpha, 'f', 6),
                    rectText(r.frame), rectText(r.screenFrame), boolText(r.spaceActive))
               .arg(r.level);
}

} // namespace moxiwell
