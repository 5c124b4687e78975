/*
 * Supplies the parts that the inherited Actions needs for mobs: the rooms and tiles that qualify,
 * the rules for a drawn tile, and the writing of the mob itself.
 */
#include "generation/GenerateMobsLayer.h"

#include <vector>

namespace KorvanSystem::KS::Builder {

namespace {

bool IsSideWall(const Tile* tile) {
    return tile != nullptr && (tile->TileType == TileEnum::LeftWall || tile->TileType == TileEnum::RightWall);
}

bool HoldsMob(const Tile& tile) { return tile.Mob.has_value(); }

} // namespace

std::vector<Room*> GenerateMobsLayer::GetRooms(BuildContext& context) {
    std::vector<Room*> rooms = AbstractGenerateObjectsLayer::GetRooms(context);
    std::erase(rooms, context.StartRoom);
    return rooms;
}

bool GenerateMobsLayer::IsValidTile(BuildContext&, Room& room, Tile& tile) {
    // Covers the tile and the three above it, so for y 9 the rows 9 to 6: no mob stands in a door
    // or close below one.
    for (std::int32_t dy = 0; dy <= 3; ++dy) {
        if (Utils::DoorAt(room, tile.X, tile.Y - dy)) { return false; }
    }
    for (const std::int32_t dx : {-1, 1}) {
        const Tile* side = room.Get(tile.X + dx, tile.Y);
        if (side != nullptr && (side->Door || IsSideWall(side))) { return false; }
    }
    if (ColumnHasStarter(room, tile.X) || Utils::IsStarterAt(room, tile.X, tile.Y + 1)) { return false; }
    return BaseIsValidTile(room, tile);
}

void GenerateMobsLayer::AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) {
    Tile& pick = *randomTile.Tile;
    rules.Add([&pick] { return Utils::IsFree(pick); });
    rules.Add([this, &pick, allTiles] { return FarFromMarked(pick, allTiles, Utils::CarriesDoor); });
    // Works because SetObjectIdOnTile fills tile.Mob at once, so HoldsMob sees the mobs placed by
    // earlier picks.
    rules.Add([this, &room, &pick, allTiles] { return OnePerUnit(room, pick, allTiles, HoldsMob); });
}

void GenerateMobsLayer::SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) {
    context.InvalidateTiles(tile, BuildContext::DEFAULT_SET);
    tile.Mob = Tile::TileObject(objectId, objectId);
    tile.Mob->XSize = 1;
    tile.Mob->YSize = 1;
}

} // namespace KorvanSystem::KS::Builder
