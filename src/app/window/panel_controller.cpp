/*
 * Decides when the panel opens, closes and gets a new window. Requests arrive as callbacks on the
 * state, the world model and the window, desktop events as signals of the platform, and they lead
 * to show(), hide() or rebuildWindows(), which keep the state and the window in step. Waiting goes
 * through later(); because the panel can be reopened or closed meanwhile, steps such as ordering
 * the window out look at the state again when they run.
 */
#include "app/window/panel_controller.h"

#include "model/app_log.h"
#include "model/records.h"

#include <QPointer>

namespace moxiwell {

template <typename... Args>
std::function<void(Args...)> PanelController::weakly(void (PanelController::*method)(Args...))
{
    // The QPointer turns null when the controller is destroyed, so a callback still held by the
    // window or the state then does nothing.
    return [self = QPointer<PanelController>(this), method](Args... args) {
        if (self)
            (self.data()->*method)(args...);
    };
}

void PanelController::pinTask(const QString& id)
{
    desk_->pin(id);
}

PanelController::PanelController(PanelPlatform& platform, Scheduler& scheduler,
                                 std::function<void()> reloadStore, Store* store,
                                 QObject* parent)
    : QObject(parent), platform_(platform), scheduler_(scheduler),
      reloadStore_(std::move(reloadStore)),
      state_(std::make_unique<PanelState>(platform.mainScreen(), nowMs())),
      world_(std::make_unique<WorldModel>(store)), desk_(std::make_unique<DeskWidgets>(store))
{
    // The callbacks hold the controller weakly and do nothing once it is gone. They are in
    // place before the window's views are built, which offer what the callbacks do.
    state_->toggleWide = weakly(&PanelController::toggleWide);
    state_->openWorld = weakly(&PanelController::openWorld);
    state_->dragTask = weakly(&PanelController::dragTask);
    state_->pinTask = weakly(&PanelController::pinTask);
    state_->closeWorld = weakly(&PanelController::closeWorld);
    world_->onClose = weakly(&PanelController::closeWorld);
    world_->onOpenTask = weakly(&PanelController::openTaskFromWorld);
    world_->topInset = state_->geometry().topInset;

    panel_ = makePanel();

    connect(&platform_, &PanelPlatform::woke, this,
            [this](const QString& reason) { rebuildWindows(reason); });
    connect(&platform_, &PanelPlatform::screensChanged, this,
            [this] { rebuildWindows(QStringLiteral("screens changed")); });
}

PanelController::~PanelController()
{
    // Drops a pending dwell from the scheduler, which is held by reference and can outlive the
    // controller.
    if (hoverTimer_)
        scheduler_.cancel(*hoverTimer_);
}

Scheduler::Token PanelController::later(int ms, std::function<void()> step)
{
    // Callers capture a bare this in their steps; testing the QPointer before the step runs is
    // what makes that valid. Most callers drop the returned token, so their steps cannot be
    // cancelled and must check the state themselves.
    return scheduler_.after(ms, [self = QPointer<PanelController>(this), step = std::move(step)] {
        if (self)
            step();
    });
}

std::unique_ptr<PanelWindowPort> PanelController::makePanel()
{
    auto window = platform_.makeWindow(*state_, *world_);
    const QPointer<PanelController> self(this);
    window->onCancel = [self] {
        if (!self)
            return;
        // Cancel goes back one level at a time: with the world open it closes only the world, and
        // the next cancel hides the panel.
        if (self->state_->worldOpen())
            self->closeWorld();
        else
            self->hide();
    };
    window->onResignKey = weakly(&PanelController::windowDidResignKey);
    return window;
}

void PanelController::show()
{
    qCInfo(appLog).noquote() << QStringLiteral("show (was open: %1)").arg(boolText(state_->isOpen()));
    const auto chosen =
        screenUnderPointer(platform_.screens(), platform_.mainScreen(), platform_.pointer());
    // Without any screen nothing has been changed yet, so the panel stays as it was.
    if (!chosen)
        return;
    screen_ = chosen;
    // fromScreen() gives wide = false, so a show starts in the compact layout and agrees with the
    // compact frame set next.
    state_->setGeometry(PanelGeometry::fromScreen(chosen));
    panel_->setFrame(compactFrame(chosen->frame), false);
    if (reloadStore_)
        reloadStore_();
    panel_->makeKeyAndOrderFront();
    // The count rises even when the panel is already open, a case in which setIsOpen(true) emits
    // nothing.
    state_->setOpenCount(state_->openCount() + 1);
    state_->setIsOpen(true);
    installOutsideMonitors();
    later(drawCheckDelay, [this] { checkDrawn(); });
    // The world's web view is not made ahead: the web engine loads when the world first
    // opens, so that a panel never opened onto its world does not carry it.
}

void PanelController::hide()
{
    qCInfo(appLog).noquote() << QStringLiteral("hide (was open: %1)").arg(boolText(state_->isOpen()));
    if (!state_->isOpen())
        return;
    removeOutsideMonitors();
    // The world is shut here without closeWorld(), which would schedule a resize at 550 ms, after
    // the window has been ordered out at 300 ms.
    if (state_->worldOpen()) {
        state_->setWorldPage(false);
        state_->setWorldOpen(false);
        pauseWorldPage();
    }
    state_->setIsOpen(false);
    // The window stays up for 300 ms after isOpen turns false. A show() within that time sets
    // isOpen again, and the step then leaves the window alone.
    later(orderOutDelay, [this] {
        if (!state_->isOpen())
            panel_->orderOut();
    });
}

void PanelController::rebuildWindows(const QString& reason)
{
    qCInfo(appLog).noquote() << QStringLiteral("rebuild windows: %1").arg(reason);
    // An open window is not replaced: it is hidden and the rebuild retried after 350 ms, past the
    // 300 ms order-out. If the panel was reopened by then, the same round repeats.
    if (state_->isOpen()) {
        hide();
        later(rebuildRetryDelay, [this, reason] { rebuildWindows(reason); });
        return;
    }
    // The old window stays alive in this local until the function ends, so it can be detached and
    // ordered out after its successor exists.
    auto old = std::move(panel_);
    panel_ = makePanel();
    if (old) {
        old->detach();
        old->orderOut();
    }
    desk_->rebuild();
}

void PanelController::installOutsideMonitors()
{
    // show() can run while the panel is open; removing first keeps one connection per signal, so a
    // click does not call hide() twice.
    removeOutsideMonitors();
    outsideClick_ = connect(&platform_, &PanelPlatform::mouseDownOutside, this, [this] {
        qCInfo(appLog).noquote() << QStringLiteral("click outside → close");
        hide();
    });
    appSwitch_ = connect(&platform_, &PanelPlatform::applicationActivated, this,
                          [this](const QString& id) {
                              qCInfo(appLog).noquote()
                                  << QStringLiteral("switched to %1 → close")
                                         .arg(id.isEmpty() ? QStringLiteral("?") : id);
                              hide();
                          });
}

void PanelController::removeOutsideMonitors()
{
    if (outsideClick_)
        disconnect(outsideClick_);
    if (appSwitch_)
        disconnect(appSwitch_);
    outsideClick_ = {};
    appSwitch_ = {};
}

void PanelController::setHoverEnabled(bool enabled)
{
    if (hoverMonitor_) {
        disconnect(hoverMonitor_);
        hoverMonitor_ = {};
    }
    if (enabled)
        hoverMonitor_ =
            connect(&platform_, &PanelPlatform::pointerMoved, this, &PanelController::hoverMoved);
}

void PanelController::cancelDwell()
{
    if (hoverTimer_)
        scheduler_.cancel(*hoverTimer_);
    hoverTimer_.reset();
}

void PanelController::hoverMoved()
{
    if (!inHoverZone(platform_.screens(), platform_.pointer())) {
        cancelDwell();
        return;
    }
    if (state_->isOpen()) {
        cancelDwell();
        return;
    }
    // Movement inside the zone does not restart the dwell: entering at 0 ms and moving at 200 ms
    // still opens at 250 ms.
    if (hoverTimer_)
        return;
    hoverTimer_ = later(hoverDwell, [this] {
        // A fired token left here would make hoverMoved() return early and block later hovers.
        hoverTimer_.reset();
        qCInfo(appLog).noquote() << QStringLiteral("notch hover");
        show();
    });
}

void PanelController::windowDidResignKey()
{
    qCInfo(appLog).noquote() << QStringLiteral("resign key (kept open); frontmost: %1")
                                    .arg(platform_.frontmostApplication());
}

void PanelController::openRequested()
{
    qCInfo(appLog).noquote() << QStringLiteral("opened from Finder / Spotlight / launch");
    // show() on an open panel would put a wide layout back to compact, so an open panel is left
    // alone.
    if (!state_->isOpen())
        show();
}

} // namespace moxiwell
