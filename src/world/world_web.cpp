#include "world/world_web.h"

#include "world/world_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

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
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

WorldWebFactory worldWebPlugin()
{
    return [](const WorldWebOptions& options) -> std::unique_ptr<WorldWeb> {
        WorldWebPlugin* plugin = loadPlugin();
        return plugin ? plugin->create(options) : nullptr;
    };
}

} // namespace moxiwell
