/*
 * Answers desktop notification calls over D-Bus and keeps what each Notify carried, so a test can
 * inspect it. A call enters through the adaptor's slot, which packs the arguments into a
 * NotifyCall; recordCall() then picks the id that goes back to the sender. The recorded list and
 * the id counter are shared between threads under one mutex. Clicks travel the other way, as a
 * signal sent on the service's own bus connection.
 */
#include "support/fake_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace moxiwell::test {

namespace {
const QString kConnection = QStringLiteral("fake-notification-server");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

class FakeNotificationAdaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeNotificationAdaptor(FakeNotificationServer& server) : server_(server) {}

public slots:
    // The unnamed arguments, icon and timeout, are not recorded but must stay: the parameter types
    // form the D-Bus signature callers use.
    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int)
    {
        return server_.recordCall({.appName = appName,
                                   .replacesId = replacesId,
                                   .summary = summary,
                                   .body = body,
                                   .actions = actions,
                                   .hints = hints});
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& spec)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        spec = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }
    // Closing leaves the recorded calls as they are and emits no NotificationClosed.
    void CloseNotification(uint) {}

private:
    FakeNotificationServer& server_;
};

// The adaptor gets a reference to a half-built server; the mutex, list and counter already exist
// because service_ is declared last.
FakeNotificationServer::FakeNotificationServer()
    : service_(kConnection, kPath, kInterface, new FakeNotificationAdaptor(*this))
{
}

FakeNotificationServer::~FakeNotificationServer() = default;

uint FakeNotificationServer::recordCall(NotifyCall call)
{
    std::lock_guard lock(mutex_);
    // A replacement keeps its id and uses up no new one: fresh, fresh, replace 1, fresh return 1,
    // 2, 1, 3.
    call.returnedId = call.replacesId != 0 ? call.replacesId : nextId_++;
    calls_ << call;
    return call.returnedId;
}

QList<NotifyCall> FakeNotificationServer::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeNotificationServer::invokeAction(uint id, const QString& action)
{
    service_.onThread([id, action](QDBusConnection& bus) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
        // The argument order and types are the signal's signature: uint id, then string action
        // key.
        signal << id << action;
        bus.send(signal);
    });
}

} // namespace moxiwell::test

#include "fake_notifications.moc"
