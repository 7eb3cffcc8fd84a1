#include "platform/hotkey.h"

#include "platform/x11.h"

#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>

namespace moxiwell {

namespace {

using x11::rootWindow;

// NumLock (Mod2) and CapsLock (Lock) must not stop the hot key.
constexpr quint16 ignoredModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                        XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// The keycode of the key with the XKB name in the server's current keymap; 0 when none.
quint8 keycodeOfName(xcb_connection_t* c, const QByteArray& name)
{
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                     XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                     nullptr, nullptr))
        return 0;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    if (!context)
        return 0;
    quint8 code = 0;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(c);
    if (device >= 0) {
        if (xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context, c, device,
                                                                XKB_KEYMAP_COMPILE_NO_FLAGS)) {
            const xkb_keycode_t found = xkb_keymap_key_by_name(keymap, name.constData());
            if (found != XKB_KEYCODE_INVALID && found <= 255)
                code = static_cast<quint8>(found);
            xkb_keymap_unref(keymap);
        }
    }
    xkb_context_unref(context);
    return code;
}

// The XKB events that say the keymap changed (the XKB protocol's numbers).
constexpr quint8 xkbNewKeyboardNotify = 0;
constexpr quint8 xkbMapNotify = 1;

// The XKB extension's event code; 0 when the server lacks the extension.
quint8 xkbEventCode(xcb_connection_t* c)
{
    static constexpr char name[] = "XKEYBOARD";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
    const quint8 code = reply && reply->present ? reply->first_event : 0;
    std::free(reply);
    return code;
}

} // namespace

HotKey::HotKey(QByteArray keyName, quint16 modifiers, std::function<void()> action,
               QObject* parent)
    : QObject(parent)
    , keyName_(std::move(keyName))
    , modifiers_(modifiers)
    , action_(std::move(action))
{
}

HotKey::~HotKey()
{
    if (filtering_ && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    ungrab();
}

int HotKey::registerKey()
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return -1;
    if (!filtering_) {
        xkbEvent_ = xkbEventCode(c);
        qGuiApp->installNativeEventFilter(this);
        filtering_ = true;
    }
    return grab(keycodeOfName(c, keyName_));
}

int HotKey::grab(quint8 keycode)
{
    xcb_connection_t* c = x11::connection();
    keycode_ = keycode;
    held_ = false;
    releasedAt_.reset();
    if (!c || keycode_ == 0)
        return status_ = -1;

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
    return status_ = error;
}

void HotKey::ungrab()
{
    xcb_connection_t* c = x11::connection();
    if (c && grabbed_) {
        for (quint16 extra : ignoredModifiers)
            xcb_ungrab_key(c, keycode_, rootWindow(c), modifiers_ | extra);
        xcb_flush(c);
    }
    grabbed_ = false;
}

// Several notifications arrive for one change: the grab is renewed once, after them.
void HotKey::keymapChanged()
{
    regrabQueued_ = false;
    const quint8 before = keycode_;
    const int statusBefore = status_;
    const quint8 now = keycodeOfName(x11::connection(), keyName_);
    if (now == before && statusBefore == 0)
        return; // the key kept its keycode, and the grab holds
    ungrab();
    const int status = grab(now);
    if (keycode_ != before || status != statusBefore)
        emit regrabbed(status);
}

bool HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & ~0x80;

    if (xkbEvent_ != 0 && type == xkbEvent_) {
        // The second byte names the XKB event.
        const quint8 xkbType = reinterpret_cast<const quint8*>(event)[1];
        if ((xkbType == xkbNewKeyboardNotify || xkbType == xkbMapNotify)
            && !regrabQueued_) {
            regrabQueued_ = true;
            QMetaObject::invokeMethod(this, &HotKey::keymapChanged, Qt::QueuedConnection);
        }
        return false; // Qt reads the new keymap too
    }

    if (type == XCB_KEY_RELEASE) {
        auto* key = reinterpret_cast<xcb_key_release_event_t*>(event);
        if (key->detail != keycode_ || !held_)
            return false;
        held_ = false;
        releasedAt_ = key->time;
        return true;
    }
    if (type != XCB_KEY_PRESS)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Only the eight modifier bits count: with a second keyboard layout active the state
    // also carries the layout group (bits 13–14), which the grab itself ignores.
    const quint16 state = key->state & 0xFF & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
    if (key->detail != keycode_ || state != modifiers_)
        return false;
    const bool repeat = held_ || releasedAt_ == key->time;
    held_ = true;
    if (!repeat && action_)
        action_();
    return true;
}

} // namespace moxiwell
