#include "world/world_web.h"

#include "world/world_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QSurfaceFormat>

// Sets the application's global share context (QOpenGLContext::globalShareContext()); exported
// by Qt Gui and declared in its private headers. Used when the context is made after the
// application object.
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace moxiwell {

namespace {

// The plugin, looked for in the installed plugin folder (relative to the program's folder)
// and beside the program (the build tree); loaded once and kept until the process ends.
WorldWebPlugin* loadPlugin()
{
    static WorldWebPlugin* plugin = [] () -> WorldWebPlugin* {
        const QString programDir = QCoreApplication::applicationDirPath();
        const QStringList dirs{QDir(programDir).filePath(QStringLiteral(MOXIWELL_WORLD_PLUGIN_DIR)),
                               programDir};
        QStringList errors;
        for (const QString& dir : dirs) {
            QPluginLoader loader(QDir(dir).filePath(QStringLiteral("moxiwell-world-web")));
            if (auto* found = qobject_cast<WorldWebPlugin*>(loader.instance()))
                return found;
            errors << loader.errorString();
        }
        qCWarning(lcWorld).noquote() << "the world's web engine is not available:"
                                     << errors.join(QStringLiteral("; "));
        return nullptr;
    }();
    return plugin;
}

} // namespace

void prepareWorldWebEngine()
{
    if (!QCoreApplication::instance()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return; // the application object makes the context while it is built
    }
    if (QOpenGLContext::globalShareContext())
        return;
    // Qt warns that the attribute comes after the application object, because the context it
    // stands for is then missing; it is made right below, so that one warning is dropped.
    static QtMessageHandler next = nullptr;
    next = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                                     const QString& message) {
        if (!message.startsWith(QLatin1String("Attribute Qt::AA_ShareOpenGLContexts")))
            next(type, context, message);
    });
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(next);
    // What the application object does when the attribute is set before it: a context in the
    // default format, kept (valid or not) until the application ends, when it is unset first.
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}

WorldWebFactory worldWebPlugin()
{
    return [](const WorldWebOptions& options) -> std::unique_ptr<WorldWeb> {
        WorldWebPlugin* plugin = loadPlugin();
        return plugin ? plugin->create(options) : nullptr;
    };
}

} // namespace moxiwell
