#pragma once

#include "model/store.h"
#include "world/world_model.h"
#include "world/world_web.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QQuickWindow;
class QRandomGenerator;

namespace moxiwell {

class Scheduler;

// The world check: the world page in an almost invisible window, fed a store of demo data,
// zoomed, asked for its picture, which goes to a PNG file; one report line on standard output.
//
// Nothing of the user's is touched: the store lives in memory, the page's settings (wonder
// spots, style) go to the model's own memory and are dropped at the end, and neither the
// keychain nor the network is opened.
namespace world_check {

struct Delays {
    int zoom = 2000;     // after "ready": orbel.zoom(3)
    int capture = 6000;  // after "ready": orbel.capture()
    int timeout = 40000; // after set-up: the check gives up
};

struct Options {
    QString output{};                           // the PNG to write (relative: from the current folder)
    Store::Clock clock{};                       // "now" in ms; empty: the system clock
    QRandomGenerator* random = nullptr;         // the demo history's source; null: the global one
    QString pageRoot{};                         // the folder the page is served from; empty: built in
    WorldWebFactory web{};                      // empty: the web engine's plugin
    Scheduler* scheduler = nullptr;             // null: Qt timers
    std::function<void(const QString&)> print{}; // empty: a line on standard output
    Delays delays{};
};

// The hud as the report line writes it: Hud(level: 1, plants: 0, counted: 0, stage: "forest").
[[nodiscard]] QString describe(const WorldModel::Hud& hud);

struct Outcome {
    int status = 1; // 0 only when a whole PNG was written
    QString line{}; // the report line
};

// The capture's answer: a text "data:image/png;base64,…" is decoded (strict Base64) and, when
// its bytes are a PNG, written to output in one piece (an earlier file stays unless the new
// one is complete). Anything else writes nothing and gives status 1. The report line counts
// the characters of the whole text; a result that is not text is the error.
[[nodiscard]] Outcome finish(const QVariant& result, const QString& output,
                             const WorldModel::Hud& hud);

// One run of the check. start() sets it up; finished comes exactly once, from the capture's
// answer or from the time-out.
class WorldCheck final : public QObject {
    Q_OBJECT

public:
    explicit WorldCheck(Options options, QObject* parent = nullptr);
    ~WorldCheck() override;

    void start();

    [[nodiscard]] Store* store() const { return store_.get(); }
    [[nodiscard]] WorldModel* model() const { return model_.get(); }
    [[nodiscard]] QQuickWindow* window() const { return window_.get(); }

signals:
    void finished(int status);

private:
    void ready();
    void capture();
    void end(int status, const QString& line);
    [[nodiscard]] qint64 now() const;

    Options options_;
    std::unique_ptr<Scheduler> ownScheduler_;
    Scheduler* scheduler_ = nullptr;
    QList<quint64> pending_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<WorldModel> model_;
    bool done_ = false;
};

// The program's mode: runs the check in the application's event loop (the application object
// exists) and gives the process's status.
[[nodiscard]] int run(Options options);

} // namespace world_check
} // namespace moxiwell
