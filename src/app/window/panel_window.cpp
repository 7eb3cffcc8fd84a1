#include "app/window/panel_window.h"

#include "model/app_log.h"
#include "model/memory.h"
#include "app/window/staging.h"
#include "app/settings/app_settings.h"
#include "app/window/panel_state.h"
#include "model/store.h"
#include "platform/input_region.h"
#include "world/world_model.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTimer>

namespace moxiwell {

namespace {

// The window level the report gives: above the desktop's top bar.
constexpr long statusWindowLevel = 25;

// From showing the panel to the end of its opening animation, with a margin.
constexpr int settleDelayMs = 1500;

// The rectangles of the popups open in a window, in window coordinates: Qt Quick puts each
// open popup's item into the window's overlay, a child of the content item.
QList<QRectF> popupRects(const QQuickWindow& window)
{
    QList<QRectF> rects;
    for (const QQuickItem* layer : window.contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        for (const QQuickItem* popup : layer->childItems()) {
            if (popup->isVisible() && popup->inherits("QQuickPopupItem"))
                rects.append(popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height())));
        }
    }
    return rects;
}

} // namespace

double desktopFlipY()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return 900;
    const QRect g = primary->geometry();
    return g.y() + g.height();
}

PanelWindow::PanelWindow(QQmlEngine& engine, PanelState& state, WorldModel& world,
                         PanelViews views)
    : state_(&state)
{
    setFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setColor(Qt::transparent);
    resize(compactPanelSize.toSize());
    settled_.setSingleShot(true);
    settled_.setInterval(settleDelayMs);
    connect(&settled_, &QTimer::timeout, this, [] { releaseFreedMemory(); });

    QQmlComponent component(&engine, views.root);
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("store"), QVariant::fromValue(views.store)},
         {QStringLiteral("state"), QVariant::fromValue(&state)},
         {QStringLiteral("settings"), QVariant::fromValue(views.settings)},
         {QStringLiteral("staging"), QVariant::fromValue(views.staging)},
         {QStringLiteral("world"), QVariant::fromValue(&world)}});
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        content_.reset(item);
        item->setParentItem(contentItem());
    } else {
        delete object;
        qCWarning(appLog).noquote() << "panel view failed to load:" << component.errorString();
    }

    if (content_)
        column_ = content_->findChild<QQuickItem*>(QStringLiteral("column"),
                                                     Qt::FindDirectChildrenOnly);

    // The card's size (the view reports it) and the column's decide which part of the window
    // takes the pointer; both follow every frame drawn.
    connect(this, &QQuickWindow::frameSwapped, this, [this] {
        if (!content_)
            return; // detached after a rebuild: the state belongs to the new window
        state_->setColumnDrawn(column_ ? std::optional<QSizeF>(column_->size())
                                         : std::nullopt);
        updateInputRegion();
    });
    for (auto changed : {&PanelState::isOpenChanged, &PanelState::geometryChanged,
                         &PanelState::worldOpenChanged})
        connect(state_, changed, this, &PanelWindow::updateInputRegion);
    connect(this, &QWindow::widthChanged, this, &PanelWindow::updateInputRegion);
    connect(this, &QWindow::heightChanged, this, &PanelWindow::updateInputRegion);
    connect(this, &QWindow::activeChanged, this, [this] {
        if (!isActive() && onResignKey)
            onResignKey();
    });
}

PanelWindow::~PanelWindow() = default;

QQuickItem* PanelWindow::card() const
{
    return content_ ? content_->findChild<QQuickItem*>(QStringLiteral("card")) : nullptr;
}

QRectF PanelWindow::clickArea() const
{
    const QList<QRectF> rects =
        panelInputRects(size(), state_->geometry(), state_->isOpen(), state_->worldOpen(),
                        state_->cardDrawn(), state_->columnDrawn());
    return rects.isEmpty() ? QRectF() : rects.first();
}

// Only what is drawn takes the pointer: a press on the transparent margins reaches the window
// below (and, being outside the panel, closes it). An open popup (a menu) takes it where it is
// drawn, also where it reaches past the card.
void PanelWindow::updateInputRegion()
{
    if (!handle() || !content_)
        return;
    QRegion region;
    for (const QRectF& r :
         panelInputRects(size(), state_->geometry(), state_->isOpen(), state_->worldOpen(),
                         state_->cardDrawn(), state_->columnDrawn()))
        region += r.toAlignedRect();
    for (const QRectF& r : popupRects(*this))
        region += r.toAlignedRect();
    if (inputRegion_ == region && inputWindow_ == winId())
        return;
    QList<QRect> pixels;
    const qreal ratio = devicePixelRatio();
    for (const QRect& r : region)
        pixels.append(QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toAlignedRect());
    if (!setInputRegion(winId(), pixels))
        return;
    inputRegion_ = region;
    inputWindow_ = winId();
}

void PanelWindow::setFrame(const QRectF& frame, bool)
{
    setGeometry(flipRect(frame, desktopFlipY()).toRect());
}

QRectF PanelWindow::frame() const
{
    return flipRect(QRectF(geometry()), desktopFlipY());
}

void PanelWindow::makeKeyAndOrderFront()
{
    show();
    raise();
    requestActivate();
    // Once the opening has settled, what its first frames freed (the compiled shaders'
    // scratch, the start's images) goes back to the system instead of staying in the heap;
    // openings in quick succession share one.
    settled_.start();
}

// Closed, the panel draws nothing: the scene graph's cached textures and the heap's freed
// memory go back to the system until it opens again.
void PanelWindow::orderOut()
{
    settled_.stop();
    hide();
    releaseResources();
    releaseFreedMemory();
}

bool PanelWindow::shown() const
{
    return isVisible();
}

void PanelWindow::detach()
{
    onCancel = nullptr;
    onResignKey = nullptr;
    column_.clear();
    content_.reset();
}

WindowReport PanelWindow::report() const
{
    const QScreen* on = screen();
    return {.visible = isVisible(),
            .onScreen = isExposed(),
            .alpha = opacity(),
            .frame = frame(),
            .screenFrame = on ? flipRect(QRectF(on->geometry()), desktopFlipY()) : QRectF(),
            .spaceActive = true,
            .level = statusWindowLevel};
}

// Escape that no item took is the window's cancel.
void PanelWindow::keyPressEvent(QKeyEvent* event)
{
    QQuickWindow::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape && !event->isAccepted() && onCancel) {
        event->accept();
        onCancel();
    }
}

} // namespace moxiwell
