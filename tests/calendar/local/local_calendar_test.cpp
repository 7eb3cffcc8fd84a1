// The local calendar store over real folders: access, the calendars on offer, the import and
// own-event reads, plans written atomically, ids that never become paths, the parse cache
// and the watcher. Cases that need file permissions to bite run as an unprivileged user
// (the "Unprivileged" suite; root reads and writes everything).
#include "calendar/local/local_calendar.h"

#include "calendar/export/helpers.h"
#include "calendar/export/records.h"
#include "calendar/local/vdir.h"
#include "calendar/records/calendar_event.h"
#include "calendar/records/calendar_source.h"
#include "local_test_util.h"
#include "support/kyiv.h"
#include "support/log_capture.h"
#include "support/print_qstring.h"
#include "support/run_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <utility>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

class LocalStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        config_.root = tmp_.path() + QStringLiteral("/calendars");
        store_ = std::make_unique<LocalCalendarStore>([this] { return config_; }, cal_,
                                                      [this] { return now_; },
                                                      MOXIWELL_CALENDAR_READER);
    }

    QString root() const { return config_.root; }
    QString in(const QString& relative) const { return root() + u'/' + relative; }

    QByteArray plan(const QJsonArray& create, const QJsonArray& update = {},
                    const QJsonArray& remove = {}) const
    {
        return QJsonDocument(QJsonObject{{"create", create}, {"update", update}, {"remove", remove}})
            .toJson(QJsonDocument::Compact);
    }

    // The own events of the export window; of files not read whole, those of the tasks
    // asked about.
    QList<CalendarExport::OwnEvent> own(const QString& target, const QSet<QString>& asked = {})
    {
        const CalendarExport::Window w = CalendarExport::window(now_, 60, cal_);
        const std::optional<QList<CalendarExport::OwnEvent>> events = CalendarExport::ownEventsFromJson(
            runTask(store_->ownEventsJSON(target, w.from, w.to, asked)));
        EXPECT_TRUE(events);
        return events.value_or(QList<CalendarExport::OwnEvent>{});
    }

    QList<CalendarEvent> incoming(const QStringList& calendars)
    {
        const std::optional<QList<CalendarEvent>> events =
            eventsFromJson(runTask(store_->incomingEventsJSON(calendars, 30, now_)));
        EXPECT_TRUE(events);
        return events.value_or(QList<CalendarEvent>{});
    }

    // The removals not carried out.
    QStringList apply(const QString& target, const QByteArray& json)
    {
        return runTask(store_->applyPlan(target, json));
    }

    QTemporaryDir tmp_;
    Calendar cal_ = kyiv();
    qint64 now_ = local(cal_, 2025, 3, 10, 12);
    LocalCalendarConfig config_;
    std::unique_ptr<LocalCalendarStore> store_;
};

QJsonObject draft(const QString& taskId, qint64 v, const QString& title, qint64 due)
{
    return {{"taskId", taskId}, {"v", v}, {"title", title}, {"due", due}};
}

QJsonObject update(const QString& eventId, const QString& taskId, qint64 v, const QString& title,
                   qint64 due)
{
    QJsonObject o = draft(taskId, v, title, due);
    o.insert("eventId", eventId);
    return o;
}

QStringList icsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
}

} // namespace

TEST_F(LocalStore, AccessFollowsTheRootFolder)
{
    EXPECT_EQ(store_->accessStatus(), "notDetermined");
    writeFile(tmp_.path() + "/file", "x");
    config_.root = tmp_.path() + "/file";
    EXPECT_EQ(store_->accessStatus(), "denied");
    config_.root = tmp_.path() + "/file/calendars"; // under a regular file
    EXPECT_EQ(store_->accessStatus(), "denied");
    EXPECT_FALSE(runTask(store_->requestAccess()));
    EXPECT_THROW((void)store_->calendarsJSON(), LocalCalendarError);
    EXPECT_THROW((void)runTask(store_->ownEventsJSON("work", 0, 1, {})), LocalCalendarError);
    // A root that cannot be made: a link to a folder that does not exist.
    config_.root = tmp_.path() + "/link";
    ASSERT_TRUE(QFile::link(tmp_.path() + "/missing/calendars", config_.root));
    EXPECT_EQ(store_->accessStatus(), "notDetermined");
    EXPECT_THROW(runTask(store_->requestAccess()), LocalCalendarError);

    config_.root = tmp_.path() + "/calendars";
    EXPECT_TRUE(runTask(store_->requestAccess()));
    EXPECT_EQ(store_->accessStatus(), "full");
    const auto sources = sourcesFromJson(store_->calendarsJSON());
    ASSERT_TRUE(sources);
    ASSERT_EQ(sources->size(), 1);
    EXPECT_EQ(sources->at(0), (CalendarSource{"Moxiwell", "Moxiwell", "", "#8E8E93", true, true, false}));
}

TEST_F(LocalStore, ListsTheCalendarFoldersByName)
{
    QDir().mkpath(in("b-home"));
    writeFile(in("b-home/displayname"), "Дім\n");
    writeFile(in("b-home/color"), "#ff8800\n");
    QDir().mkpath(in("a-work"));
    QDir().mkpath(in(".hidden"));
    writeFile(in("notes.txt"), "not a calendar");
    const auto sources = sourcesFromJson(store_->calendarsJSON());
    ASSERT_TRUE(sources);
    EXPECT_EQ(*sources, (QList<CalendarSource>{
                            {"a-work", "a-work", "", "#8E8E93", true, true, false},
                            {"b-home", "Дім", "", "#FF8800", true, true, false},
                        }));
}

