#pragma once
// The calendar link's controller over the desktop's calendars in memory, the Google client
// against the fake Google, a store in a temporary file, a clock and a scheduler the test
// moves.

#include "calendar/calendarsync.h"
#include "calendar/fake_local_calendars.h"
#include "calendar/google/google_fixture.h"
#include "model/store.h"
#include "support/kyiv.h"
#include "support/log_capture.h"
#include "support/manual_scheduler.h"

#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace moxiwell::test {

class SyncTest : public GoogleTest {
protected:
    SyncTest()
    {
        defaults = std::make_unique<QSettings>(dir.path() + "/d.conf", QSettings::IniFormat);
        store = std::make_unique<Store>(dbPath(), kyiv(), [this] { return now(); });
    }
    ~SyncTest() override
    {
        if (sync)
            settle();
        sync.reset();
    }

    [[nodiscard]] QString dbPath() const { return dir.path() + "/t.db"; }
    [[nodiscard]] qint64 now() const { return start + scheduler.now(); }

    CalendarSync& make()
    {
        sync = std::make_unique<CalendarSync>(CalendarSync::Services{
            .defaults = defaults.get(),
            .local = &local,
            .google = client.get(),
            .clock = [this] { return now(); },
            .scheduler = &scheduler,
            .calendar = kyiv()});
        return *sync;
    }

    CalendarSync& attached()
    {
        make();
        sync->attach(*store, {QStringLiteral("moxiwell")});
        settle();
        return *sync;
    }

    // Google answers the calendar list with these calendars (Google ids, the first primary),
    // and the defaults hold them as the list last read.
    void listGoogle(const QStringList& ids)
    {
        QJsonArray items;
        QList<CalendarSource> listed;
        for (const QString& id : ids) {
            listed.append({"g:" + id, id, "Google \u00B7 tester@example.com", "#4285F4", true,
                           true, id == ids.first()});
            items.append(QJsonObject{{"id", id}, {"summary", id}, {"accessRole", "owner"},
                                     {"primary", id == ids.first()}});
            fake.addCalendar(id.toStdString());
        }
        const std::string body =
            QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact).toStdString();
        fake.onApi("GET", "/users/me/calendarList",
                   [body](const FakeGoogle::Request&) { return FakeGoogle::Reply{200, body}; });
        defaults->setValue("googleCalendars", sourcesToJson(listed));
    }

    // Lets every task of the controller end: imports, the chain, Google's requests (the
    // client's from their start to their answer, which other threads carry).
    void settle()
    {
        int quiet = 0;
        std::size_t requests = fake.requests().size();
        const bool done = QTest::qWaitFor(
            [&] {
                const std::size_t seen = fake.requests().size();
                const bool idle = !sync->importing() && sync->chainLength() == 0
                                  && network.running() == 0 && seen == requests;
                requests = seen;
                quiet = idle ? quiet + 1 : 0;
                return quiet >= 6;
            },
            10000);
        ASSERT_TRUE(done) << "the controller never settled";
    }

    // GETs of a Google calendar's events so far.
    [[nodiscard]] int googleReads(const std::string& calendar) const
    {
        int n = 0;
        for (const auto& r : fake.requests("/calendar/v3/calendars/" + calendar + "/events"))
            n += r.method == "GET" ? 1 : 0;
        return n;
    }

    [[nodiscard]] int googleWrites() const
    {
        int n = 0;
        for (const auto& r : fake.requests())
            n += (r.method == "POST" || r.method == "PUT" || r.method == "DELETE")
                         && r.path.rfind("/calendar/v3/", 0) == 0
                     ? 1
                     : 0;
        return n;
    }

    // Events in a Google calendar that the export wrote.
    [[nodiscard]] int googleExported(const std::string& calendar) const
    {
        int n = 0;
        for (const QJsonObject& e : fake.events(calendar))
            n += e.contains("extendedProperties") ? 1 : 0;
        return n;
    }

    // A task due tomorrow at noon.
    QString dueTask(const QString& title)
    {
        const Calendar cal = kyiv();
        const qint64 due = cal.setTime(cal.startOfDayAfter(now(), 1), 12, 0, 0);
        return *store->addTask(Capture{.title = title, .dueAt = due});
    }

    // Runs one SQL statement on the database file through a connection of its own.
    void sql(const char* statement) const
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().toUtf8().constData(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, statement, nullptr, nullptr, &error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << (error ? error : "");
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    ManualScheduler scheduler;
    qint64 start = QDateTime::currentMSecsSinceEpoch();
    std::unique_ptr<Store> store;
    FakeLocalCalendars local;
    std::unique_ptr<CalendarSync> sync;
};

} // namespace moxiwell::test
