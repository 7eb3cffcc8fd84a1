/*
 * Checks the desktop entry that starts the program at login: enable writes it, isEnabled reads it
 * back, disable removes it, and enable refuses a path that would alter the entry. The tests that
 * write files do so in a temporary directory.
 */
#include "platform/autostart.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace moxiwell;

namespace {

QString readAll(const QString& path)
{
    // A file that cannot be opened reads as empty text, so the checks on its content fail instead
    // of this helper.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(Autostart, EnableWritesAnEntryThatLaunchesAsALoginLaunch)
{
    QTemporaryDir home;
    // The autostart folder does not exist yet, so enable has to make it before it can write the
    // entry.
    const Autostart entry(home.path() + "/autostart", "moxiwell.desktop", "/opt/moxiwell/bin/moxiwell");
    EXPECT_FALSE(entry.isEnabled());
    ASSERT_TRUE(entry.enable());
    EXPECT_TRUE(entry.isEnabled());
    const QString text = readAll(entry.path());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/moxiwell/bin/moxiwell\" --autostart\n"));
    EXPECT_TRUE(Autostart::isLoginLaunch({"/opt/moxiwell/bin/moxiwell", "--autostart"}));
    EXPECT_FALSE(Autostart::isLoginLaunch({"/opt/moxiwell/bin/moxiwell"}));

    ASSERT_TRUE(entry.disable());
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(QFile::exists(entry.path()));
    EXPECT_TRUE(entry.disable()) << "removing a missing entry is not a failure";
}

TEST(Autostart, AnEntrySwitchedOffByTheDesktopCountsAsOff)
{
    QTemporaryDir home;
    const Autostart entry(home.path(), "moxiwell.desktop", "/usr/bin/moxiwell");
    // Each marker alone has to switch the entry off although its file exists. WriteOnly truncates
    // the file, so the second round no longer holds the first marker.
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        SCOPED_TRACE(line);
        QFile f(entry.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Desktop Entry]\nExec=moxiwell\n") + line + "\n");
        f.close();
        EXPECT_FALSE(entry.isEnabled());
    }
}

TEST(Autostart, ExecQuotesTheExecutablePath)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // A backslash in the path ends up as four: quoting makes it two and the value's escaping
    // doubles both. A percent sign is doubled because a single one starts a field code in Exec.
    const Case cases[] = {
        {"/usr/bin/moxiwell", R"("/usr/bin/moxiwell" --autostart)"},
        {"/home/a b/moxiwell", R"("/home/a b/moxiwell" --autostart)"},
        // Each reserved character takes a backslash, which the value's escaping doubles.
        {R"(/x/$HOME"`m)", R"("/x/\\$HOME\\"\\`m" --autostart)"},
        {R"(/x\y)", R"("/x\\\\y" --autostart)"},
        {"/x/100%d", R"("/x/100%%d" --autostart)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Autostart::execLine(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec));
    }
}

TEST(Autostart, FailuresAreReported)
{
    QTemporaryDir home;
    // The folder cannot be made: a file stands where it should be.
    QFile blocker(home.path() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(Autostart(home.path() + "/autostart", "m.desktop", "/usr/bin/m").enable());
    // A line break in the path would inject lines into the entry.
    EXPECT_FALSE(Autostart(home.path(), "m.desktop", "/usr/bin/m\nHidden=true").enable());
    // The folder itself is writable, so only the line break can have stopped enable, and it must
    // leave no file behind.
    EXPECT_FALSE(QFile::exists(home.path() + "/m.desktop"));
}
