/*
 * Tests the settings object across simulated restarts: a test stores values in an INI file or
 * changes them through one AppSettings, then builds another on the same file and looks at what
 * survives. The fixture supplies the temporary folder, the autostart entry and a recording
 * notification service. Palette::instance() lies outside the fixture and is shared by the whole
 * process, so a test whose result could depend on its earlier state sets it first.
 */
#include "app/settings/app_settings.h"

#include "app/theme/palette.h"
#include "calendar/calendarsync.h"
#include "support/fake_notifications.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace moxiwell;

namespace {

class AppSettingsTest : public ::testing::Test {
protected:
    // Declared first so that it is destroyed last: the defaults file and the autostart entry lie
    // inside it.
    QTemporaryDir dir;
    test::RecordingNotifications notifications;

    QString defaultsFile() const { return dir.path() + "/defaults.conf"; }
    // Builds a new Autostart on each call, with the same folder and names, so a test can find the
    // file that the settings object wrote through its own copy.
    Autostart loginItem() const
    {
        return Autostart(dir.path() + "/autostart", "moxiwell.desktop", "/usr/bin/moxiwell");
    }

    // A settings object as the application builds it, on a fresh read of the defaults
    // file (a restart).
    std::unique_ptr<AppSettings> start(QStringList arguments = {"moxiwell"})
    {
        defaults = std::make_unique<QSettings>(defaultsFile(), QSettings::IniFormat);
        return std::make_unique<AppSettings>(AppSettings::Services{
            .defaults = defaults.get(),
            .loginItem = loginItem(),
            .notifications = &notifications,
            .appearance = nullptr,
            .arguments = std::move(arguments),
        });
    }

    void store(const QString& key, const QVariant& value)
    {
        // The temporary is destroyed at the end of the statement, which writes the value out
        // before the next start() reads the file.
        QSettings(defaultsFile(), QSettings::IniFormat).setValue(key, value);
    }

    // Owned here and lent to AppSettings as a plain pointer; start() destroys the previous one.
    std::unique_ptr<QSettings> defaults;
};

} // namespace

TEST_F(AppSettingsTest, FirstLaunchHasHoverOnAndTheDarkAppearance)
{
    // Set to light first, so the dark result below proves that construction applies the theme to
    // the shared palette.
    Palette::instance()->setLight(true);
    const auto settings = start();
    EXPECT_TRUE(settings->hoverOpens());
    EXPECT_FALSE(settings->lightTheme());
    EXPECT_FALSE(settings->launchAtLogin());
    EXPECT_FALSE(settings->notificationsAllowed().has_value());
    EXPECT_FALSE(Palette::instance()->light());
    EXPECT_FALSE(defaults->contains("hoverOpens")) << "reading writes nothing";
}

