// The week grid places the tasks it receives on every redraw. Target on this machine: 10,000
// tasks of which 500 fall in the week, placed in lanes in under 1 ms.
#include "calendar/layout/calendar_layout.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace moxiwell;

namespace {

void BM_PlaceWeek(benchmark::State& state)
{
    const Calendar cal{QStringLiteral("Europe/Kyiv")};
    const qint64 week = CalendarLayout::startOfWeek(nowMs(), cal);
    QRandomGenerator rng(42);
    QList<TaskItem> tasks;
    for (int i = 0; i < 10'000; ++i) {
        TaskItem t{.id = QStringLiteral("t%1").arg(i), .title = QStringLiteral("Задача %1").arg(i)};
        // One in twenty in the week, at office hours; the rest over the half-year around it.
        const int day = i % 20 == 0 ? int(rng.bounded(7)) : int(rng.bounded(180)) - 90;
        if (i % 20 != 0 && day >= 0 && day < 7) {
            tasks.append(t); // undated instead of a second helping of this week
            continue;
        }
        t.dueAt = cal.setTime(cal.startOfDayAfter(week, day), 8 + int(rng.bounded(10)),
                              int(rng.bounded(4)) * 15);
        tasks.append(t);
    }
    qsizetype placed = 0;
    for (auto _ : state) {
        placed = CalendarLayout::place(tasks, week, cal).size();
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = double(placed);
}

} // namespace

BENCHMARK(BM_PlaceWeek)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
