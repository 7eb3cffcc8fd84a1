#pragma once

#include "world/desk_widgets.h"

#include <QPropertyAnimation>
#include <QQuickWindow>

class QQmlEngine;
class QQuickItem;

namespace moxiwell {

class Store;

// A desk widget window on X11: a frameless tool window that never takes the focus, kept
// below ordinary windows and on every workspace (_NET_WM_STATE_BELOW and _STICKY, left out
// of the taskbar and the pager), showing DeskWidgetView. The ghost is an override-redirect
// window above everything that lets the pointer through. Frames cross this class in the
// panel's bottom-left coordinates; the window converts them to the desktop's.
class DeskWindow final : public QQuickWindow, public DeskWindowPort {
    Q_OBJECT

public:
    DeskWindow(QQmlEngine& engine, Store* store, const QString& id, bool ghost);
    ~DeskWindow() override;

    [[nodiscard]] QSizeF fittingSize() const override;
    [[nodiscard]] QRectF frame() const override;
    void setFrame(const QRectF& frame) override;
    void orderFront(bool fadeIn) override;
    void orderOut() override;
    void fadeOut() override;

    [[nodiscard]] QQuickItem* card() const { return card_; }

private slots:
    void cardClosed();
    void cardResized();

private:
    void markDesktopWindow();

    bool ghost_ = false;
    bool placing_ = false;
    QQuickItem* card_ = nullptr;
    QPropertyAnimation fade_;
};

// The desk on the running desktop: windows as above, screens from Qt's screen list.
class X11Desk final : public DeskPlatform {
public:
    X11Desk(QQmlEngine& engine, Store* store) : engine_(engine), store_(store) {}

    std::unique_ptr<DeskWindowPort> makeWindow(const QString& id, bool ghost) override;
    std::optional<QRectF> pinScreen() const override;

private:
    QQmlEngine& engine_;
    Store* store_;
};

} // namespace moxiwell
