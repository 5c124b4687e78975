/*
 * Decodes the dungeon file's header and tile records, and loads a file's raw bytes into memory.
 * The constructor reads and checks the whole room header, filling the entries and the key-to-index
 * map that later steps rely on. A caller then alternates NextBlock, which picks a room, with
 * NextTile until that returns false; the current block's index links the two. Malformed content
 * ends in an exception. The byte-loading functions at the end work apart from the decoder: one
 * opens and checks a path, then passes its descriptor to the other, which reads to the end.
 */
#include "dungeon/DungeonFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dungeon/Room.h"

namespace KorvanSystem::KS {

namespace {

// Smallest room entry (key, width, height) plus the smallest room block
// (key, end flag): what a room count promises about the rest of the stream.
constexpr std::uint64_t MIN_BYTES_PER_ROOM = 12 + 5;

std::string RoomName(std::int32_t key) { return "room " + std::to_string(key); }

std::string Place(std::int32_t x, std::int32_t y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

} // namespace

DungeonFileReader::DungeonFileReader(std::istream& stream) : reader(stream) {
    const std::int32_t count = reader.ReadInt32();
    if (count < 0) throw DungeonFormatError("negative room count " + std::to_string(count));
    if (const auto remaining = reader.Remaining()) {
        // Widened to 64 bits before multiplying, so the largest count cannot overflow. Three
        // rooms, for example, need at least 3 * 17 = 51 bytes after the count.
        const std::uint64_t needed = static_cast<std::uint64_t>(count) * MIN_BYTES_PER_ROOM;
        if (needed > *remaining) {
            throw DungeonFormatError("room count " + std::to_string(count) + " needs at least " +
                                     std::to_string(needed) + " bytes but the stream has " +
                                     std::to_string(*remaining) + " left");
        }
    }
    // Not reserved from the count: a stream that cannot tell its length may
    // still end early, and then the entries cost no more than the bytes read.
    std::int64_t totalTiles = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        RoomEntry entry{};
        // Taken before the key is read, so the message points at the start of the entry; the first
        // one starts at byte 4, after the count.
        const std::uint64_t entryOffset = reader.Offset();
        entry.Key = reader.ReadInt32();
        entry.Width = reader.ReadInt32();
        entry.Height = reader.ReadInt32();
        // Zero and negative sides fail here too, so the area computed below is positive.
        if (entry.Width < Room::MIN_WIDTH || entry.Height < Room::MIN_HEIGHT) {
            // The text is Room's own; where it stands is added, so the room can be found in the file.
            throw std::invalid_argument("Dimensione minima non rispettata. " + RoomName(entry.Key) + " at byte " +
                                        std::to_string(entryOffset) + " is " + std::to_string(entry.Width) + " x " +
                                        std::to_string(entry.Height) + " tiles");
        }
        if (entry.Width > MAX_ROOM_SIDE || entry.Height > MAX_ROOM_SIDE) {
            throw DungeonFormatError(RoomName(entry.Key) + " is " + std::to_string(entry.Width) + " x " +
                                     std::to_string(entry.Height) + " tiles, more than " +
                                     std::to_string(MAX_ROOM_SIDE) + " on a side");
        }
        // The sum is checked after each room, so an oversized header stops at the room that
        // crosses the limit.
        totalTiles += std::int64_t{entry.Width} * entry.Height;
        if (totalTiles > MAX_TOTAL_TILES)
            throw DungeonFormatError("the rooms hold more than " + std::to_string(MAX_TOTAL_TILES) + " tiles in total");
        // The map stores the position this entry is about to take in entries, so the insert has to
        // come before the push_back.
        if (!indexOfKey.emplace(entry.Key, entries.size()).second)
            throw DungeonFormatError(RoomName(entry.Key) + " is declared twice");
        entries.push_back(entry);
    }
}

// The index is the room's position in the header, which Dungeon::Load also uses for its own list
// of rooms.
std::optional<std::size_t> DungeonFileReader::IndexOfKey(std::int32_t key) const {
    const auto found = indexOfKey.find(key);
    if (found == indexOfKey.end()) return std::nullopt;
    return found->second;
}

// The what text names the referring record, giving messages such as "a door names room 9, which
// the header does not declare".
std::size_t DungeonFileReader::RequireKey(std::int32_t key, const char* what) const {
    const auto index = IndexOfKey(key);
    if (!index)
        throw DungeonFormatError(std::string(what) + " names " + RoomName(key) + ", which the header does not declare");
    return *index;
}

// Call it once NextTile has returned false for the previous block; earlier, the next four bytes
// would belong to a tile record and be taken as a room key.
std::size_t DungeonFileReader::NextBlock() {
    if (!HasNextBlock()) throw std::logic_error("no room block left to read");
    const std::int32_t key = reader.ReadInt32();
    currentBlock = RequireKey(key, "a room block");
    ++blocksRead;
    return *currentBlock;
}

// Fills a fresh record through the overload below, and empties the result when the block's end
// flag is reached.
std::optional<TileRecord> DungeonFileReader::NextTile() {
    std::optional<TileRecord> record(std::in_place);
    if (!NextTile(*record)) record.reset();
    return record;
}

namespace {

// An object record whose flag was just read as set.
Tile::TileObject TakeObject(BinaryReader& reader) {
    // Four 32-bit fields make 16 bytes, so one check covers the four Take calls.
    reader.Require(16);
    // The id is taken in its own statement because C++ does not fix the order in which arguments
    // are evaluated; two reads in one call could swap Id and Params.
    const std::int32_t id = reader.TakeInt32();
    Tile::TileObject obj(id, reader.TakeInt32());
    obj.XSize = reader.TakeInt32();
    obj.YSize = reader.TakeInt32();
    return obj;
}

void ReadSlot(BinaryReader& reader, std::optional<Tile::TileObject>& slot) {
    if (reader.ReadFlag()) {
        slot = TakeObject(reader);
    } else {
        // Callers reuse one record for many tiles, so an absent object must clear what the
        // previous tile left.
        slot.reset();
    }
}

} // namespace

// A set flag announces another tile and a clear one ends the block. Ending it also resets
// currentBlock, so a further call without NextBlock throws std::logic_error. When an exception
// leaves this method, the record may be partly overwritten.
bool DungeonFileReader::NextTile(TileRecord& record) {
    if (!currentBlock) throw std::logic_error("NextTile before NextBlock");
    if (!reader.ReadFlag()) {
        currentBlock.reset();
        return false;
    }
    const RoomEntry& room = entries[*currentBlock];
    // Fields are taken in the groups the checks need, so a damaged file
    // fails on the same check as when it was read field by field.
    reader.Require(8);
    record.X = reader.TakeInt32();
    record.Y = reader.TakeInt32();
    // Coordinates count from 0: a room 11 wide accepts x from 0 to 10. Dungeon::Load dereferences
    // the tile at this position without a check of its own, so it relies on this test.
    if (record.X < 0 || record.Y < 0 || record.X >= room.Width || record.Y >= room.Height) {
        throw DungeonFormatError("tile " + Place(record.X, record.Y) + " lies outside " + RoomName(room.Key) + " (" +
                                 std::to_string(room.Width) + " x " + std::to_string(room.Height) + ")");
    }
    const std::uint8_t kind = reader.ReadByte();
    // The byte is unsigned, so an upper bound is enough before the cast to the enumeration.
    if (kind >= TILE_ENUM_COUNT) {
        throw DungeonFormatError("tile " + Place(record.X, record.Y) + " of " + RoomName(room.Key) +
                                 " has unknown kind " + std::to_string(kind));
    }
    record.Kind = static_cast<TileEnum>(kind);
    if (reader.ReadFlag()) {
        // emplace builds a new door record even if one is present, so room keys from an earlier
        // tile cannot linger.
        DoorRecord& door = record.Door.emplace();
        // Four bytes of index plus the RoomA flag. Each key is optional and is therefore required
        // separately, after its flag.
        reader.Require(5);
        door.Index = reader.TakeInt32();
        if (reader.TakeFlag()) {
            door.RoomAKey = reader.ReadInt32();
            // The returned index is dropped; what matters is the throw for an undeclared key,
            // which lets Dungeon::Load dereference IndexOfKey's result directly.
            RequireKey(*door.RoomAKey, "a door");
        }
        if (reader.ReadFlag()) {
            door.RoomBKey = reader.ReadInt32();
            RequireKey(*door.RoomBKey, "a door");
        }
    } else {
        record.Door.reset();
    }
    // The order of the four slots must match the one in which Dungeon::Save writes them, as
    // nothing in the bytes tells them apart.
    ReadSlot(reader, record.Platform);
    ReadSlot(reader, record.Mob);
    ReadSlot(reader, record.Props);
    ReadSlot(reader, record.Trap);
    return true;
}

std::optional<Tile::TileObject> DungeonFileReader::ReadTileObject(BinaryReader& reader) {
    if (!reader.ReadFlag()) return std::nullopt;
    return TakeObject(reader);
}

namespace {

// Reads errno, so call it before any other system call can change the value.
std::string SystemError(const std::string& name, const char* what) {
    return name + ": " + what + ": " + std::strerror(errno);
}

// Closes the descriptor on every way out.
class OpenFile {
public:
    explicit OpenFile(int descriptor) : descriptor(descriptor) {}
    // A copy would close the same descriptor a second time.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        // A failed open leaves a negative descriptor, which there is nothing to close.
        if (descriptor >= 0) ::close(descriptor);
    }
    int Get() const noexcept { return descriptor; }

private:
    int descriptor;
};

std::runtime_error TooLong(const std::string& name, const std::string& size) {
    return std::runtime_error(name + ": " + size + " bytes, longer than any dungeon file (at most " +
                              std::to_string(DungeonFileReader::MAX_FILE_BYTES) + ")");
}

} // namespace