TEST_F(LocalStore, ImportsTheChosenCalendarsOnly)
{
    writeFile(in("work/weekly.ics"), fixture("weekly.ics"));
    setModified(in("work/weekly.ics"), local(cal_, 2024, 12, 1)); // before its LAST-MODIFIED
    writeFile(in("work/kinds.ics"), fixture("kinds.ics"));
    writeFile(in("work/invite.ics"), fixture("invite.ics"));
    writeFile(in("work/garbage.ics"), "hello");
    writeFile(in("work/huge.ics"), fixture("invite.ics").replace("Invitation", QByteArray(5 << 20, 'x')));
    writeFile(in("home/khal.ics"), fixture("khal_timed.ics"));
    config_.addresses = {QStringLiteral("me@example.org")};

    LogCapture log("moxiwell.calendar.local");
    const QList<CalendarEvent> events =
        incoming({QStringLiteral("work"), QStringLiteral(".."), QStringLiteral("missing")});
    QStringList got;
    for (const CalendarEvent& e : events)
        got << e.title + u' ' + QString::fromStdString(text(cal_, e.due));
    // Today 12:00: the floating 08:00 event and this morning's standup have ended; the
    // invitation was declined by the user; the 17th is excluded, the 31st cancelled.
    EXPECT_EQ(got, (QStringList{
                       "All day 2025-03-11 23:59:59.999",
                       "Two hours 2025-03-12 12:00:00.000",
                       "Standup moved 2025-03-25 12:00:00.000",
                       "Standup 2025-04-07 09:00:00.000",
                   }));
    EXPECT_EQ(events[3].id, "cal" + CalendarExport::hashId("weekly|2025-04-07"));
    EXPECT_EQ(events[2].id, "cal" + CalendarExport::hashId("weekly|2025-03-24"));
    EXPECT_EQ(events[3].changed, local(cal_, 2025, 1, 2, 5, 4, 5)); // LAST-MODIFIED
    EXPECT_EQ(log.lines().filter("garbage.ics").size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.lines().filter("huge.ics").size(), 1);

    config_.addresses.clear(); // the declined invitation is no longer the user's
    EXPECT_EQ(incoming({QStringLiteral("work")}).size(), 5);
    EXPECT_EQ(log.lines().size(), 3) << log.lines().join('\n').toStdString(); // unchanged skipped files are logged once
    EXPECT_EQ(runTask(store_->incomingEventsJSON({QStringLiteral("none")}, 30, now_)), "[]");

    // One run takes at most maxImportEvents events, the calendars and their files in name
    // order; what follows is left out, with one line.
    const auto many = [](const char* title, int count) {
        QByteArray text = "BEGIN:VCALENDAR\r\n";
        for (int i = 0; i < count; ++i)
            text += "BEGIN:VEVENT\r\nUID:" + QByteArray(title) + QByteArray::number(i) +
                    "\r\nSUMMARY:" + title + "\r\nDTSTART:20250311T100000Z\r\nEND:VEVENT\r\n";
        return text + "END:VCALENDAR\r\n";
    };
    writeFile(in("a-first/1.ics"), many("One", 4000));
    writeFile(in("a-first/2.ics"), many("Two", 4000));
    writeFile(in("b-second/3.ics"), many("Three", 4000));
    log.clear();
    QMap<QString, int> titles;
    for (const CalendarEvent& e : incoming({"b-second", "a-first"}))
        ++titles[e.title];
    EXPECT_EQ(titles, (QMap<QString, int>{{"One", 4000}, {"Two", 4000}, {"Three", 2000}}));
    EXPECT_EQ(log.lines(), QStringList{"the import takes at most 10000 events in one run: the "
                                       "events from b-second/3.ics on are left out"});
}

TEST_F(LocalStore, IdsNeverBecomePaths)
{
    writeFile(in("work/a.ics"), fixture("invite.ics"));
    writeFile(in("home/c.ics"), fixture("kinds.ics"));
    writeFile(tmp_.path() + "/outside/b.ics", fixture("khal_timed.ics"));
    const QByteArray create = plan({draft("t", 1, "T", now_)});
    for (const char* id : {"..", "../outside", "work/../home", "", "work/", "/", "."}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(runTask(store_->ownEventsJSON(QString::fromUtf8(id), 0, now_ * 2, {})), "[]");
        EXPECT_EQ(runTask(store_->incomingEventsJSON({QString::fromUtf8(id)}, 30, now_)), "[]");
        EXPECT_THROW(apply(QString::fromUtf8(id), create), LocalCalendarError);
    }
    // Updates and removals name files of the target only.
    apply("work", plan({}, {update("../home/c.ics#t", "t", 1, "Hijacked", now_),
                                        update("c.ics#t", "t", 1, "Hijacked", now_)},
                                   {"../outside/b.ics#t", "../home/c.ics#t", "c.ics#t", "/#t", "..#t",
                                    "#t", "a.ics/../../home/c.ics#t"}));
    EXPECT_EQ(readFile(in("home/c.ics")), fixture("kinds.ics"));
    EXPECT_EQ(readFile(tmp_.path() + "/outside/b.ics"), fixture("khal_timed.ics"));
    EXPECT_EQ(namesIn(in("work")), QStringList{"a.ics"});
    EXPECT_EQ(namesIn(tmp_.path()), (QStringList{"calendars", "outside"}));
}

