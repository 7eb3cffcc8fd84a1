/*
 * Asks the file manager over D-Bus to select a file, and opens the containing folder if the file
 * is missing or the call fails. showItem does not wait for the reply: a watcher receives it later
 * and runs the same fallback that a missing file triggers at once.
 */
#include "platform/file_manager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>

namespace moxiwell {

namespace {
Q_LOGGING_CATEGORY(lcFiles, "moxiwell.filemanager")
} // namespace

FileManager::FileManager(QDBusConnection bus, OpenFolder openFolder)
    : bus_(std::move(bus)), openFolder_(std::move(openFolder))
{
}

QUrl FileManager::fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

QUrl FileManager::folderUrl(const QString& path)
{
    // The last path component is dropped: "/tmp/a.txt" gives "/tmp", and so does "/tmp/sub".
    return QUrl::fromLocalFile(QFileInfo(path).absolutePath());
}

bool FileManager::openWithDesktop(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void FileManager::showItem(const QString& path) const
{
    const QUrl folder = folderUrl(path);
    // The fallback captures copies and not this, so a late reply does not depend on the
    // FileManager still existing.
    OpenFolder open = openFolder_;
    const auto fallBack = [open, folder](const QString& why) {
        qCInfo(lcFiles).noquote() << "opening the folder instead:" << why;
        if (open && !open(folder))
            qCWarning(lcFiles) << "the folder could not be opened";
    };
    if (!QFileInfo::exists(path)) {
        fallBack(QStringLiteral("no such file"));
        return;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(service), QString::fromLatin1(objectPath),
        QString::fromLatin1(service), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, left empty here. Encoding turns a space
    // into %20.
    call << QStringList{QString::fromUtf8(fileUrl(path).toEncoded())} << QString();
    // The watcher deletes itself once the answer is in; a file manager that D-Bus has to
    // start first may take a while, so the bus's own time-out applies.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallBack](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         if (w->isError())
                             fallBack(w->error().message());
                     });
}

} // namespace moxiwell
