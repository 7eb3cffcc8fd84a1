// Reading calendar folders whose files would make libical work without end or lose events:
// time zones that change too often, recurrences that began long ago or never occur, and how
// an event's times and changed time are read. Every case goes through the store on a real
// folder.
#include "calendar/local/ics_reader.h"
#include "calendar/local/local_calendar.h"
#include "calendar/local/reader_process.h"

#include "calendar/records/calendar_event.h"
#include "local_test_util.h"
#include "support/kyiv.h"
#include "support/log_capture.h"
#include "support/print_qstring.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// An iCalendar text from lines joined by "\n".
QByteArray ics(const char* body)
{
    return QByteArray("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n" + QByteArray(body) +
                      "END:VCALENDAR\n")
        .replace("\n", "\r\n");
}

// The processor time of this process's children, those that ended and those that run.
qint64 childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    qint64 ms = qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // The fields after the name, which ends at the last ')': state, parent, ... utime
        // and stime 11th and 12th.
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12 && fields[1] == self.toLatin1())
            ms += (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
    }
    return ms;
}

// What a file left out at once may cost the readers, their start included: well below the
// budget that stops a reader (these files cost 15-90 ms), which a file libical were left to
// work on would reach. A sanitized reader does the same work three to ten times slower, the
// more so on a busy machine (up to 790 ms seen): there the bound is wider, and what the
// checks read (a file left out for its own reason, every event of the others) tells a file
// left out at once from one stopped at the budget.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 readerCpuBound = ReaderProcess::cpuBudgetMs * 3;
#else
constexpr qint64 readerCpuBound = ReaderProcess::cpuBudgetMs * 3 / 4;
#endif

// A zone like Kyiv's since 1996 under a name ICU does not know, so that libical reads it.
constexpr const char* kyivLike = "BEGIN:VTIMEZONE\nTZID:Kyiv time\n"
                                 "BEGIN:DAYLIGHT\nDTSTART:19960331T030000\n"
                                 "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n"
                                 "TZOFFSETFROM:+0200\nTZOFFSETTO:+0300\nEND:DAYLIGHT\n"
                                 "BEGIN:STANDARD\nDTSTART:19961027T040000\n"
                                 "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\n"
                                 "TZOFFSETFROM:+0300\nTZOFFSETTO:+0200\nEND:STANDARD\n"
                                 "END:VTIMEZONE\n";

class LocalReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.path() + QStringLiteral("/calendars");
        QDir().mkpath(root_ + QStringLiteral("/work"));
        store_ = makeStore();
    }

    std::unique_ptr<LocalCalendarStore> makeStore()
    {
        return std::make_unique<LocalCalendarStore>(
            [this] { return LocalCalendarConfig{root_, {}}; }, cal_, LocalCalendarStore::Clock{},
            MOXIWELL_CALENDAR_READER);
    }

    // The processor time the file readers spent on `work`, their start included: what the
    // work costs them however busy the machine is.
    static qint64 readersCpuMs(const std::function<void()>& work)
    {
        const qint64 before = childrenCpuMs();
        work();
        return childrenCpuMs() - before;
    }

    QString path(const QString& name) const { return root_ + QStringLiteral("/work/") + name; }
    void put(const QString& name, const QByteArray& text) { writeFile(path(name), text); }

    // The import's read of the calendar for the 30 days from now's day.
    QList<CalendarEvent> incoming(qint64 now)
    {
        const std::optional<QList<CalendarEvent>> events =
            eventsFromJson(runTask(store_->incomingEventsJSON({QStringLiteral("work")}, 30, now)));
        EXPECT_TRUE(events);
        return events.value_or(QList<CalendarEvent>{});
    }

    // The dues of the events with this title, in the order read.
    static QList<qint64> dues(const QList<CalendarEvent>& events, const QString& title)
    {
        QList<qint64> out;
        for (const CalendarEvent& e : events) {
            if (e.title == title)
                out.append(e.due);
        }
        return out;
    }

    QTemporaryDir tmp_;
    QString root_;
    Calendar cal_ = kyiv();
    std::unique_ptr<LocalCalendarStore> store_;
};

} // namespace