TEST_F(LocalStore, WritesPlansThatReadBackAsOwnEvents)
{
    QDir().mkpath(in("work"));
    const qint64 timed = local(cal_, 2025, 3, 12, 10) + 750;
    const qint64 dateOnly = cal_.endOfDay(local(cal_, 2025, 3, 13));
    apply("work", plan({draft("t1", 100, "Call, Ann; \"now\"\nsecond line", timed),
                                    draft("t2", 200, "Pay", dateOnly), QJsonObject{{"due", timed}}}));
    const QStringList files = icsIn(in("work"));
    ASSERT_EQ(files.size(), 2) << "the draft without a task id makes nothing";
    EXPECT_EQ(namesIn(in("work")), files) << "no temporary file is left";

    QList<CalendarExport::OwnEvent> events = own("work");
    ASSERT_EQ(events.size(), 2);
    std::sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.taskId < b.taskId; });
    EXPECT_EQ(events[0].taskId, "t1");
    EXPECT_EQ(events[0].v, 100);
    EXPECT_EQ(events[0].title, "Call, Ann; \"now\"\nsecond line");
    EXPECT_EQ(events[0].due, timed - 750);
    EXPECT_EQ(events[1].taskId, "t2");
    EXPECT_EQ(events[1].due, dateOnly);
    EXPECT_EQ(events[0].eventId, events[0].uid + ".ics#t1");

    const QString timedFile = fileOf(events[0].eventId);
    const QByteArray timedText = readFile(in("work/" + timedFile));
    EXPECT_TRUE(timedText.contains("DTSTART;TZID=Europe/Kyiv:20250312T100000\r\n"));
    EXPECT_TRUE(timedText.contains("DTEND;TZID=Europe/Kyiv:20250312T103000\r\n"));
    EXPECT_TRUE(timedText.contains("BEGIN:VTIMEZONE\r\nTZID:Europe/Kyiv\r\n"));
    const QByteArray allDayText = readFile(in("work/" + fileOf(events[1].eventId)));
    EXPECT_TRUE(allDayText.contains("DTSTART;VALUE=DATE:20250313\r\n"));
    EXPECT_TRUE(allDayText.contains("DTEND;VALUE=DATE:20250314\r\n"));

    // The user adds an alarm and a property of their own; an update keeps only the latter.
    QByteArray edited = timedText;
    edited.replace("END:VEVENT", "X-MINE:kept\r\nCATEGORIES:Work\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                                 "DESCRIPTION:Ring\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\nEND:VEVENT");
    writeFile(in("work/" + timedFile), edited);
    const qint64 moved = local(cal_, 2025, 3, 14, 16);
    apply("work", plan({}, {update(events[0].eventId, "t1", 300, "Call Ann", moved),
                                        update("gone.ics#t9", "t9", 1, "Gone", moved)},
                                   {events[1].eventId, "gone.ics#t9", timedFile}));
    EXPECT_EQ(icsIn(in("work")), QStringList{timedFile}) << "an id without a task names nothing";
    const QByteArray updated = readFile(in("work/" + timedFile));
    EXPECT_TRUE(updated.contains("X-MINE:kept"));
    EXPECT_TRUE(updated.contains("CATEGORIES:Work"));
    EXPECT_FALSE(updated.contains("VALARM"));
    EXPECT_EQ(updated.count("SUMMARY:"), 1);
    const QList<CalendarExport::OwnEvent> after = own("work");
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0], (CalendarExport::OwnEvent{events[0].eventId, events[0].uid, "t1", 300,
                                                  "Call Ann", moved}));

    // Texts that are no plan.
    for (const QByteArray& nothing : {QByteArray("{}"), QByteArray("[1,2]"),
                                      QByteArray(R"({"create":[1],"remove":[7]})")}) {
        apply("work", nothing);
        EXPECT_EQ(icsIn(in("work")), QStringList{timedFile});
    }
    EXPECT_THROW(apply("work", "{not json"), LocalCalendarError);
}

TEST_F(LocalStore, AnUnparsableFileInTheTargetIsSkippedNotFatal)
{
    QDir().mkpath(in("work"));
    apply("work", plan({draft("t1", 1, "One", now_)}));
    writeFile(in("work/broken.ics"), "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n");
    LogCapture log("moxiwell.calendar.local");
    EXPECT_EQ(own("work").size(), 1);
    EXPECT_EQ(log.lines().filter("broken.ics").size(), 1);
}

TEST_F(LocalStore, ReadsAFileAgainOnlyWhenItChanged)
{
    QDir().mkpath(in("work"));
    apply("work", plan({draft("t1", 1, "Aaaa", now_)}));
    const QString file = in("work/" + icsIn(in("work")).at(0));
    ASSERT_EQ(own("work").at(0).title, "Aaaa");

    // Replaced through a rename (a new inode) with the same size and modification time.
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &before), 0);
    QByteArray text = readFile(file);
    writeFile(file + ".new", text.replace("SUMMARY:Aaaa", "SUMMARY:Bbbb"));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(file + ".new").constData(), times, 0), 0);
    ASSERT_EQ(rename(QFile::encodeName(file + ".new").constData(), QFile::encodeName(file).constData()), 0);
    EXPECT_EQ(own("work").at(0).title, "Bbbb");

    // Rewritten in place with another size.
    writeFile(file, text.replace("SUMMARY:Bbbb", "SUMMARY:Cc"));
    EXPECT_EQ(own("work").at(0).title, "Cc");

    // A file with a series, read in turn for the import's days and the export's window: once
    // for each while it stays as it is.
    const QString starts = tmp_.path() + "/starts";
    store_ = std::make_unique<LocalCalendarStore>(
        [this] { return config_; }, cal_, [this] { return now_; },
        wrappedReader(tmp_.path(), "echo started >> '" + QFile::encodeName(starts) + "'"));
    writeFile(in("work/weekly.ics"), fixture("weekly.ics"));
    const QList<CalendarEvent> imported = incoming({"work"});
    const QList<CalendarExport::OwnEvent> exported = own("work");
    EXPECT_EQ(imported.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(incoming({"work"}), imported);
        EXPECT_EQ(own("work"), exported);
    }
    EXPECT_EQ(readFile(starts).count("started"), 2);
}

