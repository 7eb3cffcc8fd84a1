/*
 * Opens, closes and replaces the panel window in response to the pointer, clicks outside,
 * application switches and screen changes. Opening fills the shared state, places and shows the
 * window, then listens for the events that close it; closing flips the state at once and takes the
 * window away after a delay. Replacing a window requires a closed panel, so an open one is hidden
 * first and the rebuild retried. Delayed steps go through one helper that drops them once the
 * controller is destroyed.
 */
#include "app/window/panelcontroller.h"

#include "app/window/applog.h"
#include "model/records.h"

#include <QPointer>

namespace moxiwell {

// The argument types are deduced from the method, so pinTask gives a std::function<void(const
// QString&)>. The QPointer turns null when the controller is destroyed, which makes a late call do
// nothing.
template <typename... Args>
std::function<void(Args...)> PanelController::weakly(void (PanelController::*method)(Args...))
{
    return [self = QPointer<PanelController>(this), method](Args... args) {
        if (self)
            (self.data()->*method)(args...);
    };
}

void PanelController::pinTask(const QString& id)
{
    m_desk->pin(id);
}

// Initialisation follows the declaration order in the header. The window is declared after the
// state and the world it refers to, so it is also destroyed before them.
PanelController::PanelController(PanelPlatform& platform, Scheduler& scheduler,
                                 std::function<void()> reloadStore, Store* store,
                                 QObject* parent)
    : QObject(parent), m_platform(platform), m_scheduler(scheduler),
      m_reloadStore(std::move(reloadStore)),
      m_state(std::make_unique<PanelState>(platform.mainScreen(), nowMs())),
      m_world(std::make_unique<WorldModel>(store)), m_desk(std::make_unique<DeskWidgets>(store))
{
    // Must follow the creation of the state and the world, which makePanel() dereferences.
    m_panel = makePanel();

    connect(&m_platform, &PanelPlatform::woke, this,
            [this](const QString& reason) { rebuildWindows(reason); });
    connect(&m_platform, &PanelPlatform::screensChanged, this,
            [this] { rebuildWindows(QStringLiteral("screens changed")); });

    // The callbacks hold the controller weakly and do nothing once it is gone.
    m_state->toggleWide = weakly(&PanelController::toggleWide);
    m_state->openWorld = weakly(&PanelController::openWorld);
    m_state->dragTask = weakly(&PanelController::dragTask);
    m_state->pinTask = weakly(&PanelController::pinTask);
    m_state->closeWorld = weakly(&PanelController::closeWorld);
    m_world->onClose = weakly(&PanelController::closeWorld);
    m_world->onOpenTask = weakly(&PanelController::openTaskFromWorld);
    m_world->topInset = m_state->geometry().topInset;
}

PanelController::~PanelController()
{
    // Only the hover token is kept, so only it can be cancelled here; other pending steps find
    // their QPointer null.
    if (m_hoverTimer)
        m_scheduler.cancel(*m_hoverTimer);
}

// Steps may capture a bare this, since the pointer is checked before they run.
Scheduler::Token PanelController::later(int ms, std::function<void()> step)
{
    return m_scheduler.after(ms, [self = QPointer<PanelController>(this), step = std::move(step)] {
        if (self)
            step();
    });
}

std::unique_ptr<PanelWindowPort> PanelController::makePanel()
{
    auto window = m_platform.makeWindow(*m_state, *m_world);
    const QPointer<PanelController> self(this);
    window->onCancel = [self] {
        if (!self)
            return;
        // Cancel leaves the world first; the panel itself hides only when the world is not open.
        if (self->m_state->worldOpen())
            self->closeWorld();
        else
            self->hide();
    };
    window->onResignKey = weakly(&PanelController::windowDidResignKey);
    return window;
}

void PanelController::show()
{
    qCInfo(appLog).noquote() << QStringLiteral("show (was open: %1)").arg(boolText(m_state->isOpen()));
    const auto chosen =
        screenUnderPointer(m_platform.screens(), m_platform.mainScreen(), m_platform.pointer());
    // Without a screen nothing has been changed yet, so the panel stays as it was.
    if (!chosen)
        return;
    m_screen = chosen;
    m_state->setGeometry(PanelGeometry::fromScreen(chosen));
    m_panel->setFrame(compactFrame(chosen->frame), false);
    // Reloading before the window appears lets its first frame draw current records.
    if (m_reloadStore)
        m_reloadStore();
    m_panel->makeKeyAndOrderFront();
    // Raised before isOpen, so a handler of isOpenChanged already sees the new count.
    m_state->setOpenCount(m_state->openCount() + 1);
    m_state->setIsOpen(true);
    installOutsideMonitors();
    later(drawCheckDelay, [this] { checkDrawn(); });
    // Loads the web view ahead of use, once the opening is under way. A 1440 by 900 screen gives a
    // view of 1408 by 884. The frame is copied because m_screen may differ when the step runs.
    if (!m_world->web()) {
        const QRectF frame = chosen->frame;
        later(webViewPreloadDelay,
              [this, frame] { m_world->webView(false, frame.width() - 32, frame.height() - 16); });
    }
}

void PanelController::hide()
{
    qCInfo(appLog).noquote() << QStringLiteral("hide (was open: %1)").arg(boolText(m_state->isOpen()));
    // Makes repeated calls harmless, as when one click both lands outside and switches
    // application.
    if (!m_state->isOpen())
        return;
    removeOutsideMonitors();
    if (m_state->worldOpen()) {
        m_state->setWorldPage(false);
        m_state->setWorldOpen(false);
        pauseWorldPage();
    }
    m_state->setIsOpen(false);
    // Checked again on firing: a show() 200 ms after the hide leaves isOpen true at 300 ms, and
    // the window stays.
    later(orderOutDelay, [this] {
        if (!m_state->isOpen())
            m_panel->orderOut();
    });
}

void PanelController::rebuildWindows(const QString& reason)
{
    qCInfo(appLog).noquote() << QStringLiteral("rebuild windows: %1").arg(reason);
    if (m_state->isOpen()) {
        hide();
        // The retry at 350 ms comes after the 300 ms order-out, so the old window is already
        // hidden. If the panel was reopened meanwhile, it is hidden again and the wait repeats.
        later(rebuildRetryDelay, [this, reason] { rebuildWindows(reason); });
        return;
    }
    auto old = std::move(m_panel);
    m_panel = makePanel();
    if (old) {
        // Detaching first clears the window's callbacks, so losing focus while it is hidden cannot
        // call back into the controller.
        old->detach();
        old->orderOut();
    }
    m_desk->rebuild();
}

void PanelController::installOutsideMonitors()
{
    // A second show() while open would otherwise connect twice and run each handler twice.
    removeOutsideMonitors();
    m_outsideClick = connect(&m_platform, &PanelPlatform::mouseDownOutside, this, [this] {
        qCInfo(appLog).noquote() << QStringLiteral("click outside → close");
        hide();
    });
    m_appSwitch = connect(&m_platform, &PanelPlatform::applicationActivated, this,
                          [this](const QString& id) {
                              qCInfo(appLog).noquote()
                                  << QStringLiteral("switched to %1 → close")
                                         .arg(id.isEmpty() ? QStringLiteral("?") : id);
                              hide();
                          });
}

void PanelController::removeOutsideMonitors()
{
    if (m_outsideClick)
        disconnect(m_outsideClick);
    if (m_appSwitch)
        disconnect(m_appSwitch);
    // Empty handles test false, which is what outsideMonitorsInstalled() reports.
    m_outsideClick = {};
    m_appSwitch = {};
}

void PanelController::setHoverEnabled(bool enabled)
{
    // Dropping the old connection first keeps a single one when hover is enabled twice.
    if (m_hoverMonitor) {
        disconnect(m_hoverMonitor);
        m_hoverMonitor = {};
    }
    if (enabled)
        m_hoverMonitor =
            connect(&m_platform, &PanelPlatform::pointerMoved, this, &PanelController::hoverMoved);
}

void PanelController::cancelDwell()
{
    if (m_hoverTimer)
        m_scheduler.cancel(*m_hoverTimer);
    // hoverMoved() takes a held token for a running dwell, so it must not outlive the timer.
    m_hoverTimer.reset();
}

void PanelController::hoverMoved()
{
    if (!inHoverZone(m_platform.screens(), m_platform.pointer())) {
        cancelDwell();
        return;
    }
    if (m_state->isOpen()) {
        cancelDwell();
        return;
    }
    // Further moves inside the zone do not restart the dwell: entering at 0 ms and moving at 100
    // ms still opens at 250 ms.
    if (m_hoverTimer)
        return;
    m_hoverTimer = later(hoverDwell, [this] {
        // The timer has fired; keeping its token would block the next dwell from starting.
        m_hoverTimer.reset();
        qCInfo(appLog).noquote() << QStringLiteral("notch hover");
        show();
    });
}

// Losing the keyboard does not close the panel; clicks outside and application switches do that.
void PanelController::windowDidResignKey()
{
    qCInfo(appLog).noquote() << QStringLiteral("resign key (kept open); frontmost: %1")
                                    .arg(m_platform.frontmostApplication());
}

void PanelController::openRequested()
{
    qCInfo(appLog).noquote() << QStringLiteral("opened from Finder / Spotlight / launch");
    // An open panel is left alone, since show() would move it and reset it to the compact frame.
    if (!m_state->isOpen())
        show();
}

} // namespace moxiwell
