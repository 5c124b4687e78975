#include "level/KorvanDungeonGenerator.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "dungeon/Dungeon.h"
#include "dungeon/DungeonFile.h"
#include "dungeon/Room.h"
#include "generation/DungeonGenerator.h"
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
/// from the wall of its twin (the door of the room it leads to, leading
/// back, with the same link key), the exit door from its own wall. The
/// twins are indexed once: a file may hold a door on every tile.
void RestoreDoorDirections(KS::Dungeon& dungeon) {
    // (room of the door, room it leads to, link key) -> the wall of the
    // first such door in tile order (none when that tile is no wall).
    std::map<std::tuple<const KS::Room*, const KS::Room*, std::string>, std::optional<KS::Door::DirectionEnum>> sides;
    for (const auto& room : dungeon.Rooms())
        for (const KS::Tile& tile : std::as_const(*room).SequenceTiles())
            if (tile.Door && !tile.Door->IsExit())
                sides.try_emplace({room.get(), tile.Door->RoomB, tile.Door->ToString()}, SideOf(tile.TileType));
    for (const auto& room : dungeon.Rooms())
        for (KS::Tile& tile : room->SequenceTiles()) {
            if (!tile.Door) continue;
            std::optional<KS::Door::DirectionEnum> side;
            if (tile.Door->IsExit()) {
                side = SideOf(tile.TileType);
            } else {
                const auto twin = sides.find({tile.Door->RoomB, room.get(), tile.Door->ToString()});
                if (twin != sides.end()) side = twin->second;
            }
            if (side) tile.Door->Direction = *side;
        }
}

/// Object sizes come from the file as any int32; the pieces and colliders
/// made from them must stay within the room (a platform of two billion
/// pieces never finishes loading). Cut to the tiles between the object and
/// the room's right edge, and to the room's height; returns how many were cut.
std::size_t FitObjectsToRooms(KS::Dungeon& dungeon) {
    std::size_t cut = 0;
    auto fit = [&cut](std::int32_t& size, std::int32_t room) {
        const std::int32_t fitted = std::clamp(size, 0, std::max(room, 0));
        if (fitted == size) return;
        size = fitted;
        ++cut;
    };
    for (const auto& room : dungeon.Rooms())
        for (KS::Tile& tile : room->SequenceTiles())
            for (auto* slot : {&tile.Platform, &tile.Mob, &tile.Props, &tile.Trap})
                if (*slot) {
                    fit((*slot)->XSize, room->Width - tile.X);
                    fit((*slot)->YSize, room->Height);
                }
    return cut;
}
} // namespace

void KorvanDungeonGenerator::RequirePlayable(const std::vector<std::uint8_t>& bytes) {
    static_assert(MAX_PLAYED_ROOM_SIDE == KS::Builder::AbstractDungeonGenerator::WORLD_SIZE * KS::Room::CELL_SIZE);
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    const KS::DungeonFileReader file(stream);
    const auto& rooms = file.Header();
    if (rooms.size() > MAX_PLAYED_ROOMS)
        throw std::runtime_error(std::to_string(rooms.size()) + " rooms, more than the " +
                                 std::to_string(MAX_PLAYED_ROOMS) + " a played dungeon may hold");
    for (const KS::RoomEntry& room : rooms)
        if (room.Width > MAX_PLAYED_ROOM_SIDE || room.Height > MAX_PLAYED_ROOM_SIDE)
            throw std::runtime_error("room " + std::to_string(room.Key) + " is " + std::to_string(room.Width) + " x " +
                                     std::to_string(room.Height) + " tiles, more than the " +
                                     std::to_string(MAX_PLAYED_ROOM_SIDE) + " on a side a played room may have");
}

std::vector<std::uint8_t> KorvanDungeonGenerator::ReadPlayable(const std::string& path) {
    std::vector<std::uint8_t> bytes = KS::ReadDungeonFile(path);
    // The header is judged first: an unplayed size is refused before its rooms are made.
    try {
        RequirePlayable(bytes);
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        (void)KS::Dungeon::Load(stream);
    } catch (const KS::DungeonFormatError& e) {
        throw std::runtime_error(path + ": not a dungeon file: " + e.what());
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(path + ": not a dungeon file: " + e.what());
    } catch (const std::exception& e) { throw std::runtime_error(path + ": not played: " + e.what()); }
    return bytes;
}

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
        if (LoadFromAsset) RequirePlayable(*LoadFromAsset);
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
        if (const std::size_t cut = FitObjectsToRooms(*LastDungeon))
            Engine::Log::Warning("The stored dungeon holds " + std::to_string(cut) +
                                 " object sizes beyond their room; they were cut to the room");
    }
    return LastDungeon != nullptr;
}
} // namespace Pups
