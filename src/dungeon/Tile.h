#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dungeon/Door.h"

namespace KorvanSystem::KS {

/// Kind of a tile. One byte in the dungeon file.
enum class TileEnum : std::int32_t {
    Empty = 0,
    Floor = 1,
    LeftWall = 2,
    RightWall = 3,
    CornerTopLeft = 4,
    CornerTopRight = 5,
    CornerBottomLeft = 6,
    CornerBottomRight = 7,
    Ceil = 8,
    InvisibleWall = 9,
    StarterPoint = 10,
};

inline constexpr int TILE_ENUM_COUNT = 11;

/// The kind's name ("CornerTopLeft"), used as the tile's label; empty for a
/// value outside the enumeration.
std::string_view ToString(TileEnum kind) noexcept;
/// The kind with that name, or none.
std::optional<TileEnum> TileEnumFromString(std::string_view name) noexcept;

/// One cell of a room's grid. Plain data: every field is read and written
/// directly. The tile owns its door and the objects in its four slots.
class Tile {
public:
    /// Something a generation pass placed on a tile; which object it is depends
    /// on the slot and the Id / Params band of the writing layer.
    struct TileObject {
        TileObject(std::int32_t id, std::int32_t params) noexcept : Id(id), Params(params) {}

        std::int32_t Id;
        /// Footprint in tiles; the writing layer sets it.
        std::int32_t XSize = 0;
        std::int32_t YSize = 0;
        std::int32_t Params;

        /// Diagnostic text: "7[P=2007]".
        std::string ToString() const;

        bool operator==(const TileObject&) const = default;
    };

    /// An Empty tile at (x, y) with no door and empty slots.
    Tile(std::int32_t x, std::int32_t y) noexcept : X(x), Y(y) {}

    TileEnum TileType = TileEnum::Empty;
    /// At most one door per tile.
    std::optional<KS::Door> Door;
    /// Column and row in the room's grid (row 0 is the top row).
    std::int32_t X;
    std::int32_t Y;
    std::optional<TileObject> Platform;
    std::optional<TileObject> Mob;
    std::optional<TileObject> Trap;
    std::optional<TileObject> Props;
};

} // namespace KorvanSystem::KS
