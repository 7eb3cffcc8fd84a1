#pragma once

#include "app/window/panelgeometry.h"
#include "app/window/panelplatform.h"
#include "app/window/panelstate.h"
#include "app/window/scheduler.h"
#include "world/deskwidgets.h"
#include "world/worldmodel.h"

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
    static constexpr int webViewPreloadDelay = 800;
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

    [[nodiscard]] PanelState& state() { return *m_state; }
    [[nodiscard]] WorldModel& world() { return *m_world; }
    [[nodiscard]] DeskWidgets& desk() { return *m_desk; }
    // The current window; never null after construction.
    [[nodiscard]] PanelWindowPort* panel() const { return m_panel.get(); }
    // The screen of the last show.
    [[nodiscard]] const std::optional<ScreenInfo>& screen() const { return m_screen; }

    // Opens (or re-opens) the panel on the screen under the pointer.
    void show();
    // Closes the panel if it is open.
    void hide();
    // Installs or removes hover opening.
    void setHoverEnabled(bool enabled);
    [[nodiscard]] bool hoverEnabled() const { return bool(m_hoverMonitor); }
    [[nodiscard]] bool hoverPending() const { return m_hoverTimer.has_value(); }
    // Replaces the window (closing the panel first when it is open).
    void rebuildWindows(const QString& reason);
    void installOutsideMonitors();
    void removeOutsideMonitors();
    [[nodiscard]] bool outsideMonitorsInstalled() const { return bool(m_outsideClick); }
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

    PanelPlatform& m_platform;
    Scheduler& m_scheduler;
    std::function<void()> m_reloadStore;
    std::unique_ptr<PanelState> m_state;
    std::unique_ptr<WorldModel> m_world;
    std::unique_ptr<DeskWidgets> m_desk;
    std::unique_ptr<PanelWindowPort> m_panel;
    std::optional<ScreenInfo> m_screen{};
    QMetaObject::Connection m_hoverMonitor;
    std::optional<Scheduler::Token> m_hoverTimer{};
    QMetaObject::Connection m_outsideClick;
    QMetaObject::Connection m_appSwitch;
};

} // namespace moxiwell
