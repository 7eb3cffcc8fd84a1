// The task list over 10,000 open tasks in groups and categories. Targets: the All tab's
// list model built in under 5 ms; one store change (a task completed, or one task moved by
// hand) applied to the built model in under 2 ms; the list's first frame with 10,000 open
// tasks within 1.5 times the first frame with a dozen (rows are built only where they show).
#include "app/window/staging.h"
#include "app/window/panel_state.h"
#include "model/store.h"
#include "panel/list/task_list_model.h"
#include "qt_bench_main.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace moxiwell;

namespace {

// A store on a temporary file with `open` open tasks (four in ten due in the next weeks or
// overdue, the rest undated), a third of them in one of the categories, every tenth task in
// a group of three, a saved "all" order naming half of them, and 50 tasks done today.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    QStringList ids;

    explicit Fixture(int open)
    {
        store = std::make_unique<Store>(dir.filePath(QStringLiteral("orbel.db")));
        QRandomGenerator rng(17);
        const qint64 now = store->now();
        const Calendar& cal = store->calendar();
        const qint64 today = cal.startOfDay(now);
        QStringList projects;
        for (const Project& p : store->projects())
            projects.append(p.id);
        store->exec("BEGIN");
        for (int i = 0; i < open + 50; ++i) {
            const QString id = QStringLiteral("t%1").arg(i, 6, 10, QLatin1Char('0'));
            std::optional<qint64> due;
            if (rng.bounded(10) < 4)
                due = cal.setTime(cal.addDays(today, static_cast<int>(rng.bounded(40)) - 5),
                                  rng.bounded(24), rng.bounded(60));
            std::optional<QString> project;
            if (rng.bounded(3) == 0)
                project = projects[rng.bounded(static_cast<int>(projects.size()))];
            const std::optional<qint64> done = i >= open ? std::optional<qint64>(now - 1000)
                                                         : std::nullopt;
            store->run("INSERT INTO tasks (id, title, effort, created_at, priority, due_at, "
                       "project_id, completed_at) VALUES (?, ?, 1, ?, ?, ?, ?, ?)",
                       {id, QStringLiteral("Задача %1").arg(i), now - rng.bounded(100'000'000),
                        qint64(1 + rng.bounded(3)), sqlOptional(due), sqlOptional(project),
                        sqlOptional(done)});
            if (i < open)
                ids.append(id);
        }
        for (int g = 0; g + 2 < open / 10; g += 3)
            store->run("INSERT INTO task_groups (id, name, task_ids, created_at) "
                       "VALUES (?, ?, ?, ?)",
                       {QStringLiteral("g%1").arg(g), QStringLiteral("Група %1").arg(g),
                        encodeIds({ids[g * 10], ids[g * 10 + 10], ids[g * 10 + 20]}),
                        qint64(g)});
        store->exec("COMMIT");
        QStringList order = ids.mid(0, open / 2);
        for (qsizetype k = order.size() - 1; k > 0; --k)
            order.swapItemsAt(k, rng.bounded(static_cast<int>(k + 1)));
        store->setOrder(QStringLiteral("all"), order);
        store->reload(now);
    }
};

Fixture& big()
{
    static Fixture f(10'000);
    return f;
}

void BM_BuildAllTab(benchmark::State& state)
{
    Fixture& f = big();
    for (auto _ : state) {
        TaskListModel model;
        model.setTab(rawValue(Tab::All));
        model.setStore(f.store.get());
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_BuildAllTab)->Unit(benchmark::kMillisecond);

// The rows alone, without a model: the list rules, the saved order and the blocks.
void BM_BuildRowsOnly(benchmark::State& state)
{
    Fixture& f = big();
    for (auto _ : state) {
        const Lists lists(f.store->tasks(), f.store->now(), f.store->calendar());
        benchmark::DoNotOptimize(TaskListModel::build(lists, Tab::All, f.store->orders(),
                                                      f.store->groups()));
    }
}
BENCHMARK(BM_BuildRowsOnly)->Unit(benchmark::kMillisecond);

void BM_ListRulesOnly(benchmark::State& state)
{
    Fixture& f = big();
    for (auto _ : state) {
        const Lists lists(f.store->tasks(), f.store->now(), f.store->calendar());
        benchmark::DoNotOptimize(lists.tasksFor(Tab::Today));
        benchmark::DoNotOptimize(lists.tasksFor(Tab::Upcoming));
        benchmark::DoNotOptimize(lists.tasksFor(Tab::Ideas));
        benchmark::DoNotOptimize(lists.doneFor(Tab::All));
    }
}
BENCHMARK(BM_ListRulesOnly)->Unit(benchmark::kMillisecond);

// The store changes with the model not listening; then the model re-applies it. The
// previous publish's tasks, which the model frees after the views have taken the change,
// are freed with the store's change, outside the timing.
void BM_ApplyCompletedTask(benchmark::State& state)
{
    Fixture& f = big();
    TaskListModel model;
    model.setTab(rawValue(Tab::All));
    model.setStore(f.store.get());
    bool done = false;
    for (auto _ : state) {
        state.PauseTiming();
        done = !done;
        QCoreApplication::sendPostedEvents();
        {
            const QSignalBlocker quiet(f.store.get());
            f.store->setDone(f.ids[5000], done);
        }
        state.ResumeTiming();
        model.refresh();
    }
}
BENCHMARK(BM_ApplyCompletedTask)->Unit(benchmark::kMillisecond);

void BM_ApplyMovedTask(benchmark::State& state)
{
    Fixture& f = big();
    TaskListModel model;
    model.setTab(rawValue(Tab::All));
    model.setStore(f.store.get());
    const QStringList shown = model.sectionIds(QStringLiteral("all"));
    const QStringList saved = f.store->orders().value(QStringLiteral("all"));
    bool moved = false;
    for (auto _ : state) {
        state.PauseTiming();
        moved = !moved;
        QCoreApplication::sendPostedEvents();
        {
            const QSignalBlocker quiet(f.store.get());
            f.store->setOrder(QStringLiteral("all"),
                              moved ? Lists::move(shown, shown[10], 3000) : saved);
        }
        state.ResumeTiming();
        model.refresh();
    }
}
BENCHMARK(BM_ApplyMovedTask)->Unit(benchmark::kMillisecond);

// From creating the list to its first frame on screen (offscreen), in a window the size of
// the panel's card.
double firstFrameMs(Store& store)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    PanelState panel(std::nullopt, 0);
    panel.setTab(Tab::All);
    Staging staging;
    QQuickWindow window;
    window.resize(700, 620);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was not exposed");
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Moxiwell.Panel.List
        TaskList { width: 700; height: 560 })",
                      QUrl(QStringLiteral("qrc:/bench/List.qml")));
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QObject> list(component.createWithInitialProperties(
        {{"store", QVariant::fromValue(&store)},
         {"state", QVariant::fromValue(&panel)},
         {"staging", QVariant::fromValue(&staging)}}));
    qobject_cast<QQuickItem*>(list.get())->setParentItem(window.contentItem());
    swapped.wait(5000);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void BM_FirstFrame(benchmark::State& state)
{
    Fixture& f = state.range(0) == 10'000 ? big() : *new Fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const double ms = firstFrameMs(*f.store);
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_FirstFrame)->Arg(12)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return moxiwell::bench::runQtBenchmarks<QGuiApplication>(argc, argv);
}
