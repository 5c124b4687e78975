#pragma once

#include "dungeon/Room.h"
#include "dungeon/Sequence.h"
#include "dungeon/Tile.h"
#include "generation/Random.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace KorvanSystem::KS::Builder {

namespace Actions {
class AbstractBuildAction;
}

/// Tiles by identity. Only membership is ever asked, never an order, so the
/// tiles' addresses cannot reach the dungeon. An open-addressing hash table:
/// the passes ask it about nearly every tile they consider.
class TileSet {
public:
    /// True when the tile was not in the set.
    bool Insert(const Tile* tile);
    bool Contains(const Tile* tile) const noexcept {
        if (slots.empty()) { return false; }
        for (size_t i = SlotOf(tile);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i] == tile) { return true; }
            if (slots[i] == nullptr) { return false; }
        }
    }
    size_t Size() const { return count; }

private:
    size_t SlotOf(const Tile* tile) const noexcept {
        // Fibonacci hashing: the top bits of the product spread neighbouring addresses.
        return static_cast<size_t>((reinterpret_cast<std::uintptr_t>(tile) * 0x9E3779B97F4A7C15ULL) >> shift);
    }
    void Grow();

    // A power of two in size, at most half full; null marks a free slot.
    std::vector<const Tile*> slots;
    size_t count = 0;
    unsigned shift = 64;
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
    bool ValidateTile(const Tile& tile, const std::string& set) const {
        if (&set == &DEFAULT_SET) { return !defaultSet->Contains(&tile); }
        return ValidateInNamedSet(tile, set);
    }
    /// Utils::LandingTiles of the room, remembered until ForgetLandingTiles:
    /// the passes that only fill object slots ask it for every room, and
    /// none of them changes what a tile stands on.
    const std::vector<Tile*>& LandingTiles(Room& room);
    /// Called whenever kinds or platforms may have changed.
    void ForgetLandingTiles() noexcept { landing.clear(); }

    /// The room's tiles in SequenceTiles order without those in "default";
    /// tiles invalidated while reading are skipped once reached.
    Sequence<Tile&> GetTiles(Room& room);

private:
    bool ValidateInNamedSet(const Tile& tile, const std::string& set) const;

    /// The set "default", asked on nearly every tile test.
    TileSet* defaultSet = nullptr;
    std::vector<std::pair<const Room*, std::vector<Tile*>>> landing;
};

} // namespace KorvanSystem::KS::Builder
