// Sync with the hosted backend over the loopback peer, the real engine end to end: the first
// push of 10,000 tasks, the first pull of 10,000 rows with their apply, and an idle pass.
// The reference is BM_PeerBulkInsert: the same 10,000 tasks in one request through the
// request layer (backend_bench measures the peer's insert alone). Targets: the first push and
// the first pull each within 4x of the reference; an idle pass only GETs (a table with rows
// after the watermark read until a page comes back empty: three, one for an empty table) and
// under 10 ms of main-thread time (the CPU column). `longest_stall_ms` is the longest time the event loop
// did not turn during the measured runs. Needs PostgreSQL:
//
//   scripts/with-postgres build/bench/cloud_sync_bench
#include "cloud/account/account.h"
#include "cloud/backend/supabase.h"
#include "cloud/sync.h"
#include "model/store.h"
#include "support/backend_peer/peer_process.h"
#include "support/fake_secrets.h"
#include "support/run_task.h"

#include "qt_bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace moxiwell;
using moxiwell::test::BackendPeer;
using moxiwell::test::FakeSecrets;
using moxiwell::test::runTask;

namespace {

constexpr int rowCount = 10'000;

struct Rig {
    BackendPeer peer;
    QNetworkAccessManager network;
    Supabase backend{network, {peer.baseUrl(), BackendPeer::key()}};
};

Rig& rig()
{
    static Rig r;
    return r;
}

QString userId(const QJsonObject& reply)
{
    return reply.value("user").toObject().value("id").toString();
}

// One computer signed in to a peer user, with its engine (no timers started).
struct Device {
    explicit Device(const QJsonObject& reply)
        : defaults(dir.filePath("d.conf"), QSettings::IniFormat)
        , store(dir.filePath("tasks.db"))
    {
        defaults.setValue("syncMode", "cloud");
        account = std::make_unique<Account>(Account::Services{
            .defaults = &defaults, .secrets = &secrets, .backend = &rig().backend});
        runTask(account->load());
        runTask(account->setSession(*CloudSession::fromReply(QJsonValue(reply), "google",
                                                             std::nullopt, nowMs() / 1000.0)));
        sync = std::make_unique<Sync>(store, *account, Sync::Options{.intervalMs = 600'000});
    }
    void addTasks(int count)
    {
        store.exec("BEGIN IMMEDIATE");
        for (int i = 0; i < count; ++i) {
            store.run("INSERT INTO tasks (id, title, effort, created_at, due_at) VALUES (?, ?, 1, ?, ?)",
                      {QStringLiteral("t%1").arg(i), QStringLiteral("Завдання %1").arg(i),
                       qint64(1'740'000'000'000) + i, qint64(1'740'086'400'000)});
        }
        store.exec("COMMIT");
        store.reload(store.now());
    }
    // Starts a run as a trigger does and turns the event loop until its first pass ends.
    void triggerAndWait()
    {
        sync->trigger();
        while (sync->running() || sync->passes() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    qint64 dirty() const
    {
        qint64 n = 0;
        for (const QString& table : Store::syncedTables())
            n += store.dirtyRows(table).size();
        return n;
    }

    QTemporaryDir dir;
    QSettings defaults;
    FakeSecrets secrets;
    Store store;
    std::unique_ptr<Account> account;
    std::unique_ptr<Sync> sync;
};

// The longest gap between two turns of the event loop while it lives.
class StallMeter {
public:
    StallMeter()
    {
        clock_.start();
        // A tick every 5 ms: a busier one would itself keep the main thread busy.
        tick_.setInterval(tickMs);
        tick_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            worst_ = std::max(worst_, now - last_ - tickMs);
            last_ = now;
        });
    }
    void start()
    {
        last_ = clock_.elapsed();
        tick_.start();
    }
    void stop() { tick_.stop(); }
    [[nodiscard]] qint64 worst() const { return worst_; }

private:
    static constexpr int tickMs = 5;
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

void BM_PeerBulkInsert(benchmark::State& state)
{
    QJsonArray rows;
    for (int i = 0; i < rowCount; ++i) {
        rows.append(QJsonObject{{"id", QStringLiteral("t%1").arg(i)},
                                {"title", QStringLiteral("Завдання %1").arg(i)},
                                {"effort", 1},
                                {"created_at", qint64(1'740'000'000'000) + i},
                                {"due_at", qint64(1'740'086'400'000)},
                                {"updated_at", qint64(1'740'000'000'000) + i},
                                {"deleted_at", QJsonValue()}});
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString token = rig().peer.signedInUser().value("access_token").toString();
        state.ResumeTiming();
        runTask(rig().backend.request("POST", "/rest/v1/tasks", {{"on_conflict", "user_id,id"}},
                                      QJsonValue(rows), token,
                                      QStringLiteral("resolution=merge-duplicates,return=minimal")));
    }
}
BENCHMARK(BM_PeerBulkInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FirstPushTenThousandTasks(benchmark::State& state)
{
    StallMeter stalls;
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>(rig().peer.signedInUser());
        device->addTasks(rowCount);
        stalls.start();
        state.ResumeTiming();
        device->triggerAndWait();
        state.PauseTiming();
        stalls.stop();
        if (device->dirty() != 0)
            state.SkipWithError("rows left dirty");
        device.reset();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = double(stalls.worst());
}
BENCHMARK(BM_FirstPushTenThousandTasks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FirstPullTenThousandRows(benchmark::State& state)
{
    const QJsonObject owner = rig().peer.signedInUser();
    {
        Device source(owner);
        source.addTasks(rowCount);
        runTask(source.sync->run());
    }
    StallMeter stalls;
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>(rig().peer.createSession(userId(owner)));
        stalls.start();
        state.ResumeTiming();
        device->triggerAndWait();
        state.PauseTiming();
        stalls.stop();
        if (device->store.tasks().size() < rowCount)
            state.SkipWithError("rows missing");
        device.reset();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = double(stalls.worst());
}
BENCHMARK(BM_FirstPullTenThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_IdlePass(benchmark::State& state)
{
    Device device(rig().peer.signedInUser());
    device.addTasks(20);
    runTask(device.sync->run());
    runTask(device.sync->run());
    rig().peer.forgetRequests();
    for (auto _ : state)
        runTask(device.sync->run());
    const QJsonArray requests = rig().peer.requests();
    int posts = 0;
    for (const QJsonValue& r : requests)
        posts += r["method"].toString() == "GET" ? 0 : 1;
    state.counters["requests_per_pass"] = double(requests.size()) / double(state.iterations());
    state.counters["writes"] = posts;
}
BENCHMARK(BM_IdlePass)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int status = moxiwell::bench::runBenchmarks(argc, argv);
    rig().network.clearConnectionCache();
    return status;
}
