#pragma once

#include <QJsonValue>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

namespace moxiwell {

// What the world's web view is made with.
struct WorldWebOptions {
    QUrl url{};       // the page to load (worldPageUrl)
    QString root{};   // the folder the page's files are served from; empty: the built-in page
    QSizeF size{};    // the view's first size, until a host item sizes it
};

// The web view that shows the world page, with the page's messages and script calls. The
// web engine behind it is a plugin loaded when the first view is made, so that nothing of it
// is loaded before the world first opens. Main thread only.
//
// Header only and without a meta-object: the plugin implements it without linking this
// library.
class WorldWeb {
public:
    virtual ~WorldWeb() = default;

    // The view's Qt Quick item.
    [[nodiscard]] virtual QObject* item() = 0;
    // Shows the view in a host item, filling it and following its size, and gives the page the
    // keyboard whenever the host shows (visible and enabled); null takes it out.
    //
    // A host never hides the view (visible false on it or above it) while the page may have a
    // renderer: Qt 6.4's engine dies (SIGSEGV) when the renderer of a hidden view ends, as it
    // takes down that renderer's view. A host shows and hides the world by its opacity; while
    // it does not show it keeps every pointer event (hover and moves too) and the keyboard from
    // the view, and the page is held still meanwhile by orbel.pause() (WorldModel::pause).
    virtual void place(QObject* host) = 0;
    // The address the view's main frame shows.
    [[nodiscard]] virtual QUrl url() const = 0;
    // Evaluates a script in the page without waiting for its result.
    virtual void run(const QString& script) = 0;
    // Evaluates a script in the page; done gets its result once (an invalid value when the
    // script failed or gave nothing that converts, when the page's renderer ended, or when the
    // main frame began to load a new document before the script answered).
    virtual void run(const QString& script, std::function<void(const QVariant&)> done) = 0;
    // Loads the page's address (the one the view was made with) again.
    virtual void reload() = 0;

    // Every body the page posts to window.webkit.messageHandlers.orbel, in order, from documents
    // whose origin is the world page's (orbel://world) only; the receiver decides whether to
    // take it.
    std::function<void(const QJsonValue&)> onPost;
    // The page's renderer process ended (it crashed or was killed): the view shows nothing and
    // hears nothing until the page is loaded again. Called before the scripts still waiting for
    // an answer get their invalid result.
    std::function<void()> onRendererEnded;
    // A pinch or rotation over the view: its start, then each update with the scale and the
    // rotation (degrees, clockwise on screen) since the start.
    std::function<void()> onGestureStarted;
    std::function<void(double scale, double rotationClockwise)> onGestureMoved;
};

// Whether an address is the world page's own (scheme "orbel", host "world"): the only page
// whose messages are taken and the only place the view may go.
[[nodiscard]] inline bool isWorldPage(const QUrl& url)
{
    return url.scheme() == QLatin1String("orbel") && url.host() == QLatin1String("world");
}

using WorldWebFactory = std::function<std::unique_ptr<WorldWeb>(const WorldWebOptions&)>;

// The plugin's entry (a Qt plugin object implementing this interface).
class WorldWebPlugin {
public:
    virtual ~WorldWebPlugin() = default;
    [[nodiscard]] virtual std::unique_ptr<WorldWeb> create(const WorldWebOptions& options) = 0;
};

// What the web engine needs of the application: OpenGL contexts that share their textures,
// through the global share context. Called before the first Qt Quick window; best after the
// application object, since making the share context loads the OpenGL driver (some 80 ms
// without a graphics card): before it, the application object makes the context while it is
// built, and that time is added to the start.
void prepareWorldWebEngine();

// The factory of the running program: loads the web engine's plugin on its first call (from
// the program's folder, or the installed plugin folder) and makes views with it. Without the
// plugin every call gives null and says so in the log once.
[[nodiscard]] WorldWebFactory worldWebPlugin();

} // namespace moxiwell

#define MoxiwellWorldWebPlugin_iid "org.moxiwell.WorldWebPlugin/1"
Q_DECLARE_INTERFACE(moxiwell::WorldWebPlugin, MoxiwellWorldWebPlugin_iid)
