#pragma once

#include "app/window/panel_platform.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QRegion>
#include <QUrl>

#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace moxiwell {

class AppSettings;
class PanelState;
class Staging;
class Store;
class WorldModel;

// The root view the window hosts (its QML file) and the long-lived objects it is handed
// (none may be null).
struct PanelViews {
    QUrl root;
    Store* store = nullptr;
    AppSettings* settings = nullptr;
    Staging* staging = nullptr;
};

// The panel's window: frameless, translucent, always on top, a tool window without a
// taskbar entry. It hosts the panel's root view (PanelRoot) and takes the keyboard when
// shown; the view reports the card's drawn size to the state itself. Frames come
// in the panel's bottom-left coordinates and are converted here.
class PanelWindow final : public QQuickWindow, public PanelWindowPort {
    Q_OBJECT
    // The card's rectangle in window coordinates: where popups of the views stay (PopupArea).
    Q_PROPERTY(QRectF clickArea READ clickArea)

public:
    PanelWindow(QQmlEngine& engine, PanelState& state, WorldModel& world, PanelViews views);
    ~PanelWindow() override;

    void setFrame(const QRectF& frame, bool display) override;
    [[nodiscard]] QRectF frame() const override;
    void makeKeyAndOrderFront() override;
    void orderOut() override;
    [[nodiscard]] bool shown() const override;
    void detach() override;
    [[nodiscard]] WindowReport report() const override;

    // The card item, for tests; null after detach().
    [[nodiscard]] QQuickItem* card() const;
    // The part of the window that takes the pointer, in window coordinates: the card and the
    // widget column (panelInputRects), and every popup open in the window (a menu), where it
    // is drawn; presses elsewhere go to the windows below. Absent until the window first
    // draws, when all of it does.
    [[nodiscard]] std::optional<QRegion> inputRegion() const { return inputRegion_; }
    [[nodiscard]] QRectF clickArea() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateInputRegion();

    PanelState* state_;
    std::unique_ptr<QQuickItem> content_;
    QPointer<QQuickItem> column_; // the widget column, when the content has one
    std::optional<QRegion> inputRegion_{};
    WId inputWindow_ = 0; // the native window the region was given to
    QTimer settled_;      // once an opening has settled: freed memory back to the system
};

// The bottom edge of the primary screen in Qt coordinates, the pivot of the conversions.
[[nodiscard]] double desktopFlipY();

} // namespace moxiwell
