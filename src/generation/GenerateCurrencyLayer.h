#pragma once

#include "generation/Layers.h"

#include <cstdint>
#include <span>

namespace KorvanSystem::KS::Builder {

/// Diagonal clusters of apples over the open space; about one in ten golden.
class GenerateCurrencyLayer final : public AbstractGenerateObjectsLayer {
public:
    /// Golden when the apple tile's own generator draws below this.
    static constexpr double GOLDEN_CHANCE = 0.10000000149011612;

    Sequence<ActionPtr> Actions(BuildContext& context) override;
    void AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) override;
    void SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) override;

private:
    Room* currentRoom = nullptr;
};

} // namespace KorvanSystem::KS::Builder
