/*
 * Converts tile kinds to and from their names through one table, and formats tile objects as text.
 */
#include "dungeon/Tile.h"

#include <array>

namespace KorvanSystem::KS {

namespace {

// A name's position is its kind's numeric value, so the order must follow TileEnum: index 8 is
// Ceil.
constexpr std::array<std::string_view, TILE_ENUM_COUNT> TILE_ENUM_NAMES = {
    "Empty",         "Floor",          "LeftWall",         "RightWall",
    "CornerTopLeft", "CornerTopRight", "CornerBottomLeft", "CornerBottomRight",
    "Ceil",          "InvisibleWall",  "StarterPoint",
};

} // namespace

std::string_view ToString(TileEnum kind) noexcept {
    const auto value = static_cast<std::int32_t>(kind);
    // Tested while still signed, so a negative value cannot become a huge index.
    if (value < 0 || value >= TILE_ENUM_COUNT) return {};
    return TILE_ENUM_NAMES[static_cast<std::size_t>(value)];
}

std::optional<TileEnum> TileEnumFromString(std::string_view name) noexcept {
    for (std::size_t i = 0; i < TILE_ENUM_NAMES.size(); ++i) {
        if (TILE_ENUM_NAMES[i] == name) return static_cast<TileEnum>(i);
    }
    return std::nullopt;
}

std::string Tile::TileObject::ToString() const { return std::to_string(Id) + "[P=" + std::to_string(Params) + "]"; }

} // namespace KorvanSystem::KS