// Reads from the descriptor's current position until read returns 0, and leaves closing it to the
// caller.
std::vector<std::uint8_t> ReadDungeonDescriptor(int descriptor, const std::string& name) {
    constexpr std::size_t CHUNK = 1 << 16;
    const auto limit = static_cast<std::size_t>(DungeonFileReader::MAX_FILE_BYTES);
    std::vector<std::uint8_t> bytes;
    for (;;) {
        const std::size_t used = bytes.size();
        // The vector grows by a full chunk before each read and is cut back afterwards to the
        // bytes that arrived, so short reads leave no gap.
        bytes.resize(used + CHUNK);
        const ::ssize_t got = ::read(descriptor, bytes.data() + used, CHUNK);
        // A signal interrupted the read before any data came: drop the added chunk and try again.
        if (got < 0 && errno == EINTR) {
            bytes.resize(used);
            continue;
        }
        if (got < 0) throw std::runtime_error(SystemError(name, "cannot be read"));
        bytes.resize(used + static_cast<std::size_t>(got));
        if (got == 0) break;
        // Checked after each chunk, so the buffer never grows past the limit by more than one
        // chunk, even if the file gets longer while being read.
        if (bytes.size() > limit) throw TooLong(name, "more than " + std::to_string(limit));
    }
    bytes.shrink_to_fit();
    return bytes;
}

std::vector<std::uint8_t> ReadDungeonFile(const std::string& path) {
    if (path.empty()) throw std::runtime_error("an empty path names no dungeon file");
    // Non-blocking, so that opening a FIFO without a writer returns at once
    // and the check below can refuse it; a regular file reads the same either way.
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) throw std::runtime_error(SystemError(path, "cannot be opened"));
    struct stat status {};
    // Examining the open descriptor rather than the path means the file checked is the one that
    // gets read.
    if (::fstat(file.Get(), &status) != 0) throw std::runtime_error(SystemError(path, "cannot be examined"));
    if (!S_ISREG(status.st_mode)) throw std::runtime_error(path + ": not a regular file");
    if (status.st_size > DungeonFileReader::MAX_FILE_BYTES) throw TooLong(path, std::to_string(status.st_size));
    return ReadDungeonDescriptor(file.Get(), path);
}

} // namespace KorvanSystem::KS
