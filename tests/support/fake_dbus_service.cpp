/*
 * Starts a thread, moves the object to it, and opens, uses and closes the bus connection there
 * through onThread(), so that calls to the object are served while the caller blocks.
 */
#include "support/fake_dbus_service.h"

#include <QMetaObject>

#include <utility>

namespace moxiwell::test {

FakeDBusService::FakeDBusService(QString connection, QString path, QString service,
                                 QObject* object)
    : connection_(std::move(connection)), path_(std::move(path)), service_(std::move(service)),
      object_(object)
{
    thread_.start();
    // The thread already runs, since onThread() waits for its event loop to answer.
    object_->moveToThread(&thread_);
    // The passed connection is ignored: none exists under this name yet.
    onThread([this](QDBusConnection&) {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                           connection_);
        registered_ = bus.isConnected()
            && bus.registerObject(path_, object_, QDBusConnection::ExportAllSlots)
            && bus.registerService(service_);
    });
}

FakeDBusService::~FakeDBusService()
{
    onThread([this](QDBusConnection& bus) {
        bus.unregisterService(service_);
        bus.unregisterObject(path_);
        object_->deleteLater(); // destroyed when the thread finishes
        QDBusConnection::disconnectFromBus(connection_);
    });
    thread_.quit();
    thread_.wait();
}

void FakeDBusService::onThread(const std::function<void(QDBusConnection&)>& work)
{
    // Queued to the object's thread and waited for; called from that thread itself, it would
    // deadlock.
    QMetaObject::invokeMethod(
        object_,
        [this, &work] {
            QDBusConnection bus(connection_);
            work(bus);
        },
        Qt::BlockingQueuedConnection);
}

} // namespace moxiwell::test
