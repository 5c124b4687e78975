/*
 * Draws its candidates from TopMiddleUnits and accepts those for which HangingTrapIsValid finds a
 * 3 by 3 trap valid.
 */
#include "generation/GenerateAxesTrapsLayer.h"

namespace KorvanSystem::KS::Builder {

Sequence<Tile&> GenerateAxesTrapsLayer::GetTiles(BuildContext& context, Room& room) {
    return TopMiddleUnits(context, room);
}

bool GenerateAxesTrapsLayer::IsValidTile(BuildContext&, Room& room, Tile& tile) {
    return HangingTrapIsValid(room, tile, AXE_SIZE, AXE_SIZE);
}

} // namespace KorvanSystem::KS::Builder
