#pragma once

#include "generation/Layers.h"

#include <cstdint>
#include <span>
#include <vector>

namespace KorvanSystem::KS::Builder {

/// Shared shape of the trap layers: every room but the start room, free
/// tile, one trap per unit, the object in the Trap slot.
class AbstractTrapsLayer : public AbstractGenerateObjectsLayer {
public:
    Sequence<ActionPtr> Actions(BuildContext& context) override;
    std::vector<Room*> GetRooms(BuildContext& context) override;
    void AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) override;
    void SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) override;

protected:
    AbstractTrapsLayer(std::int32_t paramsBase, std::int32_t xSize, std::int32_t ySize)
        : paramsBase(paramsBase), xSize(xSize), ySize(ySize) {}

    /// Tiles of the top-middle unit of every sub-room not yet used.
    Sequence<Tile&> TopMiddleUnits(BuildContext& context, Room& room);
    /// The shared test of hanging traps (axes and rocks) with a block of
    /// blockWidth x blockHeight tiles to the right and below.
    bool HangingTrapIsValid(Room& room, Tile& tile, std::int32_t blockWidth, std::int32_t blockHeight) const;
    /// A start point in the tile's column or just below it.
    bool StarterNear(const Room& room, const Tile& tile) const;
    /// A door on the tile just left or just right of it.
    static bool SideDoor(const Room& room, const Tile& tile);
    /// The tile just above it is a Ceil tile.
    static bool UnderCeil(const Room& room, const Tile& tile);

private:
    bool RoomHasHangingTrap(const Room& room) const;

    std::int32_t paramsBase;
    std::int32_t xSize;
    std::int32_t ySize;
    // While the placement loop runs, whether the room it works on holds an
    // axe or rock: the loop's own writes are the only way one appears.
    bool running = false;
    mutable const Room* hangingRoom = nullptr;
    mutable bool hangingFound = false;
};

} // namespace KorvanSystem::KS::Builder
