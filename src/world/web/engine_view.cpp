#include "world/web/engine_view.h"

#include "world/web/file_scheme.h"

#include <QColor>
#include <QFile>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEngineUrlRequestInfo>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

#include <unistd.h>

#include <utility>

namespace moxiwell {

Q_LOGGING_CATEGORY(lcWorldWeb, "moxiwell.world.web")

namespace {

const QUrl pageQml(QStringLiteral("qrc:/moxiwell/world/WorldPage.qml"));

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcWorldWeb) << "missing resource" << path;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Qt's web channel client, then the relay from the page to the channel on top of it.
QString relayScript()
{
    return readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n')
        + readResource(QStringLiteral(":/moxiwell/world/relay.js"));
}

// Adds an item to a switch that holds a list ("--disable-features=A,B"): to the last such switch
// given (the engine reads only the last one), or as a switch of its own.
void addToListSwitch(QList<QByteArray>& switches, const QByteArray& name, const QByteArray& item)
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < switches.size(); ++i) {
        if (switches.at(i).startsWith(name))
            last = i;
    }
    if (last < 0) {
        switches << name + item;
        return;
    }
    const QList<QByteArray> items = switches.at(last).mid(name.size()).split(',');
    if (!items.contains(item))
        switches[last] += (items.size() == 1 && items.first().isEmpty() ? "" : ",") + item;
}

} // namespace

const QString EngineView::builtInRoot = QStringLiteral(":/world");

void OwnFilesOnly::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (info.requestUrl().scheme() != QLatin1String("orbel"))
        info.block(true);
}

void PageGestures::gestureStarted()
{
    if (web_.onGestureStarted)
        web_.onGestureStarted();
}

void PageGestures::gestureMoved(double scale, double rotationClockwise)
{
    if (web_.onGestureMoved)
        web_.onGestureMoved(scale, rotationClockwise);
}

QByteArray worldChromiumFlags(const QByteArray& existing)
{
    static const QByteArray policy = QByteArrayLiteral("--force-webrtc-ip-handling-policy");
    // Split at blanks as the engine splits the variable.
    QList<QByteArray> switches = existing.split(' ');
    switches.removeAll(QByteArray());
    switches.removeIf([](const QByteArray& s) {
        return s == policy || s.startsWith(policy + '=');
    });
    addToListSwitch(switches, "--disable-features=", "CompressParkableStrings");
    addToListSwitch(switches, "--disable-blink-features=", "WebTransport");
    switches << policy + "=disable_non_proxied_udp";
    return switches.join(' ');
}

void prepareWebEngine()
{
    static const bool prepared = [] {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                worldChromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
        if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
            qCWarning(lcWorldWeb) << "running as root: the web engine's sandbox is off";
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        registerOrbelScheme();
        return true;
    }();
    (void)prepared;
}

EngineView::EngineView(const WorldWebOptions& options)
{
    prepareWebEngine();
    profile_ = new QQuickWebEngineProfile(this);
    profile_->setOffTheRecord(true);
    profile_->setHttpCacheType(QQuickWebEngineProfile::MemoryHttpCache);
    scheme_ = new FileScheme(options.root.isEmpty() ? builtInRoot : options.root, this);
    profile_->installUrlSchemeHandler("orbel", scheme_);
    filter_ = new OwnFilesOnly(this);
    profile_->setUrlRequestInterceptor(filter_);
    channel_ = new PageChannel([this](const QJsonValue& body) {
        if (onPost)
            onPost(body);
    }, this);
    gestures_ = new PageGestures(*this, this);

    engine_ = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine_.get(), pageQml);
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("pageProfile"), QVariant::fromValue(profile_)},
         {QStringLiteral("channelObject"), QVariant::fromValue<QObject*>(channel_)},
         {QStringLiteral("shim"), readResource(QStringLiteral(":/moxiwell/world/messages.js"))},
         {QStringLiteral("relay"), relayScript()},
         {QStringLiteral("gestures"), QVariant::fromValue<QObject*>(gestures_)}});
    item_.reset(qobject_cast<QQuickItem*>(object));
    if (!item_) {
        delete object;
        qCWarning(lcWorldWeb).noquote() << "world page view failed to load:" << component.errorString();
        return;
    }
    item_->setObjectName(QStringLiteral("worldPage"));
    item_->setSize(options.size);
    view_ = item_->property("view").value<QQuickItem*>();
    connect(view_, SIGNAL(navigationRequested(QWebEngineNavigationRequest*)), this,
            SLOT(navigationRequested(QWebEngineNavigationRequest*)));
    connect(view_, SIGNAL(loadingChanged(QWebEngineLoadingInfo)), this,
            SLOT(loadingChanged(QWebEngineLoadingInfo)));
    connect(item_.get(), SIGNAL(answered(int,QVariant)), this, SLOT(answered(int,QVariant)));
    connect(item_.get(), SIGNAL(rendererEnded(int,int)), this, SLOT(rendererEnded(int,int)));
    background_ = view_->property("backgroundColor").value<QColor>();
    pageUrl_ = options.url;
    view_->setProperty("url", options.url);
}

