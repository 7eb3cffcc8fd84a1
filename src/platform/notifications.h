#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtDBus/QDBusConnection>

#include <functional>

namespace moxiwell {

// One notification to show now.
struct Notification {
    QString id{};    // our identifier (a task id); a new one with the same id replaces it
    QString title{}; // plain text
    QString body{};  // plain text
};

// The desktop's notification service as the program needs it: show a notification at once,
// learn whether a service answers, and hear about clicks on ours.
class NotificationService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void show(const Notification& notification) = 0;
    // Calls `done` later, on this object's thread, with whether a service answers.
    virtual void checkAvailable(std::function<void(bool)> done) = 0;

signals:
    // The user opened one of our notifications (any action, or a click on it).
    void activated(const QString& id);
};

// org.freedesktop.Notifications over D-Bus (the session bus unless told otherwise).
class FreedesktopNotifications : public NotificationService {
    Q_OBJECT

public:
    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                      QObject* parent = nullptr);

    void show(const Notification& notification) override;
    void checkAvailable(std::function<void(bool)> done) override;

    // Hint under which every notification carries its identifier.
    static constexpr const char* idHint = "x-moxiwell-id";

private slots:
    void onActionInvoked(uint serverId, const QString& actionKey);
    void onClosed(uint serverId, uint reason);

private:
    QDBusConnection bus_;
    QHash<uint, QString> shown_;  // the server's number → our id, while on screen
    QHash<QString, uint> byId_;   // our id → the server's number, to replace it
};

} // namespace moxiwell
