// The import reads a Google calendar of 10,000 events, four pages of 2,500 from the fake
// Google on 127.0.0.1. Targets on this machine: mapping the 10,000 items under 50 ms
// (BM_MapTenThousand), and the whole events() call (BM_Events) within 2x of fetching and
// parsing the same pages alone (BM_FetchPages).
#include "calendar/google/google_calendar.h"
#include "platform/browser_signin/browser_signin.h"

#include "support/fake_google/fake_google.h"
#include "support/fake_secrets.h"
#include "support/run_task.h"

#include "qt_bench_main.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Fills a fake calendar once, then times three ways of reading it: mapping items already in
// memory, paging them over HTTP, and the client's whole events() call. main() builds one Setup
// after the application object and hands it over through the `setup` pointer, so the benchmarks
// share one connected client and one item list, and the cost of connecting stays out of the
// timings. The generated events, the query and the events() call use the same `from` and the same
// 30 days, which keeps the three results comparable.
constexpr int eventCount = 10'000;
constexpr qint64 hour = 3'600'000;

QString utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Events as Google sends them, spread over the 30 days from `from`: most timed, one in ten
// all-day, one in ten an instance of a repeating event, some with attendees or notes; one in
// fifty exported by the program and one in twenty-five cancelled (both skipped).
QJsonObject event(int i, qint64 from, const Calendar& cal)
{
    // The step is 2,592,000,000 / 10,000 = 259,200 ms with no remainder, so the last event starts
    // 259.2 s before the 30 days end and every start lies inside the window query() asks for.
    // `hour` must stay 64-bit: 30 days in milliseconds do not fit a 32-bit int.
    const qint64 start = from + qint64(i) * (30 * 24 * hour / eventCount);
    const QString id = QStringLiteral("ev%1abcdefghijklmnop").arg(i);
    // Cancelled indexes (5, 30, 55, 80 and so on) end in 5 or 0, so half of them are also all-day,
    // and none is also a repeating, attended or exported event.
    QJsonObject e{
        {"kind", "calendar#event"},
        {"etag", QStringLiteral("\"3412345678%1\"").arg(i)},
        {"id", id},
        {"status", i % 25 == 5 ? "cancelled" : "confirmed"},
        {"htmlLink", QStringLiteral("https://www.google.com/calendar/event?eid=") + id},
        {"created", "2025-05-01T08:00:00.000Z"},
        {"updated", utc(from - qint64(i) * 1000 - 123)},
        {"summary", QStringLiteral("Подія номер %1").arg(i)},
        {"creator", QJsonObject{{"email", "me@example.com"}, {"self", true}}},
        {"organizer", QJsonObject{{"email", "me@example.com"}, {"self", true}}},
        {"iCalUID", id + QStringLiteral("@google.com")},
        {"sequence", 0},
        {"reminders", QJsonObject{{"useDefault", true}}},
        {"eventType", "default"},
    };
    if (i % 10 == 0) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(start, Qt::UTC).date();
        e.insert("start", QJsonObject{{"date", day.toString(Qt::ISODate)}});
        // The end date is exclusive in Google's format, so a one-day event ends on the next date:
        // event 0 runs from 2025-06-16 to 2025-06-17.
        e.insert("end", QJsonObject{{"date", day.addDays(1).toString(Qt::ISODate)}});
    } else {
        // The text is in UTC and ends in Z, which alone fixes the instant; the zone name travels
        // beside it.
        e.insert("start", QJsonObject{{"dateTime", utc(start)}, {"timeZone", cal.timeZoneId()}});
        e.insert("end", QJsonObject{{"dateTime", utc(start + hour)}, {"timeZone", cal.timeZoneId()}});
    }
    if (i % 10 == 1) {
        // The 1,000 instances fall into 97 series: event 1 joins series1, event 101 joins series4
        // (101 % 97). The original start equals the start, so no instance counts as moved.
        e.insert("recurringEventId", QStringLiteral("series%1").arg(i % 97));
        e.insert("originalStartTime", QJsonObject{{"dateTime", utc(start)}, {"timeZone", cal.timeZoneId()}});
    }
    if (i % 10 == 2) {
        QJsonArray attendees;
        for (int a = 0; a < 4; ++a)
            attendees.append(QJsonObject{{"email", QStringLiteral("p%1@example.com").arg(a)},
                                         {"responseStatus", a == 0 ? "accepted" : "needsAction"},
                                         {"self", a == 0}});
        e.insert("attendees", attendees);
    }
    if (i % 20 == 3)
        e.insert("description", QStringLiteral("Порядок денний: звіт, план на тиждень, питання."));
    // These 200 events end in 4, so none is among the 400 cancelled ones and the two groups
    // together make 600 distinct events.
    if (i % 50 == 4)
        e.insert("extendedProperties",
                 QJsonObject{{"private", QJsonObject{{"moxiwell", "1"}, {"moxiwellTask", QStringLiteral("t%1").arg(i)},
                                                     {"moxiwellV", "1750000000000"}}}});
    return e;
}

