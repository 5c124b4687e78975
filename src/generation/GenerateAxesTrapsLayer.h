#pragma once

#include "generation/AbstractTrapsLayer.h"

#include <cstdint>

namespace KorvanSystem::KS::Builder {

/// One swinging axe per room, hung under the ceiling.
class GenerateAxesTrapsLayer final : public AbstractTrapsLayer {
public:
    static constexpr std::int32_t AXE_SIZE = 3;
    static constexpr std::int32_t MIN_ID = 2000;

    GenerateAxesTrapsLayer() : AbstractTrapsLayer(MIN_ID, AXE_SIZE, AXE_SIZE) {}
    Sequence<Tile&> GetTiles(BuildContext& context, Room& room) override;
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
};

} // namespace KorvanSystem::KS::Builder