TEST_F(LocalReading, AFileWhoseZoneLibicalWouldExpandWithoutBoundIsLeftOutAtOnce)
{
    // Each zone alone would keep libical busy for minutes (the first is a file of 244 bytes)
    // or make it work out hundreds of thousands of changes.
    QByteArray crowded = "BEGIN:VTIMEZONE\nTZID:Crowded\n";
    for (int i = 0; i < 200; ++i)
        crowded += "BEGIN:STANDARD\nDTSTART:00011025T040000\nRRULE:FREQ=YEARLY;BYMONTH=10;"
                   "BYDAY=-1SU\nTZOFFSETFROM:+0300\nTZOFFSETTO:+0200\nEND:STANDARD\n";
    crowded += "END:VTIMEZONE\nBEGIN:VEVENT\nUID:c\nSUMMARY:Bad\n"
               "DTSTART;TZID=Crowded:20250311T100000\nEND:VEVENT\n";
    struct Case {
        QByteArray text;
        const char* logged;
    };
    const Case cases[] = {
        {"BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:X\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000"
         "\r\nRRULE:FREQ=MINUTELY\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+0000\r\nEND:STANDARD\r\nEND:"
         "VTIMEZONE\r\nBEGIN:VEVENT\r\nDTSTART;TZID=X:20250311T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "its time zone \"X\" repeats more often than yearly (FREQ=MINUTELY)"},
        {ics("BEGIN:VTIMEZONE\nTZID:Europe/Kyiv\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
             "RRULE:FREQ=SECONDLY\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0200\nEND:STANDARD\n"
             "END:VTIMEZONE\nBEGIN:VEVENT\nUID:s\nSUMMARY:Bad\n"
             "DTSTART;TZID=Europe/Kyiv:20250311T100000\nEND:VEVENT\n"),
         "its time zone \"Europe/Kyiv\" repeats more often than yearly (FREQ=SECONDLY)"},
        {ics(crowded.constData()), "its time zone \"Crowded\" changes more than 5000 times"},
        {ics("BEGIN:VTIMEZONE\nTZID:Never\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
             "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0200\n"
             "END:STANDARD\nEND:VTIMEZONE\nBEGIN:VEVENT\nUID:n\nSUMMARY:Bad\n"
             "DTSTART;TZID=Never:20250311T100000\nEND:VEVENT\n"),
         "its time zone \"Never\" has a rule that never applies (FREQ=YEARLY;BYMONTHDAY=30;BYMONTH=2)"},
    };
    put("good.ics", ics("BEGIN:VEVENT\nUID:g\nSUMMARY:Good\nDTSTART;TZID=Europe/Kyiv:20250311T100000\n"
                        "END:VEVENT\n"));
    const qint64 now = local(cal_, 2025, 3, 10, 12);
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        const QString bad = QStringLiteral("bad%1.ics").arg(++row);
        put(bad, c.text);
        LogCapture log("moxiwell.calendar.local");
        QList<CalendarEvent> events;
        const qint64 cpu = readersCpuMs([&] { events = incoming(now); });
        EXPECT_LT(cpu, readerCpuBound);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].title, "Good");
        EXPECT_EQ(log.lines(), QStringList{path(bad) + ": " + c.logged});
        QFile::remove(path(bad));
    }
}

TEST_F(LocalReading, SeriesThatBeganLongAgoGiveTheirOccurrencesInTheRange)
{
    // Read from their start, an hourly rule of 2013 or a minutely one of December takes
    // more steps than one read may spend before it reaches March 2025. Read from near the
    // range, every fifth hour keeps the rhythm it has had since its start.
    struct Case {
        const char* rule;
        const char* start;
        const char* end;
        qsizetype count;
        std::vector<std::string> first;
    };
    const Case cases[] = {
        {"FREQ=HOURLY", "20130101T011500", "20130101T014500", 720,
         {"2025-03-10 00:15:00.000", "2025-03-10 01:15:00.000", "2025-03-10 02:15:00.000"}},
        {"FREQ=HOURLY;INTERVAL=5", "20130101T010000", "20130101T013000", 144,
         {"2025-03-10 02:00:00.000", "2025-03-10 07:00:00.000", "2025-03-10 12:00:00.000"}},
        {"FREQ=MINUTELY", "20241220T081030", "20241220T082030", maxOccurrences,
         {"2025-03-09 23:50:30.000", "2025-03-09 23:51:30.000", "2025-03-09 23:52:30.000"}},
    };
    const qint64 now = local(cal_, 2025, 3, 10);
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const QString name = QStringLiteral("old%1.ics").arg(++row);
        put(name, ics(QByteArray("BEGIN:VEVENT\nUID:old\nSUMMARY:Old\nDTSTART;TZID=Europe/Kyiv:") +
                      c.start + "\nDTEND;TZID=Europe/Kyiv:" + c.end + "\nRRULE:" + c.rule +
                      "\nEND:VEVENT\n"));
        const QList<qint64> got = dues(incoming(now), QStringLiteral("Old"));
        QFile::remove(path(name));
        EXPECT_EQ(got.size(), c.count);
        std::vector<std::string> first;
        for (qsizetype i = 0; i < std::min<qsizetype>(3, got.size()); ++i)
            first.push_back(text(cal_, got[i]));
        EXPECT_EQ(first, c.first);
    }
}

