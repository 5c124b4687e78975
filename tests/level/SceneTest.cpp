// The gameplay scene as a player meets it: the dungeon built over frames,
// the start, and walking through a door.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "LevelWorld.h"
#include "dungeon/Room.h"
#include "game/BixGameSession.h"
#include "gameplay/Cameras.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "level/GameTile.h"
#include "level/KorvanDungeonGenerator.h"
#include "level/KorvanDungeonRenderer.h"
#include "level/KorvanRoomRegistry.h"
#include "level/LevelHandler.h"

namespace Pups::Testing {
namespace KS = KorvanSystem::KS;

namespace {
/// Frames the renderer must pause for: every fourth tile visited, and
/// every platform that brings the same count to a multiple of six.
int PacingPauses(const KS::Dungeon& dungeon) {
    int pauses = 0;
    for (const auto& room : dungeon.Rooms()) {
        int ticks = 0;
        for ([[maybe_unused]] const KS::Tile& t : std::as_const(*room).SequenceTiles())
            if (++ticks % 4 == 0) ++pauses;
        for (const KS::Tile& t : std::as_const(*room).SequenceTiles())
            if (t.Platform && ++ticks % 6 == 0) ++pauses;
    }
    return pauses;
}

/// Runs frames with the walking key held; when the puppy stops (a log,
/// a step) it jumps, as a player would.
template <class F> bool WalkUntil(LevelWorld& world, F done, int limit = 900) {
    float lastX = world.Player()->GetTransform().Position().x;
    int still = 0, jumping = 0;
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        const float x = world.Player()->GetTransform().Position().x;
        still = std::fabs(x - lastX) < 0.01f ? still + 1 : 0;
        lastX = x;
        if (jumping > 0 && --jumping == 0) world.Key("Space", false);
        if (still > 6 && jumping == 0) {
            world.Key("Space", true);
            jumping = 14;
        }
        world.Frames(1);
    }
    world.Key("Space", false);
    return done();
}

Engine::GameObject* ChildNamed(Engine::GameObject* parent, const std::string& name) {
    for (Engine::GameObject* c : parent->Children())
        if (c->Name() == name) return c;
    return nullptr;
}
} // namespace

TEST(GamePlayScene, DungeonIsBuiltOverFramesWithProgressAndAnnouncedOnce) {
    Engine::LogCapture log;
    LevelWorld world(5);
    ASSERT_TRUE(world.UntilReady());
    world.Frames(120);
    const KS::Dungeon& dungeon = *world.Front()->LastDungeon;
    const std::size_t n = dungeon.Rooms().size();
    ASSERT_GT(n, 1u);

    EXPECT_EQ(world.probe->Ready, 1);
    // Shown while room i is built: i / n, the last one (n - 1) / n.
    ASSERT_EQ(world.probe->Progress.size(), n);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(world.probe->Progress[i], static_cast<float>(i) / static_cast<float>(n)) << "room " << i;
    // One frame per pause at least, and not much more than that.
    const int pauses = PacingPauses(dungeon);
    EXPECT_GE(world.probe->ReadyFrame, pauses);
    EXPECT_LE(world.probe->ReadyFrame, pauses + 3 * static_cast<int>(n) + 10);
    EXPECT_EQ(world.Renderer()->RendererdDungeon(), &dungeon);

    // One room object per room, in dungeon order; only the player's room is on.
    std::vector<Engine::GameObject*> rooms = world.Dungeon()->Children();
    ASSERT_EQ(rooms.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(rooms[i]->Name(), "Room" + std::to_string(dungeon.Rooms()[i]->Id));
        EXPECT_EQ(rooms[i]->ActiveSelf(), i == 0) << rooms[i]->Name();
    }
    EXPECT_FALSE(log.Contains(Engine::LogLevel::Error, ""));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Message, "AnimationType=Entry"));
}

