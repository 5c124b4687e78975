// Stored dungeons a hostile or careless hand made: sizes the generator never
// writes, doors on every tile, rooms the loading pace would take an hour for.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "LevelWorld.h"
#include "dungeon/Room.h"
#include "gameplay/Platforms.h"
#include "level/KorvanDungeonGenerator.h"
#include "platform/picture/SpriteRenderer.h"

namespace Pups::Testing {
namespace KS = KorvanSystem::KS;

namespace {
KS::Dungeon StoredSample() {
    std::ifstream in(std::string(PUPS_SOURCE_DIR) + "/tests/level/data/seed9-small.dungeon", std::ios::binary);
    return KS::Dungeon::Load(in);
}

std::vector<std::uint8_t> Bytes(const KS::Dungeon& dungeon) {
    std::ostringstream out;
    dungeon.Save(out);
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

/// The first platform that starts in the start room (its size is on its first tile).
KS::Tile& FirstPlatform(KS::Dungeon& dungeon) {
    for (KS::Tile& tile : dungeon.Rooms()[0]->SequenceTiles())
        if (tile.Platform && tile.Platform->XSize > 0) return tile;
    throw std::logic_error("the sample's start room has no platform");
}

/// The front alone in a scene, handed the bytes it wakes with.
struct FrontWorld {
    Engine::Runtime runtime;
    KorvanDungeonGenerator* front = nullptr;

    explicit FrontWorld(std::vector<std::uint8_t> bytes) {
        runtime.SetHeadless(true);
        Engine::SceneManager::Register("FrontTest", [this, &bytes](Engine::Scene& scene) {
            front = scene.CreateObject("Dungeon")->AddComponent<KorvanDungeonGenerator>();
            front->LoadFromAsset = std::move(bytes);
        });
        Engine::SceneManager::LoadScene("FrontTest");
        runtime.RunFrame(FRAME);
    }
};
} // namespace

TEST(HostileDungeon, ObjectSizesBeyondTheRoomAreCutToItWithAWarning) {
    KS::Dungeon dungeon = StoredSample();
    KS::Tile& platform = FirstPlatform(dungeon);
    const std::int32_t x = platform.X, y = platform.Y;
    const std::int32_t width = dungeon.Rooms()[0]->Width;
    // Large enough that every piece made would show, small enough to finish
    // when they are made; the two billion of a hostile file never would.
    platform.Platform->XSize = 2000;
    platform.Platform->YSize = INT32_MIN;
    Engine::LogCapture log;
    LevelWorld world(std::nullopt, Bytes(dungeon));
    ASSERT_TRUE(world.UntilReady());
    const KS::Tile& played = *world.Front()->LastDungeon->Rooms()[0]->Get(x, y);
    EXPECT_EQ(played.Platform->XSize, width - x);
    EXPECT_EQ(played.Platform->YSize, 0);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "2 object sizes beyond their room"));
    // A piece is at least a tile wide, so the room bounds the pieces too.
    for (MultiPlatform* multi : world.Dungeon()->GetComponentsInChildren<MultiPlatform>(true))
        EXPECT_LE(static_cast<std::int32_t>(multi->Object().Children().size()), width) << multi->Object().Name();
    EXPECT_FALSE(log.Contains(Engine::LogLevel::Error, ""));
}

TEST(HostileDungeon, AGeneratedDungeonIsPlayedWithItsSizesUntouched) {
    const KS::Dungeon dungeon = StoredSample();
    const std::vector<std::uint8_t> bytes = Bytes(dungeon);
    Engine::LogCapture log;
    FrontWorld world(bytes);
    ASSERT_NE(world.front->LastDungeon, nullptr);
    EXPECT_EQ(Bytes(*world.front->LastDungeon), bytes);
    EXPECT_FALSE(log.Contains(Engine::LogLevel::Warning, "beyond their room"));
}