TEST_F(LocalStore, WatchingGivesOneChangeForABurst)
{
    QDir().mkpath(in("work"));
    store_->watch();
    QSignalSpy changed(store_.get(), &LocalCalendarStore::changed);
    for (int i = 0; i < 5; ++i)
        writeFile(in(QStringLiteral("work/%1.ics").arg(i)), fixture("invite.ics"));
    ASSERT_TRUE(changed.wait(2000));
    QTest::qWait(3 * LocalCalendarStore::changeDelayMs);
    EXPECT_EQ(changed.size(), 1);

    // A calendar made later is watched too.
    QDir().mkpath(in("later"));
    ASSERT_TRUE(changed.wait(2000));
    QTest::qWait(3 * LocalCalendarStore::changeDelayMs);
    changed.clear();
    writeFile(in("later/x.ics"), fixture("invite.ics"));
    EXPECT_TRUE(changed.wait(2000));
}

// Another program keeps a file of several calendar objects: the update and the removal of
// the program's event leave the rest readable, and a file libical cannot read whole is left
// as it is.
TEST_F(LocalStore, WritesOnlyItsOwnEventInAFileOfSeveralObjects)
{
    QDir().mkpath(in("work"));
    apply("work", plan({draft("t1", 1, "Моя", local(cal_, 2025, 3, 12, 10))}));
    const QString name = icsIn(in("work")).at(0);
    const QByteArray foreign = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
                               "BEGIN:VEVENT\r\nUID:foreign-1\r\nDTSTAMP:20250301T100000Z\r\n"
                               "DTSTART:20250313T090000Z\r\nDTEND:20250313T100000Z\r\n"
                               "SUMMARY:Чужа\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const QByteArray ours = readFile(in("work/" + name));
    const auto titles = [&] {
        QStringList out;
        for (const CalendarEvent& e : incoming({"work"}))
            out << e.title + u' ' + QString::fromStdString(text(cal_, e.due));
        return out;
    };

    // The other object first: the program's event is the second one, not the first.
    writeFile(in("work/" + name), foreign + ours);
    const qint64 moved = local(cal_, 2025, 3, 14, 16);
    apply("work", plan({}, {update(name + "#t1", "t1", 2, "Моя, перенесена", moved)}));
    const QByteArray updated = readFile(in("work/" + name));
    EXPECT_TRUE(updated.startsWith(foreign)) << updated.toStdString();
    EXPECT_FALSE(updated.contains("XROOT"));
    EXPECT_EQ(updated.count("BEGIN:VCALENDAR"), 2);
    ASSERT_EQ(own("work").size(), 1);
    EXPECT_EQ(own("work").at(0).title, "Моя, перенесена");
    EXPECT_EQ(own("work").at(0).due, moved);
    EXPECT_EQ(titles(), QStringList{"Чужа 2025-03-13 11:00:00.000"});

    // The task is done: its event goes, the other object stays.
    EXPECT_TRUE(apply("work", plan({}, {}, {name + "#t1"})).isEmpty());
    EXPECT_TRUE(own("work").isEmpty());
    EXPECT_EQ(titles(), QStringList{"Чужа 2025-03-13 11:00:00.000"});
    EXPECT_EQ(readFile(in("work/" + name)), foreign);

    // A line libical cannot read would be lost by writing the file back: it is left alone,
    // with one log line per refusal.
    const QByteArray unreadable = QByteArray(foreign).replace("SUMMARY", "STRANGE LINE\r\nSUMMARY");
    writeFile(in("work/" + name), unreadable + ours);
    LogCapture log("moxiwell.calendar.local");
    apply("work", plan({}, {update(name + "#t1", "t1", 3, "Ні", moved)}));
    // A removal not carried out is handed back: the event is not gone.
    EXPECT_EQ(apply("work", plan({}, {}, {name + "#t1"})), QStringList{name + "#t1"});
    EXPECT_EQ(readFile(in("work/" + name)), unreadable + ours);
    EXPECT_EQ(log.lines().filter(name).size(), 1) << log.lines().join('\n').toStdString();
    // Planned again, the same writes are not tried again while the file stays as it is.
    EXPECT_EQ(apply("work", plan({}, {update(name + "#t1", "t1", 3, "Ні", moved)}, {name + "#t1"})),
              QStringList{name + "#t1"});
    EXPECT_EQ(log.lines().filter(name).size(), 1);

    // Another program's calendar object first, with a zone whose rules cost the reader more
    // than a second: the reading stops before the program's event. The task's event is still
    // there, as one that could not be read, and nothing in the file is changed or removed.
    const QByteArray costly = fixture("hostile/zone-never-applies.ics");
    writeFile(in("work/" + name), costly + ours);
    log.clear();
    const QList<CalendarExport::OwnEvent> unread = own("work", {"t1"});
    ASSERT_EQ(unread.size(), 1);
    EXPECT_EQ(unread[0], (CalendarExport::OwnEvent{name + "#t1", "", "t1", 1, "", 0, true}));
    EXPECT_EQ(apply("work", plan({}, {update(name + "#t1", "t1", 3, "Ні", moved)}, {name + "#t1"})),
              QStringList{name + "#t1"});
    EXPECT_EQ(readFile(in("work/" + name)), costly + ours);
    EXPECT_EQ(log.lines().filter("not all of its events could be read").size(), 1)
        << log.lines().join('\n').toStdString();

    // Too large even to be looked through for the tasks whose events it holds: the read of
    // the program's events fails rather than answer without them.
    writeFile(in("work/" + name),
              ours + "X-PAD:" + QByteArray(LocalCalendarStore::maxScannedSize, 'x') + "\r\n");
    const CalendarExport::Window w = CalendarExport::window(now_, 60, cal_);
    EXPECT_THROW((void)runTask(store_->ownEventsJSON("work", w.from, w.to, {"t1"})), LocalCalendarError);
}

