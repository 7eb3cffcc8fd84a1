/*
 * Shows notifications through D-Bus calls that do not block, and maps the server's signals back to
 * the program's own ids. The reply to Notify brings the server's number, which is then recorded in
 * two hashes, one for each direction. show() looks up the number by id to replace an earlier
 * notification, while the signal handlers look up the id by number.
 */
#include "platform/notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

namespace moxiwell {

namespace {

Q_LOGGING_CATEGORY(lcNotify, "moxiwell.notifications")

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject* parent)
    : NotificationService(parent), bus_(std::move(bus))
{
    // The slots are found by these strings at run time, so their signatures must match the slot
    // declarations and the arguments of the D-Bus signals.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onClosed(uint, uint)));
}

void FreedesktopNotifications::show(const Notification& n)
{
    // The argument types form the call's signature, so the unsigned 0 and the qint32 matter. An id
    // without a known number sends 0, which asks for a new notification; the final -1 leaves the
    // expiry time to the server.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QString::fromLatin1(idHint), n.id},
        {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
        {QStringLiteral("category"), QStringLiteral("im.received")},
    };
    // The summary is plain text by the protocol; the body may be read as markup by some
    // servers, so markup characters in it are escaped.
    call << QStringLiteral("Moxiwell") << byId_.value(n.id, 0u) << QString() << n.title
         << n.body.toHtmlEscaped()
         << QStringList{QStringLiteral("default"), QStringLiteral("Відкрити")} << hints
         << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    const QString id = n.id;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            qCWarning(lcNotify) << "notification not shown:" << reply.error().message();
            return;
        }
        const uint serverId = reply.value();
        // If an id had number 5 and the server now answers 8, the entry for 5 goes, so a late
        // close of 5 finds no id and leaves the new entry alone.
        if (const auto old = byId_.find(id); old != byId_.end() && old.value() != serverId)
            shown_.remove(old.value());
        shown_.insert(serverId, id);
        byId_.insert(id, serverId);
    });
}

void FreedesktopNotifications::checkAvailable(std::function<void(bool)> done)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, kInterface, QStringLiteral("GetServerInformation"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                // Any reply that is not an error counts as an answer; its contents are not read.
                done(!w->isError());
            });
}

void FreedesktopNotifications::onActionInvoked(uint serverId, const QString&)
{
    // The server's signals also cover other programs' notifications, whose numbers are not found
    // here and are ignored.
    const auto it = shown_.constFind(serverId);
    if (it != shown_.constEnd())
        emit activated(it.value());
}

void FreedesktopNotifications::onClosed(uint serverId, uint)
{
    const QString id = shown_.take(serverId);
    // An unknown number yields an empty id. The reverse entry goes only while it still holds this
    // number, so a newer notification with the same id stays replaceable.
    if (!id.isEmpty() && byId_.value(id) == serverId)
        byId_.remove(id);
}

} // namespace moxiwell