TEST(GamePlayScene, BeforeTheFirstRoomSwitchThePlayerWaitsOutOfPlayAtTheSpawnPoint) {
    // Announced, the run starts; until the curtain covers the screen the
    // new player must neither fall from where it was made nor be in play.
    LevelWorld world(7);
    ASSERT_TRUE(world.UntilReady());
    LocalBunnyPlayer* player = world.Player();
    ASSERT_NE(player, nullptr);
    Engine::GameObject* start = world.Dungeon()->Child(0);
    int waited = 0;
    for (; waited < 120 && player->Object().Parent() != start; ++waited) {
        EXPECT_FALSE(player->Object().ActiveSelf()) << "frame " << waited;
        EXPECT_NEAR(player->GetTransform().Position().x, 10.24f, 0.05f) << "frame " << waited;
        EXPECT_NEAR(player->GetTransform().Position().y, 10.24f, 0.05f) << "frame " << waited;
        world.Frames(1);
    }
    ASSERT_EQ(player->Object().Parent(), start);
    EXPECT_GT(waited, 0);
    const Engine::Vector3 p = player->GetTransform().Position();
    EXPECT_NEAR(p.x, 10.24f, 0.05f);
    EXPECT_GT(p.y, 1.5f * KorvanDungeonRenderer::TILE_SIZE);
    EXPECT_TRUE(player->Object().ActiveSelf());
}

TEST(GamePlayScene, ADamagedStoredDungeonIsLoggedAndNothingIsBuilt) {
    Engine::LogCapture log;
    const std::string junk = "not a dungeon at all";
    LevelWorld world(std::nullopt, std::vector<std::uint8_t>(junk.begin(), junk.end()));
    EXPECT_FALSE(world.UntilReady(300));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "The dungeon could not be made"));
    EXPECT_EQ(world.Dungeon()->Children().size(), 0u);
    EXPECT_EQ(world.Session()->State, BixGameSession::StateEnum::Waiting);
}

TEST(GamePlayScene, PlayerAppearsAtTheStartRoomsSpawnPointAndStandsOnItsFloor) {
    Engine::LogCapture log;
    LevelWorld world(11);
    ASSERT_TRUE(world.UntilReady());
    world.Frames(90);
    BixGameSession* session = world.Session();
    ASSERT_EQ(session->State, BixGameSession::StateEnum::Playing);
    LocalBunnyPlayer* player = world.Player();
    ASSERT_NE(player, nullptr);
    Engine::GameObject* start = world.Dungeon()->Child(0);
    EXPECT_EQ(world.ActiveRoom(), start);
    EXPECT_EQ(player->Object().Parent(), start);
    Engine::GameObject* spawn = ChildNamed(start, "SpawnPoint");
    ASSERT_NE(spawn, nullptr);
    EXPECT_NEAR(spawn->transform.LocalPosition().x, 10.24f, 1e-4f);
    EXPECT_NEAR(spawn->transform.LocalPosition().y, 10.24f, 1e-4f);
    const Engine::Vector3 p = player->GetTransform().Position();
    EXPECT_NEAR(p.x, 10.24f, 0.05f);
    // Feet (2 units under the centre) on the top of the floor row, map row 1.
    EXPECT_NEAR(p.y - 2.0f, 1.5f * KorvanDungeonRenderer::TILE_SIZE, 0.3f);
    EXPECT_TRUE(player->IsGrounded);
    EXPECT_EQ(world.Registry()->Find(start)->Entries, 1);
    EXPECT_FALSE(log.Contains(Engine::LogLevel::Error, ""));
}

