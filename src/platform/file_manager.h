#pragma once

#include <QString>
#include <QUrl>
#include <QtDBus/QDBusConnection>

#include <functional>

namespace moxiwell {

// Shows one file in the desktop's file manager, with the file selected: the file manager's
// org.freedesktop.FileManager1.ShowItems over D-Bus. When no file manager answers (or the
// file does not exist), the file's folder is opened instead with `openFolder`. No shell is
// involved on either road: the path only ever travels as a file URL.
class FileManager {
public:
    // Opens a folder URL with the desktop's handler; false when none could be started.
    using OpenFolder = std::function<bool(const QUrl&)>;

    explicit FileManager(QDBusConnection bus = QDBusConnection::sessionBus(),
                         OpenFolder openFolder = openWithDesktop);

    // Returns at once; the D-Bus answer (or its failure) arrives later on this thread. A
    // relative path is taken from the current folder.
    void showItem(const QString& path) const;

    // The file URL and the folder URL that showItem uses for a path.
    [[nodiscard]] static QUrl fileUrl(const QString& path);
    [[nodiscard]] static QUrl folderUrl(const QString& path);

    // QDesktopServices::openUrl.
    static bool openWithDesktop(const QUrl& url);

    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* objectPath = "/org/freedesktop/FileManager1";

private:
    QDBusConnection bus_;
    OpenFolder openFolder_;
};

} // namespace moxiwell
