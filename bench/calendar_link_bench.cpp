// The calendar link's runs through the controller, over the local calendar store and a store
// in a file. Targets on this machine:
// - an import over 10,000 event files, 500 of them in the 30-day window: the first run
//   (nothing parsed yet, 500 tasks inserted) under 1.5 s, a run over the unchanged calendar
//   under 200 ms; while either runs, the event loop (the panel's) never waits more than
//   50 ms ("longest_stall_ms", the longest gap between ticks of a 1 ms timer);
// - the import's comparison of 10,000 events with the seen map within 1.5x of the 10,000
//   importState() reads alone (BM_ImportStateReads), which are its floor;
// - an export of 2,000 dated tasks into an empty calendar under 3 s, a run with nothing to
//   change under 200 ms;
// - another program's file of 14.4 MB in the export calendar that holds 400,000 task links,
//   too large to be read, beside the 200 events of 200 tasks (the file names them too, among
//   links of tasks this program never had): an export run that finds the file changed holds
//   the event loop no longer than 50 ms ("longest_stall_ms"), and the program's memory stays
//   within 300 MiB ("peak_rss_mib", the peak of the whole process: run the case alone).
#include "calendar/calendar_import.h"
#include "calendar/calendarsync.h"
#include "calendar/local/local_calendar.h"
#include "model/store.h"
#include "qt_bench_main.h"
#include "support/loop_watch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <sys/resource.h>
#include <utime.h>

using namespace moxiwell;

namespace {

constexpr int eventCount = 10'000;
constexpr int windowDays = 30;
constexpr qint64 day = 86'400'000;
constexpr int exportCount = 2'000;

QByteArray stamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
        .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
        .toLatin1();
}

// 10,000 one-hour events, one every 600/10,000 days from today on: 500 in the window.
void writeEvents(const QString& folder, qint64 now)
{
    QDir().mkpath(folder);
    for (int i = 0; i < eventCount; ++i) {
        const qint64 start = now + qint64(i) * 600 * day / eventCount + 3'600'000;
        QFile file(QStringLiteral("%1/e%2.ics").arg(folder).arg(i));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the events");
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\n"
                   "UID:bench-" + QByteArray::number(i) + "\r\nSUMMARY:Подія " +
                   QByteArray::number(i) + "\r\nDTSTART:" + stamp(start) + "\r\nDTEND:" +
                   stamp(start + 3'600'000) + "\r\nDTSTAMP:" + stamp(now - day) +
                   "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    }
}

// A controller over a calendar folder and a new store, attached, both switches off.
struct Link {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("d.conf")), QSettings::IniFormat};
    std::unique_ptr<Store> store;
    std::unique_ptr<LocalCalendarStore> files;
    std::unique_ptr<CalendarSync> sync;

    explicit Link(const QString& root)
    {
        defaults.setValue(QStringLiteral("calendarFolder"), root);
        store = std::make_unique<Store>(dir.filePath(QStringLiteral("t.db")));
        files = std::make_unique<LocalCalendarStore>(
            [root] { return LocalCalendarConfig{root, {}}; }, Calendar(), LocalCalendarStore::Clock{},
            MOXIWELL_CALENDAR_READER);
        sync = std::make_unique<CalendarSync>(
            CalendarSync::Services{.defaults = &defaults, .local = files.get()});
        sync->attach(*store, {QStringLiteral("bench")});
    }
};

