#include "app/window/panelwindow.h"

#include "app/window/applog.h"
#include "app/entry/staging.h"
#include "app/settings/appsettings.h"
#include "app/window/panelstate.h"
#include "model/store.h"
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
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("store"), QVariant::fromValue(views.store)},
         {QStringLiteral("state"), QVariant::fromValue(&state)},
         {QStringLiteral("settings"), QVariant::fromValue(views.settings)},
         {QStringLiteral("staging"), QVariant::fromValue(views.staging)},
         {QStringLiteral("world"), QVariant::fromValue(&world)}});
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        m_content.reset(item);
        item->setParentItem(contentItem());
    } else {
        delete object;
        qCWarning(appLog).noquote() << "panel view failed to load:" << component.errorString();
    }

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
