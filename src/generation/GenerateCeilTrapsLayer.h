/*
 * Gives the base class a one by one footprint and the minimum id 1500, and overrides only where
 * the candidates come from and which of them are accepted.
 */
#pragma once

#include "generation/AbstractTrapsLayer.h"

#include <cstdint>

namespace KorvanSystem::KS::Builder {

/// Traps hanging from the ceiling tiles.
class GenerateCeilTrapsLayer final : public AbstractTrapsLayer {
public:
    static constexpr std::int32_t TRAP_SIZE = 1;
    static constexpr std::int32_t MIN_TRAP_ID = 1500;

    GenerateCeilTrapsLayer() : AbstractTrapsLayer(MIN_TRAP_ID, TRAP_SIZE, TRAP_SIZE) {}
    Sequence<Tile&> GetTiles(BuildContext& context, Room& room) override;
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
};

} // namespace KorvanSystem::KS::Builder
