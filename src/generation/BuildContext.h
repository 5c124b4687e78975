#pragma once

#include "dungeon/Room.h"
#include "dungeon/Sequence.h"
#include "dungeon/Tile.h"
#include "generation/Random.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <string>
#include <vector>

namespace KorvanSystem::KS::Builder {

namespace Actions {
class AbstractBuildAction;
}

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
    /// Sets of tiles by identity. Only membership is ever asked, never an
    /// order, so the tiles' addresses cannot reach the dungeon.
    std::map<std::string, std::unordered_set<const Tile*>> InvalidTiles;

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
    std::unordered_set<const Tile*>* defaultSet = nullptr;
};

} // namespace KorvanSystem::KS::Builder
