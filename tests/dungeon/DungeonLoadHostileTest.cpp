#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <streambuf>

#include "ByteBuilder.h"
#include "SampleDungeons.h"
#include "dungeon/Dungeon.h"
#include "dungeon/DungeonFile.h"

using namespace KorvanSystem::KS;
using Samples::ByteBuilder;
using Samples::PipeBuf;

namespace {

// The header of a dungeon with one 11 x 11 room keyed 0, and that room's block key.
ByteBuilder OneRoom() { return ByteBuilder().Int(1).Int(0).Int(11).Int(11).Int(0); }

std::string LoadError(const std::string& bytes) {
    std::istringstream in(bytes);
    try {
        Dungeon::Load(in);
    } catch (const std::exception& e) { return e.what(); }
    return "<loaded>";
}

} // namespace

TEST(DungeonLoad, DamagedStreamsFailWithAMessageSayingWhy) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {"empty stream", "", "unexpected end"},
        {"half a count", std::string(2, '\0'), "unexpected end"},
        {"negative count", ByteBuilder().Int(-1).Str(), "negative room count"},
        {"count the stream cannot hold", ByteBuilder().Int(INT32_MAX).Str(), "needs at least"},
        {"count just above what follows", ByteBuilder().Int(2).Int(0).Int(11).Int(11).Int(0).Byte(0).Str(),
         "needs at least 34 bytes"},
        {"narrow room", ByteBuilder().Int(1).Int(0).Int(10).Int(11).Int(0).Byte(0).Str(),
         "Dimensione minima non rispettata."},
        {"low room", ByteBuilder().Int(1).Int(0).Int(11).Int(-5).Int(0).Byte(0).Str(),
         "Dimensione minima non rispettata."},
        {"small room named with its key and place",
         ByteBuilder().Int(2).Int(0).Int(11).Int(11).Int(7).Int(10).Int(11).Str() + std::string(10, '\0'),
         "Dimensione minima non rispettata. room 7 at byte 16 is 10 x 11 tiles"},
        {"room wider than the bound", ByteBuilder().Int(1).Int(0).Int(1025).Int(11).Int(0).Byte(0).Str(),
         "more than 1024 on a side"},
        {"room side near the int limit", ByteBuilder().Int(1).Int(0).Int(INT32_MAX).Int(INT32_MAX).Int(0).Byte(0).Str(),
         "more than 1024 on a side"},
        {"rooms too many tiles together",
         ByteBuilder()
                 .Int(5)
                 .Int(0)
                 .Int(1024)
                 .Int(1024)
                 .Int(1)
                 .Int(1024)
                 .Int(1024)
                 .Int(2)
                 .Int(1024)
                 .Int(1024)
                 .Int(3)
                 .Int(1024)
                 .Int(1024)
                 .Int(4)
                 .Int(1024)
                 .Int(1024)
                 .Str() +
             std::string(5 * 5, '\0'),
         "tiles in total"},
        {"key declared twice",
         ByteBuilder().Int(2).Int(3).Int(11).Int(11).Int(3).Int(11).Int(11).Str() + std::string(10, '\0'),
         "room 3 is declared twice"},
        {"block of an undeclared room", ByteBuilder().Int(1).Int(0).Int(11).Int(11).Int(1).Byte(0).Str(),
         "room block names room 1"},
        {"tile right of the grid", OneRoom().PlainTile(11, 0, 1).Byte(0).Str(), "tile (11, 0) lies outside room 0"},
        {"tile above the grid", OneRoom().PlainTile(0, -1, 1).Byte(0).Str(), "tile (0, -1) lies outside room 0"},
        {"unknown tile kind", OneRoom().PlainTile(1, 1, 11).Byte(0).Str(), "unknown kind 11"},
        {"door from an undeclared room",
         OneRoom().Byte(1).Int(0).Int(5).Byte(2).Byte(1).Int(1).Byte(1).Int(7).Byte(0).Str(), "a door names room 7"},
        {"door to an undeclared room",
         OneRoom().Byte(1).Int(0).Int(5).Byte(2).Byte(1).Int(1).Byte(0).Byte(1).Int(-2).Str(), "a door names room -2"},
        {"end inside a tile record", OneRoom().Byte(1).Int(0).Str(), "unexpected end"},
        {"end inside an object record", OneRoom().Byte(1).Int(0).Int(0).Byte(1).Byte(0).Byte(1).Int(4).Str(),
         "unexpected end"},
        {"missing end of tiles", OneRoom().PlainTile(0, 0, 1).Str(), "unexpected end"},
        {"missing second block",
         ByteBuilder().Int(2).Int(0).Int(11).Int(11).Int(1).Int(11).Int(11).Int(0).PlainTile(0, 0, 1).Byte(0).Str(),
         "unexpected end"},
    };
    for (const Case& c : cases) {
        const std::string message = LoadError(c.Bytes);
        EXPECT_NE(message.find(c.Message), std::string::npos) << c.Name << ": got \"" << message << "\"";
    }
}

