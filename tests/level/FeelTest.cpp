// How the game feels in the real scene: every press counts, every drawn frame moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/Cameras.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "level/GameTile.h"
#include "level/KorvanDungeonRenderer.h"
#include "platform/picture/Camera.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/PictureSystem.h"

namespace Pups::Testing {

// Runs the level inside the test process and checks what a player would notice: taps that jump, a
// picture that moves in every frame, and a camera that shows the way out. Each test builds a
// LevelWorld from a seed and waits for UntilReady before it presses keys or looks at the camera.
TEST(Feel, ShortTapsJumpAtEveryPhaseOfFramesAgainstSteps) {
    LevelWorld world(1);
    ASSERT_TRUE(world.UntilReady());
    // Jumps are held back for a moment after the first warp, so the tapping starts later.
    world.Frames(90);
    // The shortest tap lasts one frame, the longest 60, and all six taps of each length must jump.
    for (int held : {1, 6, 60}) {
        const int taps = 6;
        EXPECT_EQ(TapsThatJump(world, taps, held, [&](bool down) { world.Key("Space", down); }), taps)
            << "taps held " << held << " frames";
    }
}

TEST(Feel, EveryDrawnFrameOfASteadyRunMovesThePicture) {
    LevelWorld world(1);
    auto graphics = Engine::Graphics::CreateOffscreen(960, 540);
    Engine::PictureSystem picture(*graphics);
    ASSERT_TRUE(world.UntilReady());
    const std::vector<long> changes =
        FloorChangesOfASteadyRun(world, picture, [&](bool down) { world.Key("Right", down); });
    ExpectEveryFrameMoved(changes, 300);
}
// Seeds 1 and 42 start in a one-cell room with a hole in its ceiling: from
// the floor the player sees it, and every brick of the room, and no void.
TEST(Feel, FromTheFloorOfAOneCellRoomTheHoleInItsCeilingIsInView) {
    for (std::int32_t seed : {1, 42}) {
        SCOPED_TRACE(seed);
        LevelWorld world(seed);
        ASSERT_TRUE(world.UntilReady());
        ASSERT_TRUE(world.Until([&] { return world.Player() && world.Player()->IsGrounded; }, 600));
        // The view is judged 120 frames after the landing, not while the player still falls.
        world.Frames(120);
        Engine::Camera* camera = Engine::Camera::Main();
        ASSERT_NE(camera, nullptr);
        const Engine::Vector3 at = camera->GetTransform().Position();
        const Engine::Rect view = Engine::OrthoProjection{{at.x, at.y}, camera->OrthographicSize}.VisibleWorld();
        const Engine::Rect room = FollowCamera::Main()->RoomArea;
        // The view may be wider than the room; the 0.01 allows for float rounding.
        EXPECT_LE(view.x, room.x + 0.01f);
        EXPECT_GE(view.x + view.width, room.x + room.width - 0.01f);
        EXPECT_NEAR(view.y + view.height / 2, room.y + room.height / 2, 0.01f) << "the room is shorter than the view";
        int ceilingDoors = 0;
        for (DoorGameTile* door : world.ActiveRoom()->GetComponentsInChildren<DoorGameTile>(true)) {
            const Engine::Vector3 p = door->GetTransform().Position();
            // Doors lower than one tile below the room's top edge are not in the ceiling.
            if (p.y < room.y + room.height - KorvanDungeonRenderer::TILE_SIZE) continue;
            ++ceilingDoors;
            EXPECT_GE(view.y + view.height, p.y + KorvanDungeonRenderer::TILE_SIZE / 2) << door->Object().Name();
            EXPECT_LE(view.y, world.Player()->GetTransform().Position().y);
        }
        // Without a ceiling door the loop would have checked nothing and passed.
        EXPECT_GE(ceilingDoors, 1);
    }
}
} // namespace Pups::Testing
