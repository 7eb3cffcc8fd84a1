#pragma once

#include "world/world_web.h"

#include <QByteArray>
#include <QColor>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>
#include <map>
#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWebEngineProfile;
class QWebEngineLoadingInfo;
class QWebEngineNavigationRequest;

namespace moxiwell {

class FileScheme;

// Lets only requests for the page's own files ("orbel:") leave the view: every other request
// (a link, a redirect, an image, XMLHttpRequest, a web socket) is blocked before it is sent.
class OwnFilesOnly final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

// The object the page's web channel publishes as "orbel": post() carries the page's messages
// (and is all the page can call).
class PageChannel final : public QObject {
    Q_OBJECT

public:
    explicit PageChannel(std::function<void(const QJsonValue&)> post, QObject* parent = nullptr)
        : QObject(parent), post_(std::move(post))
    {
    }
    Q_INVOKABLE void post(const QJsonValue& body)
    {
        if (post_)
            post_(body);
    }

private:
    std::function<void(const QJsonValue&)> post_;
};

// The gestures the view's pinch handler reports, handed on to the view's owner.
class PageGestures final : public QObject {
    Q_OBJECT

public:
    explicit PageGestures(WorldWeb& web, QObject* parent = nullptr) : QObject(parent), web_(web) {}
    Q_INVOKABLE void gestureStarted();
    Q_INVOKABLE void gestureMoved(double scale, double rotationClockwise);

private:
    WorldWeb& web_;
};

// The world page in a QtWebEngine view (WorldPage.qml) on an off-the-record profile of its
// own: the page's files come through FileScheme, every other request is blocked, the main
// frame never leaves the world page (navigations elsewhere are refused, and where none is asked
// for, to about:blank or about:srcdoc, the page is loaded again), and no window opens.
class EngineView final : public QObject, public WorldWeb {
    Q_OBJECT

public:
    explicit EngineView(const WorldWebOptions& options);
    ~EngineView() override;

    QObject* item() override;
    void place(QObject* host) override;
    [[nodiscard]] QUrl url() const override;
    void run(const QString& script) override;
    void run(const QString& script, std::function<void(const QVariant&)> done) override;
    void reload() override;

    // The built-in page's folder.
    static const QString builtInRoot;

private slots:
    void navigationRequested(QWebEngineNavigationRequest* request);
    void loadingChanged(const QWebEngineLoadingInfo& loading);
    void answered(int token, const QVariant& result);
    void rendererEnded(int status, int exitCode);

private:
    void hostShownChanged();
    void restoreLooks();
    void endWaitingScripts();

    QQuickWebEngineProfile* profile_ = nullptr;
    FileScheme* scheme_ = nullptr;
    OwnFilesOnly* filter_ = nullptr;
    PageChannel* channel_ = nullptr;
    PageGestures* gestures_ = nullptr;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickItem> item_;
    QQuickItem* view_ = nullptr;
    QPointer<QQuickItem> host_;
    QUrl pageUrl_;
    // The view's background colour as the page's first load has it, and whether the page's
    // looks are still to be given again since its renderer ended: due (no load has started
    // since), or once more as the load under way ends.
    QColor background_;
    enum class Looks { Given, Due, Loading };
    Looks looks_ = Looks::Given;
    QList<QMetaObject::Connection> hostConnections_;
    int nextToken_ = 1;
    std::map<int, std::function<void(const QVariant&)>> pending_;
};

// The engine's command-line switches (QTWEBENGINE_CHROMIUM_FLAGS) given the ones already set:
// those kept, with three of ours.
// - The renderer's compression of large strings turned off, merged into a --disable-features
//   switch already there (the engine keeps only the last one of a switch). The page's only
//   large strings are the payload scripts, garbage once run; compressing them a few seconds
//   after pushes of 10,000 entries kept the paused page's engine at 1.2-2.2 % of a core over
//   the next 10 s (0-0.1 % without), for memory that garbage collection frees anyway.
// - WebRTC kept off UDP (--force-webrtc-ip-handling-policy=disable_non_proxied_udp, in place of
//   any given): its sockets are the engine's own, past the request filter, and a page could
//   otherwise send datagrams anywhere through a STUN or TURN server it names. This engine reads
//   only the "force" form of the switch; "--webrtc-ip-handling-policy" is the browser's own and
//   changes nothing here.
// - WebTransport removed from pages (WebTransport added to the blink features turned off, merged
//   into a --disable-blink-features switch already there). Its QUIC sockets are the engine's own
//   as well: "new WebTransport(url)" sent QUIC datagrams to any address and looked host names
//   up, past the request filter. Neither --disable-quic nor --disable-features=WebTransport
//   stops that in this engine.
[[nodiscard]] QByteArray worldChromiumFlags(const QByteArray& existing);

// Gets the web engine ready before its first profile: the "orbel" scheme registered, the
// engine's switches (worldChromiumFlags), and as root (where the engine's sandbox cannot run
// and the engine would end the process) the sandbox turned off.
void prepareWebEngine();

} // namespace moxiwell
