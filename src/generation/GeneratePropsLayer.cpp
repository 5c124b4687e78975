/*
 * Supplies the choices the base placement loop asks for when it puts props on landing tiles: room
 * order, candidate filter, number of attempts, rules for a pick and the write to the tile. The
 * loop's object number runs on from room to room, so the room order decides where prop 0 ends up.
 */
#include "generation/GeneratePropsLayer.h"

#include "generation/GeneratePipesLayer.h"
#include "generation/Identity.h"

#include <algorithm>
#include <vector>

namespace KorvanSystem::KS::Builder {

namespace {

bool HoldsProps(const Tile& tile) { return tile.Props.has_value(); }

bool IsPipe(const Tile& tile) { return tile.Props && tile.Props->Id >= GeneratePipesLayer::PIPE_ID_BASE; }

} // namespace

std::vector<Room*> GeneratePropsLayer::GetRooms(BuildContext& context) {
    std::vector<Room*> rooms = context.Rooms;
    std::erase(rooms, context.StartRoom);
    // Sorts a copy, so context.Rooms keeps its order. Rooms with equal hashes stay in list order,
    // which keeps the result repeatable.
    std::stable_sort(rooms.begin(), rooms.end(),
                     [](const Room* a, const Room* b) { return RoomIdentityHash(*a) < RoomIdentityHash(*b); });
    return rooms;
}

bool GeneratePropsLayer::IsValidTile(BuildContext&, Room& room, Tile& tile) {
    if (tile.TileType == TileEnum::StarterPoint || tile.Props) { return false; }
    return BaseIsValidTile(room, tile);
}

std::int32_t GeneratePropsLayer::CalcHowMany(BuildContext& context, std::span<TileInfo> tiles) {
    const auto n = static_cast<std::int32_t>(tiles.size());
    // Below three candidates the count's range would be empty: no props.
    if (n < 3) { return 0; }
    // With five candidates this is Next(2, 2), so a larger surface brings no more attempts.
    return context.Random->Next(2, std::min(2, n - 1));
}

void GeneratePropsLayer::AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) {
    Tile& pick = *randomTile.Tile;
    rules.Add([&pick] { return Utils::IsFree(pick); });
    rules.Add([this, &pick, allTiles] {
        return FarFromMarked(pick, allTiles, Utils::CarriesDoor) && FarFromMarked(pick, allTiles, IsPipe);
    });
    // Props placed earlier in this room count at once, because HoldsProps reads the tile as it is
    // now.
    rules.Add([this, &room, &pick, allTiles] { return OnePerUnit(room, pick, allTiles, HoldsProps); });
}

void GeneratePropsLayer::SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) {
    context.InvalidateTiles(tile, BuildContext::DEFAULT_SET);
    std::int32_t params = objectId;
    // Object 0 stores a start-room flag as its second value; others repeat their number, so object
    // 3 becomes TileObject(3, 3).
    if (objectId == 0) {
        params = context.CurrentRoom() != nullptr && context.CurrentRoom() == context.StartRoom ? 1 : 0;
    }
    tile.Props = Tile::TileObject(objectId, params);
    tile.Props->XSize = 1;
    tile.Props->YSize = 1;
}

} // namespace KorvanSystem::KS::Builder
