#pragma once

#include "dungeon/Room.h"
#include "dungeon/Sequence.h"
#include "dungeon/Tile.h"
#include "generation/Random.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KorvanSystem::KS::Builder {

namespace Actions {
class AbstractBuildAction;
}

/// Tiles by identity. Only membership is ever asked, never an order, so the
/// tiles' addresses cannot reach the dungeon. A sorted array: the sets stay
/// small (hundreds) and are asked far more often than they grow.
class TileSet {
public:
    /// True when the tile was not in the set.
    bool Insert(const Tile* tile);
    bool Contains(const Tile* tile) const;
    size_t Size() const { return tiles.size(); }

private:
    std::vector<const Tile*> tiles;
};

/// What the passes of one generation share: rooms, random source, applied
/// build actions and named sets of tiles already used.
class BuildContext {
public:
    /// The set every pass uses.
    static inline const std::string DEFAULT_SET = "default";

    BuildContext();
    BuildContext(const BuildContext&) = delete;
    BuildContext& operator=(const BuildContext&) = delete;

    /// Every action a pass produced on this context, in order; never shortened.
    std::vector<std::shared_ptr<Actions::AbstractBuildAction>> Actions;
    std::shared_ptr<IRandomSource> Random;
    /// The rooms the passes work on; the dungeon (or the attempt) owns them.
    std::vector<Room*> Rooms;
    /// Index into Rooms, -1 for none.
    std::int32_t CurrentRoomIndex = 0;
    Room* FinalRoom = nullptr;
    Room* StartRoom = nullptr;
    /// Named sets of tiles.
    std::map<std::string, TileSet> InvalidTiles;

    /// Rooms[CurrentRoomIndex], or null when the index is -1 or out of range.
    Room* CurrentRoom() const;

    /// Adds the tile to the named set (creating it); true if it was not there.
    bool InvalidateTiles(const Tile& destTile, const std::string& set);
    /// True when the set does not exist or does not hold the tile.
    bool ValidateTile(const Tile& tile, const std::string& set) const;
    /// The room's tiles in SequenceTiles order without those in "default";
    /// tiles invalidated while reading are skipped once reached.
    Sequence<Tile&> GetTiles(Room& room);

private:
    /// The set "default", asked on nearly every tile test.
    TileSet* defaultSet = nullptr;
};

} // namespace KorvanSystem::KS::Builder
