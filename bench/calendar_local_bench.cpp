// The local calendar store over 10,000 event files (as khal writes them: most timed in a zone
// with its VTIMEZONE, some in UTC, some all-day, one in fifty weekly), 30 days of them read
// for import, and over files that would keep libical busy without end. Targets on this
// machine:
// - the first read (nothing read yet, every file through the file reader's process) under
//   2 s, and within 3x of libical reading and parsing the same files alone in this process
//   (BM_LibicalAlone);
// - a read of the unchanged calendar under 100 ms (what each file gave is kept by name,
//   size, modification time and inode);
// - a plan of 2,000 creates under 2 s (one syncfs before the renames);
// - a first read of each hostile file about a second (the reader's budget), its unchanged
//   read under 10 ms ("unchanged_ms"), and the reader's memory ("reader_rss_mb", the largest
//   resident size any reader had so far) under 256 MiB.
#include "calendar/local/local_calendar.h"
#include "calendar/local/vdir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include "model/memory.h"
#include "qt_bench_main.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace moxiwell;

namespace {

constexpr int eventCount = 10'000;
constexpr qint64 day = 86'400'000;

const char* const vtimezone =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Kyiv\r\nBEGIN:STANDARD\r\n"
    "DTSTART;VALUE=DATE-TIME:20241027T030000\r\nTZNAME:EET\r\nTZOFFSETFROM:+0300\r\n"
    "TZOFFSETTO:+0200\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
    "DTSTART;VALUE=DATE-TIME:20250330T040000\r\nTZNAME:EEST\r\nTZOFFSETFROM:+0200\r\n"
    "TZOFFSETTO:+0300\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

QByteArray stamp(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// Event i of a year around now.
QByteArray eventText(int i, qint64 now)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(now - 180 * day + i * (365 * day / eventCount));
    const QByteArray uid = "BENCH" + QByteArray::number(i) + "ABCDEFGHIJKLMNOPQRSTUVWX";
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                      "PRODID:-//PIMUTILS.ORG//NONSGML khal / icalendar //EN\r\n";
    const int kind = i % 10;
    if (kind < 6)
        text += vtimezone;
    text += "BEGIN:VEVENT\r\nSUMMARY:Подія номер " + QByteArray::number(i) + "\r\n";
    if (kind < 6) {
        const auto local = [](const QDateTime& t) {
            return t.toTimeZone(QTimeZone("Europe/Kyiv"))
                .toString(QStringLiteral("yyyyMMdd'T'HHmmss"))
                .toLatin1();
        };
        text += "DTSTART;TZID=Europe/Kyiv;VALUE=DATE-TIME:" + local(start) + "\r\n";
        text += "DTEND;TZID=Europe/Kyiv;VALUE=DATE-TIME:" + local(start.addSecs(3600)) + "\r\n";
    } else if (kind < 9) {
        text += "DTSTART;VALUE=DATE-TIME:" + stamp(start) + "\r\n";
        text += "DTEND;VALUE=DATE-TIME:" + stamp(start.addSecs(3600)) + "\r\n";
    } else {
        const QByteArray date = start.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        text += "DTSTART;VALUE=DATE:" + date + "\r\nDTEND;VALUE=DATE:" +
                start.addDays(1).toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\r\n";
    }
    if (i % 50 == 7)
        text += "RRULE:FREQ=WEEKLY\r\n";
    text += "DTSTAMP;VALUE=DATE-TIME:" + stamp(start.addDays(-3)) + "\r\nUID:" + uid +
            "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    return text;
}

struct Data {
    QTemporaryDir dir;
    QString root;
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    Calendar calendar{QStringLiteral("Europe/Kyiv")};
};

const Data& data()
{
    static const std::unique_ptr<Data> d = [] {
        auto d = std::make_unique<Data>();
        d->root = d->dir.path() + QStringLiteral("/calendars");
        QDir().mkpath(d->root + QStringLiteral("/bench"));
        for (int i = 0; i < eventCount; ++i) {
            QFile file(d->root + QStringLiteral("/bench/event-%1.ics").arg(i));
            if (file.open(QIODevice::WriteOnly))
                file.write(eventText(i, d->now));
        }
        return d;
    }();
    return *d;
}

std::unique_ptr<LocalCalendarStore> storeOf(const Data& d, const QString& root)
{
    return std::make_unique<LocalCalendarStore>([root] { return LocalCalendarConfig{root, {}}; },
                                                d.calendar, [&d] { return d.now; },
                                                MOXIWELL_CALENDAR_READER);
}

// The floor of a first read: every file listed, read and parsed by libical, nothing more.
void libicalAlone(const Data& d)
{
    const QByteArray folder = QFile::encodeName(d.root + QStringLiteral("/bench"));
    for (const vdir::Entry& e : vdir::list(folder)) {
        const QByteArray text = vdir::read(folder + '/' + e.name, LocalCalendarStore::maxFileSize).text;
        icalcomponent* c = icalparser_parse_string(text.constData());
        benchmark::DoNotOptimize(c);
        icalcomponent_free(c);
    }
}

void BM_LibicalAlone(benchmark::State& state)
{
    const Data& d = data();
    for (auto _ : state)
        libicalAlone(d);
}

// The first read of a new store (an empty parse cache). Each iteration also times libical
// alone just before it, so that their ratio is taken under the same load.
void BM_FirstRead(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const Data& d = data();
    qsizetype size = 0;
    double leastAlone = 1e9;
    double leastOurs = 1e9;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        libicalAlone(d);
        std::unique_ptr<LocalCalendarStore> store = storeOf(d, d.root);
        const Clock::time_point t1 = Clock::now();
        const QByteArray json = QCoro::waitFor(store->incomingEventsJSON({QStringLiteral("bench")}, 30, d.now));
        const Clock::time_point t2 = Clock::now();
        const double ours = std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(ours);
        leastOurs = std::min(leastOurs, ours);
        leastAlone = std::min(leastAlone, std::chrono::duration<double>(t1 - t0).count());
        size = QJsonDocument::fromJson(json).array().size();
    }
    state.counters["events"] = double(size);
    state.counters["x_libical"] = leastOurs / leastAlone;
}

