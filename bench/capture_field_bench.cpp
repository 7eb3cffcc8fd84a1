// One keystroke in the capture field: from the line's change to the chips' new values as the
// view reads them, with 200 categories and 10,000 tasks in the store. Target: under 2 ms of
// the main thread (a frame at 60 Hz is 16.7 ms). Nothing on this path reads the database.
#include "model/store.h"
#include "panel/capture/capture_model.h"
#include "qt_bench_main.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace moxiwell;

namespace {

constexpr qint64 dayMs = 86'400'000; // only to spread test data; never a day boundary

struct Data {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    qint64 now = nowMs();
};

std::unique_ptr<Data> makeData(int categories, int tasks)
{
    auto d = std::make_unique<Data>();
    d->store = std::make_unique<Store>(d->dir.filePath(QStringLiteral("bench.db")));
    Store& s = *d->store;
    s.exec("BEGIN");
    for (qsizetype i = s.projects().size(); i < categories; ++i)
        s.run("INSERT INTO projects (id, name, color, icon, species, created_at) "
              "VALUES (?, ?, '#3B82F6', 'folder.fill', 'oak', ?)",
              {QStringLiteral("p%1").arg(i), QStringLiteral("Категорія %1").arg(i),
               d->now + i});
    for (int i = 0; i < tasks; ++i)
        s.run("INSERT INTO tasks (id, title, effort, created_at, completed_at, due_at, notes) "
              "VALUES (?, ?, 1, ?, ?, ?, '')",
              {QStringLiteral("t%1").arg(i), QStringLiteral("Задача номер %1").arg(i),
               d->now - 300 * dayMs,
               i % 5 == 0 ? sqlNull() : SqlValue(d->now - (i % 200) * dayMs - 1000),
               i % 3 == 0 ? SqlValue(d->now + (i % 30) * dayMs) : sqlNull()});
    s.exec("COMMIT");
    s.reload(d->now);
    return d;
}

// Typing the line a character at a time; each iteration is one keystroke. The tag matches
// the last of the 200 categories, so the category walk is the longest one.
void BM_CaptureKeystroke(benchmark::State& state)
{
    const auto data = makeData(200, 10'000);
    CaptureModel model;
    model.setStore(data->store.get());
    const QString line = QStringLiteral("Купити молоко завтра 9:30 #Категорія 199 !");
    qsizetype typed = 0;
    qsizetype chips = 0;
    for (auto _ : state) {
        typed = typed % line.size() + 1;
        model.setText(line.left(typed));
        chips += model.chipList().size();
    }
    benchmark::DoNotOptimize(chips);
    state.counters["categories"] = double(data->store->projects().size());
    state.counters["taskRows"] = double(data->store->scalarInt("SELECT COUNT(*) FROM tasks"));
}
BENCHMARK(BM_CaptureKeystroke)->Unit(benchmark::kMicrosecond);

// The same keystrokes through the view: the field's line changes and its bindings rebuild
// the chip capsules (layout and drawing are left to the frame).
void BM_CaptureFieldKeystroke(benchmark::State& state)
{
    const auto data = makeData(200, 10'000);
    PanelState panel(std::nullopt, data->now);
    Staging staging;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Moxiwell/Panel/Capture/CaptureField.qml")));
    std::unique_ptr<QObject> field(component.createWithInitialProperties(
        {{"store", QVariant::fromValue(data->store.get())},
         {"state", QVariant::fromValue(&panel)},
         {"staging", QVariant::fromValue(&staging)},
         {"width", 660}}));
    if (!field) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    auto* model = field->property("model").value<CaptureModel*>();
    QObject* chips = field->findChild<QObject*>(QStringLiteral("chips"));
    const QString line = QStringLiteral("Купити молоко завтра 9:30 #Категорія 199 !");
    qsizetype typed = 0;
    double width = 0;
    for (auto _ : state) {
        typed = typed % line.size() + 1;
        model->setText(line.left(typed));
        width += chips->property("implicitWidth").toDouble();
    }
    benchmark::DoNotOptimize(width);
}
BENCHMARK(BM_CaptureFieldKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return moxiwell::bench::runQtBenchmarks<QGuiApplication>(argc, argv);
}
