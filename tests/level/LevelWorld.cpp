/*
 * Runs the gameplay scene without a window and drives it frame by frame for the tests. The
 * constructor fills the process-wide scene options, loads the scene and hangs a probe on its
 * Dungeon object; tests then change keys, run frames and fetch components through the accessors,
 * which look them up afresh on each call. The options, the saved session and the time scale
 * outlive a world, so the destructor resets them. The helpers after that count jumps, search seeds
 * by generating dungeons with no scene, and measure how far drawn frames differ.
 */
#include "LevelWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "dungeon/Room.h"
#include "game/BixGameSession.h"
#include "game/GameManager.h"
#include "game/GamePlayScene.h"
#include "game/LoadingScreen.h"
#include "game/ProcessWide.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "generation/KorvanDungeonGenerator.h"
#include "level/KorvanDungeonGenerator.h"
#include "level/KorvanDungeonRenderer.h"
#include "level/KorvanRoomRegistry.h"
#include "level/LevelHandler.h"
#include "platform/image/Png.h"
#include "platform/input/KeyBindings.h"

namespace Pups::Testing {
namespace KS = KorvanSystem::KS;

const Engine::MessageTable& ReadyProbe::Messages() {
    // Built on the first call and shared by all probes; the string is the message name the handler
    // is bound to.
    static const auto table = Engine::MessageTable::Of<ReadyProbe>({
        {"OnKSDungeonReady", &ReadyProbe::OnKSDungeonReady},
    });
    return table;
}

// Counts instead of setting a flag, so a test can tell one announcement from two. ReadyFrame is in
// the probe's own frame count and holds the latest announcement.
void ReadyProbe::OnKSDungeonReady(const KS::Dungeon*) {
    ++Ready;
    ReadyFrame = Frames;
}

// Keeps a progress value only when it differs from the last one kept: 0, 0, 0.5, 0.5 is stored as
// 0, 0.5. Frames without a loading screen add nothing.
void ReadyProbe::Update() {
    ++Frames;
    if (LoadingScreen* overlay = LoadingScreen::Instance.Get())
        if (Progress.empty() || Progress.back() != overlay->Progress) Progress.push_back(overlay->Progress);
}

LevelWorld::LevelWorld(std::optional<std::int32_t> seed, std::optional<std::vector<std::uint8_t>> dungeon,
                       int maxRooms) {
    runtime.SetHeadless(true);
    input =
        std::make_unique<Engine::GameInput>(runtime, nullptr, nullptr, Engine::InputSystem::Options{.Gamepads = false});
    GamePlaySceneOptions& options = GamePlaySceneOptions::Next();
    // Clears whatever an earlier test left before this world's values go in; all of it has to be
    // set before LoadScene below.
    options = {};
    options.Seed = seed;
    options.Dungeon = std::move(dungeon);
    options.MaxRooms = maxRooms;
    // Runs these tests end are queued for the backend; none is sent from here.
    if (!ProcessWideOptions::Next().Auth.IsReachable)
        ProcessWideOptions::Next().Auth.IsReachable = [] { return false; };
    RegisterLevelScenes();
    Engine::SceneManager::LoadScene(GAMEPLAY_SCENE);
    // Added before the constructor's caller can run a frame, so the probe's count starts with the
    // first one. Needs the loaded scene to be active already, as Dungeon() searches the active
    // scene.
    probe = Dungeon()->AddComponent<ReadyProbe>();
}

// The body runs before the members are destroyed, so the runtime and input still exist here.
LevelWorld::~LevelWorld() {
    // Process-wide state a run leaves behind.
    BixGameSession::SavedCurrentPlayer = {};
    BixGameSession::SavedState.reset();
    GamePlaySceneOptions::Next() = {};
    // A test may end while the game is paused at scale 0, and the next world would then stand
    // still.
    Engine::Time::SetTimeScale(1);
}

// The default limit of 20000 frames is about 333 seconds of game time at 60 frames a second.
bool LevelWorld::UntilReady(int limit) {
    return Until([this] { return probe->Ready > 0; }, limit);
}

// Runs no frame itself: a caller runs frames between down and up. An unknown key name throws, so a
// typo fails the test instead of pressing nothing.
void LevelWorld::Key(const char* name, bool down) {
    const auto key = Engine::KeyFromName(name);
    if (!key) throw std::invalid_argument(name);
    if (down)
        input->Input().Desktop().KeyDown(*key);
    else
        input->Input().Desktop().KeyUp(*key);
}

Engine::GameObject* LevelWorld::Dungeon() const { return Engine::SceneManager::GetActiveScene().Find("Dungeon"); }
KorvanDungeonGenerator* LevelWorld::Front() const { return Dungeon()->GetComponent<KorvanDungeonGenerator>(); }
KorvanDungeonRenderer* LevelWorld::Renderer() const { return Dungeon()->GetComponent<KorvanDungeonRenderer>(); }
KorvanLevelHandler* LevelWorld::Handler() const { return Dungeon()->GetComponent<KorvanLevelHandler>(); }
KorvanRoomRegistry* LevelWorld::Registry() const { return Dungeon()->GetComponent<KorvanRoomRegistry>(); }
BixGameSession* LevelWorld::Session() const { return Engine::FindObjectOfType<BixGameSession>(); }
// Null while there is no session or the session has no current player.
LocalBunnyPlayer* LevelWorld::Player() const {
    BixGameSession* s = Session();
    return s ? s->CurrentPlayer.Get() : nullptr;
}
Engine::GameObject* LevelWorld::ActiveRoom() const { return Handler()->ActiveRoom.Get(); }

int TapsThatJump(LevelWorld& world, int taps, int held, const std::function<void(bool down)>& key) {
    int jumped = 0;
    for (int i = 0; i < taps; ++i) {
        LocalBunnyPlayer* player = world.Player();
        // Tap i waits for a frame whose count leaves i % 6, so six taps in a row cover all six
        // phases. If the puppy is not ready within 600 frames the count so far is returned.
        const bool ready = world.Until(
            [&] {
                return player->CharacterController->IsGrounded() &&
                       player->CurrentPlayerState == PlayerStateEnum::OnTheGround && player->jumpDisabled <= 0 &&
                       Engine::Time::FrameCount() % 6 == i % 6;
            },
            600);
        if (!ready) return jumped;
        key(true);
        bool rose = false;
        // The key goes up before frame `held`, and three frames run from there so that a late
        // physics step can still start the jump. With held = 1 that is one frame down and three
        // up.
        for (int f = 0; f < held + 3; ++f) {
            if (f == held) key(false);
            world.Frames(1);
            // Latches, so a single frame with the counter above zero is enough to count the tap
            // once.
            rose = rose || player->JumpCounter > 0;
        }
        jumped += rose;
    }
    return jumped;
}

namespace {
// Builds a whole dungeon for each seed from 1 to 399 and offers `accept` the start room's door
// tiles that lead to another room. The limit of 20 rooms equals LevelWorld's default; a world with
// another limit may not get the same start room from the seed.
template <class Accept> std::int32_t FindSeed(Accept accept) {
    KS::Builder::KorvanDungeonGenerator::Images images;
    std::string error;
    if (!Engine::ReadPngFolder(PUPS_ROOMS_DIR, images, error)) throw std::runtime_error(error);
    for (std::int32_t seed = 1; seed < 400; ++seed) {
        KS::Builder::KorvanDungeonGenerator::InternalGenerator generator(seed, images);
        generator.Trace = nullptr;
        generator.MaxRoom = 20;
        KS::Dungeon dungeon = generator.Generate();
        const KS::Room& start = *dungeon.Rooms().front();
        for (const KS::Tile& t : start.SequenceTiles())
            if (t.Door && t.Door->RoomB && accept(start, t)) return seed;
    }
    throw std::runtime_error("no seed below 400 has the door the test needs in its start room");
}
} // namespace

std::int32_t FindSeedWithFloorDoor() {
    return FindSeed([](const KS::Room& start, const KS::Tile& t) {
        // Y grows downward, so Height - 1 is the bottom row.
        return t.TileType == KS::TileEnum::Floor && t.Y == start.Height - 1;
    });
}

std::int32_t FindSeedWithWalkableDoor() {
    KS::Builder::KorvanDungeonGenerator::Images images;
    std::string error;
    if (!Engine::ReadPngFolder(PUPS_ROOMS_DIR, images, error)) throw std::runtime_error(error);
    for (std::int32_t seed = 1; seed < 400; ++seed) {
        KS::Builder::KorvanDungeonGenerator::InternalGenerator generator(seed, images);
        generator.Trace = nullptr;
        generator.MaxRoom = 20;
        KS::Dungeon dungeon = generator.Generate();
        const KS::Room& start = *dungeon.Rooms().front();
        for (const KS::Tile& t : start.SequenceTiles()) {
            // A doorway in the left wall one row above the floor: walking
            // reaches it from the start point without passing the
            // arrival log's place on the right.
            if (t.Door && t.Door->RoomB && t.Y == start.Height - 2 && t.TileType == KS::TileEnum::LeftWall) return seed;
        }
    }
    throw std::runtime_error("no seed below 400 has a walkable door in the start room");
}
std::vector<long> FloorChangesOfASteadyRun(LevelWorld& world, Engine::PictureSystem& picture,
                                           const std::function<void(bool down)>& right) {
    // Compares rows from 80 to 95 percent of the height: 576 to 683 in a picture 720 high. Both
    // bitmaps must have the same size, as the second is indexed with the first one's width.
    auto floorChanges = [](const Engine::Bitmap& a, const Engine::Bitmap& b) {
        long changed = 0;
        const int w = a.Width();
        for (int y = a.Height() * 80 / 100; y < a.Height() * 95 / 100; ++y)
            for (int x = 0; x < w; ++x) changed += !(a.Data()[y * w + x] == b.Data()[y * w + x]);
        return changed;
    };
    world.Frames(90);
    right(true);
    // Half a second of running before the first capture, so the start from standing is not
    // measured.
    world.Frames(30);
    std::vector<long> changes;
    Engine::Bitmap last;
    // Thirteen captures give twelve differences, since the first has no frame before it.
    for (int i = 0; i <= 12; ++i) {
        picture.RequestCapture();
        world.Frames(1);
        Engine::Bitmap frame = picture.CapturedFrame().value_or(Engine::Bitmap());
        // A missing capture ends the run early; the short result then fails the size check in
        // ExpectEveryFrameMoved.
        if (frame.Empty()) break;
        if (!last.Empty()) changes.push_back(floorChanges(last, frame));
        last = std::move(frame);
    }
    right(false);
    return changes;
}
void ExpectEveryFrameMoved(const std::vector<long>& changes, long least) {
    ASSERT_EQ(changes.size(), 12u);
    std::vector<long> sorted = changes;
    std::sort(sorted.begin(), sorted.end());
    // With twelve values this is sorted[6], the upper of the two in the middle.
    const long median = sorted[sorted.size() / 2];
    ASSERT_GT(median, least) << "the puppy is drawn moving while it runs";
    // Walks the unsorted list so the message names the right frame. The fifth is a whole-number
    // division: a median of 104 asks for more than 20 pixels.
    for (std::size_t i = 0; i < changes.size(); ++i)
        EXPECT_GT(changes[i], median / 5) << "frame " << i + 1 << " of the run barely moved";
}
} // namespace Pups::Testing
