#include "support/fake_notifications.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaObject>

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
    void CloseNotification(uint) {}

private:
    FakeNotificationServer& server_;
};

FakeNotificationServer::FakeNotificationServer()
{
    thread_.start();
    object_ = new FakeNotificationAdaptor(*this);
    object_->moveToThread(&thread_);
    QMetaObject::invokeMethod(
        object_,
        [this] {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                               kConnection);
            registered_ = bus.isConnected()
                && bus.registerObject(kPath, object_, QDBusConnection::ExportAllSlots)
                && bus.registerService(kInterface);
        },
        Qt::BlockingQueuedConnection);
}

FakeNotificationServer::~FakeNotificationServer()
{
    QMetaObject::invokeMethod(
        object_,
        [this] {
            QDBusConnection bus(kConnection);
            bus.unregisterService(kInterface);
            bus.unregisterObject(kPath);
            object_->deleteLater(); // destroyed when the thread finishes
            QDBusConnection::disconnectFromBus(kConnection);
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

uint FakeNotificationServer::recordCall(NotifyCall call)
{
    std::lock_guard lock(mutex_);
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
    QMetaObject::invokeMethod(
        object_,
        [id, action] {
            QDBusMessage signal =
                QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
            signal << id << action;
            QDBusConnection(kConnection).send(signal);
        },
        Qt::BlockingQueuedConnection);
}

} // namespace moxiwell::test

#include "fake_notifications.moc"
