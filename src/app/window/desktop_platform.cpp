/*
 * Connects the panel to the desktop: screens, pointer, wake-up and focus events come in from Qt
 * and the two watchers and go out as the platform's signals. Positions and rectangles are flipped
 * vertically with the value of desktopFlipY before they leave, so that screens, pointer and window
 * areas can be compared with each other. Connecting or disconnecting a signal queues a fresh look
 * at who is listening, and that decides what the global pointer watches.
 */
#include "app/window/desktop_platform.h"

#include "app/window/panel_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QQuickWindow>
#include <QScreen>
#include <QWindow>

namespace moxiwell {

namespace {

constexpr int leftButton = 1;
constexpr int rightButton = 3;

ScreenInfo screenInfo(const QScreen& screen, double flipY)
{
    return {.frame = flipRect(QRectF(screen.geometry()), flipY),
            .visibleFrame = flipRect(QRectF(screen.availableGeometry()), flipY)};
}

} // namespace

// The focus state is read at construction, so that the first change is compared with the real
// situation.
DesktopPanelPlatform::DesktopPanelPlatform(QQmlEngine& engine, PanelViews views, QObject* parent)
    : PanelPlatform(parent), engine_(engine), views_(views),
      active_(QGuiApplication::applicationState() == Qt::ApplicationActive)
{
    connect(&pointer_, &GlobalPointer::moved, this, &PanelPlatform::pointerMoved);
    connect(&pointer_, &GlobalPointer::buttonPressed, this,
            &DesktopPanelPlatform::buttonPressed);
    connect(&sleep_, &SleepWatcher::woke, this, [this] {
        emit woke(QStringLiteral("org.freedesktop.login1.Manager.PrepareForSleep"));
    });

    // Losing the focus to a window of no one of ours is the desktop's "another application
    // became active".
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                const bool active = state == Qt::ApplicationActive;
                // Worked out before active_ is overwritten. Only leaving the active state counts:
                // a further step from inactive to hidden emits nothing.
                const bool left = active_ && !active;
                active_ = active;
                if (left)
                    emit applicationActivated(frontmostApplication());
            });

    const auto changed = [this] { emit screensChanged(); };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, changed](QScreen* s) {
        // A new screen needs its own geometry connections; the loop at the end covers only the
        // screens present at start.
        watchScreen(s);
        changed();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, changed);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, changed);
    for (QScreen* s : QGuiApplication::screens())
        watchScreen(s);
}

void DesktopPanelPlatform::watchScreen(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { emit screensChanged(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { emit screensChanged(); });
}

QList<ScreenInfo> DesktopPanelPlatform::screens() const
{
    // Read once for the whole list, so that all screens are flipped by the same value.
    const double flipY = desktopFlipY();
    QList<ScreenInfo> list;
    for (const QScreen* s : QGuiApplication::screens())
        list.append(screenInfo(*s, flipY));
    return list;
}

std::optional<ScreenInfo> DesktopPanelPlatform::mainScreen() const
{
    if (const QScreen* s = QGuiApplication::primaryScreen())
        return screenInfo(*s, desktopFlipY());
    return std::nullopt;
}

QPointF DesktopPanelPlatform::pointer() const
{
    return pointerToPanel(QCursor::pos(), desktopFlipY());
}

std::unique_ptr<PanelWindowPort> DesktopPanelPlatform::makeWindow(PanelState& state,
                                                                 WorldModel& world)
{
    return std::make_unique<PanelWindow>(engine_, state, world, views_);
}

// The desktop gives no portable way to name the application in front.
QString DesktopPanelPlatform::frontmostApplication() const
{
    return QStringLiteral("?");
}

void DesktopPanelPlatform::connectNotify(const QMetaMethod&)
{
    // Whichever signal changed, both flags are worked out again later, from the event loop of this
    // object's thread. By then a run of connects and disconnects has settled.
    QMetaObject::invokeMethod(this, &DesktopPanelPlatform::updateWatching, Qt::QueuedConnection);
}

void DesktopPanelPlatform::disconnectNotify(const QMetaMethod&)
{
    QMetaObject::invokeMethod(this, &DesktopPanelPlatform::updateWatching, Qt::QueuedConnection);
}

void DesktopPanelPlatform::updateWatching()
{
    // Asks for the present connections instead of counting them, so repeated notifications cannot
    // make the flags drift.
    pointer_.setWatching(isSignalConnected(QMetaMethod::fromSignal(&PanelPlatform::pointerMoved)),
                          isSignalConnected(
                              QMetaMethod::fromSignal(&PanelPlatform::mouseDownOutside)));
}

// A press counts as outside when no visible window of this application, or no part of the
// panel window that takes the pointer, is under it: on this desktop such a press went to
// another application.
void DesktopPanelPlatform::buttonPressed(int button)
{
    // In X11 numbering 2 is the middle button and 4 to 7 are scrolling; none of these counts as a
    // click outside.
    if (button != leftButton && button != rightButton)
        return;
    const double flipY = desktopFlipY();
    QList<QRectF> own;
    for (const QWindow* w : QGuiApplication::topLevelWindows()) {
        if (!w->isVisible())
            continue;
        // The panel window takes presses only where it draws something.
        const auto* panel = qobject_cast<const PanelWindow*>(w);
        // The region is relative to the window, so it is moved by the window's position to desktop
        // coordinates. An empty region adds no rectangle, and the panel then never counts as hit;
        // no region at all means the whole window does.
        if (const auto region = panel ? panel->inputRegion() : std::nullopt) {
            for (const QRect& r : region->translated(w->position()))
                own.append(flipRect(QRectF(r), flipY));
            // Skips the full geometry below, which would count the panel's transparent parts as
            // its own.
            continue;
        }
        own.append(flipRect(QRectF(w->geometry()), flipY));
    }
    // The press carries no position here, so the cursor is read now, and flipped by the same value
    // as the rectangles.
    if (isOutsideClick(pointerToPanel(QCursor::pos(), flipY), own))
        emit mouseDownOutside();
}

void prepareDesktopPlatform(bool interactive)
{
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    // The prefix test also catches variants such as "wayland-egl" and lists that begin with
    // wayland, such as "wayland;xcb".
    if (interactive && (chosen.isEmpty() || chosen.startsWith("wayland")))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Applies to windows created afterwards, and is set for runs that are not interactive too.
    QQuickWindow::setDefaultAlphaBuffer(true);
}

} // namespace moxiwell