// The view goes before its profile.
EngineView::~EngineView()
{
    for (const auto& c : hostConnections_)
        disconnect(c);
    item_.reset();
    engine_.reset();
}

QObject* EngineView::item()
{
    return item_.get();
}

void EngineView::place(QObject* host)
{
    for (const auto& c : hostConnections_)
        disconnect(c);
    hostConnections_.clear();
    host_ = qobject_cast<QQuickItem*>(host);
    if (!item_)
        return;
    item_->setParentItem(host_);
    if (!host_)
        return;
    const auto fit = [this] { item_->setSize(host_->size()); };
    fit();
    hostConnections_ << connect(host_, &QQuickItem::widthChanged, this, fit)
                     << connect(host_, &QQuickItem::heightChanged, this, fit)
                     << connect(host_, &QQuickItem::visibleChanged, this,
                                &EngineView::hostShownChanged)
                     << connect(host_, &QQuickItem::enabledChanged, this,
                                &EngineView::hostShownChanged);
    hostShownChanged();
}

// The page takes the keyboard (Escape closes the world) whenever it shows: its host visible
// and taking input.
void EngineView::hostShownChanged()
{
    if (host_ && host_->isVisible() && host_->isEnabled() && view_)
        view_->forceActiveFocus();
}

// The engine makes a new view for the page's new renderer with a white background of its own:
// the view's colour is set anew (changed and set back, since setting the colour the view holds
// does nothing), with the zoom at 1, and the page takes the keyboard if it shows, as at the
// first load.
void EngineView::restoreLooks()
{
    if (!view_)
        return;
    QColor other = background_;
    other.setRed(background_.red() ^ 1);
    view_->setProperty("backgroundColor", other);
    view_->setProperty("backgroundColor", background_);
    view_->setProperty("zoomFactor", 1.0);
    hostShownChanged();
}

QUrl EngineView::url() const
{
    return view_ ? view_->property("url").toUrl() : QUrl();
}

// Straight to the view (a long payload is not copied through QML).
void EngineView::run(const QString& script)
{
    if (view_)
        QMetaObject::invokeMethod(view_, "runJavaScript", Q_ARG(QString, script));
}

void EngineView::run(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!item_) {
        if (done)
            done(QVariant());
        return;
    }
    const int token = nextToken_++;
    pending_.emplace(token, std::move(done));
    QMetaObject::invokeMethod(item_.get(), "runWithResult", Q_ARG(QVariant, script),
                              Q_ARG(QVariant, token));
}

void EngineView::reload()
{
    if (view_)
        view_->setProperty("url", pageUrl_);
}

// The scripts still waiting for an answer get an invalid result now; an answer arriving later
// is dropped.
void EngineView::endWaitingScripts()
{
    auto waiting = std::exchange(pending_, {});
    for (auto& [token, done] : waiting) {
        if (done)
            done(QVariant());
    }
}

// No answer comes from an ended renderer. The owner hears of the end first, so that nothing
// it does when a script is answered goes to the dead page.
void EngineView::rendererEnded(int status, int exitCode)
{
    qCWarning(lcWorldWeb).noquote()
        << QStringLiteral("the world page's renderer ended (status %1, exit code %2)")
               .arg(status)
               .arg(exitCode);
    looks_ = Looks::Due;
    if (onRendererEnded)
        onRendererEnded();
    endWaitingScripts();
}

// A new document in the main frame ends the scripts still waiting for an answer from the one
// before.
//
// The main frame never stays anywhere but on the world page. about:blank and about:srcdoc pass
// no navigation request: the page's script or a link with target _top takes the main frame
// there, and the world would stay blank and deaf. The world page is loaded again instead, once
// the load there has ended.
//
// After the renderer ended, the page's looks are given again as the next load starts (the
// engine has made the new renderer's view by then; while the old renderer is being taken down
// it is too early) and once more as that load ends.
void EngineView::loadingChanged(const QWebEngineLoadingInfo& loading)
{
    if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        endWaitingScripts();
        if (looks_ != Looks::Given) {
            restoreLooks();
            looks_ = Looks::Loading;
        }
        return;
    }
    if (looks_ == Looks::Loading) {
        restoreLooks();
        looks_ = Looks::Given;
    }
    if (!isWorldPage(url()) && isWorldPage(pageUrl_)) {
        qCDebug(lcWorldWeb).noquote() << "the main frame left the world page for"
                                      << url().toDisplayString() << "- loading it again";
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (view_ && !isWorldPage(url()))
                    view_->setProperty("url", pageUrl_);
            },
            Qt::QueuedConnection);
    }
}

void EngineView::answered(int token, const QVariant& result)
{
    const auto found = pending_.find(token);
    if (found == pending_.end())
        return;
    auto done = std::move(found->second);
    pending_.erase(found);
    if (done)
        done(result);
}

// The main frame and every frame stay on the world page: links, redirects, typed addresses
// and history elsewhere are refused.
void EngineView::navigationRequested(QWebEngineNavigationRequest* request)
{
    if (!isWorldPage(request->url()))
        request->reject();
}

} // namespace moxiwell
