// "Показати у файлах" against a fake org.freedesktop.FileManager1 on a private session bus
// (the whole executable runs under dbus-run-session): the database file that
// MOXIWELL_DB_PATH names is selected in the file manager, and without a file manager its
// folder is opened instead.
#include "fake_filemanager.h"
#include "platform/file_manager.h"
#include "sheets/settings/calendar_rows.h"
#include "sheets/settings/settings_sheet.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::FakeFileManager;
using moxiwell::test::ScopedEnv;

namespace {

// Missing parent folders are made first, because opening a file for writing does not create them.
// The file is left empty, and one that already exists is truncated. The result of mkpath is not
// checked here: if a folder cannot be made, the open fails and the caller gets false.
bool touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

TEST(ShowDataFile, SelectsTheFileThatMoxiwellDbPathNames)
{
    FakeFileManager files;
    ASSERT_TRUE(files.registered());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    struct Case {
        const char* name;
        QString setTo;     // the variable's value, relative to `dir` when not absolute
        QString absolute;  // the file that must be selected
    };
    const Case cases[] = {
        {"plain", dir.filePath("orbel.db"), dir.filePath("orbel.db")},
        {"characters a URL escapes", dir.filePath("мої дані #1/x 100%?.db"),
         dir.filePath("мої дані #1/x 100%?.db")},
        {"relative to the current folder", "rel/tasks.db", dir.filePath("rel/tasks.db")},
    };
    // The current folder belongs to the whole process, so it is noted here and put back after the
    // loop. The relative case needs the change: "rel/tasks.db" has to resolve to the same file
    // that touch made under the temporary folder.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(touch(c.absolute));
        // Set before the model is constructed and kept until the end of the iteration, so the
        // model sees this case's path whenever it reads the variable.
        ScopedEnv env("MOXIWELL_DB_PATH", c.setTo.toUtf8());
        // The fake outlives the loop and its calls add up, so each case checks for growth by one
        // (0 to 1, 1 to 2, 2 to 3) instead of a fixed count.
        const qsizetype before = files.calls().size();
        bool folderOpened = false;
        GeneralTabModel model;
        model.setFileManager(FileManager(QDBusConnection::sessionBus(), [&](const QUrl&) {
            folderOpened = true;
            return true;
        }));
        model.showDataFile();
        QTRY_COMPARE_WITH_TIMEOUT(files.calls().size(), before + 1, 5000);
        const test::ShowItemsCall call = files.calls().last();
        ASSERT_EQ(call.uris.size(), 1);
        const QString uri = call.uris.first();
        EXPECT_TRUE(uri.startsWith("file:///")) << uri.toStdString();
        // Left raw, "#" would start a fragment and "?" a query, cutting the path short. The
        // comparison below also covers "%", which must survive the trip to a URI and back.
        EXPECT_FALSE(uri.contains(' ') || uri.contains('#') || uri.contains('?'))
            << "escaped: " << uri.toStdString();
        EXPECT_EQ(QUrl(uri).toLocalFile(), c.absolute);
        EXPECT_EQ(call.startupId, "");
        // Runs the event loop a little longer, so that a fallback arriving just after the call
        // would still be caught.
        QTest::qWait(20);
        EXPECT_FALSE(folderOpened) << "the file manager answered";
    }
    QDir::setCurrent(cwd);
}

TEST(ShowDataFile, OpensTheFolderWhenNoFileManagerAnswersOrTheFileIsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("data dir/orbel.db");
    ASSERT_TRUE(touch(file));

    struct Case {
        const char* name;
        QString path;
        bool withService;
        QString folder;
    };
    const Case cases[] = {
        {"no file manager on the bus", file, false, dir.filePath("data dir")},
        {"the file does not exist", dir.filePath("gone/orbel.db"), true, dir.filePath("gone")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Constructed only for the case that wants a service, and destroyed with the iteration.
        std::optional<FakeFileManager> files;
        if (c.withService)
            files.emplace();
        QList<QUrl> opened;
        FileManager manager(QDBusConnection::sessionBus(), [&](const QUrl& url) {
            opened << url;
            return true;
        });
        manager.showItem(c.path);
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
        // The folder is the parent of the requested path. In the second case "gone" was never
        // created, yet its URL is still the one expected.
        EXPECT_EQ(opened.first(), QUrl::fromLocalFile(c.folder));
        if (files) {
            // Even with a file manager present, a missing file must lead straight to the folder
            // without a call to the service.
            EXPECT_TRUE(files->calls().isEmpty());
        }
    }
}

TEST(ShowDataFile, TheCalendarFolderIsShownInTheFileManager)
{
    FakeFileManager files;
    ASSERT_TRUE(files.registered());
    QTemporaryDir dir;
    const QString folder = dir.filePath("мої календарі #1");
    ASSERT_TRUE(QDir().mkpath(folder));
    CalendarRowsModel model;
    model.setFolder(folder);
    bool folderOpened = false;
    model.setFileManager(FileManager(QDBusConnection::sessionBus(), [&](const QUrl&) {
        folderOpened = true;
        return true;
    }));
    model.openFolder();
    QTRY_COMPARE_WITH_TIMEOUT(files.calls().size(), 1, 5000);
    ASSERT_EQ(files.calls().last().uris.size(), 1);
    // The URI must name the calendar folder itself, not its parent. The space and "#1" in its name
    // make this depend on correct escaping too.
    EXPECT_EQ(QUrl(files.calls().last().uris.first()).toLocalFile(), folder);
    EXPECT_FALSE(folderOpened);
}