void BM_UnchangedRead(benchmark::State& state)
{
    const Data& d = data();
    std::unique_ptr<LocalCalendarStore> store = storeOf(d, d.root);
    (void)QCoro::waitFor(store->incomingEventsJSON({QStringLiteral("bench")}, 30, d.now));
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(store->incomingEventsJSON({QStringLiteral("bench")}, 30, d.now)));
}

void BM_PlanOf2000Creates(benchmark::State& state)
{
    const Data& d = data();
    QJsonArray create;
    for (int i = 0; i < 2000; ++i)
        create.append(QJsonObject{{"taskId", QStringLiteral("t%1").arg(i)}, {"v", 1},
                                  {"title", QStringLiteral("Задача %1").arg(i)},
                                  {"due", d.now + qint64(i) * 3'600'000}});
    const QByteArray plan = QJsonDocument(QJsonObject{{"create", create}}).toJson(QJsonDocument::Compact);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString root = d.dir.path() + QStringLiteral("/plan%1").arg(round++);
        QDir().mkpath(root + QStringLiteral("/target"));
        std::unique_ptr<LocalCalendarStore> store = storeOf(d, root);
        state.ResumeTiming();
        QCoro::waitFor(store->applyPlan(QStringLiteral("target"), plan));
        state.PauseTiming();
        QDir(root).removeRecursively();
        state.ResumeTiming();
    }
}

// Files that would keep libical busy without end: the fixtures of the store's tests, and two
// made here (series and overrides of one UID, components nested 240,000 deep).
std::vector<std::pair<std::string, QByteArray>> hostileFiles()
{
    std::vector<std::pair<std::string, QByteArray>> out;
    const QDir fixtures(QStringLiteral(MOXIWELL_HOSTILE_FILES));
    for (const QString& name : fixtures.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name)) {
        QFile file(fixtures.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            out.emplace_back(name.toStdString(), file.readAll());
    }
    QByteArray quadratic = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < 18'000; ++i)
        quadratic += "BEGIN:VEVENT\r\nUID:same\r\nDTSTART:20240101T090000Z\r\n"
                     "RRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";
    for (int i = 0; i < 18'000; ++i)
        quadratic += "BEGIN:VEVENT\r\nUID:same\r\nRECURRENCE-ID:20240108T090000Z\r\n"
                     "DTSTART:20240109T090000Z\r\nEND:VEVENT\r\n";
    out.emplace_back("quadratic (generated)", quadratic + "END:VCALENDAR\r\n");
    out.emplace_back("nested (generated)",
                     "BEGIN:VCALENDAR\r\n" + QByteArray("BEGIN:X-NEST\r\n").repeated(240'000) +
                         "END:VCALENDAR\r\n");
    return out;
}

// One hostile file alone in a calendar: its first read, its unchanged read, and the memory
// of the reader.
void BM_HostileFile(benchmark::State& state, const QByteArray& text)
{
    const Data& d = data();
    double unchanged = 0;
    int round = 0;
    for (auto _ : state) {
        const QString root = d.dir.path() + QStringLiteral("/hostile%1").arg(round++);
        QDir().mkpath(root + QStringLiteral("/bench"));
        QFile file(root + QStringLiteral("/bench/hostile.ics"));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
        file.close();
        std::unique_ptr<LocalCalendarStore> store = storeOf(d, root);
        const auto t0 = std::chrono::steady_clock::now();
        (void)QCoro::waitFor(store->incomingEventsJSON({QStringLiteral("bench")}, 30, d.now));
        const auto t1 = std::chrono::steady_clock::now();
        (void)QCoro::waitFor(store->incomingEventsJSON({QStringLiteral("bench")}, 30, d.now));
        const auto t2 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        unchanged = std::chrono::duration<double, std::milli>(t2 - t1).count();
        QDir(root).removeRecursively();
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["unchanged_ms"] = unchanged;
    state.counters["reader_rss_mb"] = double(usage.ru_maxrss) / 1024;
}

} // namespace

// The machine is shared: each figure is run several times, and the least (the run least
// disturbed by other work) is reported beside the mean.
double least(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_LibicalAlone)->Unit(benchmark::kMillisecond)->Repetitions(8)->ComputeStatistics("min", least);
BENCHMARK(BM_FirstRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(8)->ComputeStatistics("min", least);
BENCHMARK(BM_UnchangedRead)->Unit(benchmark::kMillisecond)->Repetitions(8)->ComputeStatistics("min", least);
BENCHMARK(BM_PlanOf2000Creates)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", least);

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    for (const auto& [name, text] : hostileFiles()) {
        benchmark::RegisterBenchmark(("BM_HostileFile/" + name).c_str(), BM_HostileFile, text)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return bench::runBenchmarks(argc, argv);
}
