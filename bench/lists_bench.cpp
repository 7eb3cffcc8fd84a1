// The panel recomputes its lists on every redraw. Target: the All tab (three sections, each
// ordered by its saved order and grouped into blocks, plus the next timed task) over
// 10,000 open tasks in under 5 ms. The completion grid and streak run over 5,000
// completions.
#include "model/calendar.h"
#include "model/lists.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

using namespace moxiwell;

namespace {

const std::pair<Tab, QString> sections[] = {
    {Tab::Today, "today"}, {Tab::Upcoming, "upcoming"}, {Tab::Ideas, "ideas"}};

struct Fixture {
    QList<TaskItem> tasks;
    QList<TaskGroup> groups;
    QHash<QString, IdOrder> orders;
};

Fixture makeFixture(int open, qint64 now, const Calendar& cal)
{
    QRandomGenerator rng(42);
    Fixture f;
    const qint64 today = cal.startOfDay(now);
    for (int i = 0; i < open; ++i) {
        TaskItem t{.id = QStringLiteral("t%1").arg(i), .title = QStringLiteral("Задача %1").arg(i),
                   .priority = static_cast<Priority>(1 + rng.bounded(3)),
                   .createdAt = now - rng.bounded(1'000'000'000)};
        const int kind = rng.bounded(10);
        const qint64 day = cal.addDays(today, static_cast<int>(rng.bounded(60)) - 10);
        if (kind < 4)
            t.dueAt = cal.setTime(day, rng.bounded(24), rng.bounded(60));
        else if (kind < 7)
            t.dueAt = dateOnlyDue(day, cal);
        if (rng.bounded(3) == 0)
            t.projectId = QStringLiteral("p%1").arg(rng.bounded(8));
        f.tasks.append(t);
    }
    for (int i = 0; i < 200; ++i) {
        TaskItem t{.id = QStringLiteral("d%1").arg(i), .title = QStringLiteral("Зроблено")};
        t.completedAt = now - rng.bounded(30 * 3'600'000);
        f.tasks.append(t);
    }
    // Groups of three, and saved orders naming half of the open tasks.
    for (int g = 0; g < open / 30; ++g) {
        TaskGroup group{.id = QStringLiteral("g%1").arg(g), .name = QStringLiteral("Група")};
        for (int m = 0; m < 3; ++m)
            group.taskIds.append(QStringLiteral("t%1").arg(rng.bounded(open)));
        f.groups.append(group);
    }
    // Each section's saved order: most of its own tasks in a shuffled order, and some ids
    // of tasks that are gone.
    const Lists lists(f.tasks, now, cal);
    for (const auto& [tab, key] : sections) {
        IdOrder order;
        for (const TaskItem& t : lists.tasksFor(tab))
            if (rng.bounded(5) != 0)
                order.append(t.id);
        for (qsizetype i = order.size() - 1; i > 0; --i)
            order.swapItemsAt(i, rng.bounded(i + 1));
        for (int i = 0; i < open / 100; ++i)
            order.insert(rng.bounded(order.size() + 1), QStringLiteral("gone%1").arg(i));
        f.orders.insert(key, order);
    }
    return f;
}

// One redraw of the All tab; kept out of line so that a profiler can count its cost.
[[gnu::noinline]] qsizetype allTab(const Fixture& f, qint64 now, const Calendar& cal)
{
    const Lists lists(f.tasks, now, cal);
    qsizetype rows = 0;
    for (const auto& [tab, key] : sections) {
        const QList<Block> blocks = lists.rows(tab, f.orders.value(key), f.groups);
        rows += blocks.size();
    }
    rows += lists.doneFor(Tab::All).size();
    std::optional<TaskItem> next = lists.next();
    benchmark::DoNotOptimize(next);
    return rows;
}

void BM_AllTab(benchmark::State& state)
{
    const Calendar cal(QStringLiteral("Europe/Kyiv"));
    const qint64 now = cal.setTime(cal.dateFromYmd(2025, 3, 12), 10, 0);
    const Fixture f = makeFixture(static_cast<int>(state.range(0)), now, cal);
    for (auto _ : state) {
        qsizetype rows = allTab(f, now, cal);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_HeatAndStreak(benchmark::State& state)
{
    const Calendar cal(QStringLiteral("Europe/Kyiv"));
    const qint64 now = cal.setTime(cal.dateFromYmd(2025, 3, 12), 10, 0);
    QRandomGenerator rng(7);
    QList<qint64> completions;
    const qint64 start = cal.addDays(now, -126);
    for (int i = 0; i < state.range(0); ++i)
        completions.append(start + static_cast<qint64>(rng.bounded(now - start)));
    for (auto _ : state) {
        QList<HeatWeek> grid = Lists::heat(completions, 14, now, cal);
        int streak = Lists::streak(completions, now, cal);
        benchmark::DoNotOptimize(grid);
        benchmark::DoNotOptimize(streak);
    }
}

} // namespace

BENCHMARK(BM_AllTab)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeatAndStreak)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
