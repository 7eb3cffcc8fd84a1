// The export into a real calendar folder: the controller with the local calendar store and
// its folder watcher, the store's tasks, a clock and a scheduler the test moves, and khal as
// the peer that reads what was written.
#include "calendar/export/helpers.h"
#include "calendar/local/khal.h"
#include "calendar/local/local_calendar.h"
#include "calendar/local/reader_process.h"
#include "calendar/sync_fixture.h"
#include "support/loop_watch.h"

#include "model/capture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <optional>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace moxiwell::test {
namespace {

// A folder kept in memory (tmpfs), where syncing a file costs nothing: the user's runtime
// folder, or /dev/shm.
std::optional<QString> ramFolder()
{
    for (const QString& candidate :
         {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/dev/shm")}) {
        struct statfs fs {};
        if (!candidate.isEmpty() && QFileInfo(candidate).isWritable() &&
            statfs(QFile::encodeName(candidate).constData(), &fs) == 0 &&
            fs.f_type == TMPFS_MAGIC)
            return candidate;
    }
    return std::nullopt;
}

class LocalExportTest : public SyncTest {
protected:
    LocalExportTest() { QDir().mkpath(calendar()); }
    ~LocalExportTest() override
    {
        // The controller goes before the calendar store it uses.
        if (sync)
            settle();
        sync.reset();
        // A store kept in memory closes before its folder goes.
        if (memory)
            store.reset();
    }

    [[nodiscard]] QString calendar() const { return dir.path() + "/calendars/work"; }

    // The controller over the local calendar store of the folder "calendars", as the
    // defaults now say, not attached yet.
    void makeOverFolders()
    {
        files = std::make_unique<LocalCalendarStore>(
            [this] { return LocalCalendarConfig{dir.path() + "/calendars", {}}; }, kyiv(),
            [this] { return now(); }, MOXIWELL_CALENDAR_READER);
        sync = std::make_unique<CalendarSync>(CalendarSync::Services{
            .defaults = defaults.get(),
            .local = files.get(),
            .google = client.get(),
            .clock = [this] { return now(); },
            .scheduler = &scheduler,
            .calendar = kyiv()});
    }

    // The controller exporting into the folder "work", attached and settled.
    void exportToWork()
    {
        defaults->setValue("calendarExport", true);
        defaults->setValue("calendarTarget", "work");
        makeOverFolders();
        sync->attach(*store, {QStringLiteral("moxiwell")});
        settle();
    }

    // Runs an export as the 2 s trigger would, after the watcher has had time to react to
    // what happened before.
    void exportNow()
    {
        QTest::qWait(3 * LocalCalendarStore::changeDelayMs);
        sync->queueExport();
        settle();
    }

    // Each event file by name, with its inode and modification time: a file written again
    // is renamed over the old one and gets a new inode.
    [[nodiscard]] QMap<QString, std::pair<quint64, qint64>> stamps() const
    {
        QMap<QString, std::pair<quint64, qint64>> out;
        for (const QString& name : QDir(calendar()).entryList({"*.ics"}, QDir::Files)) {
            struct stat st {};
            EXPECT_EQ(stat(QFile::encodeName(calendar() + u'/' + name).constData(), &st), 0);
            out.insert(name, {quint64(st.st_ino),
                              qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec});
        }
        return out;
    }

    // The paths of the event files made since `before` (the files there were then).
    [[nodiscard]] QStringList madeSince(const QMap<QString, std::pair<quint64, qint64>>& before) const
    {
        QStringList made;
        for (const QString& name : stamps().keys()) {
            if (!before.contains(name))
                made.append(calendar() + u'/' + name);
        }
        return made;
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes the file anew, as other programs do: a new file renamed over the old one.
    static void rewrite(const QString& path, const QByteArray& text)
    {
        QFile file(path + ".new");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(),
                           QFile::encodeName(path).constData()),
                  0);
    }

    // The text with 4.5 MB of base64 attached to its events, folded as files fold it.
    static QByteArray pastFourMiB(QByteArray text)
    {
        const QByteArray data = QByteArray(3'400'000, 'x').toBase64();
        QByteArray attachment = "ATTACH;ENCODING=BASE64;VALUE=BINARY:";
        for (qsizetype at = 0; at < data.size(); at += 74)
            attachment += data.mid(at, 74) + "\r\n ";
        attachment.chop(1);
        return text.replace("END:VEVENT", attachment + "END:VEVENT");
    }

    // The controller made again over the same defaults, attached and settled.
    void restart()
    {
        settle();
        sync.reset();
        makeOverFolders();
        sync->attach(*store, {QStringLiteral("moxiwell")});
        settle();
    }

    // The tasks whose events the calendar's folder holds, by the links in its files.
    [[nodiscard]] QStringList linkedIn(const QString& id) const
    {
        const QString folder = dir.path() + "/calendars/" + id;
        QStringList out;
        for (const QString& name : QDir(folder).entryList({"*.ics"}, QDir::Files)) {
            const QByteArray text = readAll(folder + u'/' + name);
            const qsizetype at = text.indexOf("moxiwell://task/");
            out.append(at < 0 ? QString()
                              : QString::fromUtf8(text.mid(at + 16, text.indexOf('?', at) - at - 16)));
        }
        out.sort();
        return out;
    }

    std::unique_ptr<LocalCalendarStore> files;
    std::optional<QTemporaryDir> memory;
};

// Another calendar program makes an exported event repeat weekly: the file then gives an own
// event per week, all naming the same file, and stays one event of its task.
TEST_F(LocalExportTest, AnEventMadeRepeatingElsewhereStaysTheTasksOneEvent)
{
    const QString task = dueTask("Нарада");
    exportToWork();
    const QMap<QString, std::pair<quint64, qint64>> written = stamps();
    ASSERT_EQ(written.size(), 1);
    const QString path = calendar() + u'/' + written.firstKey();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll().replace("END:VEVENT", "RRULE:FREQ=WEEKLY\r\nEND:VEVENT");
    file.close();
    QFile edited(path + ".new");
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(text);
    edited.close();
    ASSERT_TRUE(QFile::remove(path) && QFile::rename(path + ".new", path));
    const CalendarExport::Window w = CalendarExport::window(now(), CalendarSync::exportDays, kyiv());
    ASSERT_EQ(CalendarExport::ownEventsFromJson(runTask(files->ownEventsJSON("work", w.from, w.to, {})))->size(), 9);

    const QMap<QString, std::pair<quint64, qint64>> repeating = stamps();
    exportNow();
    exportNow();
    EXPECT_EQ(stamps(), repeating) << "the file was removed or written again";

    // The task is done: the series goes, with its file.
    store->setDone(task, true);
    exportNow();
    EXPECT_TRUE(stamps().isEmpty());
}

// Tasks whose events did not read back as written were written again at every run, and the
// writes woke the folder watcher, which started the next run. Here: a task in the hour the
// autumn clock change repeats (03:30 of its first pass, summer time), a synced title with a
// trailing space and a synced id with "[". Half an hour of runs writes each file once, and
// khal lists the events at their times.
TEST_F(LocalExportTest, EachEventIsWrittenOnceAndKhalListsItAtItsTime)
{
    const Calendar cal = kyiv();
    start = test::local(cal, 2027, 10, 20, 12);
    const qint64 repeated = test::local(cal, 2027, 10, 31, 3, 30);
    ASSERT_EQ(text(cal, repeated - 3'600'000), "2027-10-31 02:30:00.000"); // the first pass
    ASSERT_TRUE(store->addTask(Capture{.title = "Нарада", .dueAt = repeated}));
    const QString milk = *store->addTask(
        Capture{.title = "Купити молоко", .dueAt = test::local(cal, 2027, 10, 25, 10)});
    sql(QStringLiteral("UPDATE tasks SET title = 'Купити молоко ' WHERE id = '%1';"
                       "INSERT INTO tasks (id, title, effort, priority, created_at, due_at) "
                       "VALUES ('ab[1]', 'Звіт', 1, 2, %2, %3)")
            .arg(milk)
            .arg(now())
            .arg(test::local(cal, 2027, 10, 27, 9))
            .toUtf8()
            .constData());

    exportToWork();
    const QMap<QString, std::pair<quint64, qint64>> written = stamps();
    ASSERT_EQ(written.size(), 3);
    QSignalSpy changes(files.get(), &LocalCalendars::changed);
    for (int run = 0; run < 6; ++run) {
        QTest::qWait(3 * LocalCalendarStore::changeDelayMs); // the watcher's turn
        scheduler.advance(CalendarSync::refreshIntervalMs);  // the refresh timer's sync
        settle();
        sync->queueExport();
        settle();
    }
    EXPECT_EQ(changes.size(), 0) << "the store's own writes woke its watcher";
    EXPECT_EQ(stamps(), written) << "an event was written again";

    const Khal khal(dir.path(), calendar());
    EXPECT_EQ(khal.list("2027-10-20", "2027-11-10"),
              (QStringList{"2027-10-25 10:00 Купити молоко", "2027-10-27 09:00 Звіт",
                           "2027-10-31 03:30 Нарада"}));
    // In UTC the repeated hour's event shows which pass it is: the first, at 00:30.
    EXPECT_TRUE(khal.list("2027-10-30", "2027-11-01", "UTC").contains("2027-10-31 00:30 Нарада"));
}

// Files that keep the file reader busy for seconds never hold the panel's event loop: the
// import reads them beside it, and the folder's ordinary events arrive.
TEST_F(LocalExportTest, FilesThatKeepTheReaderBusyNeverHoldThePanel)
{
    const QString in = dir.path() + "/calendars/in";
    const Calendar cal = kyiv();
    const qint64 tomorrow = cal.startOfDayAfter(now(), 1);
    QDir().mkpath(in);
    const auto writeFile = [](const QString& path, const QByteArray& events) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events +
                   "END:VCALENDAR\r\n");
    };
    for (int i = 0; i < 300; ++i) {
        const DateFields f = cal.fields(cal.setTime(tomorrow, i % 24, 0));
        char start[32];
        std::snprintf(start, sizeof start, "%04d%02d%02dT%02d0000", f.year, f.month, f.day, f.hour);
        writeFile(in + QStringLiteral("/e%1.ics").arg(i),
                  "BEGIN:VEVENT\r\nUID:e" + QByteArray::number(i) + "\r\nSUMMARY:Подія " +
                      QByteArray::number(i) + "\r\nDTSTART;TZID=Europe/Kyiv:" + start +
                      "\r\nEND:VEVENT\r\n");
    }
    // Each a second or more of libical's search for a sixth Monday that never comes.
    for (int i = 0; i < 4; ++i)
        writeFile(in + QStringLiteral("/never%1.ics").arg(i),
                  QByteArray("BEGIN:VEVENT\r\nUID:never\r\nSUMMARY:Never\r\n"
                             "DTSTART:20260101T090000Z\r\n"
                             "RRULE:FREQ=MONTHLY;BYDAY=MO;BYHOUR=1,2;BYSETPOS=6\r\n"
                             "END:VEVENT\r\n")
                      .repeated(3));
    // The store and the settings live in memory for this case: their commits wait for the
    // disk to take them (a sync, as durable data must), and a busy disk or one far behind
    // with its write-back would make those waits, not the calendar files, keep the loop
    // asleep.
    const std::optional<QString> ram = ramFolder();
    if (!ram)
        GTEST_SKIP() << "no folder kept in memory (tmpfs) to hold the store";
    memory.emplace(*ram + "/moxiwell-export-XXXXXX");
    ASSERT_TRUE(memory->isValid());
    store = std::make_unique<Store>(memory->path() + "/t.db", kyiv(), [this] { return now(); });
    defaults = std::make_unique<QSettings>(memory->path() + "/d.conf", QSettings::IniFormat);
    defaults->setValue("calendarImport", true);
    defaults->setValue("calendarIds", QStringList{"in"});
    makeOverFolders();
    const auto imported = [this] {
        int n = 0;
        for (const TaskItem& t : store->tasks())
            n += t.title.startsWith(QStringLiteral("Подія")) ? 1 : 0;
        return n;
    };

    // How long the event loop's thread waited at most, asleep, within one turn of the loop
    // while the controller imported. A busy machine that keeps the thread from a processor
    // lengthens the turns, not this.
    QElapsedTimer clock;
    clock.start();
    LoopWatch watch(5, LoopWatch::Also::Sleep);
    if (!watch.countsSleep())
        GTEST_SKIP() << "the kernel does not count the thread's run-queue time";
    sync->attach(*store, {QStringLiteral("moxiwell")});
    // The run is over once its events are tasks and the controller is idle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync->importing() && imported() > 0; }, 60'000));
    const double asleep = watch.longestAsleepMs();
    // The reader is stopped only after a file took more than its budget of processor time.
    EXPECT_GT(clock.elapsed(), 4 * ReaderProcess::cpuBudgetMs)
        << "the files did not keep the reader busy";
    // Read on the loop, each of those files would keep the thread asleep for its second or
    // more while the reader works on it (longer on a busy machine, never shorter); the loop's
    // own waits (its timer, the insert's commit) take a small part of that.
    EXPECT_LT(asleep, ReaderProcess::cpuBudgetMs / 2)
        << "the event loop waited on the calendar files";
    EXPECT_EQ(imported(), 300);
}

