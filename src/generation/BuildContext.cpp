#include "generation/BuildContext.h"

#include "generation/Actions.h"

namespace KorvanSystem::KS::Builder {

BuildContext::BuildContext() : defaultSet(&InvalidTiles[DEFAULT_SET]) {}

Room* BuildContext::CurrentRoom() const {
    if (CurrentRoomIndex < 0 || static_cast<size_t>(CurrentRoomIndex) >= Rooms.size()) {
        return nullptr;
    }
    return Rooms[static_cast<size_t>(CurrentRoomIndex)];
}

bool BuildContext::InvalidateTiles(const Tile& destTile, const std::string& set) {
    if (&set == &DEFAULT_SET) {
        return defaultSet->insert(&destTile).second;
    }
    return InvalidTiles[set].insert(&destTile).second;
}

bool BuildContext::ValidateTile(const Tile& tile, const std::string& set) const {
    if (&set == &DEFAULT_SET) {
        return !defaultSet->contains(&tile);
    }
    const auto it = InvalidTiles.find(set);
    return it == InvalidTiles.end() || !it->second.contains(&tile);
}

Sequence<Tile&> BuildContext::GetTiles(Room& room) {
    for (Tile& tile : room.SequenceTiles()) {
        if (ValidateTile(tile, DEFAULT_SET)) {
            co_yield tile;
        }
    }
}

} // namespace KorvanSystem::KS::Builder
