#pragma once

#include <QString>

#include <optional>

namespace moxiwell {

// Qt Quick's threaded render loop gives every window (the panel, each desk widget, the date
// dropdown) a render thread of its own, and two of them can present frames at the same time.
// Mesa's software rasteriser (llvmpipe, the OpenGL of machines without a GPU driver: virtual
// machines, remote desktops, Xvfb) does not survive that: Mesa 22.3 crashes inside the
// swap, in the render thread, within seconds to minutes of two windows animating (seen with
// two plain Qt Quick windows, none of this program's code involved). There the program uses
// the basic loop, which renders every window in turn on the main thread.

// True when Qt Quick must not render windows in threads of their own on this OpenGL
// renderer (its GL_RENDERER string), or when no OpenGL context could be made (absent).
[[nodiscard]] bool needsBasicRenderLoop(const std::optional<QString>& renderer);

// The GL_RENDERER string of a throwaway OpenGL context, absent when none can be made.
// Needs the application object.
[[nodiscard]] std::optional<QString> openGlRenderer();

// After the application object and before the first Qt Quick window: unless the user chose a
// render loop (QSG_RENDER_LOOP), picks the basic one where needsBasicRenderLoop says so, and
// logs the choice with the renderer.
void chooseRenderLoop();

} // namespace moxiwell
