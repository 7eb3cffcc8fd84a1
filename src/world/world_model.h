#pragma once

#include "model/records.h"
#include "model/scheduler.h"
#include "world/world_web.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace moxiwell {

class Store;

Q_DECLARE_LOGGING_CATEGORY(lcWorld)

// The bridge to the world page: owns the page's one web view (made on the first request and
// kept), feeds the page the task journal, the open tasks and its own saved settings, and turns
// the page's messages into published state and callbacks.
//
// Only messages that arrive while the view shows the world page itself (orbel://world/) are
// taken (the view passes on only those sent by documents of that origin); the view refuses to
// go anywhere else and the web engine sends no request that is not for the page's own files.
// Every message of the page is bounded (pageMessageBound), whatever its type: one over the
// bound is dropped with one line in the log before it is acted on. The page's messages put at
// most 20 lines a second in the log ("log" lines and those notes); the rest are counted in one
// line at the end of the second.
//
// The page's settings live under "wonderSpots" (compact JSON text) and "worldStyle" (a
// dictionary) in the user defaults given to setDefaults, or in memory without them. A value
// equal to the one held writes nothing; a changed one is held and written with any other change
// a second later (every write of the defaults rewrites their whole file), and at the latest
// when the model goes or other defaults are given.
//
// When the page's renderer ends (a crash, the out-of-memory killer) the page is no longer
// ready, and it is loaded again: at once, unless the last load is more recent than its hold-off
// (10 s after the first load again, doubled with each further one up to 10 min); then at the
// first opening of the world (webView()) after the hold-off. A page that runs 10 min after it
// was loaded again ends the series: the next end loads it again at once.
class WorldModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QObject* web READ web NOTIFY webChanged)
    Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY hostChanged)

public:
    // The figures the page reported last.
    struct Hud {
        qint64 level = 1;
        qint64 plants = 0;
        qint64 counted = 0;
        QString stage = QStringLiteral("forest");
        friend bool operator==(const Hud&, const Hud&) = default;
    };

    explicit WorldModel(Store* store = nullptr, QObject* parent = nullptr);
    ~WorldModel() override;

    // Where web views come from (the program: worldWebPlugin()); without one none is made.
    void setWebFactory(WorldWebFactory factory) { factory_ = std::move(factory); }
    // The user defaults holding the page's settings (null: memory). Changes not yet written go
    // to the defaults given before, at once.
    void setDefaults(QSettings* defaults);
    // What times the writes of the settings and the hold-offs of loading the page again (the
    // program's timers without one); it must outlive the model.
    void setScheduler(Scheduler* scheduler);

    // The page has reported "ready" and its renderer has not ended since.
    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] const Hud& hud() const { return hud_; }

    // The web view's item, absent until webView() first makes it.
    [[nodiscard]] QObject* web() const;
    // Makes the web view on the first call, at the given size, and loads the page (with
    // "&check" when asked); later calls return the same view whatever their arguments, and
    // load the page again when its renderer has ended and the hold-off is over. Null when no
    // view can be made.
    QObject* webView(bool check, double width, double height);

    // The item the view is shown in (the panel's world slot, the world check's window); the
    // view moves to the last one set.
    [[nodiscard]] QObject* host() const { return host_; }
    void setHost(QObject* host);

    // Holds the page still (orbel.pause(): it draws no frames) or lets it draw again
    // (orbel.resume()), sent when the page is ready and a view exists. The last of the two is
    // kept for the page: a page that reports "ready" while it is to be held still (first
    // loaded, or loaded again after its renderer ended, while the world is closed) gets
    // orbel.pause() before its payload. Its view is never hidden from the engine (see
    // WorldWeb::place), so only this keeps such a page from drawing while nobody looks.
    void pause();
    void resume();

    // Sends the page the payload (orbel.load) when it is ready and a view exists. One payload
    // at a time is in flight, from the call until the page's orbel.load has returned (or the
    // page is loaded anew): a push meanwhile sends one more payload once it is back, a "ready"
    // meanwhile sends nothing.
    void push();
    // The payload: journal, open tasks, wonder spots and style, as compact JSON.
    [[nodiscard]] QString payload() const;
    // One open task as the page gets it.
    [[nodiscard]] QJsonObject openTaskEntry(const TaskItem& task) const;

    // Acts on the body of one message from the page.
    void handle(const QJsonValue& body);

    // The saved wonder spots (a JSON array or object), or nothing.
    [[nodiscard]] std::optional<QJsonValue> loadWonders() const;
    // Saves the spots; nothing changes without a value or for one that is not an array or
    // an object.
    void saveWonders(const std::optional<QJsonValue>& spots);
    // The saved style members (an empty object when none are saved).
    [[nodiscard]] QJsonObject style() const;

    // Evaluates a script in the page without waiting; nothing without a view.
    void evaluate(const QString& script);
    // Evaluates a script in the page and hands its result to done (an invalid value without a
    // view, or when the script failed or gave nothing convertible).
    void evaluate(const QString& script, std::function<void(const QVariant&)> done);

    // A pinch or rotation of the view: each update of a gesture with its scale and rotation
    // since the gesture began (the rotation in degrees, clockwise on screen) sends the change
    // since the previous update as orbel.zoom and orbel.turn.
    void gestureStarted();
    void gestureMoved(double scale, double rotationClockwise);

    std::function<void()> onReady;
    std::function<void()> onClose;
    std::function<void(const QString& id)> onOpenTask;
    double topInset = 38;
    // The folder the page is served from (empty: the page built into the plugin).
    QString pageRoot{};
    // Also print the page's log lines on standard output (the world check).
    bool echoLog = false;

signals:
    void readyChanged();
    void webChanged();
    void hostChanged();
    void hudChanged();
    // Every script evaluated in the page, in order.
    void scriptRequested(const QString& script);
    // After each message from the world page has been handled.
    void messageHandled();

private:
    void receive(const QJsonValue& body);
    void send();
    void delivered();
    void setReady(bool ready);
    void rendererEnded();
    void reload();
    void setHud(const QJsonObject& message);
    void log(const QJsonValue& text);
    [[nodiscard]] bool mayLog();
    void endLogSecond();
    [[nodiscard]] QVariant stored(const QString& key) const;
    void store(const QString& key, const QVariant& value);
    void writeSoon();
    void writeDefaults();

    Store* store_ = nullptr;
    QSettings* defaults_ = nullptr;
    QVariantMap memory_{};
    // Changed values not yet written into the defaults, and the step that writes them.
    QVariantMap unwritten_{};
    std::optional<Scheduler::Token> writeStep_;
    // The second of the page's log lines under way: the lines written and dropped in it.
    std::optional<Scheduler::Token> logSecond_;
    int logLines_ = 0;
    int logDropped_ = 0;
    // Loading the page again after its renderer ended: due (waiting for the hold-off to end and
    // the world to open), the hold-off since the last such load, the loads in the series, and
    // the step that ends the series once a page has run long enough.
    bool reloadDue_ = false;
    std::optional<Scheduler::Token> holdOff_;
    int reloads_ = 0;
    std::optional<Scheduler::Token> calm_;
    std::unique_ptr<QtScheduler> ownScheduler_;
    Scheduler* scheduler_ = nullptr;
    WorldWebFactory factory_{};
    std::unique_ptr<WorldWeb> web_;
    QPointer<QObject> host_;
    bool ready_ = false;
    bool paused_ = false;
    bool payloadInFlight_ = false;
    bool pushAgain_ = false;
    Hud hud_{};
    double gestureScale_ = 1;
    double gestureRotation_ = 0;
};

} // namespace moxiwell
