/*
 * Hosts the panel's QML view in a frameless, transparent window and limits pointer input to the
 * parts that are drawn. The constructor loads the view and ties the input region to swapped
 * frames, state changes and resizes. Frames come in and go out in the controller's coordinates and
 * are flipped against the primary screen's bottom edge. Once detach has dropped the view, the
 * window may live on, but it no longer touches the state or the input region.
 */
#include "app/window/panelwindow.h"

#include "app/window/applog.h"
#include "app/entry/staging.h"
#include "app/settings/appsettings.h"
#include "app/window/panelstate.h"
#include "model/store.h"
#include "platform/input_region.h"
#include "world/worldmodel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

namespace moxiwell {

namespace {

const QUrl rootUrl(QStringLiteral("qrc:/qt/qml/Moxiwell/PanelRoot.qml"));
// The window level the report gives: above the desktop's top bar.
constexpr long statusWindowLevel = 25;

} // namespace

// Gives the line used to flip rectangles: a primary screen at y 0 with height 1080 gives 1080.
// setFrame and frame must use the same value, or a frame would not read back where it was put.
// Without a screen, 900 stands in.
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
    : m_state(&state)
{
    setFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setColor(Qt::transparent);
    resize(compactPanelSize.toSize());

    QQmlComponent component(&engine, rootUrl);
    // The objects are passed at creation because required properties must be set before the
    // component completes.
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("store"), QVariant::fromValue(views.store)},
         {QStringLiteral("state"), QVariant::fromValue(&state)},
         {QStringLiteral("settings"), QVariant::fromValue(views.settings)},
         {QStringLiteral("staging"), QVariant::fromValue(views.staging)},
         {QStringLiteral("world"), QVariant::fromValue(&world)}});
    // m_content owns the item; setParentItem only places it in the scene. A root that is no
    // QQuickItem is deleted, and the window stays empty.
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        m_content.reset(item);
        item->setParentItem(contentItem());
    } else {
        delete object;
        qCWarning(appLog).noquote() << "panel view failed to load:" << component.errorString();
    }

    if (m_content)
        m_column = m_content->findChild<QQuickItem*>(QStringLiteral("column"),
                                                     Qt::FindDirectChildrenOnly);

    // The card's size (the view reports it) and the column's decide which part of the window
    // takes the pointer; both follow every frame drawn.
    connect(this, &QQuickWindow::frameSwapped, this, [this] {
        if (!m_content)
            return; // detached after a rebuild: the state belongs to the new window
        m_state->setColumnDrawn(m_column ? std::optional<QSizeF>(m_column->size())
                                         : std::nullopt);
        updateInputRegion();
    });
    for (auto changed : {&PanelState::isOpenChanged, &PanelState::geometryChanged,
                         &PanelState::worldOpenChanged})
        connect(m_state, changed, this, &PanelWindow::updateInputRegion);
    connect(this, &QWindow::widthChanged, this, &PanelWindow::updateInputRegion);
    connect(this, &QWindow::heightChanged, this, &PanelWindow::updateInputRegion);
    // Fires on gaining focus too, so the active state is tested.
    connect(this, &QWindow::activeChanged, this, [this] {
        if (!isActive() && onResignKey)
            onResignKey();
    });
}

PanelWindow::~PanelWindow() = default;

QQuickItem* PanelWindow::card() const
{
    return m_content ? m_content->findChild<QQuickItem*>(QStringLiteral("card")) : nullptr;
}

// Only what is drawn takes the pointer: a press on the transparent margins reaches the window
// below (and, being outside the panel, closes it).
void PanelWindow::updateInputRegion()
{
    // winId() would create a native window if there were none, so the handle is tested first.
    if (!handle() || !m_content)
        return;
    QRegion region;
    for (const QRectF& r :
         panelInputRects(size(), m_state->geometry(), m_state->isOpen(), m_state->worldOpen(),
                         m_state->cardDrawn(), m_state->columnDrawn()))
        region += r.toAlignedRect();
    // This runs after each swapped frame, so an unchanged region is not sent again. A new native
    // window has a new id and gets the region even if it is equal.
    if (m_inputRegion == region && m_inputWindow == winId())
        return;
    QList<QRect> pixels;
    const qreal ratio = devicePixelRatio();
    // Scaled to device pixels and rounded outward: at ratio 1.5, a 101×51 rectangle at 10,10
    // becomes 152×77 at 15,15.
    for (const QRect& r : region)
        pixels.append(QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toAlignedRect());
    // A failed call is not remembered, so the next update tries again.
    if (!setInputRegion(winId(), pixels))
        return;
    m_inputRegion = region;
    m_inputWindow = winId();
}

// The animation flag is ignored: the window takes the new frame in one step, rounded to whole
// units.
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
}

void PanelWindow::orderOut()
{
    hide();
}

bool PanelWindow::shown() const
{
    return isVisible();
}

void PanelWindow::detach()
{
    // Callbacks go first, so losing focus or a late Escape cannot reach the controller while the
    // view is torn down.
    onCancel = nullptr;
    onResignKey = nullptr;
    m_column.clear();
    m_content.reset();
}

WindowReport PanelWindow::report() const
{
    const QScreen* on = screen();
    // Visible means shown, onScreen means exposed by the window system. The last two values are
    // constants here, not measurements.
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
    // The base class offers the key to the items first; one that accepts Escape keeps onCancel
    // from running.
    QQuickWindow::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape && !event->isAccepted() && onCancel) {
        event->accept();
        onCancel();
    }
}

} // namespace moxiwell
