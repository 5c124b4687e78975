// How the game feels in the real scene: every press counts, every drawn frame moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/PictureSystem.h"

namespace Pups::Testing {
namespace {
long ChangedPixels(const Engine::Bitmap& a, const Engine::Bitmap& b) {
    long changed = 0;
    for (int k = 0; k < a.Width() * a.Height(); ++k) changed += !(a.Data()[k] == b.Data()[k]);
    return changed;
}
} // namespace

TEST(Feel, ShortTapsJumpAtEveryPhaseOfFramesAgainstSteps) {
    LevelWorld world(1);
    ASSERT_TRUE(world.UntilReady());
    world.Frames(90);
    for (int held : {1, 6, 60}) {
        const int taps = 6;
        EXPECT_EQ(TapsThatJump(world, taps, held, [&](bool down) { world.Key("Space", down); }), taps)
            << "taps held " << held << " frames";
    }
}

TEST(Feel, EveryDrawnFrameOfASteadyRunMovesThePicture) {
    LevelWorld world(1);
    auto graphics = Engine::Graphics::CreateOffscreen(480, 270);
    Engine::PictureSystem picture(*graphics);
    ASSERT_TRUE(world.UntilReady());
    world.Frames(90);
    world.Key("Right", true);
    world.Frames(30);
    std::vector<long> changes;
    Engine::Bitmap last;
    // Two rounds of the six frames in which 60 frames meet 50 steps: one of
    // each six runs no step and moves only by the drawing between steps.
    for (int i = 0; i <= 12; ++i) {
        picture.RequestCapture();
        world.Frames(1);
        Engine::Bitmap frame = picture.CapturedFrame().value_or(Engine::Bitmap());
        ASSERT_FALSE(frame.Empty());
        if (!last.Empty()) changes.push_back(ChangedPixels(last, frame));
        last = std::move(frame);
    }
    std::vector<long> sorted = changes;
    std::sort(sorted.begin(), sorted.end());
    const long median = sorted[sorted.size() / 2];
    ASSERT_GT(median, 480 * 270 / 20) << "the picture scrolls while the puppy runs";
    for (std::size_t i = 0; i < changes.size(); ++i)
        EXPECT_GT(changes[i], median / 2) << "frame " << i + 1 << " of the run barely moved";
}
} // namespace Pups::Testing
