#pragma once

#include "generation/Layers.h"

#include <cstdint>
#include <span>
#include <vector>

namespace KorvanSystem::KS::Builder {

/// Enemies on the ground of every room but the start room, one per unit.
class GenerateMobsLayer final : public AbstractGenerateObjectsLayer {
public:
    std::vector<Room*> GetRooms(BuildContext& context) override;
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
    void AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) override;
    void SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) override;
};

} // namespace KorvanSystem::KS::Builder