TEST_F(LocalReading, TheWorkOnOneFileIsBoundedAndWhatIsCutIsLogged)
{
    // libical walks over every step a rule's limits drop inside one call: every second up
    // to December, every minute outside nine o'clock, and through the centuries for days
    // that never come. The first nine-o'clock rule fits in one read's work, the others not;
    // nor does a rule with COUNT, which must be stepped from its start in 2015.
    put("heavy.ics",
        ics("BEGIN:VEVENT\nUID:december\nSUMMARY:December\nDTSTART:20250101T000000Z\n"
            "RRULE:FREQ=SECONDLY;BYMONTH=12\nEND:VEVENT\n"
            "BEGIN:VEVENT\nUID:nine1\nSUMMARY:Nine\nDTSTART:20250101T090000Z\n"
            "RRULE:FREQ=MINUTELY;BYHOUR=9\nEND:VEVENT\n"
            "BEGIN:VEVENT\nUID:nine2\nSUMMARY:Nine\nDTSTART:20250101T090000Z\n"
            "RRULE:FREQ=MINUTELY;BYHOUR=9\nEND:VEVENT\n"
            "BEGIN:VEVENT\nUID:feb30\nSUMMARY:Never\nDTSTART:20250101T090000Z\n"
            "RRULE:FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30\nEND:VEVENT\n"
            "BEGIN:VEVENT\nUID:sixth\nSUMMARY:Never\nDTSTART:20250101T090000Z\n"
            "RRULE:FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6\nEND:VEVENT\n"
            "BEGIN:VEVENT\nUID:weekly\nSUMMARY:Weekly\nDTSTART:20250106T090000Z\n"
            "RRULE:FREQ=WEEKLY\nEND:VEVENT\n"
            "BEGIN:VEVENT\nUID:counted\nSUMMARY:Counted\nDTSTART:20150101T000000Z\n"
            "RRULE:FREQ=HOURLY;COUNT=100000\nEND:VEVENT\n"));
    LogCapture log("moxiwell.calendar.local");
    QList<CalendarEvent> events;
    const qint64 cpu = readersCpuMs([&] { events = incoming(local(cal_, 2025, 3, 10)); });
    EXPECT_LT(cpu, readerCpuBound);
    // DTSTART begins each series; the first nine-o'clock rule gives its first thousand.
    EXPECT_EQ(dues(events, "December").size(), 0);
    EXPECT_EQ(dues(events, "Nine").size(), maxOccurrences);
    EXPECT_EQ(dues(events, "Never").size(), 0);
    EXPECT_EQ(dues(events, "Weekly").size(), 5);
    EXPECT_EQ(dues(events, "Counted").size(), 0);
    const QString file = path("heavy.ics") + ": ";
    EXPECT_EQ(log.lines(),
              (QStringList{
                  file + "a rule of event feb30 never occurs: FREQ=MONTHLY;BYMONTHDAY=30;BYMONTH=2",
                  file + "a rule of event sixth never occurs: FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6",
                  file + "event december: its rule FREQ=SECONDLY;BYMONTH=12 is read only in part, "
                         "the work on one file is bounded",
                  file + "event nine1 is read up to 1000 occurrences",
                  file + "event nine2: its rule FREQ=MINUTELY;BYHOUR=9 is read only in part, the "
                         "work on one file is bounded",
                  file + "event counted: its rule FREQ=HOURLY;COUNT=100000 is read only in part, "
                         "the work on one file is bounded",
              }));
    // Logged once while the file stays as it is.
    log.clear();
    (void)incoming(local(cal_, 2025, 3, 10));
    EXPECT_TRUE(log.lines().isEmpty());

    // A file of many such rules logs a few of them and counts the others.
    QByteArray many;
    for (int i = 0; i < 15; ++i)
        many += "BEGIN:VEVENT\nUID:m" + QByteArray::number(i) + "\nDTSTART:20250101T090000Z\n"
                "RRULE:FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6\nEND:VEVENT\n";
    put("many.ics", ics(many.constData()));
    (void)incoming(local(cal_, 2025, 3, 10));
    const QStringList lines = log.lines().filter(path("many.ics"));
    EXPECT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.value(10), path("many.ics") + ": and 5 more like these");
}

