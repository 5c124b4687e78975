#include "generation/BuildContext.h"

#include "generation/Actions.h"

#include <algorithm>
#include <functional>

namespace KorvanSystem::KS::Builder {

bool TileSet::Insert(const Tile* tile) {
    const auto it = std::lower_bound(tiles.begin(), tiles.end(), tile, std::less<const Tile*>());
    if (it != tiles.end() && *it == tile) { return false; }
    tiles.insert(it, tile);
    return true;
}

bool TileSet::Contains(const Tile* tile) const {
    return std::binary_search(tiles.begin(), tiles.end(), tile, std::less<const Tile*>());
}

BuildContext::BuildContext() : defaultSet(&InvalidTiles[DEFAULT_SET]) {}

Room* BuildContext::CurrentRoom() const {
    if (CurrentRoomIndex < 0 || static_cast<size_t>(CurrentRoomIndex) >= Rooms.size()) { return nullptr; }
    return Rooms[static_cast<size_t>(CurrentRoomIndex)];
}

bool BuildContext::InvalidateTiles(const Tile& destTile, const std::string& set) {
    if (&set == &DEFAULT_SET) { return defaultSet->Insert(&destTile); }
    return InvalidTiles[set].Insert(&destTile);
}

bool BuildContext::ValidateTile(const Tile& tile, const std::string& set) const {
    if (&set == &DEFAULT_SET) { return !defaultSet->Contains(&tile); }
    const auto it = InvalidTiles.find(set);
    return it == InvalidTiles.end() || !it->second.Contains(&tile);
}

Sequence<Tile&> BuildContext::GetTiles(Room& room) {
    for (Tile& tile : room.SequenceTiles()) {
        if (ValidateTile(tile, DEFAULT_SET)) { co_yield tile; }
    }
}

} // namespace KorvanSystem::KS::Builder
