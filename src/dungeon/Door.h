#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KorvanSystem::KS {

class Room;

/// A passage on a wall tile. A door refers to its rooms without owning them;
/// it knows neither its tile nor its twin on the other side.
class Door {
public:
    /// Side of RoomB at which the traveller arrives (for the exit door: the side
    /// of its own room through which it leads out).
    enum class DirectionEnum : std::int32_t { Top = 0, Right = 1, Bottom = 2, Left = 3 };

    Door() = default;

    /// Door number; kept in the dungeon file, no other use.
    std::int32_t Index = 0;
    /// Room whose tile carries this door.
    Room* RoomA = nullptr;
    /// Room the door leads to; null for the dungeon's exit door.
    Room* RoomB = nullptr;
    DirectionEnum Direction = DirectionEnum::Left;

    /// Link key: "FINAL" for the exit door, otherwise the two rooms' identity
    /// numbers without their first six digits, sorted as text and joined by
    /// "->", so a door and its twin share the key. A missing RoomA (possible
    /// in a loaded file) gives an empty part.
    std::string ToString() const;

    bool IsExit() const noexcept { return RoomB == nullptr; }
};

/// "Top", "Right", "Bottom", "Left"; empty for a value outside the enumeration.
std::string_view ToString(Door::DirectionEnum direction) noexcept;

} // namespace KorvanSystem::KS