TEST_F(AppSettingsTest, StoredValuesAreReadAtStart)
{
    struct Case {
        const char* name;
        QVariant hover;
        QVariant light;
        bool hoverOpens;
        bool lightTheme;
    };
    // A value that is not a Boolean falls back to the default, hover on and dark: the stored 0
    // does not turn hover off, and 1 does not turn light on.
    const Case cases[] = {
        {"both stored", false, true, false, true},
        {"not Booleans", QVariant("banana"), QVariant("banana"), true, false},
        {"numbers", 0, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store("hoverOpens", c.hover);
        store("lightTheme", c.light);
        const auto settings = start();
        EXPECT_EQ(settings->hoverOpens(), c.hoverOpens);
        EXPECT_EQ(settings->lightTheme(), c.lightTheme);
        EXPECT_EQ(Palette::instance()->light(), c.lightTheme);
    }
}

TEST_F(AppSettingsTest, EveryHoverAssignmentSavesAndCallsBack)
{
    auto settings = start();
    QList<bool> calls;
    settings->onHoverChange = [&](bool on) { calls << on; };
    QSignalSpy changed(settings.get(), &AppSettings::hoverOpensChanged);

    settings->setHoverOpens(false);
    settings->setHoverOpens(false); // unchanged: still saved and reported
    settings->setHoverOpens(true);
    // From the default true, the calls set false, false, true: the callback runs each time, the
    // signal only at the two changes.
    EXPECT_EQ(calls, (QList<bool>{false, false, true}));
    EXPECT_EQ(changed.size(), 2) << "views hear only real changes";

    settings->setHoverOpens(false);
    // Gone before start() replaces the QSettings it was given.
    settings.reset();
    EXPECT_FALSE(start()->hoverOpens()) << "a stored false survives a restart";
}

TEST_F(AppSettingsTest, LightThemeSwitchesTheAppearanceAtOnceAndIsStored)
{
    auto settings = start();
    settings->setLightTheme(true);
    EXPECT_TRUE(Palette::instance()->light());
    EXPECT_EQ(Palette::instance()->background(), QColor(0xEE, 0xEE, 0xF1));
    settings->setLightTheme(false);
    EXPECT_FALSE(Palette::instance()->light());
    settings->setLightTheme(true);
    settings.reset();
    // Put back to dark so that the light palette after the restart can only come from the stored
    // value.
    Palette::instance()->setLight(false);
    EXPECT_TRUE(start()->lightTheme());
    EXPECT_TRUE(Palette::instance()->light());
    // Leaves the shared palette dark for the tests that follow.
    Palette::instance()->setLight(false);
}

TEST_F(AppSettingsTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    const auto settings = start();
    int beeps = 0;
    settings->beep = [&] { ++beeps; };
    QSignalSpy changed(settings.get(), &AppSettings::launchAtLoginChanged);

    settings->setLaunchAtLogin(true);
    EXPECT_TRUE(settings->launchAtLogin());
    EXPECT_TRUE(QFile::exists(loginItem().path()));
    EXPECT_TRUE(start()->launchAtLogin()) << "read back from the entry at start";

    settings->setLaunchAtLogin(false);
    EXPECT_FALSE(settings->launchAtLogin());
    EXPECT_FALSE(QFile::exists(loginItem().path()));
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_FALSE(defaults->contains("launchAtLogin")) << "mirrors the system, never stored";
}

TEST_F(AppSettingsTest, RefusedLoginItemBeepsAndLeavesTheSwitchOff)
{
    // A file where the autostart folder should be: the entry cannot be written.
    QFile blocker(dir.path() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto settings = start();
    int beeps = 0;
    settings->beep = [&] { ++beeps; };
    QSignalSpy changed(settings.get(), &AppSettings::launchAtLoginChanged);
    // The value is false before and after, but the signal is still sent once, and the refusal is
    // heard as one beep.
    settings->setLaunchAtLogin(true);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(settings->launchAtLogin());
    EXPECT_EQ(changed.size(), 1) << "a switch bound to it re-reads the real state";
}

TEST_F(AppSettingsTest, RefreshPermissionsAsksTheNotificationService)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool available;
        std::optional<bool> allowed;
    };
    // Three results: true or false depending on the service, and unset in snapshot mode, where the
    // answer stays unknown though the service is available.
    const Case cases[] = {
        {"service answers", {"moxiwell"}, true, true},
        {"no service", {"moxiwell"}, false, false},
        {"screenshot mode", {"moxiwell", "--snapshot", "/tmp/shots"}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifications.available = c.available;
        const auto settings = start(c.arguments);
        settings->refreshPermissions();
        EXPECT_EQ(settings->notificationsAllowed(), c.allowed);
    }

    // The entry's state is re-read too (for instance after the user removed it).
    const auto settings = start();
    settings->setLaunchAtLogin(true);
    QFile::remove(loginItem().path());
    settings->refreshPermissions();
    EXPECT_FALSE(settings->launchAtLogin());
}

TEST_F(AppSettingsTest, CreatesTheAccountAndTheCalendarControllerFromTheDefaults)
{
    {
        // Lives only in this block, so it is destroyed before the keys below are stored and a
        // second start reads them.
        const auto settings = start();
        EXPECT_EQ(settings->account().syncMode(), "off");
        EXPECT_FALSE(settings->account().hasSession());
        EXPECT_FALSE(settings->calendar().enabled());
        EXPECT_TRUE(settings->calendar().googleSources().isEmpty());
    }
    store("syncMode", "private");
    store("calendarImport", true);
    store("calendarIds", QStringList{"a", "g:b"});
    store("calendarExport", true);
    store("calendarTarget", "g:b");
    store("googleCalendars",
          QByteArray(R"([{"id":"g:b","title":"Робота","source":"me@example.com",)"
                     R"("color":"#3B82F6","suggested":true,"writable":true,"default":false}])"));
    const auto settings = start();
    EXPECT_EQ(settings->account().syncMode(), "private");
    const CalendarSync& cal = settings->calendar();
    EXPECT_TRUE(cal.enabled());
    // "a" stays selected although the Google list holds only "g:b": the selection is not filtered
    // by that list.
    EXPECT_EQ(cal.selected(), (QSet<QString>{"a", "g:b"}));
    EXPECT_TRUE(cal.exporting());
    EXPECT_EQ(cal.target(), std::optional<QString>("g:b"));
    // Stops on a wrong size, because first() needs an element.
    ASSERT_EQ(cal.googleSources().size(), 1);
    EXPECT_EQ(cal.googleSources().first().title, "Робота");
    EXPECT_TRUE(cal.googleSources().first().isGoogle());
}
