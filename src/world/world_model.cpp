#include "world/world_model.h"

#include "model/app_log.h"
#include "model/store.h"
#include "world/world_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace moxiwell {

Q_LOGGING_CATEGORY(lcWorld, "moxiwell.world")

namespace {

const QString wonderSpotsKey = QStringLiteral("wonderSpots");
const QString worldStyleKey = QStringLiteral("worldStyle");
const QString noCategoryColor = QStringLiteral("#C8B79C");
const QString pauseCall = QStringLiteral("orbel.pause()");
const QString resumeCall = QStringLiteral("orbel.resume()");

// A member that is a whole number a 64-bit integer holds (JSON has only doubles; true and
// false are not numbers), or nothing.
std::optional<qint64> integral(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || d < -9223372036854775808.0
        || d >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

QJsonValue optionalMs(const std::optional<qint64>& ms)
{
    return ms ? QJsonValue(static_cast<double>(*ms)) : QJsonValue(QJsonValue::Null);
}

// The types of the page's messages; any other is ignored before it is measured.
const std::array<QLatin1StringView, 8> messageTypes{
    QLatin1StringView("ready"), QLatin1StringView("home"),    QLatin1StringView("close"),
    QLatin1StringView("open"),  QLatin1StringView("wonders"), QLatin1StringView("style"),
    QLatin1StringView("hud"),   QLatin1StringView("log")};

// Why a message goes past the bound, as a line for the log (its type is one of ours, never the
// page's text); nothing when it stays within.
std::optional<QString> pastBound(const QString& type, const QJsonObject& message,
                                 const MessageBound& bound)
{
    if (jsonDepth(message, bound.depth) > bound.depth)
        return QStringLiteral("world: %1 message dropped: nested more than %2 deep")
            .arg(type)
            .arg(bound.depth);
    const qsizetype bytes = QJsonDocument(message).toJson(QJsonDocument::Compact).size();
    if (bytes > bound.bytes)
        return QStringLiteral("world: %1 message dropped: %2 bytes").arg(type).arg(bytes);
    return std::nullopt;
}

// Changed settings wait this long for others, so that a page sending many writes at most one
// file a second.
constexpr int writeDelayMs = 1000;

// Loading the page again after its renderer ended: the hold-off after the n-th such load of a
// series (0 the first) is 10 s doubled n times, 10 min at most; a page that runs 10 min after
// such a load ends the series.
constexpr int firstHoldOffMs = 10'000;
constexpr int longestHoldOffMs = 600'000;
constexpr int calmMs = 600'000;

int holdOffMs(int reloadsBefore)
{
    qint64 ms = firstHoldOffMs;
    for (int i = 0; i < reloadsBefore && ms < longestHoldOffMs; ++i)
        ms *= 2;
    return static_cast<int>(std::min<qint64>(ms, longestHoldOffMs));
}

// The lines the page's messages may put in the log each second (its "log" lines and the notes
// of its messages dropped); the rest are counted in one line when the second is over.
constexpr int logLinesPerSecond = 20;

} // namespace

WorldModel::WorldModel(Store* store, QObject* parent)
    : QObject(parent), store_(store), ownScheduler_(std::make_unique<QtScheduler>()),
      scheduler_(ownScheduler_.get())
{
}

// The view goes before the model's other members (its messages reach into them); settings not
// yet written are written.
WorldModel::~WorldModel()
{
    writeDefaults();
    endLogSecond();
    for (auto* step : {&holdOff_, &calm_}) {
        if (*step)
            scheduler_->cancel(**step);
    }
    if (web_) {
        web_->onPost = nullptr;
        web_->onRendererEnded = nullptr;
        web_->onGestureStarted = nullptr;
        web_->onGestureMoved = nullptr;
    }
    web_.reset();
}

void WorldModel::setDefaults(QSettings* defaults)
{
    writeDefaults();
    defaults_ = defaults;
}

void WorldModel::setScheduler(Scheduler* scheduler)
{
    endLogSecond();
    const bool waiting = writeStep_.has_value();
    if (waiting) {
        scheduler_->cancel(*writeStep_);
        writeStep_.reset();
    }
    // The hold-off and the series of loads go on, their steps started anew on the new one.
    const bool holdingOff = holdOff_.has_value();
    const bool series = calm_.has_value();
    for (auto* step : {&holdOff_, &calm_}) {
        if (*step)
            scheduler_->cancel(**step);
        step->reset();
    }
    scheduler_ = scheduler ? scheduler : ownScheduler_.get();
    if (waiting)
        writeSoon();
    if (holdingOff)
        holdOff_ = scheduler_->after(holdOffMs(std::max(reloads_ - 1, 0)),
                                     [this] { holdOff_.reset(); });
    if (series)
        calm_ = scheduler_->after(calmMs, [this] {
            calm_.reset();
            reloads_ = 0;
        });
}

QObject* WorldModel::web() const
{
    return web_ ? web_->item() : nullptr;
}

QObject* WorldModel::webView(bool check, double width, double height)
{
    if (web_) {
        if (reloadDue_ && !holdOff_)
            reload();
        return web_->item();
    }
    if (!factory_)
        return nullptr;
    web_ = factory_({.url = QUrl(worldPageUrl(topInset, check)),
                     .root = pageRoot,
                     .size = QSizeF(width, height)});
    if (!web_)
        return nullptr;
    web_->onPost = [this](const QJsonValue& body) { receive(body); };
    web_->onRendererEnded = [this] { rendererEnded(); };
    web_->onGestureStarted = [this] { gestureStarted(); };
    web_->onGestureMoved = [this](double scale, double rotation) { gestureMoved(scale, rotation); };
    if (host_)
        web_->place(host_);
    emit webChanged();
    return web_->item();
}

void WorldModel::setHost(QObject* host)
{
    if (host_ == host)
        return;
    host_ = host;
    if (web_)
        web_->place(host);
    emit hostChanged();
}

void WorldModel::pause()
{
    paused_ = true;
    if (ready_ && web_)
        evaluate(pauseCall);
}

void WorldModel::resume()
{
    paused_ = false;
    if (ready_ && web_)
        evaluate(resumeCall);
}

void WorldModel::push()
{
    if (!ready_ || !web_)
        return;
    if (payloadInFlight_) {
        pushAgain_ = true;
        return;
    }
    send();
}

// Building and sending the payload is the costly part of a message (a journal of 7,000
// entries took some 18 ms of the main thread): a page asking again and again gets one at a
// time.
void WorldModel::send()
{
    payloadInFlight_ = true;
    evaluate(QStringLiteral("orbel.load(") + payload() + QLatin1Char(')'),
             [model = QPointer(this)](const QVariant&) {
                 if (model)
                     model->delivered();
             });
}

void WorldModel::delivered()
{
    payloadInFlight_ = false;
    if (std::exchange(pushAgain_, false))
        push();
}

// Written straight into the text: a journal of 10,000 entries goes through here on the main
// thread each time the world opens.
QString WorldModel::payload() const
{
    const QList<WorldRow> journal = store_ ? store_->worldRows() : QList<WorldRow>();
    QString out;
    out.reserve(journal.size() * 120 + 4096);
    out += QLatin1String("{\"journal\":[");
    for (qsizetype i = 0; i < journal.size(); ++i) {
        const WorldRow& row = journal.at(i);
        out += i ? QLatin1String(",{\"id\":") : QLatin1String("{\"id\":");
        appendJsonString(out, row.id);
        out += QLatin1String(",\"title\":");
        appendJsonString(out, row.title);
        out += QLatin1String(",\"effort\":");
        appendJsonInteger(out, row.effort);
        out += QLatin1String(",\"createdAt\":");
        appendJsonInteger(out, row.createdAt);
        out += QLatin1String(",\"completedAt\":");
        appendJsonInteger(out, row.completedAt);
        out += QLatin1Char('}');
    }
    out += QLatin1String("],\"open\":[");
    bool first = true;
    for (const TaskItem& task : store_ ? store_->tasks() : QList<TaskItem>()) {
        if (!task.isOpen())
            continue;
        if (!first)
            out += QLatin1Char(',');
        first = false;
        appendJson(out, openTaskEntry(task));
    }
    out += QLatin1String("],\"wonders\":");
    appendJson(out, loadWonders().value_or(QJsonValue::Null));
    out += QLatin1String(",\"style\":");
    appendJson(out, style());
    out += QLatin1Char('}');
    return out;
}

QJsonObject WorldModel::openTaskEntry(const TaskItem& task) const
{
    const std::optional<Project> category = store_ ? store_->project(task.projectId) : std::nullopt;
    return {{QStringLiteral("id"), task.id},
            {QStringLiteral("title"), task.title},
            {QStringLiteral("dueAt"), optionalMs(task.dueAt)},
            {QStringLiteral("completedAt"), QJsonValue::Null},
            {QStringLiteral("color"), category ? category->color : noCategoryColor},
            {QStringLiteral("category"),
             category ? QJsonValue(category->name) : QJsonValue(QJsonValue::Null)}};
}

void WorldModel::receive(const QJsonValue& body)
{
    if (!web_ || !isWorldPage(web_->url())) {
        qCDebug(lcWorld) << "message dropped: the view shows"
                         << (web_ ? web_->url().toDisplayString() : QString());
        return;
    }
    handle(body);
    emit messageHandled();
}

void WorldModel::handle(const QJsonValue& body)
{
    const QJsonObject message = body.toObject();
    const QJsonValue type = message.value(QStringLiteral("type"));
    if (!body.isObject() || !type.isString())
        return;
    const QString name = type.toString();
    if (std::find(messageTypes.begin(), messageTypes.end(), name) == messageTypes.end())
        return;
    // Every message is measured here, before its type is acted on.
    if (const auto note = pastBound(name, message, pageMessageBound)) {
        if (mayLog())
            qCWarning(lcWorld).noquote() << *note;
        return;
    }
    if (name == QLatin1String("ready")) {
        setReady(true);
        if (paused_)
            evaluate(pauseCall);
        if (!payloadInFlight_)
            push();
        if (onReady)
            onReady();
    } else if (name == QLatin1String("home")) {
        if (ready_ && web_)
            evaluate(QStringLiteral("orbel.home()"));
    } else if (name == QLatin1String("close")) {
        if (onClose)
            onClose();
    } else if (name == QLatin1String("open")) {
        const QJsonValue id = message.value(QStringLiteral("id"));
        if (id.isString() && onOpenTask)
            onOpenTask(id.toString());
    } else if (name == QLatin1String("wonders")) {
        const QJsonValue spots = message.value(QStringLiteral("spots"));
        saveWonders(spots.isUndefined() ? std::nullopt : std::optional(spots));
    } else if (name == QLatin1String("style")) {
        QJsonObject members = message;
        members.remove(QStringLiteral("type"));
        store(worldStyleKey, members.toVariantMap());
    } else if (name == QLatin1String("hud")) {
        setHud(message);
    } else if (name == QLatin1String("log")) {
        log(message.value(QStringLiteral("text")));
    }
}

void WorldModel::setReady(bool ready)
{
    if (ready_ == ready)
        return;
    ready_ = ready;
    emit readyChanged();
}

// The page is gone with its renderer: nothing is sent to it until the new page's "ready" (which
// gets the payload); the payload still in flight is ended by the view right after this.
void WorldModel::rendererEnded()
{
    setReady(false);
    if (calm_) {
        scheduler_->cancel(*calm_);
        calm_.reset();
    }
    reloadDue_ = true;
    if (!holdOff_) {
        qCWarning(lcWorld).noquote() << "world: the page's renderer ended; loading the page again";
        reload();
        return;
    }
    qCWarning(lcWorld).noquote()
        << QStringLiteral("world: the page's renderer ended again; the page is loaded again "
                          "when the world opens, %1 s after it was last loaded at the earliest")
               .arg(holdOffMs(std::max(reloads_ - 1, 0)) / 1000);
}

void WorldModel::reload()
{
    reloadDue_ = false;
    holdOff_ = scheduler_->after(holdOffMs(reloads_), [this] { holdOff_.reset(); });
    ++reloads_;
    calm_ = scheduler_->after(calmMs, [this] {
        calm_.reset();
        reloads_ = 0;
    });
    web_->reload();
}

void WorldModel::setHud(const QJsonObject& message)
{
    const QJsonValue stage = message.value(QStringLiteral("stage"));
    const Hud next{.level = integral(message.value(QStringLiteral("level"))).value_or(1),
                   .plants = integral(message.value(QStringLiteral("plants"))).value_or(0),
                   .counted = integral(message.value(QStringLiteral("counted"))).value_or(0),
                   .stage = stage.isString() ? stage.toString() : QStringLiteral("forest")};
    if (next == hud_)
        return;
    hud_ = next;
    emit hudChanged();
}

// One line each: control characters in the page's text are escaped, so that it cannot
// start lines of its own in the log or in the world check's report.
void WorldModel::log(const QJsonValue& text)
{
    if (!mayLog())
        return;
    const QString line = escapeControls(text.isString() ? text.toString() : QString());
    qCCritical(appLog).noquote() << QStringLiteral("world: ") + line;
    if (echoLog)
        printLine(QStringLiteral("world log: ") + line);
}

// The first line opens a second; the lines past the limit within it are only counted.
bool WorldModel::mayLog()
{
    if (!logSecond_) {
        logLines_ = 0;
        logSecond_ = scheduler_->after(1000, [this] {
            logSecond_.reset();
            endLogSecond();
        });
    }
    if (logLines_ < logLinesPerSecond) {
        ++logLines_;
        return true;
    }
    ++logDropped_;
    return false;
}

void WorldModel::endLogSecond()
{
    if (logSecond_) {
        scheduler_->cancel(*logSecond_);
        logSecond_.reset();
    }
    if (logDropped_ > 0)
        qCWarning(lcWorld).noquote()
            << QStringLiteral("world: %1 more lines about the page's messages dropped (%2 a "
                              "second at most)")
                   .arg(logDropped_)
                   .arg(logLinesPerSecond);
    logDropped_ = 0;
}

std::optional<QJsonValue> WorldModel::loadWonders() const
{
    const QVariant text = stored(wonderSpotsKey);
    if (!text.isValid())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8());
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    return std::nullopt;
}

