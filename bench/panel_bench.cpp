// The panel's view: the time from building PanelRoot (open, with a dozen tasks) to its first
// rendered frame, on the offscreen platform, and the process's proportional set size (PSS,
// from /proc/self/smaps_rollup) with the panel shown. Target: PSS under 100 MiB.
//
// EmptyWindowFirstFrame is the baseline: a window with one rectangle. PanelFirstFrameCold
// builds the root once in a fresh QML engine (types loaded and compiled
// on the way), as the program does on its first opening; PanelFirstFrame builds it again and
// again in one engine, as after a rebuild of the window.
#include "app/window/staging.h"
#include "app/settings/app_settings.h"
#include "app/window/panel_state.h"
#include "model/store.h"
#include "panel/root/panel_root.h"
#include "world/world_model.h"
#include "qt_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace moxiwell;

namespace {

// The process's PSS in MiB, or -1 when the kernel does not report it.
double pssMiB()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// What the panel's views are handed: a store with a dozen tasks, the open panel's state.
struct Panel {
    Panel()
    {
        const qint64 now = nowMs();
        for (int i = 0; i < 12; ++i) {
            Capture c{.title = QStringLiteral("Задача номер %1").arg(i + 1)};
            if (i % 3 != 2)
                c.dueAt = now + qint64(i + 1) * 3'600'000;
            const std::optional<QString> id = store.addTask(c);
            if (i % 4 == 0 && id)
                store.setDone(*id, true);
        }
        state.setIsOpen(true);
    }

    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("defaults.conf")), QSettings::IniFormat};
    Store store{QStringLiteral(":memory:")};
    PanelState state{std::nullopt, nowMs()};
    AppSettings settings{AppSettings::Services{
        .defaults = &defaults,
        .loginItem = Autostart(dir.filePath(QStringLiteral("autostart")),
                               QStringLiteral("moxiwell.desktop"),
                               QStringLiteral("/usr/bin/moxiwell"))}};
    Staging staging;
    WorldModel world{&store};
};

// Builds the root in a window of the panel's size, shows it and waits for the first frame.
// Returns the window (the root inside it), or null when nothing was drawn within 5 s.
std::unique_ptr<QQuickWindow> showPanel(QQmlEngine& engine, Panel& panel)
{
    auto window = std::make_unique<QQuickWindow>();
    window->resize(1264, 652);
    window->setColor(Qt::transparent);
    QQmlComponent component(&engine, moxiwell::panelRootUrl());
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("store"), QVariant::fromValue(&panel.store)},
         {QStringLiteral("state"), QVariant::fromValue(&panel.state)},
         {QStringLiteral("settings"), QVariant::fromValue(&panel.settings)},
         {QStringLiteral("staging"), QVariant::fromValue(&panel.staging)},
         {QStringLiteral("world"), QVariant::fromValue(&panel.world)}});
    auto* root = qobject_cast<QQuickItem*>(object);
    if (!root) {
        qWarning().noquote() << component.errorString();
        delete object;
        return nullptr;
    }
    root->setParent(window.get());
    root->setParentItem(window->contentItem());

    QEventLoop loop;
    bool drawn = false;
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    window->show();
    if (!drawn)
        loop.exec();
    return drawn ? std::move(window) : nullptr;
}

std::unique_ptr<QQmlEngine> makeEngine()
{
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    return engine;
}

void report(benchmark::State& state)
{
    const double pss = pssMiB();
    state.counters["pss_MiB"] = pss;
    state.counters["pss_target_MiB"] = 100;
    if (pss > 100)
        state.SetLabel("PSS above the 100 MiB target");
}

// For comparison, run first: an empty window of the panel's size with one rectangle, so
// that the figures of the panel can be told apart from what Qt and the graphics stack cost.
void EmptyWindowFirstFrame(benchmark::State& state)
{
    auto engine = makeEngine();
    for (auto _ : state) {
        auto window = std::make_unique<QQuickWindow>();
        window->resize(1264, 652);
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nRectangle { width: 700; height: 620; color: \"#050506\" }",
                          QUrl(QStringLiteral("qrc:/bench/Empty.qml")));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (!item) {
            state.SkipWithError("the empty scene did not load");
            return;
        }
        item->setParent(window.get());
        item->setParentItem(window->contentItem());
        QEventLoop loop;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        window->show();
        loop.exec();
        state.PauseTiming();
        state.counters["pss_MiB"] = pssMiB();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(EmptyWindowFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PanelFirstFrameCold(benchmark::State& state)
{
    Panel panel;
    for (auto _ : state) {
        auto engine = makeEngine();
        auto window = showPanel(*engine, panel);
        if (!window) {
            state.SkipWithError("the panel drew no frame");
            return;
        }
        state.PauseTiming();
        report(state);
        window.reset();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(PanelFirstFrameCold)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PanelFirstFrame(benchmark::State& state)
{
    Panel panel;
    auto engine = makeEngine();
    showPanel(*engine, panel); // types loaded once
    std::unique_ptr<QQuickWindow> window;
    for (auto _ : state) {
        window = showPanel(*engine, panel);
        if (!window) {
            state.SkipWithError("the panel drew no frame");
            return;
        }
        state.PauseTiming();
        report(state);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(PanelFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return moxiwell::bench::runQtBenchmarks<QApplication>(argc, argv);
}