// Another program makes the exported file one the file reader cannot read whole: it puts an
// event of its own, in a zone whose rules cost the reader more than a second, before the
// program's, puts more events before it than one file may give, or attaches a file that
// takes it past 4 MiB. The task's event may still be there: no second event is written, and
// when the task is done the file is left alone and logged. The import deletes no task
// either, whatever it could not read.
TEST_F(LocalExportTest, AFileNotReadWholeKeepsItsTaskToItsOneEvent)
{
    QByteArray never = "BEGIN:VTIMEZONE\r\nTZID:Never\r\n";
    for (int i = 0; i < 20; ++i)
        never += "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                 "RRULE:FREQ=YEARLY;BYWEEKNO=53;BYDAY=MO;BYSETPOS=9\r\n"
                 "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\n";
    never += "END:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:costly\r\nSUMMARY:Чужа\r\n"
             "DTSTART;TZID=Never:20261218T110000\r\nEND:VEVENT\r\n";
    // 4.5 MB of base64, folded as files fold it.
    const QByteArray data = QByteArray(3'400'000, 'x').toBase64();
    QByteArray attachment = "ATTACH;ENCODING=BASE64;VALUE=BINARY:";
    for (qsizetype at = 0; at < data.size(); at += 74)
        attachment += data.mid(at, 74) + "\r\n ";
    attachment.chop(1);
    // 14 cancelled hourly series: 14,000 occurrences in the export's days, 10,080 in the
    // import's, more than a file may give either way. The task's event, made weekly, comes
    // after them.
    QByteArray crowd;
    for (int i = 0; i < 14; ++i)
        crowd += "BEGIN:VEVENT\r\nUID:crowd" + QByteArray::number(i) + "\r\nSTATUS:CANCELLED\r\n"
                 "DTSTART:20200101T000000Z\r\nRRULE:FREQ=HOURLY\r\nEND:VEVENT\r\n";
    const struct {
        const char* name;
        std::function<QByteArray(QByteArray)> edit;
    } cases[] = {
        {"a costly zone before the event",
         [&](QByteArray text) { return text.insert(text.indexOf("BEGIN:VEVENT"), never); }},
        {"more events before it than a file gives",
         [&](QByteArray text) {
             text.insert(text.indexOf("END:VEVENT"), "RRULE:FREQ=WEEKLY\r\n");
             return text.insert(text.indexOf("BEGIN:VEVENT"), crowd);
         }},
        {"an attachment past 4 MiB",
         [&](QByteArray text) { return text.replace("END:VEVENT", attachment + "END:VEVENT"); }},
    };
    const auto readFile = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Tomorrow at 15:00, for another program's event.
    const Calendar cal = kyiv();
    const DateFields f = cal.fields(cal.setTime(cal.startOfDayAfter(now(), 1), 15, 0));
    char tomorrow[32];
    std::snprintf(tomorrow, sizeof tomorrow, "%04d%02d%02dT150000", f.year, f.month, f.day);
    const auto imported = [&](const QString& title) {
        return std::count_if(store->tasks().begin(), store->tasks().end(),
                             [&](const TaskItem& t) { return t.title == title; });
    };
    defaults->setValue("calendarImport", true);
    defaults->setValue("calendarIds", QStringList{"work"});
    exportToWork();
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, std::pair<quint64, qint64>> before = stamps();
        const QString task = dueTask(QString::fromUtf8(c.name));
        exportNow();
        const QStringList made = madeSince(before);
        ASSERT_EQ(made.size(), 1);
        const QString path = made[0];
        // Another program's event joins the file and is imported.
        const QString other = QStringLiteral("Нарада %1").arg(++row);
        rewrite(path, readFile(path).replace("END:VCALENDAR", "BEGIN:VEVENT\r\nUID:other" +
                                                            QByteArray::number(row) +
                                                            "\r\nSUMMARY:" + other.toUtf8() +
                                                            "\r\nDTSTART;TZID=Europe/Kyiv:" +
                                                            tomorrow + "\r\nEND:VEVENT\r\n"
                                                            "END:VCALENDAR"));
        sync->sync();
        settle();
        ASSERT_EQ(imported(other), 1);

        rewrite(path, c.edit(readFile(path)));
        const QMap<QString, std::pair<quint64, qint64>> edited = stamps();
        sync->sync();
        settle();
        exportNow();
        EXPECT_EQ(stamps(), edited) << "a second event was written, or the file changed";
        EXPECT_EQ(imported(other), 1);

        LogCapture log("moxiwell.calendar.local");
        store->setDone(task, true);
        exportNow();
        EXPECT_EQ(stamps(), edited);
        EXPECT_EQ(log.lines().filter("not all of its events could be read").size(), 1)
            << log.lines().join('\n').toStdString();
    }
}

