// The shortcuts the drawing takes (leaving out what is off screen, copying
// opaque pictures instead of blending them, choosing the software renderer)
// must not change what ends up on screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/art/Bitmap.h"
#include "platform/core/Engine.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/PictureSystem.h"
#include "platform/picture/Window.h"

namespace Engine {
namespace {

TEST(DrawingShortcuts, OnlyItemsReachingTheScreenAreDrawn) {
    struct Case {
        const char* name;
        RectF box;
        float angle;
        Vector2 pivot;
        bool drawn;
    };
    const float W = REFERENCE_WIDTH, H = REFERENCE_HEIGHT;
    const std::vector<Case> cases{
        {"inside", {100, 100, 50, 50}, 0, {}, true},
        {"over the left edge", {-40, 100, 50, 50}, 0, {}, true},
        {"just left of the screen", {-60, 100, 50, 50}, 0, {}, false},
        {"just below the screen", {100, H + 10, 50, 50}, 0, {}, false},
        {"a wall far right, once inside the old margin", {W + 200, 0, 1000, 1000}, 0, {}, false},
        // A long bar pivoting at its left end, just off the left edge: turned
        // half a turn it swings onto the screen.
        {"turned onto the screen", {-210, 500, 200, 10}, 180, {0, 5}, false},
        {"turned back onto the screen", {-210, 500, 200, 10}, 180, {200, 5}, true},
        {"turned a quarter below the top", {500, -120, 200, 10}, 90, {0, 5}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SpriteDrawItem item;
        item.Destination = k.box;
        item.AngleDegrees = k.angle;
        item.Pivot = k.pivot;
        EXPECT_EQ(OnScreen(item), k.drawn);
    }
}

TEST(DrawingShortcuts, OpaqueAndTranslucentPicturesLandAsBlendingWouldPutThem) {
    LogCapture log;
    Runtime runtime;
    auto g = Graphics::CreateOffscreen(64, 36);
    ASSERT_TRUE(g);
    auto image = [](Rgba8 p) {
        Bitmap b(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) b.Set(x, y, p);
        return b;
    };
    SpritePtr opaque = Sprite::FromBitmap(image({200, 40, 10, 255}), 0.5f, 0.5f, 1, "opaque");
    SpritePtr half = Sprite::FromBitmap(image({0, 0, 255, 128}), 0.5f, 0.5f, 1, "half");
    // Two frames: the second one draws the scaled copies the first one asked for.
    for (int frame = 0; frame < 2; ++frame) {
        g->BeginFrame(Color::FromHex("#102030"));
        g->DrawSprite(*opaque, {0, 0, 600, 600});                               // scaled
        g->DrawSprite(*opaque, {900, 0, 4 * 30, 4 * 30}, Color{1, 1, 1, 0.5f}); // faded: blended
        g->DrawSprite(*half, {0, 0, 300, 300});                                 // over the opaque one
        g->FillRect({1200, 600, 600, 400}, Color::FromHex("#ff0000"));
        g->FillRect({1200, 600, 300, 200}, Color{0, 1, 0, 0.5f});
        g->EndFrame();
    }
    Bitmap shot = g->ReadPixels();
    auto near = [](Rgba8 got, Rgba8 want) {
        return std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2;
    };
    struct Probe {
        const char* name;
        int x, y;
        Rgba8 want;
    };
    // 1920 reference pixels over 64: 30 per output pixel.
    const std::vector<Probe> probes{
        {"opaque over the background", 15, 15, {200, 40, 10, 255}},
        {"half blue over the opaque", 5, 5, {100, 20, 132, 255}},
        {"faded opaque over the background", 31, 2, {108, 36, 29, 255}},
        {"plain red fill", 55, 30, {255, 0, 0, 255}},
        {"half green over red", 42, 22, {127, 128, 0, 255}},
        {"background", 30, 30, {16, 32, 48, 255}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        const Rgba8 got = shot.Get(p.x, p.y);
        EXPECT_TRUE(near(got, p.want)) << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
}

TEST(DrawingShortcuts, GlDriversThatDrawOnTheProcessorAreKnown) {
    struct Case {
        const char* renderer;
        bool software;
    };
    const std::vector<Case> cases{
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"", false},
    };
    for (const Case& k : cases) EXPECT_EQ(IsSoftwareGl(k.renderer), k.software) << k.renderer;
}

} // namespace
} // namespace Engine
