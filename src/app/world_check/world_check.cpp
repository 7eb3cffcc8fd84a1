#include "app/world_check/world_check.h"

#include "model/app_log.h"
#include "model/capture.h"
#include "model/scheduler.h"
#include "world/world_protocol.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>

#include <array>

namespace moxiwell::world_check {

namespace {

constexpr int windowWidth = 1200;
constexpr int windowHeight = 800;
constexpr double windowOpacity = 0.02;
constexpr int demoDays = 160;
constexpr qint64 dayMs = 86'400'000;

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

// A text as a quoted literal: backslash and quote escaped, control characters as escapes.
QString quoted(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escapeControls(out) + QLatin1Char('"');
}

// The decoded PNG of a data URL, or nothing: the part after the first comma must be strict
// standard Base64 of bytes that start with the PNG signature.
std::optional<QByteArray> pngOf(const QString& text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        text.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Characters outside Latin-1 became '?', which the strict decoding refuses.
    if (!decoded || !decoded.decoded.startsWith(pngSignature))
        return std::nullopt;
    return decoded.decoded;
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QString describe(const WorldModel::Hud& hud)
{
    return QStringLiteral("Hud(level: %1, plants: %2, counted: %3, stage: %4)")
        .arg(hud.level)
        .arg(hud.plants)
        .arg(hud.counted)
        .arg(quoted(hud.stage));
}

Outcome finish(const QVariant& result, const QString& output, const WorldModel::Hud& hud)
{
    const bool isText = result.metaType() == QMetaType::fromType<QString>();
    const QString text = isText ? result.toString() : QString();
    bool written = false;
    if (const auto png = pngOf(text))
        written = writeWhole(output, *png);
    return {.status = written ? 0 : 1,
            .line = QStringLiteral("world check: hud ") + describe(hud)
                + QStringLiteral(", png ") + QString::number(text.size())
                + QStringLiteral(" chars, error ")
                + (isText ? QStringLiteral("nil")
                          : QStringLiteral("Optional(capture returned no text)"))};
}

WorldCheck::WorldCheck(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options))
{
    options_.output = QFileInfo(options_.output).absoluteFilePath();
    if (options_.scheduler) {
        scheduler_ = options_.scheduler;
    } else {
        ownScheduler_ = std::make_unique<QtScheduler>();
        scheduler_ = ownScheduler_.get();
    }
    if (!options_.print)
        options_.print = printLine;
    if (!options_.web)
        options_.web = worldWebPlugin();
}

WorldCheck::~WorldCheck()
{
    // Steps still pending on a scheduler that outlives the check are dropped.
    for (const Scheduler::Token token : pending_)
        scheduler_->cancel(token);
    // The view goes before the window it is shown in.
    model_.reset();
}

qint64 WorldCheck::now() const
{
    return options_.clock ? options_.clock() : QDateTime::currentMSecsSinceEpoch();
}

void WorldCheck::start()
{
    store_ = std::make_unique<Store>(QStringLiteral(":memory:"), Calendar(), options_.clock);
    store_->addDemoHistory(demoDays, options_.random);
    const std::array<const char*, 3> categories{"Work", "Sport", "Home"};
    for (int i = 0; i < 3; ++i) {
        std::optional<QString> projectId;
        for (const Project& project : store_->projects()) {
            if (project.name == QLatin1String(categories[i])) {
                projectId = project.id;
                break;
            }
        }
        (void)store_->addTask(Capture{.title = QStringLiteral("Задача ") + QString::number(i),
                                      .dueAt = now() - i * dayMs,
                                      .remindBefore = std::nullopt,
                                      .projectId = projectId,
                                      .priority = rawValue(Priority::Normal)});
    }

    // The page's settings stay in the model's memory: no user defaults are given to it.
    model_ = std::make_unique<WorldModel>(store_.get());
    model_->setWebFactory(options_.web);
    model_->pageRoot = options_.pageRoot;
    // The page's log lines are printed too.
    model_->echoLog = true;

    // Almost invisible and out of the way: no frame, no input, no focus, no taskbar entry.
    window_ = std::make_unique<QQuickWindow>();
    window_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                      | Qt::WindowTransparentForInput);
    window_->setColor(Qt::transparent);
    window_->setGeometry(0, 0, windowWidth, windowHeight);
    window_->setOpacity(windowOpacity);
    model_->setHost(window_->contentItem());
    (void)model_->webView(true, windowWidth, windowHeight);
    window_->show();

    model_->onReady = [this] { ready(); };
    pending_ << scheduler_->after(options_.delays.timeout, [this] {
        end(1, QStringLiteral("world check: timed out (ready %1)")
                   .arg(model_->ready() ? QStringLiteral("true") : QStringLiteral("false")));
    });
}

// Each "ready" (the model has pushed the payload already) schedules a zoom and a capture.
void WorldCheck::ready()
{
    pending_ << scheduler_->after(options_.delays.zoom, [this] {
        if (model_->web())
            model_->evaluate(QStringLiteral("orbel.zoom(3)"));
    });
    pending_ << scheduler_->after(options_.delays.capture, [this] { capture(); });
}

void WorldCheck::capture()
{
    if (!model_->web())
        return;
    model_->evaluate(QStringLiteral("orbel.capture()"), [this](const QVariant& result) {
        if (done_)
            return;
        const Outcome outcome = finish(result, options_.output, model_->hud());
        end(outcome.status, outcome.line);
    });
}

void WorldCheck::end(int status, const QString& line)
{
    if (done_)
        return;
    done_ = true;
    options_.print(line);
    emit finished(status);
}

int run(Options options)
{
    WorldCheck check(std::move(options));
    int status = 1;
    QObject::connect(&check, &WorldCheck::finished, &check, [&status](int result) {
        status = result;
        QCoreApplication::exit(result);
    });
    check.start();
    QCoreApplication::exec();
    return status;
}

} // namespace moxiwell::world_check
