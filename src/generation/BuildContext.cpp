/*
 * Implements the state the passes share: current room, sets of used tiles and a per-room cache of
 * landing tiles. TileSet finds tiles by linear probing, which relies on Grow to keep free slots.
 */
#include "generation/BuildContext.h"

#include "generation/Actions.h"
#include "generation/Layers.h"

#include <bit>

namespace KorvanSystem::KS::Builder {

bool TileSet::Insert(const Tile* tile) {
    // With 32 slots the 17th tile doubles the table, since 17 * 2 > 32.
    if ((count + 1) * 2 > slots.size()) { Grow(); }
    size_t i = SlotOf(tile);
    for (; slots[i] != nullptr; i = (i + 1) & (slots.size() - 1)) {
        if (slots[i] == tile) { return false; }
    }
    slots[i] = tile;
    ++count;
    return true;
}

void TileSet::Grow() {
    std::vector<const Tile*> old(slots.empty() ? 32 : slots.size() * 2, nullptr);
    old.swap(slots);
    // SlotOf needs the new shift before tiles are placed again: 32 slots give 64 - 5 = 59, leaving
    // the top five bits, 0 to 31.
    shift = 64 - static_cast<unsigned>(std::countr_zero(slots.size()));
    for (const Tile* tile : old) {
        if (tile == nullptr) { continue; }
        size_t i = SlotOf(tile);
        while (slots[i] != nullptr) { i = (i + 1) & (slots.size() - 1); }
        slots[i] = tile;
    }
}

// Map nodes stay put when other sets are added, so this pointer holds as long as "default" is not
// erased.
BuildContext::BuildContext() : defaultSet(&InvalidTiles[DEFAULT_SET]) {}

Room* BuildContext::CurrentRoom() const {
    if (CurrentRoomIndex < 0 || static_cast<size_t>(CurrentRoomIndex) >= Rooms.size()) { return nullptr; }
    return Rooms[static_cast<size_t>(CurrentRoomIndex)];
}

bool BuildContext::InvalidateTiles(const Tile& destTile, const std::string& set) {
    // Compares addresses, not text; an equal string elsewhere goes through the map and reaches the
    // same set.
    if (&set == &DEFAULT_SET) { return defaultSet->Insert(&destTile); }
    return InvalidTiles[set].Insert(&destTile);
}

bool BuildContext::ValidateInNamedSet(const Tile& tile, const std::string& set) const {
    const auto it = InvalidTiles.find(set);
    return it == InvalidTiles.end() || !it->second.Contains(&tile);
}

const std::vector<Tile*>& BuildContext::LandingTiles(Room& room) {
    for (const auto& [known, tiles] : landing) {
        if (known == &room) { return tiles; }
    }
    // Adding another room can reallocate landing, so callers must not keep the reference across
    // such a call.
    return landing.emplace_back(&room, Utils::LandingTiles(room)).second;
}

Sequence<Tile&> BuildContext::GetTiles(Room& room) {
    for (Tile& tile : room.SequenceTiles()) {
        if (ValidateTile(tile, DEFAULT_SET)) { co_yield tile; }
    }
}

} // namespace KorvanSystem::KS::Builder