const QString& eventsRoot()
{
    static QTemporaryDir dir;
    static const bool written = [] {
        writeEvents(dir.filePath(QStringLiteral("work")), QDateTime::currentMSecsSinceEpoch());
        return true;
    }();
    (void)written;
    static const QString root = dir.path();
    return root;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Turns the event loop until the controller has nothing left to do (the files are read and
// written on a thread of their own); the longest time, in ms, that the loop was kept from
// turning meanwhile, as ticks of a 1 ms timer see it.
double untilIdle(CalendarSync& sync)
{
    test::LoopWatch watch(1);
    while (sync.importing() || sync.chainLength() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return watch.longestMs();
}

void BM_ImportFirstRun(benchmark::State& state)
{
    const QString& root = eventsRoot();
    qsizetype tasks = 0;
    double stall = 0;
    for (auto _ : state) {
        Link link(root);
        link.sync->setSelected({QStringLiteral("work")});
        const auto start = std::chrono::steady_clock::now();
        link.sync->setEnabled(true); // prepare, then the sync: one import run
        stall = std::max(stall, untilIdle(*link.sync));
        state.SetIterationTime(seconds(start));
        tasks = link.store->tasks().size();
    }
    state.counters["tasks"] = double(tasks);
    state.counters["longest_stall_ms"] = stall;
}
BENCHMARK(BM_ImportFirstRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportUnchanged(benchmark::State& state)
{
    Link link(eventsRoot());
    link.sync->setSelected({QStringLiteral("work")});
    link.sync->setEnabled(true);
    (void)untilIdle(*link.sync);
    double stall = 0;
    for (auto _ : state) {
        link.sync->sync();
        stall = std::max(stall, untilIdle(*link.sync));
    }
    state.counters["tasks"] = double(link.store->tasks().size());
    state.counters["longest_stall_ms"] = stall;
}
BENCHMARK(BM_ImportUnchanged)->Unit(benchmark::kMillisecond);

// 10,000 events against a store holding half of them as tasks and a seen map of all.
struct ReconcileData {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    QList<CalendarEvent> events;
    QHash<QString, QString> seen;
    qint64 now = QDateTime::currentMSecsSinceEpoch();
};

const ReconcileData& reconcileData()
{
    static const std::unique_ptr<ReconcileData> d = [] {
        auto d = std::make_unique<ReconcileData>();
        d->store = std::make_unique<Store>(d->dir.filePath(QStringLiteral("r.db")));
        QList<CalendarEvent> existing;
        for (int i = 0; i < eventCount; ++i) {
            const CalendarEvent e{QStringLiteral("cal%1").arg(i, 8, 16, QLatin1Char('0')),
                                  QStringLiteral("Подія %1").arg(i), d->now + i * 60'000, d->now};
            d->events.append(e);
            if (i % 2 == 0)
                existing.append(e);
            d->seen.insert(e.id, i % 10 == 0 ? QStringLiteral("%1|Стара").arg(e.due)
                                             : CalendarImport::fingerprint(e));
        }
        d->store->importCalendar(existing, {}, {});
        return d;
    }();
    return *d;
}

void BM_Reconcile(benchmark::State& state)
{
    const ReconcileData& d = reconcileData();
    for (auto _ : state) {
        auto result = CalendarImport::reconcile(d.events, d.seen, d.now, *d.store);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Reconcile)->Unit(benchmark::kMillisecond);

void BM_ImportStateReads(benchmark::State& state)
{
    const ReconcileData& d = reconcileData();
    for (auto _ : state) {
        int found = 0;
        for (const CalendarEvent& e : d.events)
            found += d.store->importState(e.id).has_value() ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ImportStateReads)->Unit(benchmark::kMillisecond);

// A store with 2,000 dated tasks (t0, t1, …) in the export window and an empty calendar "out".
struct ExportLink {
    QTemporaryDir calendars;
    std::unique_ptr<Link> link;

    explicit ExportLink(int count = exportCount)
    {
        QDir().mkpath(calendars.filePath(QStringLiteral("out")));
        link = std::make_unique<Link>(calendars.path());
        link->defaults.setValue(QStringLiteral("calendarTarget"), QStringLiteral("out"));
        Store& s = *link->store;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        s.exec("BEGIN");
        for (int i = 0; i < count; ++i) {
            s.run("INSERT INTO tasks (id, title, effort, created_at, due_at) VALUES (?, ?, 1, ?, ?)",
                  {QStringLiteral("t%1").arg(i), QStringLiteral("Задача %1").arg(i), now,
                   now + (i % 50) * day + 3'600'000});
        }
        s.exec("COMMIT");
    }
};

void BM_ExportIntoEmptyCalendar(benchmark::State& state)
{
    qsizetype files = 0;
    for (auto _ : state) {
        ExportLink e;
        CalendarSync& sync = *e.link->sync;
        // The target is read at construction; this one is set afterwards.
        sync.saveTarget(QStringLiteral("out"));
        const auto start = std::chrono::steady_clock::now();
        sync.setExporting(true); // prepare, then the sync: one export run
        (void)untilIdle(sync);
        state.SetIterationTime(seconds(start));
        files = QDir(e.calendars.filePath(QStringLiteral("out")))
                    .entryList({QStringLiteral("*.ics")}, QDir::Files)
                    .size();
    }
    state.counters["files"] = double(files);
}
BENCHMARK(BM_ExportIntoEmptyCalendar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportUnchanged(benchmark::State& state)
{
    ExportLink e;
    CalendarSync& sync = *e.link->sync;
    sync.saveTarget(QStringLiteral("out"));
    sync.setExporting(true);
    (void)untilIdle(sync);
    for (auto _ : state) {
        QCoro::Task<> run = sync.exportRun();
        QCoro::waitFor(std::move(run));
    }
    state.counters["files"] = double(QDir(e.calendars.filePath(QStringLiteral("out")))
                                         .entryList({QStringLiteral("*.ics")}, QDir::Files)
                                         .size());
}
BENCHMARK(BM_ExportUnchanged)->Unit(benchmark::kMillisecond);

// 400,000 lines of one task link each, 14.4 MB: every 2,000th names one of the tasks t0…t199,
// the others tasks that do not exist.
QByteArray linkFlood()
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//flood//EN\r\nBEGIN:VEVENT\r\n"
                      "UID:flood\r\nDTSTART:20300101T090000Z\r\n";
    text.reserve(14'500'000);
    for (int i = 0; i < 400'000; ++i) {
        text += "X-LINK:moxiwell://task/";
        text += i % 2000 == 0 ? "t" + QByteArray::number(i / 2000)
                             : "f" + QByteArray::number(i).rightJustified(8, '0');
        text += "?v=1\r\n";
    }
    return text + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

void BM_ExportBesideALinkFlood(benchmark::State& state)
{
    ExportLink e(200);
    CalendarSync& sync = *e.link->sync;
    sync.saveTarget(QStringLiteral("out"));
    sync.setExporting(true);
    (void)untilIdle(sync);
    const QString flood = e.calendars.filePath(QStringLiteral("out/flood.ics"));
    {
        QFile file(flood);
        if (!file.open(QIODevice::WriteOnly) || file.write(linkFlood()) < 14'000'000)
            qFatal("cannot write the flood");
    }
    double stall = 0;
    qint64 touched = QDateTime::currentSecsSinceEpoch();
    for (auto _ : state) {
        // Changed since the last run, so that every run reads it anew.
        const utimbuf times{time_t(touched), time_t(++touched)};
        utime(QFile::encodeName(flood).constData(), &times);
        const auto start = std::chrono::steady_clock::now();
        sync.queueExport();
        stall = std::max(stall, untilIdle(sync));
        state.SetIterationTime(seconds(start));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["longest_stall_ms"] = stall;
    state.counters["peak_rss_mib"] = double(usage.ru_maxrss) / 1024;
    state.counters["files"] = double(QDir(e.calendars.filePath(QStringLiteral("out")))
                                         .entryList({QStringLiteral("*.ics")}, QDir::Files)
                                         .size());
}
BENCHMARK(BM_ExportBesideALinkFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
