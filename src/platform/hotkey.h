#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>

#include <functional>
#include <optional>

namespace moxiwell {

// A global hot key on X11: a physical key, named as XKB names keys ("AD05" is the key that
// carries T on a US keyboard), with the given modifiers, grabbed on the root window in every
// NumLock/CapsLock combination, whatever the layout says the key types. A press runs the
// action on the main thread and the key event is consumed; holding the key runs it once,
// until the key is released. When the keymap changes, the key is looked up and grabbed again.
class HotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // keyName: an XKB key name; modifiers: an xcb modifier mask (Control | Mod1).
    HotKey(QByteArray keyName, quint16 modifiers, std::function<void()> action,
           QObject* parent = nullptr);
    ~HotKey() override;

    // Grabs the key. Returns 0 on success, else the X error code (10, BadAccess, when
    // another client holds the combination) or -1 when there is no X11 connection or the
    // keymap has no key of that name. The key is grabbed again after every keymap change.
    int registerKey();

    // The grabbed key's keycode; 0 before registerKey() or when the keymap lacks the key.
    [[nodiscard]] quint8 keycode() const { return keycode_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Control + Alt + the physical T key.
    static constexpr const char* defaultKeyName = "AD05";
    static constexpr quint16 defaultModifiers = (1 << 2) | (1 << 3); // Control | Mod1

signals:
    // The keymap changed and the key was grabbed again on another keycode, or with another
    // outcome: the status as registerKey() gives it.
    void regrabbed(int status);

private:
    // Grabs the key at that keycode (0: the keymap lacks it) and returns the status.
    int grab(quint8 keycode);
    void ungrab();
    void keymapChanged();

    QByteArray keyName_;
    quint16 modifiers_;
    std::function<void()> action_;
    quint8 keycode_ = 0;
    bool grabbed_ = false;
    int status_ = -1;
    bool filtering_ = false;
    quint8 xkbEvent_ = 0; // the XKB extension's event code; 0 when it is missing
    bool regrabQueued_ = false;
    // Auto-repeat: the key is held from its press until its release; a press that follows a
    // release at the same instant is a repeat too (servers without detectable auto-repeat).
    bool held_ = false;
    std::optional<quint32> releasedAt_{};
};

} // namespace moxiwell
