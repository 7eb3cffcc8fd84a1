#include "app/window/panelwindow.h"

#include "app/window/applog.h"
#include "app/window/panelstate.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

namespace moxiwell {

namespace {

const QUrl cardUrl(QStringLiteral("qrc:/qt/qml/Moxiwell/PanelCard.qml"));
// The window level the report gives: above the desktop's top bar.
constexpr long statusWindowLevel = 25;

} // namespace

double desktopFlipY()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return 900;
    const QRect g = primary->geometry();
    return g.y() + g.height();
}

PanelWindow::PanelWindow(QQmlEngine& engine, PanelState& state) : m_state(&state)
{
    setFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setColor(Qt::transparent);
    resize(compactPanelSize.toSize());

    QQmlComponent component(&engine, cardUrl);
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("panelState"), QVariant::fromValue(&state)}});
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        m_content.reset(item);
        item->setParentItem(contentItem());
    } else {
        delete object;
        qCWarning(appLog).noquote() << "panel card failed to load:" << component.errorString();
    }

    // The card's size as last drawn, for the draw check after every opening.
    connect(this, &QQuickWindow::frameSwapped, this, [this] {
        if (QQuickItem* c = card())
            m_state->setCardDrawn(c->size());
    });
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
    onCancel = nullptr;
    onResignKey = nullptr;
    m_content.reset();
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
