/*
 * Narrows the trap candidates to tiles clear of doors and start points, then applies the base
 * test.
 */
#include "generation/GenerateTrapsLayer.h"

namespace KorvanSystem::KS::Builder {

bool GenerateTrapsLayer::IsValidTile(BuildContext&, Room& room, Tile& tile) {
    // Seven rows of the tile's own column are checked, so row 10 looks at rows 7 to 13.
    for (std::int32_t dy = -3; dy <= 3; ++dy) {
        if (Utils::DoorAt(room, tile.X, tile.Y + dy)) { return false; }
    }
    if (SideDoor(room, tile) || StarterNear(room, tile)) { return false; }
    return BaseIsValidTile(room, tile);
}

} // namespace KorvanSystem::KS::Builder
