/*
 * Decides which rooms and tiles may receive mobs and props, and writes the chosen object into the
 * tile. Both layers fill in steps of the same placement process: one narrows the rooms, one
 * filters candidate tiles, one adds rules that judge a picked tile against the other candidates,
 * and one stores the object. Placed objects live in the tiles themselves, so rules that look for
 * mobs or props read what earlier placements left there.
 */
#include "generation/ContentLayers.h"
#include "generation/Identity.h"

#include <algorithm>

namespace KorvanSystem::KS::Builder {

namespace {

constexpr std::int32_t PIPE_ID_MIN = 90000;

std::vector<Room*> WithoutStartRoom(std::vector<Room*> rooms, const Room* start) {
    // The list is taken by value, so erasing here leaves the caller's rooms as they were.
    std::erase(rooms, start);
    return rooms;
}

bool IsSideWall(const Tile* tile) {
    return tile != nullptr && (tile->TileType == TileEnum::LeftWall || tile->TileType == TileEnum::RightWall);
}

bool HoldsMob(const Tile& tile) { return tile.Mob.has_value(); }

bool HoldsProps(const Tile& tile) { return tile.Props.has_value(); }

/// Fails when a marked tile of the candidate set is within one row or column of the pick.
bool FarFromMarked(const Tile& pick, std::span<AbstractGenerateObjectsLayer::TileInfo> allTiles,
                   bool (*marked)(const Tile&)) {
    return std::all_of(allTiles.begin(), allTiles.end(),
                       [&](const auto& info) { return !marked(*info.Tile) || Utils::FarFrom(pick, *info.Tile); });
}

bool CarriesDoor(const Tile& tile) { return tile.Door.has_value(); }

// Ids from 90000 up count as pipes: 89999 fails the test and 90000 passes.
bool IsPipe(const Tile& tile) { return tile.Props && tile.Props->Id > PIPE_ID_MIN - 1; }

} // namespace

std::vector<Room*> GenerateMobsLayer::GetRooms(BuildContext& context) {
    return WithoutStartRoom(AbstractGenerateObjectsLayer::GetRooms(context), context.StartRoom);
}

bool GenerateMobsLayer::IsValidTile(BuildContext&, Room& room, Tile& tile) {
    // Doors are looked for at the tile itself and in the three rows before it: for Y = 10, rows
    // 10, 9, 8 and 7.
    for (std::int32_t dy = 0; dy <= 3; ++dy) {
        if (Utils::DoorAt(room, tile.X, tile.Y - dy)) { return false; }
    }
    for (const std::int32_t dx : {-1, 1}) {
        const Tile* side = room.Get(tile.X + dx, tile.Y);
        // A missing neighbour does not rule the tile out.
        if (side != nullptr && (side->Door || IsSideWall(side))) { return false; }
    }
    if (ColumnHasStarter(room, tile.X) || Utils::IsStarterAt(room, tile.X, tile.Y + 1)) { return false; }
    return BaseIsValidTile(room, tile);
}

void GenerateMobsLayer::AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) {
    Tile& pick = *randomTile.Tile;
    // The rules hold references to the tile and the room and a view of the candidates, so all of
    // these must outlive the rule set.
    rules.Add([&pick] { return Utils::IsFree(pick); });
    rules.Add([&pick, allTiles] { return FarFromMarked(pick, allTiles, CarriesDoor); });
    rules.Add([&room, &pick, allTiles] { return OnePerUnit(room, pick, allTiles, HoldsMob); });
}

void GenerateMobsLayer::SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) {
    context.InvalidateTiles(tile, BuildContext::DEFAULT_SET);
    tile.Mob = Tile::TileObject(objectId, objectId);
    tile.Mob->XSize = 1;
    tile.Mob->YSize = 1;
}

std::vector<Room*> GeneratePropsLayer::GetRooms(BuildContext& context) {
    std::vector<Room*> rooms = WithoutStartRoom(context.Rooms, context.StartRoom);
    // Sorting by identity hash frees the room order from the order of context.Rooms, except
    // between equal hashes, which keep their relative order.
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
    // With n = 2 the bounds would be 2 and 1, which Next rejects by throwing; with n = 3 both are
    // 2, so it returns 2 and still consumes one random value.
    return context.Random->Next(2, std::min(2, n - 1));
}

void GeneratePropsLayer::AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) {
    Tile& pick = *randomTile.Tile;
    rules.Add([&pick] { return Utils::IsFree(pick); });
    rules.Add([&pick, allTiles] {
        return FarFromMarked(pick, allTiles, CarriesDoor) && FarFromMarked(pick, allTiles, IsPipe);
    });
    rules.Add([&room, &pick, allTiles] { return OnePerUnit(room, pick, allTiles, HoldsProps); });
}

void GeneratePropsLayer::SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) {
    context.InvalidateTiles(tile, BuildContext::DEFAULT_SET);
    std::int32_t params = objectId;
    if (objectId == 0) {
        // Id 0 gets params 1 in the start room and 0 elsewhere; the null test keeps it at 0 when
        // neither room is set.
        params = context.CurrentRoom() != nullptr && context.CurrentRoom() == context.StartRoom ? 1 : 0;
    }
    tile.Props = Tile::TileObject(objectId, params);
    tile.Props->XSize = 1;
    tile.Props->YSize = 1;
}

} // namespace KorvanSystem::KS::Builder
