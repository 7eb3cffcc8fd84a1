/*
 * Checks how calendar and cloud sync come up from stored settings, each on an INI file in a
 * temporary folder. Malformed calendar values must give empty lists, and starting Sync must hook
 * into the store's edits and start a timer even when no pass can run.
 */
#include "calendar/calendarsync.h"
#include "cloud/account/account.h"
#include "cloud/sync.h"
#include "model/store.h"

#include <QCoreApplication>

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace moxiwell;

TEST(CalendarSync, UnreadableGoogleListStartsEmpty)
{
    QTemporaryDir dir;
    QSettings defaults(dir.path() + "/d.conf", QSettings::IniFormat);
    defaults.setValue("calendarFolder", dir.path() + "/calendars");
    defaults.setValue("googleCalendars", QByteArray(R"([{"id":"g:a"}])"));
    defaults.setValue("calendarIds", 5);
    const CalendarSync sync(CalendarSync::Services{.defaults = &defaults});
    EXPECT_TRUE(sync.googleSources().isEmpty());
    EXPECT_TRUE(sync.selected().isEmpty());
    EXPECT_FALSE(sync.target().has_value());
}

namespace {

struct Linked {
    // Declared first because the other two take their paths from it; it is therefore destroyed
    // last, after both are gone.
    QTemporaryDir dir;
    QSettings defaults{dir.path() + "/d.conf", QSettings::IniFormat};
    Store store{dir.path() + "/t.db"};
};

} // namespace

TEST(Sync, StartTakesTheEditCallbackAndRunsOnlyWhenSyncIsOn)
{
    struct Case {
        const char* mode;
        int runs;
    };
    // Signed out: mode "cloud" has nothing to run either.
    for (const Case& c : {Case{"off", 0}, Case{"cloud", 0}}) {
        SCOPED_TRACE(c.mode);
        Linked l;
        l.defaults.setValue("syncMode", QString(c.mode));
        Account account(Account::Services{.defaults = &l.defaults});
        Sync sync(l.store, account);
        sync.start();
        EXPECT_TRUE(sync.timerActive());
        ASSERT_TRUE(l.store.onEdit);
        // Stands in for an edit in the store; the hook answers by starting the debounce delay.
        l.store.onEdit();
        EXPECT_TRUE(sync.debouncing());
        QCoreApplication::processEvents(); // the run that start() queued
        EXPECT_EQ(sync.passes(), c.runs);
        EXPECT_FALSE(sync.enabled());
        EXPECT_FALSE(sync.running());
    }
}
