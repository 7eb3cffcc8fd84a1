// The world check with its real delays (zoom 2 s and capture 6 s after "ready"), our page in
// the real web engine. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1440x900x24" env QT_QPA_PLATFORM=xcb build/bench/world_check_bench
//
// CheckCold: the first check of the process (the engine starts on the way): counters ready_ms
//   (start() to the page's "ready") and exit_ms (start() to the end, the PNG written).
// CheckWarm: further checks in the same process, the engine already up.
// ProgramToExit: the program itself (`moxiwell --world-check`), from its start to its exit.
#include "app/world_check/world_check.h"
#include "qt_bench_main.h"
#include "world/web/engine_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace moxiwell;
using namespace moxiwell::world_check;

namespace {

void runOnce(benchmark::State& state, double& readyMs, double& exitMs)
{
    QTemporaryDir dir;
    QElapsedTimer clock;
    WorldCheck check({.output = dir.filePath("world.png"),
                      .web = [](const WorldWebOptions& options) -> std::unique_ptr<WorldWeb> {
                          return std::make_unique<EngineView>(options);
                      },
                      .print = [](const QString&) {}});
    QSignalSpy finished(&check, &WorldCheck::finished);
    clock.start();
    check.start();
    QObject::connect(check.model(), &WorldModel::readyChanged, [&] {
        readyMs = double(clock.nsecsElapsed()) / 1e6;
    });
    if (!finished.wait(60000) || finished.at(0).at(0).toInt() != 0)
        state.SkipWithError("the check failed");
    exitMs = double(clock.nsecsElapsed()) / 1e6;
}

void measure(benchmark::State& state)
{
    double ready = 0;
    double exit = 0;
    for (auto _ : state) {
        double readyMs = 0;
        double exitMs = 0;
        runOnce(state, readyMs, exitMs);
        state.SetIterationTime(exitMs / 1000);
        ready += readyMs;
        exit += exitMs;
    }
    state.counters["ready_ms"] = ready / double(state.iterations());
    state.counters["exit_ms"] = exit / double(state.iterations());
}

void CheckCold(benchmark::State& state) { measure(state); }
BENCHMARK(CheckCold)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void CheckWarm(benchmark::State& state) { measure(state); }
BENCHMARK(CheckWarm)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void ProgramToExit(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        QProcess program;
        program.start(QStringLiteral(MOXIWELL_PROGRAM),
                      {QStringLiteral("--world-check"), dir.filePath("world.png")});
        if (!program.waitForFinished(90000) || program.exitCode() != 0)
            state.SkipWithError("the program's check failed");
    }
}
BENCHMARK(ProgramToExit)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    prepareWorldWebEngine();
    return bench::runQtBenchmarks<QApplication>(argc, argv);
}
