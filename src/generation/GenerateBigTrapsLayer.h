#pragma once

#include "generation/AbstractTrapsLayer.h"

#include <cstdint>

namespace KorvanSystem::KS::Builder {

/// Big falling rocks; not part of the standard pass order.
class GenerateBigTrapsLayer final : public AbstractTrapsLayer {
public:
    static constexpr std::int32_t SIZE_X = 3;
    static constexpr std::int32_t SIZE_Y = 8;
    static constexpr std::int32_t MIN_ID = 3000;

    GenerateBigTrapsLayer() : AbstractTrapsLayer(MIN_ID, SIZE_X, SIZE_Y) {}
    Sequence<Tile&> GetTiles(BuildContext& context, Room& room) override;
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
};

} // namespace KorvanSystem::KS::Builder