TEST(DungeonLoad, ErrorsAreFormatErrorsExceptTheMinimumSize) {
    std::istringstream empty("");
    EXPECT_THROW(Dungeon::Load(empty), DungeonFormatError);
    std::istringstream truncated(ByteBuilder().Int(3).Str());
    EXPECT_THROW(Dungeon::Load(truncated), DungeonFormatError);
    std::istringstream small(ByteBuilder().Int(1).Int(0).Int(10).Int(10).Int(0).Byte(0).Str());
    EXPECT_THROW(Dungeon::Load(small), std::invalid_argument);
}

// Without a length to check against, a huge count must still end in an
// early-end error after the bytes that are there, not in a huge allocation.
TEST(DungeonLoad, HugeCountOnAStreamThatCannotSeekEndsAtTheEnd) {
    PipeBuf buf(ByteBuilder().Int(INT32_MAX).Int(0).Int(11).Int(11).Str());
    std::istream in(&buf);
    try {
        Dungeon::Load(in);
        ADD_FAILURE() << "loaded";
    } catch (const DungeonFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("unexpected end"), std::string::npos) << e.what();
    }
}

TEST(DungeonLoad, SampleFilesLoadFromAStreamThatCannotSeek) {
    PipeBuf buf(Samples::Bytes(Samples::LinkedPair()));
    std::istream in(&buf);
    EXPECT_EQ(Dungeon::Load(in).Rooms().size(), 2u);
}

TEST(DungeonLoad, EveryTruncationOfARealFileFails) {
    for (const auto& sample : Samples::Files()) {
        const std::string bytes = Samples::Bytes(sample.Make());
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            std::istringstream in(bytes.substr(0, length));
            EXPECT_THROW(Dungeon::Load(in), DungeonFormatError) << sample.Name << " cut at " << length;
        }
    }
}