TEST(GamePlayScene, WalkingThroughADoorSwitchesTheRoomAndWarpsToTheTwinDoorAndBack) {
    Engine::LogCapture log;
    LevelWorld world(FindSeedWithWalkableDoor());
    ASSERT_TRUE(world.UntilReady());
    world.Frames(60);
    Engine::GameObject* start = world.ActiveRoom();
    DoorGameTile* door = nullptr;
    for (DoorGameTile* d : start->GetComponentsInChildren<DoorGameTile>(true))
        if (d->NextRoom != "Final" && d->MapY == 2 && d->MapX == 0 && d->Object().FindChild("Spawn") &&
            d->Object().FindChild("Spawn")->transform.LocalPosition().y > 0 && d->RequiredDirection.y == 0)
            door = d;
    ASSERT_NE(door, nullptr);
    const bool leftWall = door->MapX == 0;
    const std::string doorName = door->Object().Name();
    const std::string nextRoom = door->NextRoom;

    const char* toward = leftWall ? "Left" : "Right";
    world.Key(toward, true);
    ASSERT_TRUE(WalkUntil(world, [&] { return world.ActiveRoom() != start; }))
        << "never reached " << doorName << " at x " << door->Object().transform.Position().x << " y "
        << door->Object().transform.Position().y << "; the puppy is at " << world.Player()->GetTransform().Position().x
        << ", " << world.Player()->GetTransform().Position().y;
    world.Key(toward, false);
    Engine::GameObject* dest = world.ActiveRoom();
    EXPECT_EQ(dest->Name(), nextRoom);
    // The curtain covers the screen, then the rooms change.
    ASSERT_TRUE(world.Until([&] { return world.Player()->Object().Parent() == dest; }, 120));
    world.Frames(60);
    EXPECT_TRUE(dest->ActiveSelf());
    EXPECT_FALSE(start->ActiveSelf());

    // Arrived at the door of the same name on the other side, just inside.
    Engine::GameObject* twin = ChildNamed(dest, doorName);
    ASSERT_NE(twin, nullptr);
    Engine::GameObject* arrival = twin->FindChild("Spawn");
    ASSERT_NE(arrival, nullptr);
    EXPECT_NEAR(world.Player()->GetTransform().Position().x, arrival->transform.Position().x, 1.5f);
    EXPECT_EQ(world.Registry()->Find(dest)->Entries, 1);

    // The camera keeps to the new room.
    const auto& rooms = world.Renderer()->RendererdDungeon()->Rooms();
    const KS::Room* model = nullptr;
    for (const auto& r : rooms)
        if ("Room" + std::to_string(r->Id) == nextRoom) model = r.get();
    ASSERT_NE(model, nullptr);
    FollowCamera* camera = FollowCamera::Main();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->Bounds.x, 10.24f);
    EXPECT_FLOAT_EQ(camera->Bounds.width, static_cast<float>(model->Width - 3) * 5.12f);
    EXPECT_FLOAT_EQ(camera->Bounds.height, static_cast<float>(model->Height - 2) * 5.12f);

    // Back the other way: a second entry of the start room.
    const char* back = leftWall ? "Right" : "Left";
    world.Key(back, true);
    ASSERT_TRUE(WalkUntil(world, [&] { return world.ActiveRoom() == start; }));
    world.Key(back, false);
    ASSERT_TRUE(world.Until([&] { return world.Player()->Object().Parent() == start; }, 120));
    EXPECT_EQ(world.Registry()->Find(start)->Entries, 2);
    EXPECT_FALSE(log.Contains(Engine::LogLevel::Error, ""));
}

