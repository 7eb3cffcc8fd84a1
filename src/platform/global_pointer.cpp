/*
 * Reports pointer motion and button presses by one of two routes, fixed in the constructor by
 * whether an X connection offers the XInput extension. With it, setWatching installs a native
 * event filter and selects raw events on the root window, and the filter turns them into signals;
 * without it, a timer compares cursor positions. The two watch flags steer both routes and are
 * checked again before a raw event is reported.
 */
#include "platform/global_pointer.h"

#include "platform/x11.h"

#include <QCursor>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace moxiwell {

namespace {

constexpr int pollIntervalMs = 40;

} // namespace

GlobalPointer::GlobalPointer(QObject* parent) : QObject(parent)
{
    poll_.setInterval(pollIntervalMs);
    connect(&poll_, &QTimer::timeout, this, &GlobalPointer::poll);
    if (auto* conn = x11::connection()) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_input_id);
        // An opcode left at 0 means no XInput, and sends setWatching down the polling route.
        if (ext && ext->present)
            xiOpcode_ = ext->major_opcode;
    }
}

GlobalPointer::~GlobalPointer()
{
    setWatching(false, false);
}

void GlobalPointer::setWatching(bool motion, bool buttons)
{
    if (motion == motion_ && buttons == buttons_)
        return;
    motion_ = motion;
    buttons_ = buttons;
    if (xiOpcode_ == 0) {
        // Starts from the present position, so movement made while watching was off is not
        // reported by the first poll.
        lastPos_ = QCursor::pos();
        if (motion_)
            poll_.start();
        else
            poll_.stop();
        return;
    }
    // The filter is installed once for both kinds and removed when the last one goes off; the
    // selection is renewed on each change.
    const bool filter = motion_ || buttons_;
    if (filter && !filtering_)
        qGuiApp->installNativeEventFilter(this);
    else if (!filter && filtering_)
        qGuiApp->removeNativeEventFilter(this);
    filtering_ = filter;
    selectRawEvents();
}

// Raw events go only to the root window and carry no position; the position is read when
// a listener asks for it. Selecting for the master devices leaves Qt's own per-device
// selections on the root window alone.
void GlobalPointer::selectRawEvents()
{
    auto* conn = x11::connection();
    if (!conn)
        return;
    // The request expects the mask words directly after the header, so both sit in one struct;
    // mask_len counts 32-bit words.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{};
    selection.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    selection.head.mask_len = 1;
    if (motion_)
        selection.mask |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    if (buttons_)
        selection.mask |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    const xcb_window_t root = x11::rootWindow(conn);
    xcb_input_xi_select_events(conn, root, 1, &selection.head);
    xcb_flush(conn);
}

bool GlobalPointer::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
    // Extensions share the generic event code, so event_type has a meaning only once the opcode
    // matches.
    if (ge->extension != xiOpcode_)
        return false;
    if (ge->event_type == XCB_INPUT_RAW_MOTION && motion_) {
        queueMoved();
    } else if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS && buttons_) {
        auto* press = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
        emit buttonPressed(static_cast<int>(press->detail));
    }
    // Qt does not use raw events; letting them through keeps its handling unchanged.
    return false;
}

void GlobalPointer::queueMoved()
{
    if (motionQueued_)
        return;
    motionQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a movement that arrives while listeners run can queue
            // another.
            motionQueued_ = false;
            if (motion_)
                emit moved();
        },
        Qt::QueuedConnection);
}

void GlobalPointer::poll()
{
    const QPoint pos = QCursor::pos();
    if (pos == lastPos_)
        return;
    lastPos_ = pos;
    emit moved();
}

} // namespace moxiwell
