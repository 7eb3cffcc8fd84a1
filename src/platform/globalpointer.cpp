/*
 * Watches the pointer through XInput raw events where the X server has them, and through a timer
 * that samples the cursor elsewhere. The constructor settles the route, and setWatching starts,
 * changes or stops it, acting only when a flag differs. Raw motion passes through a queued call
 * that merges bursts into one signal, while button presses are emitted straight from the event
 * filter.
 */
#include "platform/globalpointer.h"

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
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &GlobalPointer::poll);
    if (auto* conn = x11::connection()) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_input_id);
        if (ext && ext->present)
            m_xiOpcode = ext->major_opcode;
    }
}

GlobalPointer::~GlobalPointer()
{
    // Ends the watch through the usual path, which removes the filter and clears the root window
    // selection, or stops the timer; with both flags off already it does nothing.
    setWatching(false, false);
}

void GlobalPointer::setWatching(bool motion, bool buttons)
{
    if (motion == m_motion && buttons == m_buttons)
        return;
    m_motion = motion;
    m_buttons = buttons;
    if (m_xiOpcode == 0) {
        m_lastPos = QCursor::pos();
        if (m_motion)
            m_poll.start();
        else
            m_poll.stop();
        return;
    }
    const bool filter = m_motion || m_buttons;
    if (filter && !m_filtering)
        qGuiApp->installNativeEventFilter(this);
    else if (!filter && m_filtering)
        qGuiApp->removeNativeEventFilter(this);
    m_filtering = filter;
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
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{};
    selection.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    selection.head.mask_len = 1;
    // With neither flag set the mask stays 0, and sending it withdraws the earlier selection.
    if (m_motion)
        selection.mask |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    if (m_buttons)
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
    // The top bit marks events sent by another client and is masked off before comparing: 0xA3
    // becomes 0x23, the generic event code 35.
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
    if (ge->extension != m_xiOpcode)
        return false;
    if (ge->event_type == XCB_INPUT_RAW_MOTION && m_motion) {
        queueMoved();
    } else if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS && m_buttons) {
        auto* press = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
        emit buttonPressed(static_cast<int>(press->detail));
    }
    // Qt does not use raw events; letting them through keeps its handling unchanged.
    return false;
}

void GlobalPointer::queueMoved()
{
    // Ten raw motions before the event loop gets to the queued call produce one moved().
    if (m_motionQueued)
        return;
    m_motionQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_motionQueued = false;
            // Watching may have been switched off between queueing and this call, so the flag is
            // tested again.
            if (m_motion)
                emit moved();
        },
        Qt::QueuedConnection);
}

void GlobalPointer::poll()
{
    const QPoint pos = QCursor::pos();
    // At one sample every 40 ms this emits at most about 25 times a second; a pointer that left
    // and returned between samples goes unnoticed.
    if (pos == m_lastPos)
        return;
    m_lastPos = pos;
    emit moved();
}

} // namespace moxiwell
