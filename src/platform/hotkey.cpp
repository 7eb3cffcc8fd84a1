#include "platform/hotkey.h"

#include "platform/x11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace moxiwell {

namespace {

using x11::rootWindow;

// NumLock (Mod2) and CapsLock (Lock) must not stop the hot key.
constexpr quint16 ignoredModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                        XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

HotKey::HotKey(quint32 keysym, quint16 modifiers, std::function<void()> action, QObject* parent)
    : QObject(parent)
    , keysym_(keysym)
    , modifiers_(modifiers)
    , action_(std::move(action))
{
}

HotKey::~HotKey()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    xcb_connection_t* c = x11::connection();
    if (c && grabbed_) {
        for (quint16 extra : ignoredModifiers)
            xcb_ungrab_key(c, keycode_, rootWindow(c), modifiers_ | extra);
        xcb_flush(c);
    }
}

int HotKey::registerKey()
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return -1;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym_);
    keycode_ = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    if (keycode_ == 0)
        return -1;

    int error = 0;
    for (quint16 extra : ignoredModifiers) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(c, 1, rootWindow(c), modifiers_ | extra, keycode_,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
            if (error == 0)
                error = e->error_code;
            std::free(e);
        }
    }
    grabbed_ = true;
    qGuiApp->installNativeEventFilter(this);
    return error;
}

bool HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Only the eight modifier bits count: with a second keyboard layout active the state
    // also carries the layout group (bits 13–14), which the grab itself ignores.
    const quint16 state = key->state & 0xFF & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
    if (key->detail != keycode_ || state != modifiers_)
        return false;
    if (action_)
        action_();
    return true;
}

} // namespace moxiwell
