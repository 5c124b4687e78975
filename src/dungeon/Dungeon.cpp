#include "dungeon/Dungeon.h"

#include "dungeon/DungeonFile.h"

#include <array>
#include <fstream>
#include <memory>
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

namespace {

// The writers below take and return the write position: kept in a local, it
// stays in a register, where a member would be reloaded after every byte.
unsigned char* PutInt32(unsigned char* out, std::int32_t value) noexcept {
    const auto bits = static_cast<std::uint32_t>(value);
    out[0] = static_cast<unsigned char>(bits);
    out[1] = static_cast<unsigned char>(bits >> 8);
    out[2] = static_cast<unsigned char>(bits >> 16);
    out[3] = static_cast<unsigned char>(bits >> 24);
    return out + 4;
}

unsigned char* PutFlag(unsigned char* out, bool value) noexcept {
    *out = value ? 1 : 0;
    return out + 1;
}

unsigned char* PutObject(unsigned char* out, const TileSlot<Tile::TileObject>& obj) noexcept {
    out = PutFlag(out, obj.has_value());
    if (!obj) return out;
    out = PutInt32(out, obj->Id);
    out = PutInt32(out, obj->Params);
    out = PutInt32(out, obj->XSize);
    return PutInt32(out, obj->YSize);
}

// A fixed buffer handed to the stream whenever the next record might not
// fit, so a record is written without a check per field.
class Encoder {
public:
    explicit Encoder(std::ostream& stream) : stream(stream) { used = buffer.data(); }

    /// Where the next bytes (at most `bytes` of them) go; pass the end of
    /// what was written to Commit.
    unsigned char* Reserve(std::size_t bytes) {
        if (static_cast<std::size_t>(buffer.data() + buffer.size() - used) < bytes) Flush();
        return used;
    }
    void Commit(unsigned char* end) noexcept { used = end; }
    void Flush() {
        const auto length = static_cast<std::streamsize>(used - buffer.data());
        used = buffer.data();
        if (length == 0) return;
        const bool written = stream.good() && stream.rdbuf() != nullptr &&
                             stream.rdbuf()->sputn(reinterpret_cast<const char*>(buffer.data()), length) == length;
        if (!written) {
            stream.setstate(std::ios::badbit);
            throw std::runtime_error("cannot write the dungeon stream");
        }
    }

private:
    // Large enough that the stream sees few writes, small enough to stay in
    // cache and to cost no fresh pages per save.
    static constexpr std::size_t BUFFER_BYTES = 1 << 16;

    std::ostream& stream;
    std::array<unsigned char, BUFFER_BYTES> buffer;
    unsigned char* used = nullptr;
};

// The room's tiles in the file's order (bottom row first, left to right),
// read straight from the grid.
template <class F> void ForEachStoredTile(const Room& room, F f) {
    for (std::int32_t y = room.Height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < room.Width; ++x) {
            if (const Tile* tile = room.Get(x, y)) f(*tile);
        }
    }
}

} // namespace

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
    // nothing. A kind outside the enumeration would be cut to a byte that
    // Load refuses, so the file would not read back.
    for (const auto& room : rooms) {
        ForEachStoredTile(*room, [&](const Tile& tile) {
            const auto kind = static_cast<std::int32_t>(tile.TileType);
            if (kind < 0 || kind >= TILE_ENUM_COUNT) {
                throw std::logic_error("tile (" + std::to_string(tile.X) + ", " + std::to_string(tile.Y) +
                                       ") has kind " + std::to_string(kind) + ", which is not a tile kind");
            }
            if (!tile.Door) return;
            if (tile.Door->RoomA) keyOf(tile.Door->RoomA);
            if (tile.Door->RoomB) keyOf(tile.Door->RoomB);
        });
    }

    const auto out = std::make_unique<Encoder>(stream);
    unsigned char* at = out->Reserve(4);
    out->Commit(PutInt32(at, static_cast<std::int32_t>(rooms.size())));
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        at = PutInt32(out->Reserve(12), static_cast<std::int32_t>(i));
        at = PutInt32(at, rooms[i]->Width);
        out->Commit(PutInt32(at, rooms[i]->Height));
    }
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        out->Commit(PutInt32(out->Reserve(4), static_cast<std::int32_t>(i)));
        ForEachStoredTile(*rooms[i], [&](const Tile& tile) {
            unsigned char* p = PutFlag(out->Reserve(DungeonFileReader::MAX_TILE_RECORD_BYTES), true);
            p = PutInt32(p, tile.X);
            p = PutInt32(p, tile.Y);
            *p++ = static_cast<std::uint8_t>(tile.TileType);
            p = PutFlag(p, tile.Door.has_value());
            if (tile.Door) {
                p = PutInt32(p, tile.Door->Index);
                p = PutFlag(p, tile.Door->RoomA != nullptr);
                if (tile.Door->RoomA) p = PutInt32(p, keyOf(tile.Door->RoomA));
                p = PutFlag(p, tile.Door->RoomB != nullptr);
                if (tile.Door->RoomB) p = PutInt32(p, keyOf(tile.Door->RoomB));
            }
            p = PutObject(p, tile.Platform);
            p = PutObject(p, tile.Mob);
            p = PutObject(p, tile.Props);
            out->Commit(PutObject(p, tile.Trap));
        });
        out->Commit(PutFlag(out->Reserve(1), false));
    }
    out->Flush();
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

    TileRecord record;
    while (file.HasNextBlock()) {
        Room& room = *rooms[file.NextBlock()];
        while (file.NextTile(record)) {
            Tile& tile = *room.Get(record.X, record.Y);
            tile.TileType = record.Kind;
            if (record.Door) {
                // A new door, so its Direction is the default: the file does not keep it.
                KS::Door door;
                door.Index = record.Door->Index;
                if (record.Door->RoomAKey) door.RoomA = rooms[*file.IndexOfKey(*record.Door->RoomAKey)].get();
                if (record.Door->RoomBKey) door.RoomB = rooms[*file.IndexOfKey(*record.Door->RoomBKey)].get();
                tile.Door = door;
            }
            // A record without a door leaves the tile's door alone: only a file
            // that repeats a tile record can tell, and then the earlier door stays.
            tile.Platform = record.Platform;
            tile.Mob = record.Mob;
            tile.Props = record.Props;
            tile.Trap = record.Trap;
        }
    }
    return Dungeon(std::move(rooms));
}

} // namespace KorvanSystem::KS
