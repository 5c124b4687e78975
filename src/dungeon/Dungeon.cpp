#include "dungeon/Dungeon.h"

#include "dungeon/DungeonFile.h"

#include <fstream>
#include <ostream>
#include <unordered_map>
#include <utility>

namespace KorvanSystem::KS {

Dungeon::Dungeon(std::vector<std::unique_ptr<Room>> rooms) : rooms(std::move(rooms)) {
    for (const auto& room : this->rooms) {
        if (!room) throw std::invalid_argument("Le stanze devono essere specificate");
    }
}

std::vector<std::unique_ptr<Room>> Dungeon::TakeRooms() noexcept { return std::exchange(rooms, {}); }

void Dungeon::WriteTileObject(const std::optional<Tile::TileObject>& obj, BinaryWriter& writer) {
    writer.WriteFlag(obj.has_value());
    if (!obj) return;
    writer.WriteInt32(obj->Id);
    writer.WriteInt32(obj->Params);
    writer.WriteInt32(obj->XSize);
    writer.WriteInt32(obj->YSize);
}

std::optional<Tile::TileObject> Dungeon::ReadTileObject(BinaryReader& reader) {
    return DungeonFileReader::ReadTileObject(reader);
}

void Dungeon::Save(std::ostream& stream) const {
    std::unordered_map<const Room*, std::int32_t> keys;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        if (!keys.emplace(rooms[i].get(), static_cast<std::int32_t>(i)).second)
            throw std::logic_error("room " + std::to_string(i) + " appears twice in the dungeon");
    }
    auto keyOf = [&keys](const Room* room) {
        const auto found = keys.find(room);
        if (found == keys.end()) throw std::logic_error("a door refers to a room outside the dungeon");
        return found->second;
    };
    // Check every tile before the first byte, so a refused dungeon writes
    // nothing. A kind outside the enumeration would be cut to a byte that Load
    // refuses, so the file would not read back.
    for (const auto& room : rooms) {
        for (const Tile& tile : std::as_const(*room).SequenceTiles()) {
            const auto kind = static_cast<std::int32_t>(tile.TileType);
            if (kind < 0 || kind >= TILE_ENUM_COUNT) {
                throw std::logic_error("tile (" + std::to_string(tile.X) + ", " + std::to_string(tile.Y) +
                                       ") has kind " + std::to_string(kind) + ", which is not a tile kind");
            }
            if (!tile.Door) continue;
            if (tile.Door->RoomA) keyOf(tile.Door->RoomA);
            if (tile.Door->RoomB) keyOf(tile.Door->RoomB);
        }
    }

    BinaryWriter writer(stream);
    writer.WriteInt32(static_cast<std::int32_t>(rooms.size()));
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        writer.WriteInt32(static_cast<std::int32_t>(i));
        writer.WriteInt32(rooms[i]->Width);
        writer.WriteInt32(rooms[i]->Height);
    }
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        writer.WriteInt32(static_cast<std::int32_t>(i));
        for (const Tile& tile : std::as_const(*rooms[i]).SequenceTiles()) {
            writer.WriteFlag(true);
            writer.WriteInt32(tile.X);
            writer.WriteInt32(tile.Y);
            writer.WriteByte(static_cast<std::uint8_t>(tile.TileType));
            writer.WriteFlag(tile.Door.has_value());
            if (tile.Door) {
                writer.WriteInt32(tile.Door->Index);
                writer.WriteFlag(tile.Door->RoomA != nullptr);
                if (tile.Door->RoomA) writer.WriteInt32(keyOf(tile.Door->RoomA));
                writer.WriteFlag(tile.Door->RoomB != nullptr);
                if (tile.Door->RoomB) writer.WriteInt32(keyOf(tile.Door->RoomB));
            }
            WriteTileObject(tile.Platform, writer);
            WriteTileObject(tile.Mob, writer);
            WriteTileObject(tile.Props, writer);
            WriteTileObject(tile.Trap, writer);
        }
        writer.WriteFlag(false);
    }
    writer.Flush();
    stream.flush();
    if (!stream) throw std::runtime_error("cannot write the dungeon stream");
    // The stream is done with once the dungeon is written.
    if (auto* file = dynamic_cast<std::ofstream*>(&stream)) {
        file->close();
    } else if (auto* both = dynamic_cast<std::fstream*>(&stream)) {
        both->close();
    }
}

Dungeon Dungeon::Load(std::istream& stream) {
    // The whole header is checked before any room is made, so a hostile header
    // costs no more than its own bytes.
    DungeonFileReader file(stream);
    std::vector<std::unique_ptr<Room>> rooms;
    rooms.reserve(file.Header().size());
    for (const RoomEntry& entry : file.Header()) rooms.push_back(std::make_unique<Room>(entry.Width, entry.Height));

    while (file.HasNextBlock()) {
        Room& room = *rooms[file.NextBlock()];
        while (auto record = file.NextTile()) {
            Tile& tile = *room.Get(record->X, record->Y);
            tile.TileType = record->Kind;
            if (record->Door) {
                // A new door, so its Direction is the default: the file does not keep it.
                KS::Door door;
                door.Index = record->Door->Index;
                if (record->Door->RoomAKey) door.RoomA = rooms[*file.IndexOfKey(*record->Door->RoomAKey)].get();
                if (record->Door->RoomBKey) door.RoomB = rooms[*file.IndexOfKey(*record->Door->RoomBKey)].get();
                tile.Door = door;
            }
            // A record without a door leaves the tile's door alone: only a file
            // that repeats a tile record can tell, and then the earlier door stays.
            tile.Platform = record->Platform;
            tile.Mob = record->Mob;
            tile.Props = record->Props;
            tile.Trap = record->Trap;
        }
    }
    return Dungeon(std::move(rooms));
}

} // namespace KorvanSystem::KS
