#include "level/KorvanDungeonGenerator.h"

#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "dungeon/Dungeon.h"
#include "dungeon/Room.h"
#include "platform/core/Log.h"

namespace Pups {
namespace KS = KorvanSystem::KS;

namespace {
/// The side a door in a tile of this kind is on; none for other kinds.
std::optional<KS::Door::DirectionEnum> SideOf(KS::TileEnum kind) {
    switch (kind) {
    case KS::TileEnum::Ceil: return KS::Door::DirectionEnum::Top;
    case KS::TileEnum::Floor: return KS::Door::DirectionEnum::Bottom;
    case KS::TileEnum::LeftWall: return KS::Door::DirectionEnum::Left;
    case KS::TileEnum::RightWall: return KS::Door::DirectionEnum::Right;
    default: return std::nullopt;
    }
}

/// The file keeps no door directions either, so every door would read
/// Left and play the same transition. A door takes its direction back
/// from the wall of its twin (the door of the room it leads to with the
/// same link key), the exit door from its own wall.
void RestoreDoorDirections(KS::Dungeon& dungeon) {
    for (const auto& room : dungeon.Rooms())
        for (KS::Tile& tile : room->SequenceTiles()) {
            if (!tile.Door) continue;
            std::optional<KS::Door::DirectionEnum> side;
            if (tile.Door->IsExit()) {
                side = SideOf(tile.TileType);
            } else {
                const std::string key = tile.Door->ToString();
                for (const KS::Tile& other : std::as_const(*tile.Door->RoomB).SequenceTiles())
                    if (other.Door && other.Door->RoomB == room.get() && other.Door->ToString() == key) {
                        side = SideOf(other.TileType);
                        break;
                    }
            }
            if (side) tile.Door->Direction = *side;
        }
}
} // namespace

void KorvanDungeonGenerator::Awake() { EnsureCreated(); }

bool KorvanDungeonGenerator::EnsureCreated() {
    if (created) return LastDungeon != nullptr;
    created = true;
    // A dungeon handed over before waking (tools, tests) is kept as it is.
    if (LastDungeon) return true;
    // The tree of rooms helps whoever debugs the layout, nobody else.
    std::ostringstream tree;
    if (Engine::Log::DebugEnabled()) Trace = &tree;
    try {
        if (ClockTicks)
            Create(*ClockTicks);
        else
            Create();
        Trace = nullptr;
    } catch (const std::exception& e) {
        Trace = nullptr;
        Engine::Log::Error(std::string("The dungeon could not be made: ") + e.what());
        LastDungeon.reset();
        return false;
    }
    if (!tree.str().empty()) Engine::Log::Debug("The dungeon's rooms:\n" + tree.str());
    if (LoadFromAsset && LastDungeon) {
        // The file keeps no room ids, so every room would read 0: every
        // room object would be "Room0" and every door would lead to the
        // first room. Number them by their order in the file, from 1 as
        // the layout generator does.
        std::int32_t id = 1;
        for (const auto& room : LastDungeon->Rooms()) room->Id = id++;
        RestoreDoorDirections(*LastDungeon);
    }
    return LastDungeon != nullptr;
}
} // namespace Pups
