// Planks are built only where they are open to the puppy: inside their room
// and clear of masonry, whatever length generation gave them.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "LevelWorld.h"
#include "dungeon/Room.h"
#include "gameplay/Platforms.h"
#include "level/GameTile.h"
#include "level/KorvanDungeonGenerator.h"
#include "level/KorvanDungeonRenderer.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

namespace Pups::Testing {
namespace KS = KorvanSystem::KS;
namespace {
using PlankRun = KorvanDungeonRenderer::PlatformRun;

// Each expected run is a first column and a number of tiles. For a plank at column 6 of length 6,
// the right wall at 10 cuts the span 6 to 11 down to 6 to 9, giving {6, 4}. A blocked tile in the
// middle splits the plank, and one with no open tile gives no runs. INT32_MAX and INT32_MIN are
// there because adding such a length to the column, or counting through it, must neither overflow
// nor loop.
TEST(PlatformRuns, OnlyTheOpenStretchesOfAPlankAreBuilt) {
    // Row 5 of an 11-wide room: "[.^^..^...]" with a right wall at 10 and,
    // in the other cases, tiles changed as each row says.
    const struct {
        const char* name;
        std::int32_t x, size;
        std::vector<std::pair<std::int32_t, KS::TileEnum>> tiles;
        bool deleteTile7;
        std::vector<PlankRun> runs;
    } rows[] = {
        {"open air", 2, 4, {}, false, {{2, 4}}},
        {"into the right wall", 6, 6, {}, false, {{6, 4}}},
        {"past the room's edge", 8, INT32_MAX, {}, false, {{8, 2}}},
        {"starting inside a ceiling block", 2, 5, {{2, KS::TileEnum::Ceil}, {3, KS::TileEnum::Ceil}}, false, {{4, 3}}},
        {"split by a corner", 1, 7, {{4, KS::TileEnum::CornerTopRight}}, false, {{1, 3}, {5, 3}}},
        {"over a deleted tile", 5, 4, {}, true, {{5, 2}, {8, 1}}},
        {"invisible walls are open", 3, 3, {{4, KS::TileEnum::InvisibleWall}}, false, {{3, 3}}},
        {"wholly inside a floor band", 2, 2, {{2, KS::TileEnum::Floor}, {3, KS::TileEnum::Floor}}, false, {}},
        {"no length", 2, 0, {}, false, {}},
        {"a negative length", 2, INT32_MIN, {}, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        KS::Room room(11, 11);
        room.Get(10, 5)->TileType = KS::TileEnum::RightWall;
        for (auto [x, kind] : row.tiles) room.Get(x, 5)->TileType = kind;
        if (row.deleteTile7) room.DeleteTile(7, 5);
        KS::Tile& tile = *room.Get(row.x, 5);
        // The object is created with a width of 1 and XSize is then set to the row's length, so
        // the expected runs show that XSize decides how far a plank reaches.
        tile.Platform = KS::Tile::TileObject(1, 1);
        tile.Platform->XSize = row.size;
        EXPECT_EQ(KorvanDungeonRenderer::PlayedPlatformRuns(room, tile), row.runs);
    }
}

// Seed 1 lays a plank through Room3's right wall and others into ceiling
// blocks and floor bands: built, no plank's collider may enter a brick's or
// leave its room.
TEST(PlatformRuns, NoPlankOfARealDungeonEntersMasonryOrLeavesItsRoom) {
    LevelWorld world(1);
    ASSERT_TRUE(world.UntilReady());
    const float tile = KorvanDungeonRenderer::TILE_SIZE;
    // Bounds are drawn in by 0.05 on every side in x and y, so a plank that merely touches a brick
    // or the room's edge does not count as entering it. Depth is left as it is.
    const float inset = 0.05f;
    auto inner = [inset](Engine::Bounds b) {
        b.extents = b.extents - Engine::Vector3{inset, inset, 0};
        return b;
    };
    int planks = 0;
    for (Engine::GameObject* room : world.Dungeon()->Children()) {
        if (room->Name().rfind("Room", 0) != 0) continue;
        // The object's name carries the model's Id after its first four characters, so Room12
        // gives 12. The model is looked up by that Id, not by its place in the list.
        const std::int32_t id = std::stoi(room->Name().substr(4));
        const KS::Room* model = nullptr;
        for (const auto& r : world.Front()->LastDungeon->Rooms())
            if (r->Id == id) model = r.get();
        ASSERT_NE(model, nullptr) << room->Name();
        std::vector<Engine::Bounds> bricks;
        // Inactive objects are included, since rooms other than the current one are switched off.
        // Triggers are left out because they block nothing.
        for (GameTile* t : room->GetComponentsInChildren<GameTile>(true))
            for (Engine::Collider* c : t->Object().GetComponentsInChildren<Engine::Collider>(true))
                if (!c->IsTrigger()) bricks.push_back(inner(c->GetBounds()));
        for (PlatformEffector3D* plank : room->GetComponentsInChildren<PlatformEffector3D>(true)) {
            // The effector may sit deep inside its platform, so the climb stops at the room's
            // direct child. From there every solid collider of the whole platform is checked, not
            // only those below the effector.
            Engine::GameObject* top = &plank->Object();
            while (top->Parent() && top->Parent() != room) top = top->Parent();
            Engine::GameObject& platform = *top;
            for (Engine::Collider* c : platform.GetComponentsInChildren<Engine::Collider>(true)) {
                if (c->IsTrigger()) continue;
                ++planks;
                const Engine::Bounds b = inner(c->GetBounds());
                const std::string where = room->Name() + "/" + platform.Name();
                // Tiles are centred on multiples of the tile size, so a room reaches from half a
                // tile left of 0 to half a tile past its last column: with width 11 and tiles of
                // 5.12, from -2.56 to 53.76.
                EXPECT_GE(b.Min().x, -tile / 2) << where;
                EXPECT_LE(b.Max().x, (static_cast<float>(model->Width) - 0.5f) * tile) << where;
                for (const Engine::Bounds& brick : bricks) EXPECT_FALSE(b.Intersects(brick)) << where;
            }
        }
    }
    // Without a minimum count the test would pass even if no plank had been found.
    EXPECT_GT(planks, 10);
}

} // namespace
} // namespace Pups::Testing