// A door on every tile of one room, all leading to a room whose only door
// back is its very last tile: matching each door against every tile of its
// target would take hours here; indexed, it is one pass.
TEST(HostileDungeon, DoorsOnEveryTileTakeTheirTwinsWall) {
    constexpr std::int32_t SIDE = KorvanDungeonGenerator::MAX_PLAYED_ROOM_SIDE;
    std::vector<std::unique_ptr<KS::Room>> rooms;
    rooms.push_back(std::make_unique<KS::Room>(SIDE, SIDE));
    rooms.push_back(std::make_unique<KS::Room>(SIDE, SIDE));
    KS::Room& a = *rooms[0];
    KS::Room& b = *rooms[1];
    for (KS::Tile& tile : a.SequenceTiles()) {
        tile.TileType = KS::TileEnum::Floor;
        tile.Door.emplace();
        tile.Door->RoomA = &a;
        tile.Door->RoomB = &b;
    }
    // The first tile of A in file order is its bottom-left one.
    a.Get(0, SIDE - 1)->TileType = KS::TileEnum::LeftWall;
    KS::Tile& last = *b.Get(SIDE - 1, 0);
    last.TileType = KS::TileEnum::RightWall;
    last.Door.emplace();
    last.Door->RoomA = &b;
    last.Door->RoomB = &a;
    FrontWorld world(Bytes(KS::Dungeon(std::move(rooms))));
    ASSERT_NE(world.front->LastDungeon, nullptr);
    const auto& played = world.front->LastDungeon->Rooms();
    std::size_t right = 0, doors = 0;
    for (const KS::Tile& tile : std::as_const(*played[0]).SequenceTiles()) {
        ++doors;
        right += tile.Door && tile.Door->Direction == KS::Door::DirectionEnum::Right;
    }
    EXPECT_EQ(doors, static_cast<std::size_t>(SIDE) * SIDE);
    EXPECT_EQ(right, doors);
    EXPECT_EQ(played[1]->Get(SIDE - 1, 0)->Door->Direction, KS::Door::DirectionEnum::Left);
}

// The end piece shows the wall joint when the platform reaches the right
// wall; a size past the int32 range once overflowed finding that wall.
TEST(HostileDungeon, APlatformShowsTheRightWallJointOnlyWhenItsSizeReachesTheWall) {
    Engine::Runtime runtime;
    runtime.SetHeadless(true);
    Engine::Scene& scene = Engine::SceneManager::CreateScene("PlatformTest");
    KS::Room room(11, 11);
    room.Get(10, 5)->TileType = KS::TileEnum::RightWall;
    KS::Tile& tile = *room.Get(5, 5);
    const auto wall = Engine::Sprite::FromBitmap(Engine::Bitmap(2, 2));
    const struct {
        std::int32_t size;
        bool joint;
    } rows[] = {{5, true}, {4, false}, {6, false}, {INT32_MAX, false}, {INT32_MIN, false}, {-5, false}};
    for (const auto& row : rows) {
        Engine::GameObject* platform = scene.CreateObject("Platform");
        Engine::GameObject* end = scene.CreateObject("End");
        auto* sprite = end->AddComponent<Engine::SpriteRenderer>();
        auto* multi = platform->AddComponent<MultiPlatform>();
        multi->EndPiece = end->GetHandle();
        multi->WallSprite = wall;
        tile.Platform = KS::Tile::TileObject(1, 1);
        tile.Platform->XSize = row.size;
        multi->SetFromTile(room, tile);
        EXPECT_EQ(sprite->Sprite == wall, row.joint) << row.size;
    }
}

TEST(HostileDungeon, DungeonsLargerThanGenerationMakesAreRefusedBeforeTheirRoomsAreMade) {
    auto header = [](std::int32_t rooms, std::int32_t width, std::int32_t height) {
        std::vector<std::uint8_t> bytes;
        auto put = [&bytes](std::int32_t v) {
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> shift));
        };
        put(rooms);
        for (std::int32_t i = 0; i < rooms; ++i) {
            put(i);
            put(width);
            put(height);
        }
        for (std::int32_t i = 0; i < rooms; ++i) {
            put(i);
            bytes.push_back(0);
        }
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* says;
    } refused[] = {
        {"one room of the reader's largest side", header(1, 1024, 1024),
         "room 0 is 1024 x 1024 tiles, more than the 352"},
        {"a room one tile too wide", header(1, 353, 11), "room 0 is 353 x 11 tiles"},
        {"a room one tile too high", header(1, 11, 353), "room 0 is 11 x 353 tiles"},
        {"one room too many", header(1001, 11, 11), "1001 rooms, more than the 1000"},
    };
    for (const auto& row : refused) {
        EXPECT_THROW(
            {
                try {
                    KorvanDungeonGenerator::RequirePlayable(row.bytes);
                } catch (const std::runtime_error& e) {
                    EXPECT_NE(std::string(e.what()).find(row.says), std::string::npos) << row.name << ": " << e.what();
                    throw;
                }
            },
            std::runtime_error)
            << row.name;
        Engine::LogCapture log;
        FrontWorld world(row.bytes);
        EXPECT_EQ(world.front->LastDungeon, nullptr) << row.name;
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, row.says)) << row.name;
    }
    for (const auto& playable : {header(1, 352, 352), header(1000, 11, 11)})
        EXPECT_NO_THROW(KorvanDungeonGenerator::RequirePlayable(playable));
}
} // namespace Pups::Testing
