// A minimal StatusNotifierWatcher with a host registered, for end-to-end tests under Xvfb:
// Qt then shows its tray icon as a StatusNotifierItem. Each registered item's bus name is
// printed on its own line ("item <service>") so the test can read the item and its menu.
// As the tray host, it clicks the last registered item when told: each line on its standard
// input names a method of the item ("Activate", "ContextMenu"), called with the position
// (10, 10) without waiting for the reply. A host that is already on the bus calls at once;
// a gdbus started for the call takes longer under load than a real host ever does.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <string>

#include <unistd.h>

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
        lastService_ = message.service();
        std::printf("item %s\n", qPrintable(message.service()));
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(name);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

public:
    // Calls `method` of the last registered item, if there is one.
    void click(const QString& method) const
    {
        if (lastService_.isEmpty())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            lastService_, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), method);
        call << 10 << 10;
        QDBusConnection::sessionBus().send(call);
    }

private:
    QStringList items_;
    QString lastService_;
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
    // The clicks the test asks for, a method name a line; the end of the input ends only
    // the reading.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &watcher, [&] {
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const QString method = QString::fromStdString(pending.substr(0, end)).trimmed();
            pending.erase(0, end + 1);
            if (!method.isEmpty())
                watcher.click(method);
        }
    });
    std::printf("watcher ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "sni_watcher.moc"