// Tasks are deleted while their events' files cannot be changed: another program attached a
// file that takes one past 4 MiB, or made them read-only, one or more than 500 at once. The
// removals wait, and the deletion notes with them, run after run, however many: once the
// files can be changed again, the next export removes every event.
TEST_F(LocalExportTest, ADeletedTasksEventGoesOnceItsFileCanBeChanged)
{
    const auto mode = [](const QString& path, mode_t m) {
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), m), 0);
    };
    const struct {
        const char* name;
        int tasks;
        std::function<void(const QString&, const QByteArray&)> spoil, mend;
    } cases[] = {
        {"past 4 MiB", 1,
         [](const QString& path, const QByteArray& text) { rewrite(path, pastFourMiB(text)); },
         [](const QString& path, const QByteArray& text) { rewrite(path, text); }},
        {"read-only", 1, [&](const QString& path, const QByteArray&) { mode(path, 0444); },
         [&](const QString& path, const QByteArray&) { mode(path, 0644); }},
        {"510 read-only", 510, [&](const QString& path, const QByteArray&) { mode(path, 0444); },
         [&](const QString& path, const QByteArray&) { mode(path, 0644); }},
    };
    exportToWork();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, std::pair<quint64, qint64>> before = stamps();
        QList<QString> tasks;
        if (c.tasks == 1) {
            tasks.append(dueTask(QString::fromUtf8(c.name)));
        } else {
            // Written in one statement, as a sync would bring them: the store's own way takes
            // a reload per task.
            const Calendar cal = kyiv();
            sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < %1) INSERT INTO tasks (id, title, effort, priority, "
                               "created_at, due_at) SELECT 'many' || i, 'Задача ' || i, 1, 2, "
                               "%2, %3 FROM n")
                    .arg(c.tasks)
                    .arg(now())
                    .arg(cal.setTime(cal.startOfDayAfter(now(), 1), 12, 0, 0))
                    .toUtf8()
                    .constData());
            for (int i = 1; i <= c.tasks; ++i)
                tasks.append(QStringLiteral("many%1").arg(i));
        }
        exportNow();
        QMap<QString, QByteArray> written;
        for (const QString& path : madeSince(before))
            written.insert(path, readAll(path));
        ASSERT_EQ(written.size(), c.tasks);
        if (c.tasks == 1)
            ASSERT_TRUE(written.first().contains("moxiwell://task/" + tasks[0].toUtf8()));
        const auto left = [&] {
            return std::count_if(written.keyBegin(), written.keyEnd(),
                                 [](const QString& path) { return QFile::exists(path); });
        };

        for (auto it = written.cbegin(); it != written.cend(); ++it)
            c.spoil(it.key(), it.value());
        for (const QString& task : tasks)
            store->deleteTask(task);
        for (int run = 0; run < 2; ++run) {
            exportNow();
            EXPECT_EQ(left(), c.tasks);
            EXPECT_EQ(store->calendarOutDeleted(), tasks);
        }

        for (auto it = written.cbegin(); it != written.cend(); ++it)
            c.mend(it.key(), it.value());
        exportNow();
        EXPECT_EQ(left(), 0);
        EXPECT_TRUE(store->calendarOutDeleted().isEmpty());
    }
}

