#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

namespace moxiwell::test {

// An object published on the session bus under a service name, on its own named connection
// and its own thread (a service on the caller's thread would deadlock the caller's blocking
// calls). The fakes of desktop services are built on it. Needs a private session bus: run
// the test under dbus-run-session.
class FakeDBusService {
public:
    // Takes `object` (its public slots are exported) and publishes it at `path` as `service`
    // on a connection named `connection`.
    FakeDBusService(QString connection, QString path, QString service, QObject* object);
    ~FakeDBusService();
    FakeDBusService(const FakeDBusService&) = delete;
    FakeDBusService& operator=(const FakeDBusService&) = delete;

    [[nodiscard]] bool registered() const { return registered_; }
    // Runs `work` on the service's thread with its connection, and waits for it.
    void onThread(const std::function<void(QDBusConnection&)>& work);

private:
    QString connection_;
    QString path_;
    QString service_;
    QThread thread_;
    QObject* object_ = nullptr; // lives on thread_
    bool registered_ = false;
};

} // namespace moxiwell::test
