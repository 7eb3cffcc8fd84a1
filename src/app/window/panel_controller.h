#pragma once

#include "app/window/panel_geometry.h"
#include "app/window/panel_platform.h"
#include "app/window/panel_state.h"
#include "model/scheduler.h"
#include "world/desk_widgets.h"
#include "world/world_model.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace moxiwell {

class Store;

// Owns the panel window, the panel state, the world model and the desk widgets, and decides
// when the panel opens, closes, grows, hands over to the world and rebuilds itself. Every
// rule is here; the window, the screens and the pointer come through the platform port and
// every delay through the scheduler, so that tests drive it without a display.
class PanelController : public QObject {
    Q_OBJECT

public:
    // Timings in milliseconds.
    static constexpr int orderOutDelay = 300;
    static constexpr int drawCheckDelay = 600;
    static constexpr int rebuildRetryDelay = 350;
    static constexpr int hoverDwell = 250;
    static constexpr int wideShrinkDelay = 450;
    static constexpr int worldPageDelay = 450;
    static constexpr int worldRestoreDelay = 550;
    static constexpr int healReopenDelay = 500;
    static constexpr int healingClearDelay = 1000;

    // reloadStore runs on every show (the store's reload with the current time).
    PanelController(PanelPlatform& platform, Scheduler& scheduler,
                    std::function<void()> reloadStore, Store* store = nullptr,
                    QObject* parent = nullptr);
    ~PanelController() override;

    [[nodiscard]] PanelState& state() { return *state_; }
    [[nodiscard]] WorldModel& world() { return *world_; }
    [[nodiscard]] DeskWidgets& desk() { return *desk_; }
    // The current window; never null after construction.
    [[nodiscard]] PanelWindowPort* panel() const { return panel_.get(); }
    // The screen of the last show.
    [[nodiscard]] const std::optional<ScreenInfo>& screen() const { return screen_; }

    // Opens (or re-opens) the panel on the screen under the pointer.
    void show();
    // Closes the panel if it is open.
    void hide();
    // Installs or removes hover opening.
    void setHoverEnabled(bool enabled);
    [[nodiscard]] bool hoverEnabled() const { return bool(hoverMonitor_); }
    [[nodiscard]] bool hoverPending() const { return hoverTimer_.has_value(); }
    // Replaces the window (closing the panel first when it is open).
    void rebuildWindows(const QString& reason);
    void installOutsideMonitors();
    void removeOutsideMonitors();
    [[nodiscard]] bool outsideMonitorsInstalled() const { return bool(outsideClick_); }
    // The global pointer moved (hover opening is on).
    void hoverMoved();
    void windowDidResignKey();
    // Another part of the program asks for the panel (a second start, the launch).
    void openRequested();

    // The wide layout, the world, dragging to the desktop and the draw check.
    void toggleWide();
    [[nodiscard]] QRectF cardRect() const;
    void dragTask(const QString& id, bool ended);
    void openWorld();
    void closeWorld();
    void openTaskFromWorld(const QString& id);
    void checkDrawn();

private:
    [[nodiscard]] std::unique_ptr<PanelWindowPort> makePanel();
    // A callback running the method unless this controller is gone by then.
    template <typename... Args>
    std::function<void(Args...)> weakly(void (PanelController::*method)(Args...));
    void pinTask(const QString& id);
    // Runs the step later unless this controller is gone by then.
    Scheduler::Token later(int ms, std::function<void()> step);
    void cancelDwell();
    [[nodiscard]] QRectF layoutFrame(const ScreenInfo& screen) const;
    void pauseWorldPage();
    void logWindowReport();

    PanelPlatform& platform_;
    Scheduler& scheduler_;
    std::function<void()> reloadStore_;
    std::unique_ptr<PanelState> state_;
    std::unique_ptr<WorldModel> world_;
    std::unique_ptr<DeskWidgets> desk_;
    std::unique_ptr<PanelWindowPort> panel_;
    std::optional<ScreenInfo> screen_{};
    QMetaObject::Connection hoverMonitor_;
    std::optional<Scheduler::Token> hoverTimer_{};
    QMetaObject::Connection outsideClick_;
    QMetaObject::Connection appSwitch_;
};

} // namespace moxiwell
