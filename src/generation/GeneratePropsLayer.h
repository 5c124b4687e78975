#pragma once

#include "generation/Layers.h"

#include <cstdint>
#include <span>
#include <vector>

namespace KorvanSystem::KS::Builder {

/// Up to two props per room but the start room; prop 0 is the door key.
class GeneratePropsLayer final : public AbstractGenerateObjectsLayer {
public:
    std::vector<Room*> GetRooms(BuildContext& context) override;
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
    /// Two attempts with three or more candidates; none (and no draw) below three.
    std::int32_t CalcHowMany(BuildContext& context, std::span<TileInfo> tiles) override;
    void AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) override;
    void SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) override;
};

} // namespace KorvanSystem::KS::Builder
