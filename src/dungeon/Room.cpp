/*
 * Builds a room's tile grid, marks tiles as deleted and walks the grid in several orders. The
 * constructor fills the array once and it never grows afterwards, so the Tile pointers kept in
 * DoorsAnchors stay valid. DeleteTile changes a cell in place, and the walks skip it because they
 * fetch tiles through Get, which returns null for a deleted one.
 */
#include "dungeon/Room.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace KorvanSystem::KS {

namespace {

// One counter for the process: numbers depend only on how many rooms were made
// before, so the same run makes the same numbers.
std::atomic<std::int64_t> nextRoomSerial{1};

// "100000" followed by the serial's digits: at least seven digits, and the
// part the link key keeps (after the sixth digit) is the serial itself.
std::int64_t MakeIdentity(std::int64_t serial) {
    // scale becomes the smallest power of ten above the serial, at least 10, which leaves exactly
    // the room its digits need. Serial 7 gives 100000 * 10 + 7 = 1000007; serial 10 moves on to
    // scale 100 and gives 10000010.
    std::int64_t scale = 10;
    while (scale <= serial) scale *= 10;
    return 100000 * scale + serial;
}

} // namespace

Room::Room(std::int32_t width, std::int32_t height)
    : Width(width), Height(height), identity(MakeIdentity(nextRoomSerial.fetch_add(1, std::memory_order_relaxed))) {
    // The check comes before the casts below, where a negative side would turn into a huge size.
    // The serial is already drawn by then, so a refused room still uses one up.
    if (width < MIN_WIDTH || height < MIN_HEIGHT) throw std::invalid_argument("Dimensione minima non rispettata.");
    tiles.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) tiles.emplace_back(x, y);
    }
}

void Room::DeleteTile(std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= Width || y >= Height) throw std::out_of_range("DeleteTile outside the room's grid");
    Tile& cell = tiles[CellIndex(x, y)];
    if (!cell.present) return;
    // Anchors are matched by address, which the reset below does not change.
    std::erase(DoorsAnchors, &cell);
    // What the tile carried goes with it.
    cell = Tile(x, y);
    // Must follow the assignment, since a new Tile starts out present.
    cell.present = false;
}

namespace {

// Coroutine bodies shared by the const and non-const members; RoomT is Room or
// const Room and TileT the matching Tile type.
template <class TileT, class RoomT> Sequence<TileT&> SequenceOf(RoomT& room) {
    for (std::int32_t y = room.Height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < room.Width; ++x) {
            if (TileT* tile = room.Get(x, y)) co_yield *tile;
        }
    }
}

template <class TileT, class RoomT> Sequence<TileT&> WallOf(RoomT& room, Room::WallEnum wall) {
    switch (wall) {
    case Room::WallEnum::Left:
    case Room::WallEnum::Right: {
        const std::int32_t x = wall == Room::WallEnum::Left ? 0 : room.Width - 1;
        for (std::int32_t y = 0; y < room.Height; ++y) {
            if (TileT* tile = room.Get(x, y)) co_yield *tile;
        }
        break;
    }
    case Room::WallEnum::Ceil:
    case Room::WallEnum::Floor: {
        const std::int32_t y = wall == Room::WallEnum::Ceil ? room.Height - 1 : 0;
        for (std::int32_t x = 0; x < room.Width; ++x) {
            if (TileT* tile = room.Get(x, y)) co_yield *tile;
        }
        break;
    }
    }
}

template <class TileT, class RoomT>
Sequence<TileT&> UnitOf(RoomT& room, std::int32_t subRoomIndex, std::int32_t ux, std::int32_t uy) {
    // In a room 22 wide, cell 3 with ux 2 and uy 1 gives Left 2 * 3 + 11 + 1 = 18 and Top 3 + 11 =
    // 14, so the block covers columns 18 to 20 and rows 17 up to 15.
    const Room::UnitBox box = room.UnitBounds(subRoomIndex, ux, uy);
    const std::int64_t sx = box.Left;
    const std::int64_t sy = box.Top;
    for (std::int64_t y = sy + 3; y > sy; --y) {
        for (std::int64_t x = sx; x < sx + 3; ++x) {
            // Tested in 64 bits, before the casts to 32 bits could wrap an outside position into
            // the grid.
            if (x < 0 || y < 0 || x >= room.Width || y >= room.Height) continue;
            if (TileT* tile = room.Get(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) co_yield *tile;
        }
    }
}

} // namespace

Sequence<Tile&> Room::SequenceTiles() { return SequenceOf<Tile>(*this); }
Sequence<const Tile&> Room::SequenceTiles() const { return SequenceOf<const Tile>(*this); }

Sequence<Tile&> Room::Wall(WallEnum wall) { return WallOf<Tile>(*this, wall); }
Sequence<const Tile&> Room::Wall(WallEnum wall) const { return WallOf<const Tile>(*this, wall); }

Sequence<Tile&> Room::Unit(std::int32_t subRoomIndex, std::int32_t ux, std::int32_t uy) {
    return UnitOf<Tile>(*this, subRoomIndex, ux, uy);
}
Sequence<const Tile&> Room::Unit(std::int32_t subRoomIndex, std::int32_t ux, std::int32_t uy) const {
    return UnitOf<const Tile>(*this, subRoomIndex, ux, uy);
}

std::optional<std::vector<Tile*>> Room::FindAnchors(WallEnum dir) const {
    TileEnum kind;
    switch (dir) {
    case WallEnum::Left: kind = TileEnum::LeftWall; break;
    case WallEnum::Right: kind = TileEnum::RightWall; break;
    case WallEnum::Ceil: kind = TileEnum::Ceil; break;
    case WallEnum::Floor: kind = TileEnum::Floor; break;
    default: return std::nullopt;
    }
    // No matching anchor gives an empty list, not nullopt; matches keep the order of DoorsAnchors.
    std::vector<Tile*> found;
    for (Tile* anchor : DoorsAnchors) {
        if (anchor->TileType == kind) found.push_back(anchor);
    }
    return found;
}

Sequence<std::int32_t> Room::SubRoomsIndexes() const {
    std::int32_t index = 0;
    // A 22 x 22 room probes (0, 21), (11, 21), (0, 10) and (11, 10); with (11, 21) deleted it
    // yields 0, 2, 3.
    for (std::int32_t y = Height - 1; y >= 0; y -= CELL_SIZE) {
        for (std::int32_t x = 0; x < Width; x += CELL_SIZE) {
            if (Get(x, y) != nullptr) co_yield index;
            ++index;
        }
    }
}

std::string_view ToString(Room::WallEnum wall) noexcept {
    switch (wall) {
    case Room::WallEnum::Left: return "Left";
    case Room::WallEnum::Right: return "Right";
    case Room::WallEnum::Ceil: return "Ceil";
    case Room::WallEnum::Floor: return "Floor";
    }
    return {};
}

} // namespace KorvanSystem::KS
