/*
 * Turns a room's Id, or the Id plus a tile position, into a repeatable 31-bit number by integer
 * mixing alone.
 */
#include "generation/Identity.h"

namespace KorvanSystem::KS::Builder {

namespace {

// The 64-bit finaliser of SplitMix64.
std::uint64_t Mix(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Dropping 33 of the 64 bits leaves 31, so the sign bit of the result is never set.
std::int32_t NonNegative(std::uint64_t z) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(z >> 33)); }

} // namespace

std::int32_t RoomIdentityHash(const Room& room) {
    return NonNegative(Mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(room.Id))));
}

std::int32_t TileIdentityHash(const Room& room, const Tile& tile) {
    // X fills the upper and Y the lower 16 bits: (2, 3) packs to 131075.
    const std::uint64_t place =
        (static_cast<std::uint64_t>(static_cast<std::uint16_t>(tile.X)) << 16) | static_cast<std::uint16_t>(tile.Y);
    return NonNegative(Mix(Mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(room.Id))) ^ place));
}

} // namespace KorvanSystem::KS::Builder
