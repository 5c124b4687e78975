#pragma once

#include "generation/AbstractTrapsLayer.h"

namespace KorvanSystem::KS::Builder {

/// Ground traps on the landing surface.
class GenerateTrapsLayer final : public AbstractTrapsLayer {
public:
    GenerateTrapsLayer() : AbstractTrapsLayer(0, 1, 1) {}
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
};

} // namespace KorvanSystem::KS::Builder
