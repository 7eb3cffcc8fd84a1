// A minimal StatusNotifierWatcher with a host registered, for end-to-end tests under Xvfb:
// Qt then shows its tray icon as a StatusNotifierItem. Each registered item's bus name is
// printed on its own line ("item <service>") so the test can read the item and its menu.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <cstdio>

class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    QStringList items() const { return items_; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        // Qt registers with its object path; the bus name is the sender's.
        const QString name = service.startsWith('/') ? message.service() + service : service;
        items_.append(name);
        std::printf("item %s\n", qPrintable(message.service()));
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(name);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Watcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/StatusNotifierWatcher", &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                | QDBusConnection::ExportAllProperties)
        || !bus.registerService("org.kde.StatusNotifierWatcher")) {
        std::fprintf(stderr, "cannot register the watcher\n");
        return 1;
    }
    std::printf("watcher ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "sni_watcher.moc"
