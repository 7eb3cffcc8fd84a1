// The world page in the real web engine, in a shown window. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1440x900x24" env QT_QPA_PLATFORM=xcb build/bench/world_bench
//
// WebViewToReadyCold: from webView() to the page's "ready", the engine started on the way
//   (the first view of the process). Target: under 2 s.
// PushTenThousand: a journal of 10,000 completed tasks: push()'s CPU time on the main thread
//   (payload read and written, the call handed to the engine; target under 30 ms) and the
//   time until the page has drawn it (its "hud" follows the first frame; target under 500 ms).
// PausedRendererCpu: the engine's processes (every QtWebEngineProcess below this one) over
//   10 s after orbel.pause(), in per cent of one core. Target: under 1 %.
// ReopenWorld: the world opened again as the panel opens it, its view in a slot that is off
//   (transparent and disabled; the panel never hides the view, see WorldWeb::place) and the
//   page paused since it was closed 2 s before: resume and push of 10,000 entries at once, the
//   slot on 450 ms later. drawn_ms: until the page has drawn the load (its "hud");
//   stall_worst_ms: the main thread's longest time away from its event loop until 500 ms
//   after the opening.
//
// Waits run the event loop as the program does: the engine's browser side runs its tasks on
// the main thread, and QTest::qWaitFor's 10 ms sleeps between turns held up every step of the
// page's start (4.5 s to "ready" that way instead of 0.3 s).
//
// Measured on Xvfb with Mesa's llvmpipe, 8 cores shared with other work: ready_ms 250-335;
// push_ms 15-18, drawn_ms 105-180 (worst 160-275); engine_cpu_percent 0-0.1 (1.2-2.2 while
// the renderer still compressed the payload scripts, see worldChromiumFlags). This benchmark
// links the engine; in the program the first view also loads the plugin, and webView() to
// "ready" took 380-460 ms (moxiwell --world-check, timestamps): the plugin 17-26 ms, the
// engine and its profile 60-70 ms, the view's QML 45-55 ms, the renderer's start and the
// first navigation 210-285 ms, the page's scripts to the "ready" post 30-40 ms.
//
// ReopenWorld, same machine under a load of 11-13 on its 8 cores: drawn_ms 107-176 (worst
// 178-348), stall_worst_ms 27-32 (230-380 in minutes when the load peaked, either way). With
// the slot hidden instead (visible false, as the panel hid the world before), the engine takes
// the view as hidden and the page draws nothing until the slot shows: drawn_ms 532-719 (worst
// 561-860), stall_worst_ms 27-373 alike. The page is thus drawn before its slot fades in.
#include "model/store.h"
#include "support/loop_watch.h"
#include "world/web/engine_view.h"
#include "world/world_model.h"
#include "qt_bench_main.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <memory>

using namespace moxiwell;

