/*
 * Picks Qt Quick's basic render loop where the OpenGL renderer calls for it. chooseRenderLoop()
 * reads the renderer's name from a temporary context, has it matched against a list of software
 * rasterisers, and passes the decision to Qt Quick through an environment variable.
 */
#include "platform/render_loop.h"

#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace moxiwell {

namespace {

Q_LOGGING_CATEGORY(lcRender, "moxiwell.render")

// How Mesa names its software rasterisers in GL_RENDERER: "llvmpipe (LLVM 15.0.6, 256
// bits)", "softpipe", "Software Rasterizer" (the classic one); zink on lavapipe names
// llvmpipe inside its own name.
constexpr const char* softwareRasterisers[] = {"llvmpipe", "softpipe", "software rasterizer",
                                               "swrast"};

} // namespace

bool needsBasicRenderLoop(const std::optional<QString>& renderer)
{
    // Absent also covers a context that was made but gave no name.
    if (!renderer)
        return true;
    for (const char* name : softwareRasterisers) {
        // The name may sit anywhere in the string and in any case, so "llvmpipe (LLVM 15.0.6, 256
        // bits)" matches "llvmpipe" and "Software Rasterizer" matches its lower-case entry.
        if (renderer->contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

std::optional<QString> openGlRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return std::nullopt;
    QOffscreenSurface surface;
    // The surface takes the format the context really got, since makeCurrent() needs the two to be
    // compatible.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return std::nullopt;
    const auto* name = context.functions()->glGetString(GL_RENDERER);
    std::optional<QString> renderer;
    // Copied while the context is current, because the string belongs to OpenGL.
    if (name)
        renderer = QString::fromLatin1(reinterpret_cast<const char*>(name));
    context.doneCurrent();
    return renderer;
}

void chooseRenderLoop()
{
    // A variable that is set but empty also counts as a choice.
    if (qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        return;
    const std::optional<QString> renderer = openGlRenderer();
    const bool basic = needsBasicRenderLoop(renderer);
    if (basic)
        qputenv("QSG_RENDER_LOOP", "basic");
    qCInfo(lcRender).noquote() << QStringLiteral("render loop %1 (OpenGL renderer: %2)")
                                      .arg(basic ? QStringLiteral("basic")
                                                 : QStringLiteral("default"),
                                           renderer.value_or(QStringLiteral("none")));
}

} // namespace moxiwell
