#pragma once

#include "generation/Layers.h"

#include <cstdint>
#include <span>

namespace KorvanSystem::KS::Builder {

/// One teleport log sunk into the top floor row of the start room (the
/// arrival log, at column 8 when it can) and of every dead-end room.
class GeneratePipesLayer final : public AbstractGenerateObjectsLayer {
public:
    /// Prop ids from here up are logs; the props pass keeps away from them.
    static constexpr std::int32_t PIPE_ID_BASE = 90000;

    Sequence<ActionPtr> Actions(BuildContext& context) override;
    bool IsValidTile(BuildContext& context, Room& room, Tile& tile) override;
    void AddRules(Ruleset&, TileInfo&, std::span<TileInfo>, Room&) override {}
    void SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) override;
    /// A log replaces the floor it sinks into.
    bool KeepsLandingSurface() const override { return false; }
};

} // namespace KorvanSystem::KS::Builder
