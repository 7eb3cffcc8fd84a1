#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <QTest>

#include <functional>
#include <memory>
#include <mutex>

#include "platform/notifications.h"
#include "support/fake_dbus_service.h"

namespace moxiwell::test {

// A NotificationService in the same process, for tests of its callers: records what is
// shown and lets the test click a notification.
class RecordingNotifications : public NotificationService {
    Q_OBJECT

public:
    QList<Notification> shown;
    bool available = true;
    int checks = 0;

    void show(const Notification& n) override { shown << n; }
    void checkAvailable(std::function<void(bool)> done) override
    {
        ++checks;
        done(available);
    }
    void click(const QString& id) { emit activated(id); }
};

// One Notify call as the fake server received it.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    uint returnedId = 0;
};

// An org.freedesktop.Notifications server on the session bus, on its own connection and
// its own thread (a server on the caller's thread would deadlock its blocking calls).
// Needs a private session bus: run the test under dbus-run-session.
class FakeNotificationServer {
public:
    FakeNotificationServer();
    ~FakeNotificationServer();
    FakeNotificationServer(const FakeNotificationServer&) = delete;
    FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

    [[nodiscard]] bool registered() const { return service_.registered(); }
    [[nodiscard]] QList<NotifyCall> calls() const;
    // Emits ActionInvoked(id, action) from the server, as a click does.
    void invokeAction(uint id, const QString& action);

private:
    friend class FakeNotificationAdaptor;
    uint recordCall(NotifyCall call);

    mutable std::mutex mutex_;
    QList<NotifyCall> calls_;
    uint nextId_ = 1;
    FakeDBusService service_; // last: it stops before the calls it records go
};

// Waits until the service has handled what the server sent it before this call: the server
// answers and signals in order on one connection, so once the answer to a question asked now
// has arrived, so has all of that. False when it does not come in time.
inline bool handledEarlierReplies(NotificationService& service, int timeoutMs = 5000)
{
    const auto answered = std::make_shared<bool>(false);
    service.checkAvailable([answered](bool) { *answered = true; });
    return QTest::qWaitFor([&] { return *answered; }, timeoutMs);
}

} // namespace moxiwell::test