// One file holding the events of two tasks, in UTC (another program merged them): each is an
// own event of its own, updated and removed without touching the other, whichever comes
// first in the file, and the zone an update adds leaves the file writable.
TEST_F(LocalStore, EachTasksEventInAFileIsItsOwn)
{
    QDir().mkpath(in("work"));
    const auto event = [](const char* task, const char* uid, const char* summary, const char* start) {
        const QByteArray link = CalendarExport::taskLinkText(QString::fromUtf8(task), 1).toUtf8();
        return "BEGIN:VEVENT\r\nUID:" + QByteArray(uid) + "\r\nDTSTAMP:20250301T100000Z\r\n"
               "DTSTART:" + start + "\r\nDTEND:" + start + "\r\nSUMMARY:" + summary + "\r\n"
               "URL:" + link + "\r\nDESCRIPTION:Moxiwell: " + link + "\r\nEND:VEVENT\r\n";
    };
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n";
    const QByteArray one = event("t1", "u1", "One", "20250310T100000Z");
    writeFile(in("work/both.ics"), head + one + event("t2", "u2", "Two", "20250310T110000Z") +
                                       "END:VCALENDAR\r\n");
    const QString file = QStringLiteral("both.ics");
    const auto sorted = [&] {
        QList<CalendarExport::OwnEvent> events = own("work");
        std::sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.taskId < b.taskId; });
        return events;
    };
    QList<CalendarExport::OwnEvent> events = sorted();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].eventId, file + "#t1");
    EXPECT_EQ(events[1].eventId, file + "#t2");

    // The second task's update changes its event alone.
    const qint64 moved = now_ + 7'200'000;
    apply("work", plan({}, {update(events[1].eventId, "t2", 2, "Two moved", moved)}));
    events = sorted();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].title, "One");
    EXPECT_EQ(events[1].title, "Two moved");
    EXPECT_EQ(events[1].due, moved);
    const QByteArray updated = readFile(in("work/" + file));
    EXPECT_TRUE(updated.contains(one)) << "the first task's event is untouched";

    // One plan: the first task's update and the second's removal both go in; an update for a
    // task whose event is not in the file writes over no other task's event.
    LogCapture log("moxiwell.calendar.local");
    apply("work", plan({}, {update(file + "#t9", "t9", 3, "Hijacked", moved),
                            update(events[0].eventId, "t1", 3, "One moved", moved)},
                       {events[1].eventId}));
    events = sorted();
    ASSERT_EQ(events.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(events[0].taskId, "t1");
    EXPECT_EQ(events[0].title, "One moved");
    EXPECT_EQ(events[0].uid, "u1");
    EXPECT_FALSE(readFile(in("work/" + file)).contains("Hijacked"));
    EXPECT_EQ(log.lines().filter(file).size(), 1) << log.lines().join('\n').toStdString();

    // The first task is done: its event goes, and with it the file.
    EXPECT_TRUE(apply("work", plan({}, {}, {events[0].eventId})).isEmpty());
    EXPECT_TRUE(icsIn(in("work")).isEmpty());
}

// Another program's files too large to read, full of task links: each task asked about whose
// link they hold has one event there that could not be read, with the highest version its
// links give; the links of other tasks, however many, are not looked at.
TEST_F(LocalStore, FilesNotReadWholeNameOnlyTheTasksAskedAbout)
{
    QDir().mkpath(in("work"));
    const auto link = [](const QString& task, int v) {
        return "X-LINK:" + CalendarExport::taskLinkText(task, v).toUtf8() + "\r\n";
    };
    const auto file = [](const QByteArray& lines) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VEVENT\r\n"
               "UID:flood\r\nDTSTART:20250311T090000Z\r\n" + lines + "X-PAD:" +
               QByteArray(LocalCalendarStore::maxFileSize, 'x') + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    // Links of more tasks than are kept between reads come before those asked about.
    QByteArray many;
    for (qsizetype i = 0; i <= LocalCalendarStore::maxEventsPerFile; ++i)
        many += link(QStringLiteral("f%1").arg(i), 1);
    writeFile(in("work/a.ics"),
              file(many + link("t2", 3) + link("t1", 1) + link("t1", 5) + link("t2", 2)));
    writeFile(in("work/b.ics"), file(link("t9", 1) + link("t1", 7) + link("t3", 1)));
    EXPECT_EQ(own("work", {"t1", "t2", "t3", "t4"}),
              (QList<CalendarExport::OwnEvent>{{"a.ics#t2", "", "t2", 3, "", 0, true},
                                               {"a.ics#t1", "", "t1", 5, "", 0, true},
                                               {"b.ics#t3", "", "t3", 1, "", 0, true}}));
}