// A connected client and a calendar "bench" of 10,000 events at the fake.
struct Setup {
    // Declaration order matters: the client is built from the fake's configuration, the secrets,
    // the sign-in and the network manager, so it comes after them and is destroyed before them.
    FakeGoogle fake;
    FakeSecrets secrets;
    QNetworkAccessManager browser; // follows the authorisation page's redirect
    BrowserSignIn signIn{BrowserSignIn::Hooks{
        [this](const QUrl& url) {
            // Stands in for the user's browser. The hook returns before the page has loaded, so
            // the reply has to delete itself when it finishes.
            QNetworkReply* reply = browser.get(QNetworkRequest(url));
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            return true;
        },
        [] { return std::unique_ptr<SignInPrompt>(); },
        {}}};
    QNetworkAccessManager network;
    GoogleCalendar client{fake.config(), secrets, signIn, &network};
    Calendar calendar{QStringLiteral("Europe/Kyiv")};
    qint64 from = 0;
    QList<QJsonObject> items;

    Setup()
    {
        client.setCalendar(calendar);
        // A fixed date, not the current time, keeps the generated events the same from run to run.
        // It must be set before event() and query() use it.
        from = calendar.setTime(calendar.dateFromYmd(2025, 6, 16), 9, 0);
        fake.addCalendar("bench");
        for (int i = 0; i < eventCount; ++i)
            fake.putEvent("bench", event(i, from, calendar));
        if (!runTask(client.connect()))
            qFatal("the bench could not connect to the fake Google");
        // Kept for BM_MapTenThousand, so that mapping is timed without the network. The count
        // check also shows that the fake returns cancelled events and that the window cuts none
        // off.
        items = runTask(client.getAll(QStringLiteral("/calendars/bench/events"), query()));
        if (items.size() != eventCount)
            qFatal("the fake gave %d events", int(items.size()));
    }
    ~Setup()
    {
        // Runs before any member is destroyed, so idle connections are dropped while the fake
        // still exists.
        network.clearConnectionCache();
        browser.clearConnectionCache();
    }

    [[nodiscard]] GoogleCalendar::Query query() const
    {
        return {{QStringLiteral("singleEvents"), QStringLiteral("true")},
                {QStringLiteral("eventTypes"), QStringLiteral("default")},
                {QStringLiteral("timeMin"), GoogleMapping::isoText(from)},
                {QStringLiteral("timeMax"), GoogleMapping::isoText(from + 30 * 24 * hour)},
                {QStringLiteral("maxResults"), QStringLiteral("2500")}};
    }
};

Setup* setup = nullptr;

void BM_MapTenThousand(benchmark::State& state)
{
    const QString title = QStringLiteral("Подія з календаря");
    qsizetype imported = 0;
    for (auto _ : state) {
        // Reset in each iteration so that the counter shows one pass over the items, not a sum
        // over all passes.
        imported = 0;
        for (const QJsonObject& item : setup->items)
            imported += GoogleMapping::importEvent(item, setup->from, title, setup->calendar).has_value();
        benchmark::DoNotOptimize(imported);
    }
    state.counters["imported"] = double(imported);
}
BENCHMARK(BM_MapTenThousand)->Unit(benchmark::kMillisecond);

void BM_FetchPages(benchmark::State& state)
{
    qsizetype items = 0;
    for (auto _ : state) {
        items = runTask(setup->client.getAll(QStringLiteral("/calendars/bench/events"), setup->query())).size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
}
// Wall-clock time, since much of the work is waiting for replies, which CPU time would leave out.
BENCHMARK(BM_FetchPages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Events(benchmark::State& state)
{
    qsizetype events = 0;
    for (auto _ : state) {
        events = runTask(setup->client.events({QStringLiteral("g:bench")}, setup->from, 30,
                                              QStringLiteral("Подія з календаря")))
                     .size();
        benchmark::DoNotOptimize(events);
    }
    state.counters["imported"] = double(events);
}
BENCHMARK(BM_Events)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    // Needs the application object above it, because connecting and fetching turn the event loop;
    // as a later local it is also destroyed first.
    Setup made;
    setup = &made;
    return bench::runBenchmarks(argc, argv);
}