TEST(GamePlayScene, PushingDownOnATrapdoorDropsThePuppyThroughTheTwinHoleInTheRoomBelow) {
    Engine::LogCapture log;
    LevelWorld world(FindSeedWithFloorDoor());
    ASSERT_TRUE(world.UntilReady());
    world.Frames(60);
    Engine::GameObject* start = world.ActiveRoom();
    DoorGameTile* hatch = nullptr;
    for (DoorGameTile* d : start->GetComponentsInChildren<DoorGameTile>(true))
        if (d->NextRoom != "Final" && d->MapY == 1 && d->RequiredDirection.y < 0) hatch = d;
    ASSERT_NE(hatch, nullptr);
    const std::string name = hatch->Object().Name();
    const float hatchX = hatch->Object().transform.Position().x;

    // Walk onto it; standing there without pushing down changes nothing.
    const char* toward = hatchX < world.Player()->GetTransform().Position().x ? "Left" : "Right";
    world.Key(toward, true);
    ASSERT_TRUE(
        world.Until([&] { return std::fabs(world.Player()->GetTransform().Position().x - hatchX) < 0.6f; }, 600));
    world.Key(toward, false);
    world.Frames(40);
    EXPECT_EQ(world.ActiveRoom(), start);
    world.Key("Down", true);
    ASSERT_TRUE(world.Until([&] { return world.ActiveRoom() != start; }, 60));
    world.Key("Down", false);
    Engine::GameObject* dest = world.ActiveRoom();
    EXPECT_EQ(dest->Name(), hatch->NextRoom);
    ASSERT_TRUE(world.Until([&] { return world.Player()->Object().Parent() == dest; }, 200));
    // Below the twin door, which is a hole in the new room's ceiling.
    Engine::GameObject* twin = ChildNamed(dest, name);
    ASSERT_NE(twin, nullptr);
    EXPECT_LT(world.Player()->GetTransform().Position().y, twin->transform.Position().y - 4);
    EXPECT_NEAR(world.Player()->GetTransform().Position().x, twin->transform.Position().x, 1.0f);
    EXPECT_FALSE(world.Player()->DisableMove);
    EXPECT_FALSE(log.Contains(Engine::LogLevel::Error, ""));
}

TEST(GamePlayScene, StoredDungeonRoomsAreNumberedByFileOrderAndDoorsGetTheirDirectionsBack) {
    // A generated dungeon written to a file and played from it.
    std::vector<std::uint8_t> bytes;
    // Door direction by (room in dungeon order, tile), as generated.
    std::map<std::tuple<std::size_t, std::int32_t, std::int32_t>, KS::Door::DirectionEnum> directions;
    auto doorsOf = [](const KS::Dungeon& d) {
        std::map<std::tuple<std::size_t, std::int32_t, std::int32_t>, KS::Door::DirectionEnum> out;
        for (std::size_t i = 0; i < d.Rooms().size(); ++i)
            for (const KS::Tile& t : std::as_const(*d.Rooms()[i]).SequenceTiles())
                if (t.Door) out[{i, t.X, t.Y}] = t.Door->Direction;
        return out;
    };
    {
        LevelWorld world(5);
        directions = doorsOf(*world.Front()->LastDungeon);
        std::ostringstream out;
        world.Front()->LastDungeon->Save(out);
        const std::string s = out.str();
        bytes.assign(s.begin(), s.end());
    }
    Engine::LogCapture log;
    LevelWorld world(std::nullopt, bytes);
    ASSERT_TRUE(world.UntilReady());
    world.Frames(60);
    KorvanDungeonGenerator* front = world.Front();
    EXPECT_EQ(front->LastSeed, 0);
    EXPECT_EQ(front->generator, nullptr);
    const auto& rooms = front->LastDungeon->Rooms();
    for (std::size_t i = 0; i < rooms.size(); ++i) EXPECT_EQ(rooms[i]->Id, static_cast<std::int32_t>(i + 1));
    // The file keeps no directions (all read Left); the doors get the generated ones back.
    ASSERT_GT(directions.size(), 2u);
    std::set<KS::Door::DirectionEnum> kinds;
    for (const auto& [at, direction] : directions) kinds.insert(direction);
    ASSERT_GT(kinds.size(), 1u);
    EXPECT_EQ(doorsOf(*front->LastDungeon), directions);
    // Every door leads to a room object that exists, and not all to the first.
    std::set<std::string> targets;
    for (Engine::GameObject* room : world.Dungeon()->Children())
        for (DoorGameTile* d : room->GetComponentsInChildren<DoorGameTile>(true))
            if (d->NextRoom != "Final") {
                EXPECT_NE(world.Dungeon()->FindChild(d->NextRoom), nullptr) << d->NextRoom;
                targets.insert(d->NextRoom);
            }
    EXPECT_GT(targets.size(), 1u);
    EXPECT_EQ(world.ActiveRoom()->Name(), "Room1");
    EXPECT_FALSE(log.Contains(Engine::LogLevel::Error, ""));
}
} // namespace Pups::Testing