// A file another program changed after the store read it, a read-only one and a link: the
// first is left for the next run, the second alone, the third written where it points.
TEST_F(LocalStore, WritesBackOnlyWhatItReadWhereTheFileAllowsIt)
{
    QDir().mkpath(in("work"));
    apply("work", plan({draft("t1", 1, "One", now_), draft("t2", 1, "Two", now_),
                        draft("t3", 1, "Three", now_)}));
    QList<CalendarExport::OwnEvent> events = own("work");
    ASSERT_EQ(events.size(), 3);
    std::sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.taskId < b.taskId; });
    const QString one = in("work/" + fileOf(events[0].eventId));
    const QString two = in("work/" + fileOf(events[1].eventId));
    const QString three = in("work/" + fileOf(events[2].eventId));
    const QByteArray changes =
        plan({}, {update(events[0].eventId, "t1", 2, "One!", now_)}, {events[1].eventId});

    // Another program edits the file right after the store read it (as the reader starts):
    // the update, and the removal, leave it as that program left it.
    const QString starts = tmp_.path() + "/starts";
    const auto readerDoing = [&](const QByteArray& command) {
        store_ = std::make_unique<LocalCalendarStore>(
            [this] { return config_; }, cal_, [this] { return now_; },
            wrappedReader(tmp_.path(), command + "\necho started >> '" + QFile::encodeName(starts) + "'"));
    };
    // The other program replaces the file (sed -i), or edits it in place at the same size and
    // puts its modification time back (cp -p, rsync --inplace -t).
    const QByteArray saved = QFile::encodeName(tmp_.path() + "/saved");
    const std::pair<const char*, std::function<QByteArray(const QByteArray&)>> edits[] = {
        {"Edited", [](const QByteArray& f) { return "sed -i 's/SUMMARY:/SUMMARY:Edited /' '" + f + "'"; }},
        {"Redone",
         [&](const QByteArray& f) {
             return "cp -p '" + f + "' '" + saved + "' && sed 's/SUMMARY:Edited/SUMMARY:Redone/' '" +
                    f + "' | dd of='" + f + "' conv=notrunc status=none && touch -r '" + saved +
                    "' '" + f + "'";
         }},
    };
    LogCapture log("moxiwell.calendar.local");
    for (const auto& [word, edit] : edits) {
        SCOPED_TRACE(word);
        readerDoing(edit(QFile::encodeName(one)));
        apply("work", plan({}, {update(events[0].eventId, "t1", 2, "One!", now_)}));
        EXPECT_TRUE(readFile(one).contains("SUMMARY:" + QByteArray(word) + " One\r\n"));
        readerDoing(edit(QFile::encodeName(two)));
        EXPECT_EQ(apply("work", plan({}, {}, {events[1].eventId})), QStringList{events[1].eventId});
        EXPECT_TRUE(readFile(two).contains("SUMMARY:" + QByteArray(word) + " Two\r\n"));
    }
    EXPECT_EQ(log.lines().filter("changed while it was being written").size(), 4)
        << log.lines().join('\n').toStdString();
    // The next run finds them as they are now and writes them.
    readerDoing("");
    EXPECT_TRUE(apply("work", changes).isEmpty());
    EXPECT_TRUE(readFile(one).contains("SUMMARY:One!\r\n"));
    EXPECT_FALSE(QFile::exists(two));
    // A rewritten file keeps its mode: a private one stays private.
    for (const mode_t mode : {0600u, 0640u}) {
        ASSERT_EQ(chmod(QFile::encodeName(one).constData(), mode), 0);
        apply("work", plan({}, {update(events[0].eventId, "t1", mode, "One " + QString::number(mode), now_)}));
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(one).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_TRUE(readFile(one).contains("SUMMARY:One " + QByteArray::number(mode)));
    }

    // Read-only: neither replaced nor removed, logged once; planned again, not even read.
    const QByteArray kept = readFile(three);
    ASSERT_EQ(chmod(QFile::encodeName(three).constData(), 0444), 0);
    log.clear();
    const QByteArray both = plan({}, {update(events[2].eventId, "t3", 2, "Three!", now_)},
                                 {events[2].eventId});
    EXPECT_EQ(apply("work", both), QStringList{events[2].eventId});
    EXPECT_EQ(readFile(three), kept);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(three).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(log.lines().filter(fileOf(events[2].eventId)).size(), 1);
    QFile::remove(starts);
    EXPECT_EQ(apply("work", both), QStringList{events[2].eventId});
    EXPECT_EQ(log.lines().filter(fileOf(events[2].eventId)).size(), 1);
    EXPECT_FALSE(QFile::exists(starts));

    // A link to a file elsewhere: written where it points, and the link stays; removed, the
    // link goes and the file it pointed to stays.
    ASSERT_EQ(chmod(QFile::encodeName(three).constData(), 0644), 0);
    const QString target = tmp_.path() + "/elsewhere/three.ics";
    QDir().mkpath(tmp_.path() + "/elsewhere");
    ASSERT_TRUE(QFile::rename(three, target));
    ASSERT_TRUE(QFile::link(target, three));
    ASSERT_EQ(own("work").size(), 2);
    apply("work", plan({}, {update(events[2].eventId, "t3", 3, "Three!", now_)}));
    EXPECT_TRUE(QFileInfo(three).isSymLink());
    EXPECT_TRUE(readFile(target).contains("SUMMARY:Three!\r\n"));
    EXPECT_TRUE(namesIn(tmp_.path() + "/elsewhere") == QStringList{"three.ics"});
    apply("work", plan({}, {}, {events[2].eventId}));
    EXPECT_FALSE(QFileInfo::exists(three) || QFileInfo(three).isSymLink());
    EXPECT_TRUE(QFile::exists(target));
}

// Closing the store (quitting the program) while it reads files that keep the reader busy,
// or while it writes a plan: it ends at once, the reader with it, and leaves no file half
// written.
TEST_F(LocalStore, ClosesAtOnceWhateverItIsDoing)
{
    QDir().mkpath(in("work"));
    apply("work", plan({draft("t1", 1, "One", now_)}));
    const QString name = fileOf(own("work").at(0).eventId);
    const QByteArray written = readFile(in("work/" + name));
    for (int i = 0; i < 8; ++i)
        writeFile(in("work/never%1.ics").arg(i), fixture("hostile/setpos-hours.ics"));
    const QString pidFile = tmp_.path() + "/reader.pid";
    const auto closing = [&](const QByteArray& before, const auto& start) {
        store_ = std::make_unique<LocalCalendarStore>(
            [this] { return config_; }, cal_, [this] { return now_; },
            wrappedReader(tmp_.path(), "echo $$ > '" + QFile::encodeName(pidFile) + "'\n" + before));
        auto result = start();
        EXPECT_FALSE(result.done) << "still working";
        QElapsedTimer clock;
        clock.start();
        store_.reset();
        EXPECT_LT(clock.elapsed(), 2000);
        const pid_t reader = readFile(pidFile).trimmed().toInt();
        ASSERT_GT(reader, 0);
        EXPECT_NE(kill(reader, 0), 0) << "the reader still runs";
        QFile::remove(pidFile);
    };
    closing("", [&] { return await(store_->incomingEventsJSON({"work"}, 30, now_), 500); });
    // A reader slow to answer the write: the plan is dropped whole.
    closing("sleep 5", [&] {
        return await(store_->applyPlan("work", plan({draft("t2", 1, "Two", now_)},
                                                    {update(name + "#t1", "t1", 2, "One!", now_)})),
                     500);
    });
    EXPECT_EQ(readFile(in("work/" + name)), written);
    QStringList left = namesIn(in("work"));
    left.removeIf([](const QString& n) { return n.startsWith("never"); });
    EXPECT_EQ(left, QStringList{name}) << "nothing staged is left";
}