// Deletions are noted for the export only while it is on. Switched off, it removes its
// events and the notes of those it removed; the note of an event it could not remove (a
// read-only file) stays, and once export is on again and the file writable, the event goes.
TEST_F(LocalExportTest, DeletionNotesAreKeptOnlyForTheExport)
{
    const QString stuck = dueTask("Тільки для читання");
    const QString gone = dueTask("Видалена");
    const QString later = dueTask("Видалена потім");
    exportToWork();
    const QStringList files = stamps().keys();
    ASSERT_EQ(files.size(), 3);
    QString stuckFile;
    for (const QString& name : files) {
        if (readAll(calendar() + u'/' + name).contains("moxiwell://task/" + stuck.toUtf8()))
            stuckFile = calendar() + u'/' + name;
    }
    ASSERT_FALSE(stuckFile.isEmpty());
    ASSERT_EQ(chmod(QFile::encodeName(stuckFile).constData(), 0444), 0);

    // Deleted, and the export switched off before a run.
    store->deleteTask(stuck);
    store->deleteTask(gone);
    ASSERT_EQ(store->calendarOutDeleted(), (QList<QString>{stuck, gone}));
    sync->setExporting(false);
    settle();
    EXPECT_EQ(stamps().keys(), QStringList{QFileInfo(stuckFile).fileName()});
    EXPECT_EQ(store->calendarOutDeleted(), QList<QString>{stuck});

    // Off: a deletion is not noted.
    store->deleteTask(later);
    EXPECT_EQ(store->calendarOutDeleted(), QList<QString>{stuck});

    ASSERT_EQ(chmod(QFile::encodeName(stuckFile).constData(), 0644), 0);
    sync->setExporting(true);
    settle();
    exportNow();
    EXPECT_TRUE(stamps().isEmpty());
    EXPECT_TRUE(store->calendarOutDeleted().isEmpty());
    store->deleteTask(dueTask("Ще одна"));
    EXPECT_EQ(store->calendarOutDeleted().size(), 1) << "noted again once export is on";
}

