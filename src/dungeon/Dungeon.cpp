#include "dungeon/Dungeon.h"

#include <fstream>
#include <ostream>
#include <unordered_map>

namespace KorvanSystem::KS {

namespace {

// Smallest room entry (key, width, height) plus the smallest room block
// (key, end flag): what a room count promises about the rest of the stream.
constexpr std::uint64_t MIN_BYTES_PER_ROOM = 12 + 5;

struct RoomEntry {
  std::int32_t Key;
  std::int32_t Width;
  std::int32_t Height;
};

std::string RoomName(std::int32_t key) { return "room " + std::to_string(key); }

}  // namespace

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
  if (!reader.ReadFlag()) return std::nullopt;
  const std::int32_t id = reader.ReadInt32();
  Tile::TileObject obj(id, reader.ReadInt32());
  obj.XSize = reader.ReadInt32();
  obj.YSize = reader.ReadInt32();
  return obj;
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
  // Check every door before the first byte, so a refused dungeon writes nothing.
  for (const auto& room : rooms) {
    for (const Tile& tile : std::as_const(*room).SequenceTiles()) {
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
  BinaryReader reader(stream);

  const std::int32_t count = reader.ReadInt32();
  if (count < 0) throw DungeonFormatError("negative room count " + std::to_string(count));
  if (const auto remaining = reader.Remaining()) {
    const std::uint64_t needed = static_cast<std::uint64_t>(count) * MIN_BYTES_PER_ROOM;
    if (needed > *remaining) {
      throw DungeonFormatError("room count " + std::to_string(count) + " needs at least " + std::to_string(needed) +
                               " bytes but the stream has " + std::to_string(*remaining) + " left");
    }
  }

  // The header is read in full and checked before any room is made, so a
  // hostile header costs no more than its own bytes. The entries are not
  // reserved from the count: a stream that cannot tell its length may end early.
  std::vector<RoomEntry> entries;
  std::unordered_map<std::int32_t, std::size_t> indexOfKey;
  std::int64_t totalTiles = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    RoomEntry entry{};
    entry.Key = reader.ReadInt32();
    entry.Width = reader.ReadInt32();
    entry.Height = reader.ReadInt32();
    if (entry.Width < Room::MIN_WIDTH || entry.Height < Room::MIN_HEIGHT)
      throw std::invalid_argument("Dimensione minima non rispettata.");
    if (entry.Width > MAX_ROOM_SIDE || entry.Height > MAX_ROOM_SIDE) {
      throw DungeonFormatError(RoomName(entry.Key) + " is " + std::to_string(entry.Width) + " x " +
                               std::to_string(entry.Height) + " tiles, more than " + std::to_string(MAX_ROOM_SIDE) +
                               " on a side");
    }
    totalTiles += std::int64_t{entry.Width} * entry.Height;
    if (totalTiles > MAX_TOTAL_TILES) {
      throw DungeonFormatError("the rooms hold more than " + std::to_string(MAX_TOTAL_TILES) + " tiles in total");
    }
    if (!indexOfKey.emplace(entry.Key, entries.size()).second)
      throw DungeonFormatError(RoomName(entry.Key) + " is declared twice");
    entries.push_back(entry);
  }

  std::vector<std::unique_ptr<Room>> rooms;
  rooms.reserve(entries.size());
  for (const RoomEntry& entry : entries) rooms.push_back(std::make_unique<Room>(entry.Width, entry.Height));

  auto roomOfKey = [&](std::int32_t key, const char* what) -> Room& {
    const auto found = indexOfKey.find(key);
    if (found == indexOfKey.end())
      throw DungeonFormatError(std::string(what) + " names " + RoomName(key) + ", which the header does not declare");
    return *rooms[found->second];
  };

  for (std::int32_t block = 0; block < count; ++block) {
    const std::int32_t key = reader.ReadInt32();
    Room& room = roomOfKey(key, "a room block");
    while (reader.ReadFlag()) {
      const std::int32_t x = reader.ReadInt32();
      const std::int32_t y = reader.ReadInt32();
      Tile* tile = room.Get(x, y);
      if (tile == nullptr) {
        throw DungeonFormatError("tile (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside " +
                                 RoomName(key) + " (" + std::to_string(room.Width) + " x " +
                                 std::to_string(room.Height) + ")");
      }
      const std::uint8_t kind = reader.ReadByte();
      if (kind >= TILE_ENUM_COUNT) {
        throw DungeonFormatError("tile (" + std::to_string(x) + ", " + std::to_string(y) + ") of " + RoomName(key) +
                                 " has unknown kind " + std::to_string(kind));
      }
      tile->TileType = static_cast<TileEnum>(kind);
      if (reader.ReadFlag()) {
        KS::Door door;
        door.Index = reader.ReadInt32();
        if (reader.ReadFlag()) door.RoomA = &roomOfKey(reader.ReadInt32(), "a door");
        if (reader.ReadFlag()) door.RoomB = &roomOfKey(reader.ReadInt32(), "a door");
        tile->Door = door;
      } else {
        tile->Door.reset();
      }
      tile->Platform = ReadTileObject(reader);
      tile->Mob = ReadTileObject(reader);
      tile->Props = ReadTileObject(reader);
      tile->Trap = ReadTileObject(reader);
    }
  }
  return Dungeon(std::move(rooms));
}

}  // namespace KorvanSystem::KS
