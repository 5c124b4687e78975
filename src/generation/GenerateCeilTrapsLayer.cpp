/*
 * Offers the ceiling tiles that still validate against the default set, then drops those near a
 * starter or a door and those already taken.
 */
#include "generation/GenerateCeilTrapsLayer.h"

namespace KorvanSystem::KS::Builder {

Sequence<Tile&> GenerateCeilTrapsLayer::GetTiles(BuildContext& context, Room& room) {
    for (Tile* tile : Utils::CeilTiles(room)) {
        if (context.ValidateTile(*tile, BuildContext::DEFAULT_SET)) { co_yield *tile; }
    }
}

bool GenerateCeilTrapsLayer::IsValidTile(BuildContext&, Room& room, Tile& tile) {
    if (StarterNear(room, tile)) { return false; }
    // The window is lopsided: for a tile at (5, 4) it covers x 3 to 6 and y 1 to 4.
    for (std::int32_t y = tile.Y - 3; y <= tile.Y; ++y) {
        for (std::int32_t x = tile.X - 2; x <= tile.X + 1; ++x) {
            if (Utils::DoorAt(room, x, y)) { return false; }
        }
    }
    if (SideDoor(room, tile) || !UnderCeil(room, tile)) { return false; }
    if (tile.TileType == TileEnum::StarterPoint || !Utils::IsFree(tile) || tile.Door) { return false; }
    return BaseIsValidTile(room, tile);
}

} // namespace KorvanSystem::KS::Builder
