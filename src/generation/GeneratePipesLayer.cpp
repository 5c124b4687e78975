/*
 * Collects the start room and the rooms with fewer than two door tiles, then replaces one tile of
 * each room's topmost floor row with a log. Candidates are the valid landing tiles directly above
 * that row, and one random draw picks among them. A room with no floor or no candidate gets no log
 * and uses no draw.
 */
#include "generation/GeneratePipesLayer.h"

#include <algorithm>
#include <limits>

namespace KorvanSystem::KS::Builder {

namespace {

constexpr std::int32_t ARRIVAL_COLUMN = 8;

std::int32_t CountDoorTiles(Room& room) {
    std::int32_t doors = 0;
    Utils::ForEachTile(room, [&doors](const Tile& tile) { doors += tile.Door ? 1 : 0; });
    return doors;
}

} // namespace

bool GeneratePipesLayer::IsValidTile(BuildContext&, Room& room, Tile& tile) {
    if (Utils::IsStarterAt(room, tile.X, tile.Y + 1)) { return false; }
    return BaseIsValidTile(room, tile);
}

void GeneratePipesLayer::SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) {
    context.InvalidateTiles(tile, BuildContext::DEFAULT_SET);
    tile.Props = Tile::TileObject(objectId + PIPE_ID_BASE, objectId);
    tile.Props->XSize = 1;
    tile.Props->YSize = 1;
}

Sequence<ActionPtr> GeneratePipesLayer::Actions(BuildContext& context) {
    ObjectId = 0;
    std::vector<Room*> rooms;
    if (context.StartRoom != nullptr) { rooms.push_back(context.StartRoom); }
    for (Room* room : GetRooms(context)) {
        // The start room is already in the list whatever its door count; leaving it out here keeps
        // it from getting a second log.
        if (room != context.StartRoom && CountDoorTiles(*room) < 2) { rooms.push_back(room); }
    }
    std::vector<Tile*> candidates;
    for (Room* room : rooms) {
        std::int32_t minY = std::numeric_limits<std::int32_t>::max();
        Utils::ForEachTile(*room, [&minY](const Tile& tile) {
            if (tile.TileType == TileEnum::Floor) { minY = std::min(minY, tile.Y); }
        });
        // A room without any floor has no row to sink a log into.
        if (minY == std::numeric_limits<std::int32_t>::max()) { continue; }
        candidates.clear();
        for (Tile* tile : Utils::LandingTiles(*room)) {
            // If the topmost floor row is 8, only landing tiles at y 7 pass, and the log goes to y
            // 8 in the same column.
            if (IsValidTile(context, *room, *tile) && !tile->Platform && tile->Y + 1 == minY) {
                candidates.push_back(tile);
            }
        }
        const bool isStart = room == context.StartRoom;
        // Narrows the choice only when the arrival column has a valid candidate; otherwise the
        // start room's log may take any column left.
        if (isStart &&
            std::any_of(candidates.begin(), candidates.end(), [](const Tile* t) { return t->X == ARRIVAL_COLUMN; })) {
            std::erase_if(candidates, [](const Tile* t) { return t->X != ARRIVAL_COLUMN; });
        }
        if (candidates.empty()) { continue; }
        const auto i = static_cast<size_t>(context.Random->Next(0, static_cast<std::int32_t>(candidates.size()) - 1));
        Tile& floor = *room->Get(candidates[i]->X, candidates[i]->Y + 1);
        // The id comes from this 0 or 1, giving 90000 in the start room and 90001 elsewhere;
        // ObjectId merely counts the logs.
        SetObjectIdOnTile(context, floor, isStart ? 0 : 1);
        floor.TileType = TileEnum::Empty;
        ++ObjectId;
    }
    co_return;
}

} // namespace KorvanSystem::KS::Builder
