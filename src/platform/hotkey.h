#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>

namespace moxiwell {

// A global hot key on X11: the physical key of a key symbol with the given modifiers,
// grabbed on the root window in every NumLock/CapsLock combination. A press runs the
// action on the main thread; the key event is consumed.
class HotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // keysym: an X key symbol (XK_t); modifiers: an xcb modifier mask (Control | Mod1).
    HotKey(quint32 keysym, quint16 modifiers, std::function<void()> action,
           QObject* parent = nullptr);
    ~HotKey() override;

    // Grabs the key. Returns 0 on success, else the X error code (10, BadAccess, when
    // another client holds the combination) or -1 when there is no X11 connection.
    int registerKey();

    // The grabbed key's keycode; 0 before registerKey().
    [[nodiscard]] quint8 keycode() const { return keycode_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Control + Alt + T.
    static constexpr quint32 defaultKeysym = 0x0074; // XK_t
    static constexpr quint16 defaultModifiers = (1 << 2) | (1 << 3); // Control | Mod1

private:
    quint32 keysym_;
    quint16 modifiers_;
    std::function<void()> action_;
    quint8 keycode_ = 0;
    bool grabbed_ = false;
};

} // namespace moxiwell
