#pragma once

#include "app/window/panel_geometry.h"

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>

namespace moxiwell {

class PanelState;
class WorldModel;

// What the diagnostic line after the draw check reports about the window.
struct WindowReport {
    bool visible = false;
    bool onScreen = false; // exposed: some of it is really drawn
    double alpha = 1;
    QRectF frame{};
    QRectF screenFrame{}; // the zero rectangle when the window is on no screen
    bool spaceActive = true;
    long level = 25;
};

// The panel's window as the controller drives it. Frames are in the panel's bottom-left
// coordinates; the implementation converts.
class PanelWindowPort {
public:
    virtual ~PanelWindowPort() = default;

    virtual void setFrame(const QRectF& frame, bool display) = 0;
    [[nodiscard]] virtual QRectF frame() const = 0;
    // Shows the window in front of everything and gives it the keyboard.
    virtual void makeKeyAndOrderFront() = 0;
    virtual void orderOut() = 0;
    [[nodiscard]] virtual bool shown() const = 0;
    // Cuts the window off from the controller and drops its content (after a rebuild).
    virtual void detach() = 0;
    [[nodiscard]] virtual WindowReport report() const = 0;

    // Escape, or another cancel that reaches the window.
    std::function<void()> onCancel;
    // The window lost the keyboard.
    std::function<void()> onResignKey;
};

// The desktop around the panel: screens, the global pointer, window creation and the
// events that open, close or rebuild the panel. The signals are the controller's monitors:
// a connection is a monitor installed, a disconnection removes it, and an implementation
// watches the pointer only while someone listens.
class PanelPlatform : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] virtual QList<ScreenInfo> screens() const = 0;
    [[nodiscard]] virtual std::optional<ScreenInfo> mainScreen() const = 0;
    [[nodiscard]] virtual QPointF pointer() const = 0;
    // A new hidden panel window showing the panel's views for the state and the world.
    [[nodiscard]] virtual std::unique_ptr<PanelWindowPort> makeWindow(PanelState& state,
                                                                      WorldModel& world) = 0;
    // An identifier of the application in front, or "?".
    [[nodiscard]] virtual QString frontmostApplication() const = 0;

signals:
    // The pointer moved anywhere on the desktop.
    void pointerMoved();
    // A left or right mouse button went down in another application.
    void mouseDownOutside();
    // Another application became active; its identifier or "?".
    void applicationActivated(const QString& id);
    // The machine woke from sleep; the reason names the event.
    void woke(const QString& reason);
    void screensChanged();
};

} // namespace moxiwell
