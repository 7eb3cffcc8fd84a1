// The calendar tab over 10,000 tasks of which 500 fall in the shown week or month. Targets on
// this machine: the week's placement and the month's grouping under 1 ms each; one store
// change with 500 blocks shown updates the week grid's rows in under 2 ms, and the next
// frame is drawn within 16 ms.
#include "app/window/panel_state.h"
#include "calendar/layout/calendar_layout.h"
#include "calendar/views/calendar_rules.h"
#include "calendar/views/week_grid_model.h"
#include "model/store.h"
#include "qt_bench_main.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace moxiwell;

namespace {

constexpr int taskCount = 10'000;

// One task in twenty in the week of `anchor` (office hours), the rest spread over the year
// around it but outside that week's month.
QList<TaskItem> tasks(qint64 anchor, const Calendar& cal)
{
    const qint64 week = CalendarLayout::startOfWeek(anchor, cal);
    QRandomGenerator rng(42);
    QList<TaskItem> out;
    for (int i = 0; i < taskCount; ++i) {
        TaskItem t{.id = QStringLiteral("t%1").arg(i), .title = QStringLiteral("Задача %1").arg(i)};
        const bool inWeek = i % 20 == 0;
        const int day = inWeek ? int(rng.bounded(7))
                               : (rng.bounded(2) ? 45 + int(rng.bounded(150))
                                                 : -45 - int(rng.bounded(150)));
        t.dueAt = cal.setTime(cal.startOfDayAfter(week, day), 8 + int(rng.bounded(10)),
                              int(rng.bounded(4)) * 15);
        out.append(t);
    }
    return out;
}

const Calendar& kyiv()
{
    static const Calendar cal{QStringLiteral("Europe/Kyiv")};
    return cal;
}

void BM_PlaceWeek(benchmark::State& state)
{
    const qint64 anchor = nowMs();
    const QList<TaskItem> list = tasks(anchor, kyiv());
    const qint64 week = CalendarLayout::startOfWeek(anchor, kyiv());
    qsizetype placed = 0;
    for (auto _ : state) {
        placed = CalendarLayout::place(list, week, kyiv()).size();
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = double(placed);
}

// The month grid's work on a redraw: its 42 days, the dated tasks grouped by day, each
// cell's list sorted.
void BM_MonthGrouping(benchmark::State& state)
{
    const qint64 anchor = nowMs();
    const QList<TaskItem> list = tasks(anchor, kyiv());
    qsizetype grouped = 0;
    for (auto _ : state) {
        const QList<qint64> days = CalendarLayout::monthDays(anchor, kyiv());
        const auto byDay = CalendarRules::tasksByDay(list, days,
                                                     kyiv().startOfDayAfter(days.back(), 1));
        grouped = 0;
        for (const qint64 d : days) {
            QList<TaskItem> cell = byDay.value(d);
            CalendarRules::sortDayOrder(cell);
            grouped += cell.size();
        }
        benchmark::DoNotOptimize(grouped);
    }
    state.counters["grouped"] = double(grouped);
}

// A store of 10,000 tasks on disk, the week grid shown over it.
struct Shown {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<PanelState> panel;
    qint64 anchor = nowMs();

    Shown()
    {
        store = std::make_unique<Store>(dir.filePath(QStringLiteral("bench.db")), kyiv());
        store->exec("BEGIN");
        for (const TaskItem& t : tasks(anchor, kyiv()))
            store->run("INSERT INTO tasks (id, title, effort, created_at, due_at) "
                       "VALUES (?, ?, 1, ?, ?)",
                       {t.id, t.title, anchor, *t.dueAt});
        store->exec("COMMIT");
        store->reload(anchor);
        panel = std::make_unique<PanelState>(std::nullopt, anchor);
    }

    // One task of the week renamed in the store, its signal held back.
    void changeQuietly(int n)
    {
        TaskItem t = *store->task(QStringLiteral("t%1").arg(20 * (n % 25)));
        t.title = QStringLiteral("Нова назва %1").arg(n);
        store->blockSignals(true);
        store->update(t);
        store->blockSignals(false);
    }
};

void BM_WeekModelOneChange(benchmark::State& state)
{
    Shown shown;
    WeekGridModel model;
    model.setWidth(740);
    model.setStore(shown.store.get());
    model.setState(shown.panel.get());
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shown.changeQuietly(++n);
        state.ResumeTiming();
        emit shown.store->tasksChanged();
    }
    state.counters["blocks"] = double(model.rowCount());
}

void BM_WeekFrameAfterChange(benchmark::State& state)
{
    Shown shown;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Moxiwell.Calendar.Views
WeekGrid { width: 740; height: 560 }
)", QUrl());
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("store"), QVariant::fromValue(shown.store.get())},
         {QStringLiteral("state"), QVariant::fromValue(shown.panel.get())}}));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (!item) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    QQuickWindow window;
    window.resize(740, 560);
    item->setParentItem(window.contentItem());
    window.show();
    window.grabWindow();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shown.changeQuietly(++n);
        state.ResumeTiming();
        emit shown.store->tasksChanged();
        window.grabWindow(); // the next frame, drawn
    }
    state.counters["blocks"] = double(item->property("model").value<QObject*>()
                                          ? qobject_cast<WeekGridModel*>(
                                                item->property("model").value<QObject*>())
                                                ->rowCount()
                                          : 0);
}

} // namespace

BENCHMARK(BM_PlaceWeek)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonthGrouping)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeekModelOneChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeekFrameAfterChange)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::runQtBenchmarks<QGuiApplication>(argc, argv);
}
