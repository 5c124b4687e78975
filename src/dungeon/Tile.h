#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

/// A door or an object slot of a tile: none or one value, used like
/// std::optional, but the value lives outside the tile. Doors and objects
/// are on few tiles, and a room holds every tile of its grid whatever it
/// carries, so an empty slot costs one pointer instead of the value's room.
template <class T> class TileSlot {
public:
    TileSlot() noexcept = default;
    TileSlot(std::nullopt_t) noexcept {}
    TileSlot(const T& value) : held(std::make_unique<T>(value)) {}
    TileSlot(const std::optional<T>& other) {
        if (other) held = std::make_unique<T>(*other);
    }
    TileSlot(const TileSlot& other) {
        if (other) held = std::make_unique<T>(*other);
    }
    TileSlot(TileSlot&&) noexcept = default;

    TileSlot& operator=(const TileSlot& other) {
        if (this != &other) Assign(other.held.get());
        return *this;
    }
    TileSlot& operator=(TileSlot&&) noexcept = default;
    TileSlot& operator=(std::nullopt_t) noexcept {
        reset();
        return *this;
    }
    TileSlot& operator=(const T& other) {
        Assign(&other);
        return *this;
    }
    TileSlot& operator=(const std::optional<T>& other) {
        Assign(other ? &*other : nullptr);
        return *this;
    }

    bool has_value() const noexcept { return held != nullptr; }
    explicit operator bool() const noexcept { return held != nullptr; }
    T& operator*() noexcept { return *held; }
    const T& operator*() const noexcept { return *held; }
    T* operator->() noexcept { return held.get(); }
    const T* operator->() const noexcept { return held.get(); }
    T& value() {
        if (!held) throw std::bad_optional_access();
        return *held;
    }
    const T& value() const {
        if (!held) throw std::bad_optional_access();
        return *held;
    }
    void reset() noexcept { held.reset(); }
    template <class... Args> T& emplace(Args&&... args) {
        held = std::make_unique<T>(std::forward<Args>(args)...);
        return *held;
    }
    /// A copy as a plain optional.
    operator std::optional<T>() const { return held ? std::optional<T>(*held) : std::nullopt; }

    friend bool operator==(const TileSlot& a, std::nullopt_t) noexcept { return !a; }
    template <class U = T>
    friend auto operator==(const TileSlot& a, const TileSlot& b)
        -> decltype(std::declval<const U&>() == std::declval<const U&>()) {
        return a && b ? *a == *b : !a && !b;
    }
    template <class U = T>
    friend auto operator==(const TileSlot& a, const T& b)
        -> decltype(std::declval<const U&>() == std::declval<const U&>()) {
        return a && *a == b;
    }

private:
    // Reuses the value already held: rewriting a slot allocates nothing.
    void Assign(const T* other) {
        if (other == nullptr) {
            held.reset();
        } else if (held) {
            *held = *other;
        } else {
            held = std::make_unique<T>(*other);
        }
    }

    std::unique_ptr<T> held;
};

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

private:
    friend class Room;
    // Whether the room still holds this tile (a deleted tile keeps its cell
    // in the room's array); kept in what would be padding.
    bool present = true;

public:
    /// At most one door per tile.
    TileSlot<KS::Door> Door;
    /// Column and row in the room's grid (row 0 is the top row).
    std::int32_t X;
    std::int32_t Y;
    TileSlot<TileObject> Platform;
    TileSlot<TileObject> Mob;
    TileSlot<TileObject> Trap;
    TileSlot<TileObject> Props;
};

} // namespace KorvanSystem::KS
