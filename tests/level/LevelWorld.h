#pragma once

// The real gameplay scene, headless: the dungeon front, renderer, level
// handler, session, camera, controls and the player template, driven frame by
// frame with desktop keys.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dungeon/Dungeon.h"
#include "platform/core/Engine.h"
#include "platform/input/GameInput.h"
#include "platform/picture/PictureSystem.h"

namespace Pups {
class BixGameSession;
class KorvanDungeonGenerator;
class KorvanDungeonRenderer;
class KorvanLevelHandler;
class KorvanRoomRegistry;
class LocalBunnyPlayer;
} // namespace Pups

namespace Pups::Testing {
/// Counts "OnKSDungeonReady" and samples the loading progress every frame.
class ReadyProbe : public Engine::Component {
public:
    int Ready = 0;
    int ReadyFrame = -1;
    int Frames = 0;
    std::vector<float> Progress;
    static const Engine::MessageTable& Messages();
    void OnKSDungeonReady(const KorvanSystem::KS::Dungeon* dungeon);

protected:
    void Update() override;
};

/// Frame length of the headless game binary.
constexpr float FRAME = 1.0f / 60.0f;

class LevelWorld {
public:
    /// Loads "GamePlayScene" with the given seed (or stored dungeon).
    explicit LevelWorld(std::optional<std::int32_t> seed, std::optional<std::vector<std::uint8_t>> dungeon = {},
                        int maxRooms = 20);
    ~LevelWorld();

    Engine::Runtime runtime;
    std::unique_ptr<Engine::GameInput> input;
    ReadyProbe* probe = nullptr;

    void Frames(int n) { runtime.RunFrames(n, FRAME); }
    /// Runs frames until the dungeon is announced; false after `limit`.
    bool UntilReady(int limit = 20000);
    /// Runs frames until `done` holds; false after `limit`.
    template <class F> bool Until(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    void Key(const char* name, bool down);

    Engine::GameObject* Dungeon() const;
    KorvanDungeonGenerator* Front() const;
    KorvanDungeonRenderer* Renderer() const;
    KorvanLevelHandler* Handler() const;
    KorvanRoomRegistry* Registry() const;
    BixGameSession* Session() const;
    LocalBunnyPlayer* Player() const;
    Engine::GameObject* ActiveRoom() const;
};

/// Taps the jump key (down for `held` frames) `taps` times, each time once the
/// puppy stands out of its jump lock, at frame phases that go round the six
/// frames in which 60 frames a second meet 50 physics steps; returns how
/// many of the taps made it jump.
int TapsThatJump(LevelWorld& world, int taps, int held, const std::function<void(bool down)>& key);

/// Holds `right` down in seed 1's first room and returns, for each of 12
/// drawn frames (two rounds of the six in which 60 frames meet 50 steps),
/// how many pixels of the floor band the puppy runs along changed from the
/// frame before. That room is seen whole, so the camera stands still and
/// only the puppy moves; the band lies below the torches, whose flicker
/// would change pixels in a frame where nothing moved.
/// Checks those changes: the median above `least` (the puppy is drawn
/// moving) and every frame above a fifth of it. A frame that moves a small
/// sprite by one pixel less than the one before changes far fewer pixels;
/// one that stands still changes none.
void ExpectEveryFrameMoved(const std::vector<long>& changes, long least);
std::vector<long> FloorChangesOfASteadyRun(LevelWorld& world, Engine::PictureSystem& picture,
                                           const std::function<void(bool down)>& right);

/// The first seed from 1 up whose start room has a doorway in its left
/// wall one row above the floor, so walking left reaches it.
std::int32_t FindSeedWithWalkableDoor();
/// The first seed from 1 up whose start room has a linked trapdoor in its floor.
std::int32_t FindSeedWithFloorDoor();
} // namespace Pups::Testing
