#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dungeon/BinaryStream.h"
#include "dungeon/Tile.h"

namespace KorvanSystem::KS {

/// One entry of the dungeon file's header.
struct RoomEntry {
    std::int32_t Key;
    std::int32_t Width;
    std::int32_t Height;
};

/// A door as the file stores it: rooms by key, no direction.
struct DoorRecord {
    std::int32_t Index = 0;
    std::optional<std::int32_t> RoomAKey;
    std::optional<std::int32_t> RoomBKey;
};

/// One tile record of a room block.
struct TileRecord {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    TileEnum Kind = TileEnum::Empty;
    std::optional<DoorRecord> Door;
    std::optional<Tile::TileObject> Platform;
    std::optional<Tile::TileObject> Mob;
    std::optional<Tile::TileObject> Props;
    std::optional<Tile::TileObject> Trap;
};

/// Reads the dungeon file record by record, checking each one as it comes:
/// Dungeon::Load builds rooms from it, tools list the records as stored.
/// Every check throws DungeonFormatError (std::invalid_argument for a room
/// under 11 x 11), and no size is trusted before it is checked.
class DungeonFileReader {
public:
    /// Largest room side accepted (generated rooms are at most 352).
    static constexpr std::int32_t MAX_ROOM_SIDE = 1024;
    /// Largest total tile count accepted over all rooms: one room of the
    /// largest side, eight times what the generator's 32 x 32-cell world can
    /// hold. Every tile exists in memory whatever the file holds, so a header
    /// of a few dozen bytes may cost this much (about 150 MB), no more.
    static constexpr std::int64_t MAX_TOTAL_TILES = std::int64_t{MAX_ROOM_SIDE} * MAX_ROOM_SIDE;
    /// Longest tile record: a door with both rooms and all four objects.
    static constexpr std::int64_t MAX_TILE_RECORD_BYTES = 1 + 4 + 4 + 1 + (1 + 4 + 1 + 4 + 1 + 4) + 4 * (1 + 4 * 4);
    /// The largest file a dungeon within the bounds above saves to: as many
    /// rooms of 11 x 11 as the tile bound allows, every tile of the largest
    /// record. Longer files can only repeat records, so readers refuse them
    /// before reading (about 93 MB).
    static constexpr std::int64_t MAX_FILE_BYTES =
        4 + (MAX_TOTAL_TILES / (11 * 11)) * (12 + 4 + 1) + MAX_TOTAL_TILES * MAX_TILE_RECORD_BYTES;

    /// Reads and checks the header.
    explicit DungeonFileReader(std::istream& stream);

    const std::vector<RoomEntry>& Header() const noexcept { return entries; }
    /// Position in Header() of a declared key, or none.
    std::optional<std::size_t> IndexOfKey(std::int32_t key) const;

    /// True while room blocks remain (one per header entry).
    bool HasNextBlock() const noexcept { return blocksRead < entries.size(); }
    /// Reads the next block's key; returns its position in Header().
    std::size_t NextBlock();
    /// The next tile record of the current block, or none at its end. Checks
    /// the place against the block's room, the kind, and the door's room keys.
    std::optional<TileRecord> NextTile();
    /// The same into a record kept by the caller (every field is set); false
    /// at the block's end. Spares a new record per tile.
    bool NextTile(TileRecord& record);

    /// One object record.
    static std::optional<Tile::TileObject> ReadTileObject(BinaryReader& reader);

private:
    std::size_t RequireKey(std::int32_t key, const char* what) const;

    BinaryReader reader;
    std::vector<RoomEntry> entries;
    std::unordered_map<std::int32_t, std::size_t> indexOfKey;
    std::size_t blocksRead = 0;
    std::optional<std::size_t> currentBlock;
};

/// The bytes of the dungeon file at `path`. Only a regular file is read (a
/// directory, a device or a FIFO without a writer would fail late or never
/// end), and one longer than DungeonFileReader::MAX_FILE_BYTES is refused
/// before its first byte is read. Throws std::runtime_error naming the path.
std::vector<std::uint8_t> ReadDungeonFile(const std::string& path);

/// The bytes of an open descriptor (standard input, a pipe) up to its end,
/// refused once they pass DungeonFileReader::MAX_FILE_BYTES. `name` names it
/// in errors.
std::vector<std::uint8_t> ReadDungeonDescriptor(int descriptor, const std::string& name);

} // namespace KorvanSystem::KS