TEST_F(LocalReading, AnEventChangedNoEarlierThanItsStampsAndItsFile)
{
    // Programs move either stamp, or neither (khal's edit raises SEQUENCE only), but every
    // writer moves the file's modification time.
    struct Case {
        const char* stamps;
        qint64 modified;
        qint64 changed;
    };
    const qint64 older = local(cal_, 2025, 1, 1, 10);
    const qint64 newer = local(cal_, 2025, 2, 1, 10);
    const qint64 newest = local(cal_, 2025, 3, 1, 10, 0, 0) + 250;
    const Case cases[] = {
        {"LAST-MODIFIED:20250201T080000Z\nDTSTAMP:20250101T080000Z\n", older, newer},
        {"LAST-MODIFIED:20250101T080000Z\nDTSTAMP:20250201T080000Z\n", older, newer},
        {"LAST-MODIFIED:20250101T080000Z\nDTSTAMP:20250201T080000Z\n", newest, newest},
        {"", newest, newest},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamps);
        // A file of its own: one of the same size and time would be taken from the cache.
        const QString name = QStringLiteral("e%1.ics").arg(++row);
        put(name, ics(QByteArray("BEGIN:VEVENT\nUID:e\nSUMMARY:E\n") + c.stamps +
                      "DTSTART;TZID=Europe/Kyiv:20250311T100000\nEND:VEVENT\n"));
        setModified(path(name), c.modified);
        const QList<CalendarEvent> events = incoming(local(cal_, 2025, 3, 10, 12));
        QFile::remove(path(name));
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(text(cal_, events[0].changed), text(cal_, c.changed));
    }
}

TEST_F(LocalReading, RepeatedAndSkippedWallTimesReadAsTheProgramsCalendarReadsThem)
{
    // Kyiv repeats 03:00–04:00 on the 31st of October 2027 and skips it on the 28th of
    // March: the calendar takes the first pass, and the end of the gap. A name ICU knows is
    // read through ICU even where the file defines it otherwise.
    struct Case {
        const char* zone;
        const char* tzid;
        const char* at;
    };
    const Case cases[] = {
        {"", "Europe/Kyiv", "20271031T033000"},
        {"", "Europe/Kyiv", "20270328T033000"},
        {"BEGIN:VTIMEZONE\nTZID:Europe/Kyiv\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
         "TZOFFSETFROM:+0500\nTZOFFSETTO:+0500\nEND:STANDARD\nEND:VTIMEZONE\n",
         "Europe/Kyiv", "20271031T033000"},
        {kyivLike, "Kyiv time", "20271031T033000"},
        {kyivLike, "Kyiv time", "20270328T033000"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tzid) + " " + c.at);
        const QString name = QStringLiteral("t%1.ics").arg(++row); // never one from the cache
        put(name, ics(QByteArray(c.zone) + "BEGIN:VEVENT\nUID:t\nSUMMARY:T\nDTSTART;TZID=" +
                      c.tzid + ":" + c.at + "\nEND:VEVENT\n"));
        const QByteArray at(c.at);
        const int year = at.mid(0, 4).toInt(), month = at.mid(4, 2).toInt(), day = at.mid(6, 2).toInt();
        const QList<CalendarEvent> events = incoming(local(cal_, year, month, day));
        QFile::remove(path(name));
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].due, local(cal_, year, month, day, 3, 30));
    }
    EXPECT_EQ(local(cal_, 2027, 10, 31, 3, 30), local(cal_, 2027, 10, 31, 0, 30) + 3 * 3'600'000);
    EXPECT_EQ(text(cal_, local(cal_, 2027, 3, 28, 3, 30)), "2027-03-28 04:00:00.000");
}