void WorldModel::saveWonders(const std::optional<QJsonValue>& spots)
{
    if (!spots)
        return;
    QJsonDocument doc;
    if (spots->isArray())
        doc = QJsonDocument(spots->toArray());
    else if (spots->isObject())
        doc = QJsonDocument(spots->toObject());
    else
        return;
    store(wonderSpotsKey, QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
}

QJsonObject WorldModel::style() const
{
    const QVariant value = stored(worldStyleKey);
    if (value.metaType() != QMetaType::fromType<QVariantMap>())
        return {};
    return QJsonObject::fromVariantMap(value.toMap());
}

QVariant WorldModel::stored(const QString& key) const
{
    if (const auto held = unwritten_.constFind(key); held != unwritten_.cend())
        return *held;
    return defaults_ ? defaults_->value(key) : memory_.value(key);
}

// Compared as JSON: numbers alike whatever their type, nulls kept.
void WorldModel::store(const QString& key, const QVariant& value)
{
    if (QJsonValue::fromVariant(stored(key)) == QJsonValue::fromVariant(value))
        return;
    if (!defaults_) {
        memory_.insert(key, value);
        return;
    }
    unwritten_.insert(key, value);
    writeSoon();
}

void WorldModel::writeSoon()
{
    if (writeStep_)
        return;
    writeStep_ = scheduler_->after(writeDelayMs, [this] {
        writeStep_.reset();
        writeDefaults();
    });
}

// The defaults write their file on their own a moment after a change.
void WorldModel::writeDefaults()
{
    if (writeStep_) {
        scheduler_->cancel(*writeStep_);
        writeStep_.reset();
    }
    if (defaults_) {
        for (auto it = unwritten_.cbegin(); it != unwritten_.cend(); ++it)
            defaults_->setValue(it.key(), it.value());
    }
    unwritten_.clear();
}

void WorldModel::evaluate(const QString& script)
{
    if (!web_)
        return;
    emit scriptRequested(script);
    web_->run(script);
}

void WorldModel::evaluate(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!web_) {
        if (done)
            done(QVariant());
        return;
    }
    emit scriptRequested(script);
    web_->run(script, std::move(done));
}

void WorldModel::gestureStarted()
{
    gestureScale_ = 1;
    gestureRotation_ = 0;
}

void WorldModel::gestureMoved(double scale, double rotationClockwise)
{
    if (scale > 0 && gestureScale_ > 0 && scale != gestureScale_) {
        if (const auto call = zoomCall(scale / gestureScale_ - 1))
            evaluate(*call);
        gestureScale_ = scale;
    }
    if (rotationClockwise != gestureRotation_) {
        // The screen's y axis points down: clockwise on screen is a negative turn counted
        // counter-clockwise.
        if (const auto call = turnCall(-(rotationClockwise - gestureRotation_)))
            evaluate(*call);
        gestureRotation_ = rotationClockwise;
    }
}

} // namespace moxiwell
