#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QTimer>

namespace moxiwell {

// Watches the pointer across the whole desktop, in every application: on X11 through
// XInput2 raw events selected on the root window, elsewhere by polling the cursor position
// (motion only; button presses need X11). Watching costs nothing while both kinds are off.
class GlobalPointer : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit GlobalPointer(QObject* parent = nullptr);
    ~GlobalPointer() override;

    // Chooses what to watch; both off stops watching.
    void setWatching(bool motion, bool buttons);
    // True when button presses can be seen (an X server with XInput2).
    [[nodiscard]] bool seesButtons() const { return xiOpcode_ != 0; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

signals:
    // The pointer moved; several movements within one turn of the event loop come as one.
    void moved();
    // A mouse button went down anywhere (X button numbers: 1 left, 2 middle, 3 right).
    void buttonPressed(int button);

private:
    void selectRawEvents();
    void queueMoved();
    void poll();

    quint8 xiOpcode_ = 0;
    bool motion_ = false;
    bool buttons_ = false;
    bool filtering_ = false;
    bool motionQueued_ = false;
    QTimer poll_;
    QPoint lastPos_;
};

} // namespace moxiwell
