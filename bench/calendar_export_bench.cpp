// The export run plans 10,000 dated tasks against 10,000 events exported earlier, reading the
// task behind every event from the store. Targets on this machine: the plan under 100 ms, and
// within 1.5x of the 10,000 single-task reads alone (BM_ExportTaskReads), which are the floor
// of its task lookups.
#include "calendar/export/helpers.h"
#include "calendar/export/planner.h"
#include "model/store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace moxiwell;

namespace {

constexpr int taskCount = 10'000;

struct Data {
    QTemporaryDir dir;
    Calendar calendar{QStringLiteral("Europe/Kyiv")};
    std::unique_ptr<Store> store;
    CalendarExport::Window window;
    QList<CalendarExport::TaskInfo> tasks;
    QList<CalendarExport::OwnEvent> own;
    QSet<QString> tombstones;
};

// Tasks spread over the window, one in ten done; one event per task, most in step, one in ten
// with an old title, one in fifty for a deleted task and one in fifty for a task this store
// has not seen.
const Data& data()
{
    static const std::unique_ptr<Data> d = [] {
        auto d = std::make_unique<Data>();
        d->store = std::make_unique<Store>(d->dir.filePath(QStringLiteral("bench.db")),
                                           d->calendar);
        Store& s = *d->store;
        const qint64 now = nowMs();
        d->window = CalendarExport::window(now, 60, d->calendar);
        const qint64 span = d->window.to - d->window.from;
        s.exec("BEGIN");
        for (int i = 0; i < taskCount; ++i) {
            const qint64 due = d->window.from + span / taskCount * i;
            s.run("INSERT INTO tasks (id, title, effort, created_at, due_at, completed_at) "
                  "VALUES (?, ?, 1, ?, ?, ?)",
                  {QStringLiteral("t%1").arg(i), QStringLiteral("Задача номер %1").arg(i), now,
                   due, i % 10 == 0 ? SqlValue(now) : sqlNull()});
        }
        s.exec("COMMIT");
        d->tasks = s.exportTasks(d->window.from, d->window.to);
        for (const CalendarExport::TaskInfo& t : d->tasks) {
            const int i = t.id.mid(1).toInt();
            QString taskId = t.id;
            if (i % 50 == 1) {
                taskId = QStringLiteral("gone%1").arg(i);
                d->tombstones.insert(taskId);
            } else if (i % 50 == 2) {
                taskId = QStringLiteral("elsewhere%1").arg(i);
            }
            d->own.append({QStringLiteral("event-%1").arg(i), QStringLiteral("uid-%1").arg(i * 7919 % taskCount),
                           taskId, t.updatedAt,
                           i % 10 == 3 ? QStringLiteral("Стара назва") : t.title, *t.due});
        }
        return d;
    }();
    return *d;
}

void BM_PlanTenThousand(benchmark::State& state)
{
    const Data& d = data();
    qsizetype changes = 0;
    for (auto _ : state) {
        const CalendarExport::Plan plan = CalendarExport::plan(
            d.tasks, d.own, d.window.from, d.window.to, d.tombstones, *d.store);
        changes = plan.create.size() + plan.update.size() + plan.remove.size();
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = double(changes);
}

void BM_ExportTaskReads(benchmark::State& state)
{
    const Data& d = data();
    for (auto _ : state) {
        for (const CalendarExport::OwnEvent& e : d.own)
            benchmark::DoNotOptimize(d.store->exportTask(e.taskId));
    }
}

} // namespace

BENCHMARK(BM_PlanTenThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportTaskReads)->Unit(benchmark::kMillisecond);