// Flipped bytes in a real file either still load or fail with a message;
// the sanitizer build turns any out-of-bounds access into a failure.
TEST(DungeonLoad, CorruptedRealFilesLoadOrThrow) {
    const std::string original = Samples::Bytes(Samples::LinkedPair());
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::size_t> position(0, original.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    int loaded = 0;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = original;
        for (int flips = 1 + round % 3; flips > 0; --flips) bytes[position(random)] = static_cast<char>(value(random));
        std::istringstream in(bytes);
        try {
            const Dungeon dungeon = Dungeon::Load(in);
            ++loaded;
            for (const auto& room : dungeon.Rooms()) {
                for (const Tile& tile : std::as_const(*room).SequenceTiles()) {
                    if (tile.Door && tile.Door->RoomB) { EXPECT_FALSE(tile.Door->ToString().empty()); }
                }
            }
        } catch (const std::exception& e) {
            ++refused;
            EXPECT_NE(std::string(e.what()), "");
        }
    }
    // Both outcomes must occur, or the mutations did not reach the checks.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

namespace {

std::string ReadError(const std::string& path) {
    try {
        ReadDungeonFile(path);
    } catch (const std::runtime_error& e) { return e.what(); }
    return "<read>";
}

struct TempDir {
    std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("pups-dungeon-read-" + std::to_string(::getpid()));
    TempDir() { std::filesystem::create_directories(Path); }
    ~TempDir() { std::filesystem::remove_all(Path); }
};

} // namespace

// What is not a regular file fails at once with a line naming it: a
// directory or /proc/self/mem used to throw from inside the stream, the
// devices to be read until memory ran out, a FIFO to block for good.
TEST(DungeonFileRead, OnlyRegularFilesWithinTheLargestDungeonAreRead) {
    const TempDir temp;
    const auto fifo = temp.Path / "no-writer.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Sparse: as long as the bound plus one byte, without the disk space.
    const auto longFile = temp.Path / "long.dungeon";
    std::ofstream(longFile).close();
    std::filesystem::resize_file(longFile, DungeonFileReader::MAX_FILE_BYTES + 1);
    const struct {
        std::string Path;
        std::string Message;
    } cases[] = {
        {"", "an empty path names no dungeon file"},
        {temp.Path.string(), temp.Path.string() + ": not a regular file"},
        {fifo.string(), fifo.string() + ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {"/dev/urandom", "/dev/urandom: not a regular file"},
        {"/proc/self/mem", "/proc/self/mem: cannot be read"},
        {(temp.Path / "absent.dungeon").string(), "absent.dungeon: cannot be opened: No such file"},
        {longFile.string(), "long.dungeon: 97664878 bytes, longer than any dungeon file (at most 97664877)"},
    };
    for (const auto& c : cases) {
        const std::string message = ReadError(c.Path);
        EXPECT_NE(message.find(c.Message), std::string::npos) << c.Path << ": got \"" << message << "\"";
    }
    for (const auto& sample : Samples::Files()) {
        const std::vector<std::uint8_t> bytes = ReadDungeonFile(Samples::DataDir() + "/" + sample.Name);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Samples::Bytes(sample.Make())) << sample.Name;
    }
}

TEST(DungeonFileRead, ADescriptorIsReadToItsEndOrRefusedPastTheBound) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string sample = Samples::Bytes(Samples::LinkedPair());
    ASSERT_EQ(::write(ends[1], sample.data(), sample.size()), static_cast<::ssize_t>(sample.size()));
    ::close(ends[1]);
    const std::vector<std::uint8_t> piped = ReadDungeonDescriptor(ends[0], "the pipe");
    ::close(ends[0]);
    EXPECT_EQ(std::string(piped.begin(), piped.end()), sample);

    const int zero = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    try {
        ReadDungeonDescriptor(zero, "zeros");
        ADD_FAILURE() << "an endless stream was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("zeros: more than 97664877 bytes"), std::string::npos) << e.what();
    }
    ::close(zero);
}

// The bound is only sound if no dungeon within the reader's bounds saves to
// more: a tile of the longest record costs exactly what the bound counts.
TEST(DungeonFileRead, TheLongestTileRecordIsTheOneTheBoundCounts) {
    std::vector<std::unique_ptr<Room>> rooms;
    rooms.push_back(std::make_unique<Room>(Room::MIN_WIDTH, Room::MIN_HEIGHT));
    Room& room = *rooms[0];
    for (Tile& tile : room.SequenceTiles()) {
        tile.Door.emplace();
        tile.Door->RoomA = &room;
        tile.Door->RoomB = &room;
        tile.Platform = tile.Mob = tile.Props = tile.Trap = Tile::TileObject(1, 2);
    }
    const std::size_t tiles = Room::MIN_WIDTH * Room::MIN_HEIGHT;
    EXPECT_EQ(Samples::Bytes(Dungeon(std::move(rooms))).size(),
              4 + 12 + 4 + 1 + tiles * static_cast<std::size_t>(DungeonFileReader::MAX_TILE_RECORD_BYTES));
}
