#include "dungeon/Door.h"

#include <utility>

#include "dungeon/Room.h"

namespace KorvanSystem::KS {

namespace {

// A file may hold a door with RoomB but no RoomA; it gets an empty part
// rather than making a text form fail.
std::string KeyPart(const Room* room) {
    if (room == nullptr) return {};
    std::string text = std::to_string(room->IdentityNumber());
    return text.size() > 6 ? text.substr(6) : std::string();
}

} // namespace

std::string Door::ToString() const {
    if (RoomB == nullptr) return "FINAL";
    std::string a = KeyPart(RoomA);
    std::string b = KeyPart(RoomB);
    if (b < a) std::swap(a, b);
    return a + "->" + b;
}

std::string_view ToString(Door::DirectionEnum direction) noexcept {
    switch (direction) {
    case Door::DirectionEnum::Top: return "Top";
    case Door::DirectionEnum::Right: return "Right";
    case Door::DirectionEnum::Bottom: return "Bottom";
    case Door::DirectionEnum::Left: return "Left";
    }
    return {};
}

} // namespace KorvanSystem::KS
