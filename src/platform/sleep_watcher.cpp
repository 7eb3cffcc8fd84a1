/*
 * Subscribes to logind's PrepareForSleep on the system bus; its bool argument is true before the
 * sleep and false after the resume, so woke() is emitted only for false.
 */
#include "platform/sleep_watcher.h"

#include <QDBusConnection>

namespace moxiwell {

SleepWatcher::SleepWatcher(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                this, SLOT(prepareForSleep(bool)));
}

void SleepWatcher::prepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit woke();
}

} // namespace moxiwell
