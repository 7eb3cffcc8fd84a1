#pragma once

#include "app/window/panel_platform.h"
#include "app/window/panel_window.h"
#include "platform/global_pointer.h"
#include "platform/sleep_watcher.h"

class QQmlEngine;
class QScreen;

namespace moxiwell {

// The panel's platform on a Linux desktop: Qt's screens, the global pointer through
// XInput2, logind's wake signal, and the application's own focus for "another application
// became active". The pointer is watched only while the controller listens.
class DesktopPanelPlatform final : public PanelPlatform {
    Q_OBJECT

public:
    // The panel windows show the views with these objects (all of them outlive the platform).
    DesktopPanelPlatform(QQmlEngine& engine, PanelViews views, QObject* parent = nullptr);

    [[nodiscard]] QList<ScreenInfo> screens() const override;
    [[nodiscard]] std::optional<ScreenInfo> mainScreen() const override;
    [[nodiscard]] QPointF pointer() const override;
    [[nodiscard]] std::unique_ptr<PanelWindowPort> makeWindow(PanelState& state,
                                                              WorldModel& world) override;
    [[nodiscard]] QString frontmostApplication() const override;

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    void updateWatching();
    void buttonPressed(int button);
    void watchScreen(QScreen* screen);

    QQmlEngine& engine_;
    PanelViews views_;
    GlobalPointer pointer_;
    SleepWatcher sleep_;
    bool active_ = false;
};

// Before the application object: an interactive run uses X11 (Wayland sessions through
// XWayland), since the panel needs a global pointer, window placement and stacking that only
// X11 grants; an explicitly chosen other platform (offscreen, for instance) stays. Windows get
// an alpha channel so the panel's transparent parts are transparent.
void prepareDesktopPlatform(bool interactive);

} // namespace moxiwell
