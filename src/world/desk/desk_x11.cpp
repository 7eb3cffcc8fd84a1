/*
 * Hosts a desk card in a frameless window that stays below the others, or in a ghost that stays on
 * top and takes no input. Frames cross the port's boundary in flipped vertical coordinates and are
 * converted on the way in and out. Moves, size changes and close requests leave through callbacks,
 * which may be unset. The card is created in the constructor and can fail to load, so later code
 * tests it for null. Showing a window writes its X11 hints both before and after it is mapped,
 * because the two states need different requests.
 */
#include "world/desk/desk_x11.h"

#include "app/window/panel_geometry.h"
#include "app/window/panel_window.h"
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

const QUrl viewUrl(QStringLiteral("qrc:/qt/qml/Moxiwell/World/Desk/DeskWidgetView.qml"));

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The zero asks the server to create the atom if it does not exist yet. A failed reply gives
    // XCB_ATOM_NONE, and the reply is the caller's to free.
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// The count must stay even: markDesktopWindow() sends these in pairs and reads the element after
// each even index.
const char* const desktopStates[] = {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY",
                                     "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};

} // namespace

DeskWindow::DeskWindow(QQmlEngine& engine, Store* store, const QString& id, bool ghost)
    : ghost_(ghost), fade_(this, "opacity")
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
    card_ = qobject_cast<QQuickItem*>(made);
    // On failure the window stays without a card and none of the connections below are made. The
    // half-made object, if there is one, is deleted here.
    if (!card_) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        delete made;
        return;
    }
    card_->setParentItem(contentItem());
    card_->setSize(fittingSize());
    // The card's signals reach DeskWidgets through the port's callbacks. The window follows
    // the card's implicit size whenever it changes: an expand or collapse changes it only
    // once Qt Quick has laid the card out again, which is later than the card's own report.
    connect(card_, SIGNAL(closeRequested()), this, SLOT(cardClosed()));
    connect(card_, &QQuickItem::implicitWidthChanged, this, &DeskWindow::cardResized);
    connect(card_, &QQuickItem::implicitHeightChanged, this, &DeskWindow::cardResized);

    // Reports moves that setFrame() did not start, such as a drag. A diagonal move changes both x
    // and y, so onMoved can run twice for it.
    connect(this, &QWindow::xChanged, this, [this] {
        if (!placing_ && onMoved)
            onMoved();
    });
    connect(this, &QWindow::yChanged, this, [this] {
        if (!placing_ && onMoved)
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
    // setParentItem() sets only the visual parent and gives no ownership, so the window deletes
    // the card itself.
    delete card_;
}

QSizeF DeskWindow::fittingSize() const
{
    // A fallback size keeps a window whose card failed to load from being empty.
    if (!card_)
        return {340, 200};
    return {card_->implicitWidth(), card_->implicitHeight()};
}

QRectF DeskWindow::frame() const
{
    return flipRect(QRectF(geometry()), desktopFlipY());
}

void DeskWindow::setFrame(const QRectF& frame)
{
    const QRect target = flipRect(frame, desktopFlipY()).toRect();
    // Compared before setGeometry() changes geometry(). Growing from 340x200 to 340x260 with the
    // same top-left corner is not a move.
    const bool moved = target.topLeft() != geometry().topLeft();
    // Position signals raised inside setGeometry() are held back, so a change in both axes is
    // reported by the one call below.
    placing_ = true;
    setGeometry(target);
    if (card_)
        card_->setSize(target.size());
    placing_ = false;
    if (moved && onMoved)
        onMoved();
}

void DeskWindow::markDesktopWindow()
{
    xcb_connection_t* c = x11::connection();
    // Ghosts keep only their Qt flags, and without an X11 connection there is nothing to write to.
    if (!c || ghost_)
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
        // Four states make two messages: below with sticky, then skip-taskbar with skip-pager.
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
    // Requests wait in xcb's buffer until flushed, and nothing here reads a reply after the last
    // one.
    xcb_flush(c);
}

void DeskWindow::orderFront(bool fadeIn)
{
    if (isVisible())
        return;
    // Creates the native window without mapping it, so the first marking can write the state
    // property directly. After showNormal() the window is visible, and the second marking goes
    // through the window manager.
    create();
    markDesktopWindow();
    fade_.stop();
    // Set before showing, so a window that fades in does not flash at full opacity.
    setOpacity(fadeIn ? 0 : 1);
    showNormal();
    markDesktopWindow();
    if (fadeIn) {
        fade_.setDuration(DeskWidgets::fadeInMs);
        fade_.setStartValue(0.0);
        fade_.setEndValue(1.0);
        fade_.start();
    }
}

void DeskWindow::orderOut()
{
    fade_.stop();
    hide();
}

void DeskWindow::fadeOut()
{
    fade_.stop();
    fade_.setDuration(DeskWidgets::fadeOutMs);
    // Starts from the current opacity: a fade-in interrupted at 0.4 goes down from 0.4 instead of
    // jumping to 1.
    fade_.setStartValue(opacity());
    fade_.setEndValue(0.0);
    connect(&fade_, &QPropertyAnimation::finished, this, &QWindow::hide,
            Qt::SingleShotConnection);
    fade_.start();
}

std::unique_ptr<DeskWindowPort> X11Desk::makeWindow(const QString& id, bool ghost)
{
    return std::make_unique<DeskWindow>(engine_, store_, id, ghost);
}

std::optional<QRectF> X11Desk::pinScreen() const
{
    // The screen under the pointer wins, then the primary one. With no screen at all the caller
    // gets an empty optional.
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    // The available geometry leaves out space reserved by panels and docks, where the window
    // system reports it.
    return flipRect(QRectF(screen->availableGeometry()), desktopFlipY());
}

} // namespace moxiwell