// The export calendar's folder is away for a while (a sync tool makes it anew, it is renamed
// or unmounted) while another program's writable calendar is there: the export moves there,
// as from a deleted calendar, and once the folder is back the events written into it are
// removed, as a move by the user removes them. So also when export is switched off while
// the folder is away. A task has one event at a time, and none once it is done.
TEST_F(LocalExportTest, AnExportCalendarAwayForAWhileKeepsNoEventsOnceBack)
{
    const QString aside = dir.path() + "/aside";
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/calendars/other"));
    const QString task = dueTask("Звіт");
    exportToWork();
    ASSERT_EQ(linkedIn("work"), QStringList{task});

    ASSERT_TRUE(QDir().rename(calendar(), aside));
    exportNow();
    EXPECT_EQ(sync->target(), QString("other"));
    EXPECT_EQ(linkedIn("other"), QStringList{task});
    EXPECT_EQ(defaults->value("calendarLeftTargets").toStringList(), QStringList{"work"});

    ASSERT_TRUE(QDir().rename(aside, calendar()));
    exportNow();
    EXPECT_TRUE(linkedIn("work").isEmpty()) << "the event stayed in the calendar that was away";
    EXPECT_EQ(linkedIn("other"), QStringList{task});
    EXPECT_EQ(sync->target(), QString("other"));
    EXPECT_FALSE(defaults->contains("calendarLeftTargets"));
    store->setDone(task, true);
    exportNow();
    EXPECT_TRUE(linkedIn("other").isEmpty());

    // The user moves the export back; the folder goes away again, and export is switched off
    // before it is back: it comes back empty all the same.
    const QString next = dueTask("Нарада");
    sync->setTarget("work");
    settle();
    ASSERT_EQ(linkedIn("work"), QStringList{next});
    ASSERT_TRUE(QDir().rename(calendar(), aside));
    exportNow();
    ASSERT_EQ(linkedIn("other"), QStringList{next});
    sync->setExporting(false);
    settle();
    EXPECT_TRUE(linkedIn("other").isEmpty());
    ASSERT_TRUE(QDir().rename(aside, calendar()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return linkedIn("work").isEmpty(); }, 10'000))
        << "the event stayed in the calendar that was away";
    settle();
    EXPECT_FALSE(defaults->contains("calendarLeftTargets"));
}

// The export calendar's folder is away and no other calendar is there: the export row says
// there is no calendar to export into, after a restart too; once the folder is back the
// export goes on into it, as turning export on chooses, and stays there.
TEST_F(LocalExportTest, WithNoCalendarToExportIntoTheRowSaysSoUntilOneIsBack)
{
    const QString aside = dir.path() + "/aside";
    const QString first = dueTask("Перша");
    exportToWork();
    ASSERT_EQ(linkedIn("work"), QStringList{first});

    ASSERT_TRUE(QDir().rename(calendar(), aside));
    exportNow();
    EXPECT_EQ(sync->target(), std::nullopt);
    EXPECT_TRUE(sync->exporting());
    EXPECT_EQ(sync->exportMessage(), CalendarSync::noTargetMessage);
    restart();
    EXPECT_EQ(sync->exportMessage(), CalendarSync::noTargetMessage);

    ASSERT_TRUE(QDir().rename(aside, calendar()));
    QStringList tasks{first, dueTask("Друга")};
    exportNow();
    EXPECT_EQ(sync->target(), QString("work"));
    EXPECT_EQ(sync->exportMessage(), std::nullopt);
    tasks.sort();
    EXPECT_EQ(linkedIn("work"), tasks);

    restart();
    tasks.append(dueTask("Третя"));
    exportNow();
    tasks.sort();
    EXPECT_EQ(linkedIn("work"), tasks);
}

} // namespace
} // namespace moxiwell::test