// Files that would keep libical busy for minutes or take gigabytes, whichever way libical is
// led there: each costs about a second once, gives what it read before it was stopped where
// that is safe, and is not read again while it stays as it is; the folder's ordinary events
// always arrive.
TEST_F(LocalReading, NoFileCostsMoreThanAboutASecondOrIsPaidForTwice)
{
    QByteArray quadratic; // series and overrides of one UID
    for (int i = 0; i < 18'000; ++i)
        quadratic += "BEGIN:VEVENT\r\nUID:same\r\nSUMMARY:Series\r\nDTSTART:20240101T090000Z\r\n"
                     "RRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";
    for (int i = 0; i < 18'000; ++i)
        quadratic += "BEGIN:VEVENT\r\nUID:same\r\nRECURRENCE-ID:20240108T090000Z\r\n"
                     "DTSTART:20240109T090000Z\r\nEND:VEVENT\r\n";
    // Components nested 240,000 deep after an ordinary event (1.3 MB when they end, as
    // another program wrote them; more than any reader recursing on them has stack for).
    const auto nested = [](int depth, bool ended) {
        QByteArray text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:good\r\nSUMMARY:Good\r\n"
                          "DTSTART;TZID=Europe/Kyiv:20261218T100000\r\nEND:VEVENT\r\n";
        text += QByteArray("BEGIN:X-NEST\r\n").repeated(depth);
        if (ended)
            text += QByteArray("END:X-NEST\r\n").repeated(depth);
        return text + "END:VCALENDAR\r\n";
    };
    // More events than one file may give, cheaply (each occurrence costs the reader far less
    // than an event it parses): 14 cancelled hourly series give 10,080 occurrences in the 30
    // days read, and the daily series after them is cut.
    QByteArray many;
    for (int i = 0; i < 14; ++i)
        many += "BEGIN:VEVENT\r\nUID:h" + QByteArray::number(i) + "\r\nSTATUS:CANCELLED\r\n"
                "DTSTART:20261201T000000Z\r\nRRULE:FREQ=HOURLY\r\nEND:VEVENT\r\n";
    many += "BEGIN:VEVENT\r\nUID:m\r\nSUMMARY:Many\r\nDTSTART:20261201T090000Z\r\n"
            "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\n";
    struct Case {
        const char* name;
        QByteArray text;
        bool good;                   // its ordinary event "Good" comes through
        std::optional<bool> stopped; // the reader is stopped on it (none: it may be)
        const char* logged = nullptr; // a line logged of it besides
    };
    const Case cases[] = {
        {"zone-before-calendar", fixture("hostile/zone-before-calendar.ics"), false, false},
        {"zone-in-event", fixture("hostile/zone-in-event.ics"), true, false},
        {"zone-never-applies", fixture("hostile/zone-never-applies.ics"), false, true},
        {"setpos-repeated-day", fixture("hostile/setpos-repeated-day.ics"), true, true},
        {"setpos-hours", fixture("hostile/setpos-hours.ics"), true, true},
        {"setpos-hebrew", fixture("hostile/setpos-hebrew.ics"), true, true},
        {"weekno-event", fixture("hostile/weekno-event.ics"), true, true},
        {"quadratic", ics(quadratic.constData()), false, std::nullopt},
        {"nested", nested(80'000, true), true, false},
        {"nested-unended", nested(240'000, false), true, false},
        {"many", ics(many.constData()), false, false,
         "its events are read up to 10000: the rest is left out, and nothing in it is changed or "
         "removed"},
    };
    const QString starts = tmp_.path() + QStringLiteral("/starts");
    store_ = std::make_unique<LocalCalendarStore>(
        [this] { return LocalCalendarConfig{root_, {}}; }, cal_, LocalCalendarStore::Clock{},
        wrappedReader(tmp_.path(), "echo started >> '" + QFile::encodeName(starts) + "'"));
    // Before and after every case's file: a file after one that stopped the reader goes to a
    // new one.
    const QByteArray ordinary = ics("BEGIN:VEVENT\nUID:o\nSUMMARY:Ordinary\n"
                                    "DTSTART;TZID=Europe/Kyiv:20261218T090000\nEND:VEVENT\n");
    put("a-ordinary.ics", ordinary);
    put("zz-ordinary.ics", ordinary);
    const qint64 now = local(cal_, 2026, 12, 17, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name) + QStringLiteral(".ics");
        put(name, c.text);
        put("zz-ordinary.ics", ordinary); // read after it, in the same read
        LogCapture log("moxiwell.calendar.local");
        QElapsedTimer clock;
        clock.start();
        const QList<CalendarEvent> events = incoming(now);
        EXPECT_LT(clock.elapsed(), 10'000);
        EXPECT_EQ(dues(events, "Ordinary").size(), 2);
        EXPECT_EQ(dues(events, "Good").size(), c.good ? 1 : 0) << log.lines().join(QChar(10)).toStdString();
        EXPECT_EQ(dues(events, "Many").size(), 0);
        if (c.stopped) {
            EXPECT_EQ(log.lines().filter("its reading was stopped").size(), *c.stopped ? 1 : 0)
                << log.lines().join('\n').toStdString();
        }
        if (c.logged) {
            EXPECT_EQ(log.lines().filter(c.logged).size(), 1) << log.lines().join('\n').toStdString();
        }

        // Unchanged, nothing of the folder is read again: the reader does not even start.
        QFile::remove(starts);
        log.clear();
        const QList<CalendarEvent> again = incoming(now);
        EXPECT_EQ(again, events);
        EXPECT_FALSE(QFile::exists(starts));
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

        // Replaced under the same name, it is read again.
        put(name, ics("BEGIN:VEVENT\nUID:r\nSUMMARY:Replaced\n"
                      "DTSTART;TZID=Europe/Kyiv:20261218T120000\nEND:VEVENT\n"));
        EXPECT_EQ(dues(incoming(now), "Replaced").size(), 1);
        QFile::remove(path(name));
    }
}

// Something outside (the out-of-memory killer, a user) ends the reader in the middle of an
// ordinary file: a new reader reads the file again, and it is no file that costs too much.
// Ended twice, the events read until then are kept for this read, and the next read reads
// the file again.
TEST_F(LocalReading, AReaderEndedFromOutsideIsStartedAgainForTheFile)
{
    QByteArray big;
    for (int i = 0; i < 2000; ++i)
        big += "BEGIN:VEVENT\nUID:b" + QByteArray::number(i) +
               "\nSUMMARY:Big\nDTSTART;TZID=Europe/Kyiv:20261218T090000\nEND:VEVENT\n";
    put("big.ics", ics(big.constData()));
    const qint64 now = local(cal_, 2026, 12, 17, 12);
    for (const int ended : {1, 2}) {
        SCOPED_TRACE(ended);
        // The first `ended` readers are killed once they have sent 30,000 bytes of events.
        const QByteArray count = QFile::encodeName(tmp_.path() + QStringLiteral("/count%1").arg(ended));
        const QByteArray pid = QFile::encodeName(tmp_.path() + QStringLiteral("/pid"));
        store_ = std::make_unique<LocalCalendarStore>(
            [this] { return LocalCalendarConfig{root_, {}}; }, cal_, LocalCalendarStore::Clock{},
            wrappedReader(tmp_.path(),
                          "n=$(cat '" + count + "' 2>/dev/null || echo 0)\n"
                          "echo $((n + 1)) > '" + count + "'\n"
                          "if [ \"$n\" -lt " + QByteArray::number(ended) + " ]; then\n"
                          "  exec 3<&0\n"
                          "  { '" MOXIWELL_CALENDAR_READER "' <&3 & echo $! > '" + pid + "'; wait; } |\n"
                          "    { dd bs=1 count=30000 status=none; kill -9 \"$(cat '" + pid + "')\"; }\n"
                          "  exit 0\n"
                          "fi"));
        LogCapture log("moxiwell.calendar.local");
        const qsizetype read = dues(incoming(now), "Big").size();
        if (ended == 1) {
            EXPECT_EQ(read, 2000);
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
        } else {
            EXPECT_GT(read, 0);
            EXPECT_LT(read, 2000);
            EXPECT_EQ(log.lines().filter("its reading was interrupted").size(), 1)
                << log.lines().join('\n').toStdString();
        }
        EXPECT_EQ(dues(incoming(now), "Big").size(), 2000);
        EXPECT_EQ(readFile(QFile::decodeName(count)).trimmed(), ended == 1 ? "2" : "3");
    }
}