// Times are written so that every reader finds the draft's instant again: UTC for a wall time
// of the repeated hour, and the program's own definition of the zone in a file that brought
// its own under the same name.
TEST_F(LocalStore, WrittenTimesReadBackAsTheirInstants)
{
    QDir().mkpath(in("work"));
    now_ = local(cal_, 2027, 10, 20, 12);
    const qint64 firstPass = local(cal_, 2027, 10, 31, 3, 30); // 03:30 EEST, 00:30 UTC
    const struct {
        const char* name;
        qint64 due;
        const char* start;
        const char* end;
    } cases[] = {
        {"the repeated hour, first pass", firstPass, "DTSTART:20271031T003000Z",
         "DTEND:20271031T010000Z"},
        {"the repeated hour, second pass", firstPass + 3'600'000, "DTSTART:20271031T013000Z",
         "DTEND:20271031T020000Z"},
        {"an end in the repeated hour", local(cal_, 2027, 10, 31, 2, 45),
         "DTSTART:20271030T234500Z", "DTEND:20271031T001500Z"},
        {"an ordinary time", local(cal_, 2027, 10, 31, 5), "DTSTART;TZID=Europe/Kyiv:20271031T050000",
         "DTEND;TZID=Europe/Kyiv:20271031T053000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& file : icsIn(in("work")))
            QFile::remove(in("work/" + file));
        apply("work", plan({draft("t1", 1, "Подія", c.due)}));
        const QByteArray written = readFile(in("work/" + icsIn(in("work")).at(0)));
        EXPECT_TRUE(written.contains(QByteArray(c.start) + "\r\n")) << written.toStdString();
        EXPECT_TRUE(written.contains(QByteArray(c.end) + "\r\n"));
        ASSERT_EQ(own("work").size(), 1);
        EXPECT_EQ(own("work").at(0).due, c.due);
    }

    // A file that defines Europe/Kyiv its own way (a fixed UTC+5): an update writes the
    // program's definition in its place.
    const QString name = icsIn(in("work")).at(0);
    const QByteArray vtimezone = "BEGIN:VTIMEZONE\r\nTZID:Europe/Kyiv\r\nBEGIN:STANDARD\r\n"
                                 "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0500\r\n"
                                 "TZOFFSETTO:+0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const QByteArray original = readFile(in("work/" + name));
    QByteArray own5 = original;
    own5.replace(own5.indexOf("BEGIN:VTIMEZONE"),
                 own5.indexOf("END:VTIMEZONE\r\n") + 15 - own5.indexOf("BEGIN:VTIMEZONE"), vtimezone);
    writeFile(in("work/" + name), own5);
    const qint64 moved = local(cal_, 2027, 11, 2, 9);
    apply("work", plan({}, {update(name + "#t1", "t1", 2, "Подія", moved)}));
    EXPECT_EQ(readFile(in("work/" + name)).count("TZID:Europe/Kyiv"), 1);
    EXPECT_FALSE(readFile(in("work/" + name)).contains("+0500"));
    ASSERT_EQ(own("work").size(), 1);
    EXPECT_EQ(own("work").at(0).due, moved);

    // Another event of the file still uses that definition: it keeps it, and the update is
    // written in UTC.
    QByteArray shared = own5;
    shared.replace("END:VCALENDAR", "BEGIN:VEVENT\r\nUID:other\r\nDTSTAMP:20271001T000000Z\r\n"
                                    "DTSTART;TZID=Europe/Kyiv:20271101T120000\r\nSUMMARY:Інша\r\n"
                                    "END:VEVENT\r\nEND:VCALENDAR");
    writeFile(in("work/" + name), shared);
    const QList<CalendarEvent> before = incoming({"work"});
    ASSERT_EQ(before.size(), 1);
    apply("work", plan({}, {update(name + "#t1", "t1", 3, "Подія", moved)}));
    const QByteArray written = readFile(in("work/" + name));
    EXPECT_TRUE(written.contains(vtimezone)) << written.toStdString();
    EXPECT_TRUE(written.contains("DTSTART:20271102T070000Z\r\n"));
    EXPECT_EQ(own("work").at(0).due, moved);
    EXPECT_EQ(incoming({"work"}), before);
}

// The watcher tells changes made by others, never the store's own writes, so that a run that
// wrote events does not start the next one.
TEST_F(LocalStore, OwnWritesAreNoChangeFromOutside)
{
    QDir().mkpath(in("work"));
    store_->watch();
    QSignalSpy changed(store_.get(), &LocalCalendarStore::changed);
    const auto settled = [&] { QTest::qWait(3 * LocalCalendarStore::changeDelayMs); };

    apply("work", plan({draft("t1", 1, "One", now_), draft("t2", 1, "Two", now_)}));
    settled();
    const QStringList files = icsIn(in("work"));
    apply("work", plan({}, {update(files[0], "t1", 2, "One!", now_)}, {files[1]}));
    settled();
    EXPECT_EQ(changed.size(), 0);

    writeFile(in("work/other.ics"), fixture("invite.ics"));
    ASSERT_TRUE(changed.wait(2000));
    settled();
    EXPECT_EQ(changed.size(), 1);

    // Another program writes just before the store does: its change is not taken for ours.
    changed.clear();
    writeFile(in("work/another.ics"), fixture("khal_timed.ics"));
    apply("work", plan({draft("t3", 1, "Three", now_)}));
    EXPECT_TRUE(changed.wait(2000));
}

TEST(LocalCalendarConfig, ReadsTheFolderAndTheAddressesFromSettings)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    const QString home = QDir::homePath();
    qputenv("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(LocalCalendarConfig::fromSettings(settings).root, "/data/home/calendars");
    qputenv("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(LocalCalendarConfig::fromSettings(settings).root, home + "/.local/share/calendars");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(LocalCalendarConfig::fromSettings(settings).root, home + "/.local/share/calendars");
    const std::pair<const char*, QString> folders[] = {
        {"~/Calendars", home + "/Calendars"}, {"~", home}, {"/srv/cal/", "/srv/cal"},
        {"cal", home + "/cal"},
    };
    for (const auto& [stored, root] : folders) {
        SCOPED_TRACE(stored);
        settings.setValue("calendarFolder", QString::fromUtf8(stored));
        EXPECT_EQ(LocalCalendarConfig::fromSettings(settings).root, root);
    }
    settings.setValue("calendarAddresses", QStringList{" Me@Example.org ", ""});
    EXPECT_EQ(LocalCalendarConfig::fromSettings(settings).addresses, QStringList{"me@example.org"});
}

// Whether this process reads a file whatever its mode (root with its usual capabilities).
bool readsEveryFile()
{
    QTemporaryFile probe;
    if (!probe.open() || chmod(QFile::encodeName(probe.fileName()).constData(), 0) != 0)
        return true;
    const int fd = ::open(QFile::encodeName(probe.fileName()).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Run by CTest (LocalCalendarUnprivileged) without the privilege to override file modes:
// as root, with the capabilities to read and write every file dropped. Skipped with them.
class Unprivileged : public LocalStore {
protected:
    void SetUp() override
    {
        if (readsEveryFile())
            GTEST_SKIP() << "this process reads and writes every file; CTest runs these without that privilege";
        LocalStore::SetUp();
    }
};

TEST_F(Unprivileged, ReadOnlyCalendarsAreNeitherWritableNorSuggested)
{
    QDir().mkpath(in("shared"));
    ASSERT_EQ(chmod(QFile::encodeName(in("shared")).constData(), 0555), 0);
    const auto sources = sourcesFromJson(store_->calendarsJSON());
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->at(0), (CalendarSource{"shared", "shared", "", "#8E8E93", false, false, false}));
    EXPECT_THROW(apply("shared", plan({draft("t", 1, "T", now_)})), LocalCalendarError);
    EXPECT_TRUE(namesIn(in("shared")).isEmpty());

    ASSERT_EQ(chmod(QFile::encodeName(root()).constData(), 0), 0);
    EXPECT_EQ(store_->accessStatus(), "denied");
    EXPECT_THROW((void)store_->calendarsJSON(), LocalCalendarError);
    chmod(QFile::encodeName(root()).constData(), 0755);
    chmod(QFile::encodeName(in("shared")).constData(), 0755);
}

TEST_F(Unprivileged, AReadErrorIsNoEmptyCalendar)
{
    QDir().mkpath(in("work"));
    apply("work", plan({draft("t1", 1, "One", now_ + 3'600'000),
                                    draft("t2", 1, "Two", now_ + 7'200'000)}));
    QList<CalendarExport::OwnEvent> events = own("work");
    ASSERT_EQ(events.size(), 2);
    std::sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.taskId < b.taskId; });
    // Writable but unreadable: the file is no read-only one to leave alone, it fails.
    const QByteArray locked = QFile::encodeName(in("work/" + fileOf(events[0].eventId)));
    ASSERT_EQ(chmod(locked.constData(), 0200), 0);
    // A new store: one that read the file before would still hold what it gave (a mode
    // changes no text).
    store_ = std::make_unique<LocalCalendarStore>([this] { return config_; }, cal_,
                                                  [this] { return now_; }, MOXIWELL_CALENDAR_READER);

    // The export must not take the unreadable event for a missing one.
    const CalendarExport::Window w = CalendarExport::window(now_, 60, cal_);
    EXPECT_THROW((void)runTask(store_->ownEventsJSON("work", w.from, w.to, {"t1"})), LocalCalendarError);
    // The import never deletes: it reads what it can.
    writeFile(in("work/invite.ics"), fixture("invite.ics"));
    EXPECT_EQ(incoming({"work"}).size(), 1);

    // A plan that cannot stage all its files changes nothing.
    const QStringList before = namesIn(in("work"));
    EXPECT_THROW(apply("work", plan({draft("t3", 1, "Three", now_)},
                                    {update(events[0].eventId, "t1", 2, "One!", now_)},
                                    {events[1].eventId})),
                 LocalCalendarError);
    EXPECT_EQ(namesIn(in("work")), before);
    chmod(locked.constData(), 0644);

    ASSERT_EQ(chmod(QFile::encodeName(in("work")).constData(), 0), 0);
    EXPECT_THROW((void)runTask(store_->ownEventsJSON("work", w.from, w.to, {"t1"})), LocalCalendarError);
    chmod(QFile::encodeName(in("work")).constData(), 0755);
}
