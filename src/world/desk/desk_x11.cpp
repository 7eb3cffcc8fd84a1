#include "world/desk/desk_x11.h"

#include "app/window/panelgeometry.h"
#include "app/window/panelwindow.h"
#include "model/store.h"
#include "platform/x11.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

#include <cstdio>

namespace moxiwell {

namespace {

const QUrl viewUrl(QStringLiteral("qrc:/qt/qml/Moxiwell/DeskWidgetView.qml"));

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

const char* const desktopStates[] = {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY",
                                     "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};

} // namespace

DeskWindow::DeskWindow(QQmlEngine& engine, Store* store, const QString& id, bool ghost)
    : m_ghost(ghost), m_fade(this, "opacity")
{
    setColor(Qt::transparent);
    if (ghost) {
        setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                 | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    } else {
        setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint
                 | Qt::WindowDoesNotAcceptFocus);
    }
    setTitle(QStringLiteral("Moxiwell"));

    QQmlComponent component(&engine, viewUrl);
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("store"), QVariant::fromValue(store)},
         {QStringLiteral("taskId"), id},
         {QStringLiteral("ghost"), ghost}});
    m_card = qobject_cast<QQuickItem*>(made);
    if (!m_card) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        delete made;
        return;
    }
    m_card->setParentItem(contentItem());
    m_card->setSize(fittingSize());
    // The card's signals reach DeskWidgets through the port's callbacks.
    connect(m_card, SIGNAL(closeRequested()), this, SLOT(cardClosed()));
    connect(m_card, SIGNAL(resized()), this, SLOT(cardResized()));

    connect(this, &QWindow::xChanged, this, [this] {
        if (!m_placing && onMoved)
            onMoved();
    });
    connect(this, &QWindow::yChanged, this, [this] {
        if (!m_placing && onMoved)
            onMoved();
    });
}

void DeskWindow::cardClosed()
{
    if (onClose)
        onClose();
}

void DeskWindow::cardResized()
{
    if (onResize)
        onResize();
}

DeskWindow::~DeskWindow()
{
    delete m_card;
}

QSizeF DeskWindow::fittingSize() const
{
    if (!m_card)
        return {340, 200};
    return {m_card->implicitWidth(), m_card->implicitHeight()};
}

QRectF DeskWindow::frame() const
{
    return flipRect(QRectF(geometry()), desktopFlipY());
}

void DeskWindow::setFrame(const QRectF& frame)
{
    const QRect target = flipRect(frame, desktopFlipY()).toRect();
    const bool moved = target.topLeft() != geometry().topLeft();
    m_placing = true;
    setGeometry(target);
    if (m_card)
        m_card->setSize(target.size());
    m_placing = false;
    if (moved && onMoved)
        onMoved();
}

void DeskWindow::markDesktopWindow()
{
    xcb_connection_t* c = x11::connection();
    if (!c || m_ghost)
        return;
    const auto window = xcb_window_t(winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    QList<xcb_atom_t> atoms;
    for (const char* name : desktopStates)
        atoms.append(atom(c, name));
    if (!isVisible()) {
        // Before mapping the window keeps its own states (Qt adds its flags' states to them).
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.constData());
    } else {
        // A mapped window asks the window manager, two states at a time.
        const xcb_window_t root = x11::rootWindow(c);
        for (qsizetype i = 0; i < atoms.size(); i += 2) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = state;
            event.data.data32[0] = 1; // add
            event.data.data32[1] = atoms[i];
            event.data.data32[2] = atoms[i + 1];
            event.data.data32[3] = 1; // a normal application
            xcb_send_event(c, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
        }
    }
    // Every workspace.
    const uint32_t all = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &all);
    xcb_flush(c);
}

void DeskWindow::orderFront(bool fadeIn)
{
    if (isVisible())
        return;
    create();
    markDesktopWindow();
    m_fade.stop();
    setOpacity(fadeIn ? 0 : 1);
    showNormal();
    markDesktopWindow();
    if (fadeIn) {
        m_fade.setDuration(DeskWidgets::fadeInMs);
        m_fade.setStartValue(0.0);
        m_fade.setEndValue(1.0);
        m_fade.start();
    }
}

void DeskWindow::orderOut()
{
    m_fade.stop();
    hide();
}

void DeskWindow::fadeOut()
{
    m_fade.stop();
    m_fade.setDuration(DeskWidgets::fadeOutMs);
    m_fade.setStartValue(opacity());
    m_fade.setEndValue(0.0);
    connect(&m_fade, &QPropertyAnimation::finished, this, &QWindow::hide,
            Qt::SingleShotConnection);
    m_fade.start();
}

std::unique_ptr<DeskWindowPort> X11Desk::makeWindow(const QString& id, bool ghost)
{
    return std::make_unique<DeskWindow>(m_engine, m_store, id, ghost);
}

std::optional<QRectF> X11Desk::pinScreen() const
{
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return flipRect(QRectF(screen->availableGeometry()), desktopFlipY());
}

} // namespace moxiwell
