#pragma once

#include "dungeon/Room.h"
#include "dungeon/Tile.h"

#include <cstdint>

namespace KorvanSystem::KS::Builder {

// Stand-ins for per-object identity hash codes. They scramble the room's Id
// (and a tile's place in it) with a fixed integer mix: the same dungeon gets
// the same values in every run, while they stay unrelated to the draws of the
// generation random source.

/// A non-negative hash of the room.
std::int32_t RoomIdentityHash(const Room& room);
/// A non-negative hash of the tile of room at its place.
std::int32_t TileIdentityHash(const Room& room, const Tile& tile);

} // namespace KorvanSystem::KS::Builder
