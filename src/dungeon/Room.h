#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "dungeon/Sequence.h"
#include "dungeon/Tile.h"

namespace KorvanSystem::KS {

/// A rectangular grid of tiles built of 11 x 11-tile cells, plus the tiles at
/// which doors may be placed. Row 0 is the top (ceiling side), row Height - 1
/// the bottom (floor side). A room owns its tiles; doors elsewhere point at it,
/// so it never moves: keep rooms in std::unique_ptr.
class Room {
public:
    /// Also used by the layout generator as the direction of a neighbouring cell.
    enum class WallEnum : std::int32_t { Left = 0, Right = 1, Ceil = 2, Floor = 3 };

    static constexpr std::int32_t MIN_WIDTH = 11;
    static constexpr std::int32_t MIN_HEIGHT = 11;
    /// Side of a cell of the world grid, in tiles.
    static constexpr std::int32_t CELL_SIZE = 11;

    /// All tiles present and Empty, no anchors. Throws std::invalid_argument
    /// "Dimensione minima non rispettata." when a side is below 11.
    Room(std::int32_t width, std::int32_t height);
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    /// Set by the layout generator; 0 for rooms read from a file.
    std::int32_t Id = 0;
    /// Top-left cell on the world grid.
    std::int32_t X = 0;
    std::int32_t Y = 0;
    /// Links from the start room along the generation tree.
    std::int32_t Depth = 0;
    const std::int32_t Width;
    const std::int32_t Height;
    /// Tiles of this room's grid at which a door may be placed, in order.
    /// DeleteTile drops a deleted tile from this list, so it never dangles.
    std::vector<Tile*> DoorsAnchors;

    /// Fixed for the room's lifetime, distinct between live rooms, at least
    /// seven decimal digits; the digits after the sixth are the room's creation
    /// serial within the process, so runs that create rooms in the same order
    /// get the same numbers.
    std::int64_t IdentityNumber() const noexcept { return identity; }

    /// The tile at (x, y); null outside the grid or where the tile was deleted.
    /// Inline: the generator's passes call it for nearly every decision.
    Tile* Get(std::int32_t x, std::int32_t y) noexcept { return const_cast<Tile*>(std::as_const(*this).Get(x, y)); }
    const Tile* Get(std::int32_t x, std::int32_t y) const noexcept {
        if (x < 0 || y < 0 || x >= Width || y >= Height) return nullptr;
        const Tile& cell = tiles[CellIndex(x, y)];
        return cell.present ? &cell : nullptr;
    }

    /// Empties cell (x, y); the caller passes coordinates inside the grid
    /// (outside it throws std::out_of_range). The tile is destroyed: a
    /// reference to it, such as the one a sequence just yielded, must not be
    /// used afterwards.
    void DeleteTile(std::int32_t x, std::int32_t y);

    // The sequences below are lazy: they read the grid as they advance, so a
    // tile deleted before the iteration reaches its cell is not produced. The
    // room must outlive the sequence.

    /// Bottom row first (y = Height - 1 .. 0), each row left to right.
    Sequence<Tile&> SequenceTiles();
    Sequence<const Tile&> SequenceTiles() const;

    /// Left: column 0, top to bottom. Right: column Width - 1, top to bottom.
    /// Ceil: the bottom row (y = Height - 1), left to right. Floor: the top row
    /// (y = 0), left to right. Ceil and Floor name the wall the door of the
    /// neighbouring room sits on, hence the swap.
    Sequence<Tile&> Wall(WallEnum wall);
    Sequence<const Tile&> Wall(WallEnum wall) const;

    /// A new list: the anchors whose kind matches (Left -> LeftWall,
    /// Right -> RightWall, Ceil -> Ceil, Floor -> Floor); none for a value
    /// outside the enumeration.
    std::optional<std::vector<Tile*>> FindAnchors(WallEnum dir) const;

    /// Numbers of the cells whose bottom-left tile exists. Cells are numbered
    /// row by row from the bottom cell row, left to right; skipped cells still
    /// take their number.
    Sequence<std::int32_t> SubRoomsIndexes() const;

    /// The 3 x 3 block (ux, uy), each 0..2, of a cell, bottom row first. The
    /// cell row here is subRoomIndex / (Width / 11) counted from the top, unlike
    /// SubRoomsIndexes; the two agree for rooms one cell high.
    Sequence<Tile&> Unit(std::int32_t subRoomIndex, std::int32_t ux, std::int32_t uy);
    Sequence<const Tile&> Unit(std::int32_t subRoomIndex, std::int32_t ux, std::int32_t uy) const;

    /// Calls f on the tiles Unit would yield, in the same order and reading
    /// the grid as it goes, without a sequence: for loops that walk many units.
    template <class F> void ForEachUnitTile(std::int32_t subRoomIndex, std::int32_t ux, std::int32_t uy, F f) {
        const UnitBox box = UnitBounds(subRoomIndex, ux, uy);
        for (std::int64_t y = box.Top + 3; y > box.Top; --y) {
            for (std::int64_t x = box.Left; x < box.Left + 3; ++x) {
                if (x < 0 || y < 0 || x >= Width || y >= Height) continue;
                if (Tile* tile = Get(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) f(*tile);
            }
        }
    }

    /// The first column and the row above the first row of a unit's block;
    /// 64-bit so that absurd arguments give an empty block instead of overflow.
    struct UnitBox {
        std::int64_t Left;
        std::int64_t Top;
    };
    UnitBox UnitBounds(std::int32_t subRoomIndex, std::int32_t ux, std::int32_t uy) const noexcept {
        const std::int64_t cols = Width / CELL_SIZE;
        return {std::int64_t{ux} * 3 + (subRoomIndex % cols) * CELL_SIZE + 1,
                std::int64_t{uy} * 3 + (subRoomIndex / cols) * CELL_SIZE};
    }

private:
    std::size_t CellIndex(std::int32_t x, std::int32_t y) const noexcept {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x);
    }

    std::int64_t identity;
    // Every cell holds its tile, deleted or not: one array, no per-cell
    // indirection; a deleted tile is only marked.
    std::vector<Tile> tiles;
};

/// "Left", "Right", "Ceil", "Floor"; empty for a value outside the enumeration.
std::string_view ToString(Room::WallEnum wall) noexcept;

} // namespace KorvanSystem::KS
