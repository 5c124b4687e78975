/*
 * Shares the TopMiddleUnits candidates and the HangingTrapIsValid test, applied here to a
 * footprint 3 wide and 8 high.
 */
#include "generation/GenerateBigTrapsLayer.h"

namespace KorvanSystem::KS::Builder {

Sequence<Tile&> GenerateBigTrapsLayer::GetTiles(BuildContext& context, Room& room) {
    return TopMiddleUnits(context, room);
}

bool GenerateBigTrapsLayer::IsValidTile(BuildContext&, Room& room, Tile& tile) {
    return HangingTrapIsValid(room, tile, SIZE_X, SIZE_Y);
}

} // namespace KorvanSystem::KS::Builder