namespace {

constexpr int waitMs = 60000;

// A database file with the schema and `count` completed tasks, written in one transaction.
QString journalDatabase(const QTemporaryDir& dir, int count)
{
    const QString path = dir.filePath(QStringLiteral("world.db"));
    { Store schema(path); }
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO tasks (id, title, effort, created_at, completed_at) "
                       "VALUES (?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    const qint64 now = 1'760'000'000'000;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = "bench" + QByteArray::number(i, 36);
        const QByteArray title = "Задача " + QByteArray::number(i);
        sqlite3_bind_text(insert, 1, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, title.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, 1 + i % 3);
        sqlite3_bind_int64(insert, 4, now - qint64(i) * 3'600'000 - 600'000);
        sqlite3_bind_int64(insert, 5, now - qint64(i) * 3'600'000);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// Runs the event loop, as the program does, until `done` holds (checked after each of the
// model's messages) or `ms` pass. QTest::qWaitFor would sleep 10 ms between turns, and the
// engine's browser side runs its tasks on this thread: every step of the page's start would
// wait for the next turn.
bool waitFor(WorldModel& world, const std::function<bool()>& done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    QObject::connect(&world, &WorldModel::readyChanged, &loop, check);
    QObject::connect(&world, &WorldModel::messageHandled, &loop, check);
    loop.exec();
    return done();
}

// Runs the event loop for `ms`.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The world on a store, its view in a shown window of the open world's size.
struct World {
    explicit World(const QString& database) : store(database)
    {
        window.resize(1408, 884);
        window.show();
        world.setWebFactory([](const WorldWebOptions& options) -> std::unique_ptr<WorldWeb> {
            return std::make_unique<EngineView>(options);
        });
        world.setHost(window.contentItem());
    }

    bool ready()
    {
        world.webView(false, 1408, 884);
        return waitFor(world, [this] { return world.ready(); }, waitMs);
    }

    // Pushes and waits for the page's figures, drawn: the main thread's CPU milliseconds in
    // push(), and the milliseconds until the figures came.
    std::pair<double, double> push()
    {
        hud = false;
        QElapsedTimer clock;
        clock.start();
        const double before = threadCpuMs();
        world.push();
        const double pushed = threadCpuMs() - before;
        (void)waitFor(world, [this] { return hud; }, waitMs);
        return {pushed, hud ? clock.nsecsElapsed() / 1e6 : -1};
    }

    Store store;
    QQuickWindow window;
    WorldModel world{&store};
    bool hud = false;
    QMetaObject::Connection figures =
        QObject::connect(&world, &WorldModel::messageHandled, [this] { hud = true; });
};

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Made once, and gone before the application object.
World& shared()
{
    static std::unique_ptr<World> world;
    if (!world) {
        world = std::make_unique<World>(journalDatabase(scratch(), 10'000));
        qAddPostRoutine([] { world.reset(); });
    }
    return *world;
}

void WebViewToReadyCold(benchmark::State& state)
{
    // The store with its journal and the shown window are made before the clock starts.
    World& w = shared();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!w.ready()) {
            state.SkipWithError("the page never reported ready");
            return;
        }
        state.counters["ready_ms"] = clock.nsecsElapsed() / 1e6;
    }
    state.counters["target_ms"] = 2000;
}
BENCHMARK(WebViewToReadyCold)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PushTenThousand(benchmark::State& state)
{
    World& w = shared();
    if (!w.ready()) {
        state.SkipWithError("the page never reported ready");
        return;
    }
    w.push(); // the first load also places the wonders
    double pushed = 0, drawn = 0, worstDrawn = 0;
    for (auto _ : state) {
        const auto [p, d] = w.push();
        if (d < 0) {
            state.SkipWithError("the page never drew the journal");
            return;
        }
        pushed += p;
        drawn += d;
        worstDrawn = std::max(worstDrawn, d);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["push_ms"] = pushed / n;
    state.counters["push_target_ms"] = 30;
    state.counters["drawn_ms"] = drawn / n;
    state.counters["drawn_worst_ms"] = worstDrawn;
    state.counters["drawn_target_ms"] = 500;
    state.counters["journal"] = static_cast<double>(w.world.hud().plants);
}
BENCHMARK(PushTenThousand)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU seconds (user and system) of the process and of every process below it whose name is
// QtWebEngineProcess, the engine's own.
double engineCpuSeconds()
{
    QMap<int, int> parent;
    QMap<int, double> cpu;
    QMap<int, QString> name;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        name[pid] = QString::fromUtf8(text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1));
        parent[pid] = fields.at(1).toInt();
        cpu[pid] = (fields.at(11).toDouble() + fields.at(12).toDouble()) / tick;
    }
    double total = 0;
    for (auto it = cpu.cbegin(); it != cpu.cend(); ++it) {
        if (!name[it.key()].startsWith(QLatin1String("QtWebEngine")))
            continue;
        for (int p = parent.value(it.key()); p > 1; p = parent.value(p)) {
            if (p == getpid()) {
                total += it.value();
                break;
            }
        }
    }
    return total;
}

void PausedRendererCpu(benchmark::State& state)
{
    World& w = shared();
    if (!w.ready()) {
        state.SkipWithError("the page never reported ready");
        return;
    }
    w.push();
    w.world.evaluate(QStringLiteral("orbel.pause()"));
    spin(1000);
    for (auto _ : state) {
        const double before = engineCpuSeconds();
        spin(10000);
        state.counters["engine_cpu_percent"] = (engineCpuSeconds() - before) / 10 * 100;
    }
    state.counters["target_percent"] = 1;
}
BENCHMARK(PausedRendererCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The view in a slot of the window, switched on and off as the panel's world slot is.
void ReopenWorld(benchmark::State& state)
{
    World& w = shared();
    QQuickItem slot(w.window.contentItem());
    slot.setSize(w.window.contentItem()->size());
    w.world.setHost(&slot);
    const auto guard = qScopeGuard([&w] { w.world.setHost(w.window.contentItem()); });
    const auto turn = [&slot](bool on) {
        slot.setOpacity(on ? 1 : 0);
        slot.setEnabled(on);
    };
    if (!w.ready()) {
        state.SkipWithError("the page never reported ready");
        return;
    }
    w.push();
    double drawn = 0, worstDrawn = 0, worstStall = 0;
    for (auto _ : state) {
        turn(false);
        w.world.pause();
        spin(2000);
        w.hud = false;
        moxiwell::test::LoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        w.world.resume();
        w.world.push();
        QTimer::singleShot(450, &slot, [&turn] { turn(true); });
        (void)waitFor(w.world, [&w] { return w.hud; }, waitMs);
        if (!w.hud) {
            state.SkipWithError("the page never drew the journal");
            return;
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        drawn += ms;
        worstDrawn = std::max(worstDrawn, ms);
        spin(std::max(0, 500 - int(ms))); // the slot is on
        worstStall = std::max(worstStall, watch.longestMs());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["drawn_ms"] = drawn / n;
    state.counters["drawn_worst_ms"] = worstDrawn;
    state.counters["stall_worst_ms"] = worstStall;
}
BENCHMARK(ReopenWorld)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return moxiwell::bench::runQtBenchmarks<QGuiApplication>(argc, argv);
}
