#include "calendar/calendarsync.h"
#include "cloud/account.h"
#include "cloud/sync.h"
#include "model/store.h"

#include <QCoreApplication>

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace moxiwell;

TEST(Account, SyncModeFromTheDefaultsAndTheStoredSession)
{
    struct Case {
        const char* name;
        QVariant stored;
        bool session;
        const char* mode;
    };
    const Case cases[] = {
        {"nothing stored", {}, false, "off"},
        {"a session without a mode", {}, true, "cloud"},
        {"a mode wins over the session", QString("off"), true, "off"},
        {"a stored mode", QString("private"), false, "private"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QSettings defaults(dir.path() + "/d.conf", QSettings::IniFormat);
        if (c.stored.isValid())
            defaults.setValue("syncMode", c.stored);
        const Account account(defaults, [&]() -> std::optional<QByteArray> {
            return c.session ? std::optional<QByteArray>("secret") : std::nullopt;
        });
        EXPECT_EQ(account.syncMode(), c.mode);
        EXPECT_EQ(account.hasSession(), c.session);
    }
}

TEST(CalendarSync, UnreadableGoogleListStartsEmpty)
{
    QTemporaryDir dir;
    QSettings defaults(dir.path() + "/d.conf", QSettings::IniFormat);
    defaults.setValue("googleCalendars", QByteArray(R"([{"id":"g:a"}])"));
    defaults.setValue("calendarIds", 5);
    const CalendarSync sync(defaults);
    EXPECT_TRUE(sync.googleSources().isEmpty());
    EXPECT_TRUE(sync.selected().isEmpty());
    EXPECT_FALSE(sync.target().has_value());
}

namespace {

struct Linked {
    QTemporaryDir dir;
    QSettings defaults{dir.path() + "/d.conf", QSettings::IniFormat};
    Store store{dir.path() + "/t.db"};
};

} // namespace

TEST(CalendarSync, AttachSchedulesAnExportAfterTaskChangesButNotInTheScreenshotMode)
{
    {
        Linked l;
        CalendarSync calendar(l.defaults);
        calendar.attach(l.store, {"moxiwell", "--snapshot", "/tmp/x"});
        EXPECT_EQ(calendar.store(), nullptr);
        EXPECT_FALSE(calendar.refreshing());
    }
    Linked l;
    CalendarSync calendar(l.defaults);
    calendar.attach(l.store, {"moxiwell"});
    EXPECT_EQ(calendar.store(), &l.store);
    EXPECT_TRUE(calendar.refreshing());
    EXPECT_FALSE(calendar.exportPending());
    ASSERT_TRUE(l.store.addTask(Capture{.title = "x"}));
    EXPECT_TRUE(calendar.exportPending());
}

TEST(Sync, StartTakesTheEditCallbackAndRunsOnlyWhenSyncIsOn)
{
    struct Case {
        const char* mode;
        int runs;
    };
    for (const Case& c : {Case{"off", 0}, Case{"cloud", 1}}) {
        SCOPED_TRACE(c.mode);
        Linked l;
        l.defaults.setValue("syncMode", QString(c.mode));
        Account account(l.defaults, [] { return std::optional<QByteArray>(); });
        Sync sync(l.store, account);
        sync.start();
        EXPECT_TRUE(sync.timerActive());
        ASSERT_TRUE(l.store.onEdit);
        l.store.onEdit();
        EXPECT_TRUE(sync.debouncing());
        QCoreApplication::processEvents(); // the run that start() queued
        EXPECT_EQ(sync.runs(), c.runs);
        EXPECT_FALSE(sync.running());
    }
}
