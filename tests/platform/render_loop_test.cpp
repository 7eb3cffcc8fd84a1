/*
 * Checks the choice of the basic render loop from the OpenGL renderer name alone, so no graphics
 * context is needed.
 */
#include "platform/render_loop.h"

#include <gtest/gtest.h>

using namespace moxiwell;

TEST(RenderLoop, BasicOnMesasSoftwareRasterisersAndWithoutOpenGl)
{
    struct Case {
        std::optional<QString> renderer;
        bool basic;
    };
    // One of the hardware names also contains "LLVM", and the zink name has llvmpipe inside its
    // brackets. So matching "LLVM" alone would catch too much, and matching only the start of the
    // name too little.
    const Case cases[] = {
        {QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), true},
        {QStringLiteral("softpipe"), true},
        {QStringLiteral("Software Rasterizer"), true},
        {QStringLiteral("zink (llvmpipe (LLVM 15.0.6, 256 bits))"), true},
        {std::nullopt, true}, // no OpenGL context at all: nothing shown safe
        {QStringLiteral("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"), false},
        {QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), false},
        {QStringLiteral("NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(needsBasicRenderLoop(c.renderer), c.basic);
    }
}
