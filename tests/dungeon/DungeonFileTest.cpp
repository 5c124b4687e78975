#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ByteBuilder.h"
#include "SampleDungeons.h"
#include "dungeon/Dungeon.h"

using namespace KorvanSystem::KS;
using Samples::ByteBuilder;

namespace {

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

Dungeon LoadBytes(const std::string& bytes) {
    std::istringstream in(bytes);
    return Dungeon::Load(in);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::size_t IndexOf(const Dungeon& dungeon, const Room* room) {
    for (std::size_t i = 0; i < dungeon.Rooms().size(); ++i) {
        if (dungeon.Rooms()[i].get() == room) return i;
    }
    return SIZE_MAX;
}

} // namespace

TEST(DungeonFile, EmptyDungeonIsFourZeroBytesAndReadsBackEmpty) {
    EXPECT_EQ(Hex(Samples::Bytes(Dungeon({}))), "00 00 00 00");
    EXPECT_TRUE(LoadBytes(std::string(4, '\0')).Rooms().empty());
}

TEST(DungeonFile, TileRecordWithoutDoorOrObjectsIsFifteenBytes) {
    auto room = std::make_unique<Room>(11, 11);
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 11; ++x) {
            if (x != 0 || y != 10) room->DeleteTile(x, y);
        }
    }
    room->Get(0, 10)->TileType = TileEnum::CornerTopLeft;
    std::vector<std::unique_ptr<Room>> rooms;
    rooms.push_back(std::move(room));
    const std::string bytes = Samples::Bytes(Dungeon(std::move(rooms)));
    const std::string header = "01 00 00 00 00 00 00 00 0B 00 00 00 0B 00 00 00";
    const std::string tile = "01 00 00 00 00 0A 00 00 00 04 00 00 00 00 00";
    EXPECT_EQ(Hex(bytes), header + " 00 00 00 00 " + tile + " 00");
}

TEST(DungeonFile, ObjectRecordPutsParamsBeforeTheSizes) {
    Tile::TileObject obj(2, 2002);
    obj.XSize = 3;
    obj.YSize = 3;
    std::ostringstream out;
    {
        BinaryWriter writer(out);
        Dungeon::WriteTileObject(obj, writer);
        Dungeon::WriteTileObject(std::nullopt, writer);
    }
    EXPECT_EQ(Hex(out.str()), "01 02 00 00 00 D2 07 00 00 03 00 00 00 03 00 00 00 00");

    std::istringstream in(out.str());
    BinaryReader reader(in);
    EXPECT_EQ(Dungeon::ReadTileObject(reader), obj);
    EXPECT_EQ(Dungeon::ReadTileObject(reader), std::nullopt);
}

TEST(DungeonFile, AnyNonZeroFlagByteIsTrue) {
    const std::string bytes = ByteBuilder().Byte(0x80).Int(-1).Int(INT32_MIN).Int(0).Int(1).Str();
    std::istringstream in(bytes);
    BinaryReader reader(in);
    const auto obj = Dungeon::ReadTileObject(reader);
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->Id, -1);
    EXPECT_EQ(obj->Params, INT32_MIN);
    EXPECT_EQ(obj->XSize, 0);
    EXPECT_EQ(obj->YSize, 1);
}

// What a round trip keeps: kinds, doors without their direction, objects,
// room order and sizes. What it loses: ids, places, depths, anchors,
// directions, and which tiles were deleted.
TEST(DungeonFile, RoundTripKeepsWhatTheFileStoresAndNothingElse) {
    for (const auto& sample : Samples::Files()) {
        SCOPED_TRACE(sample.Name);
        Dungeon original = sample.Make();
        for (const auto& room : original.Rooms()) {
            room->Id = 40;
            room->X = 3;
            room->Y = 5;
            room->Depth = 2;
            room->DoorsAnchors.push_back(room->Get(0, 3));
        }
        const Dungeon loaded = LoadBytes(Samples::Bytes(original));
        ASSERT_EQ(loaded.Rooms().size(), original.Rooms().size());
        for (std::size_t r = 0; r < original.Rooms().size(); ++r) {
            const Room& before = *original.Rooms()[r];
            const Room& after = *loaded.Rooms()[r];
            EXPECT_EQ(after.Width, before.Width);
            EXPECT_EQ(after.Height, before.Height);
            EXPECT_EQ(after.Id, 0);
            EXPECT_EQ(after.X, 0);
            EXPECT_EQ(after.Y, 0);
            EXPECT_EQ(after.Depth, 0);
            EXPECT_TRUE(after.DoorsAnchors.empty());
            for (int y = 0; y < before.Height; ++y) {
                for (int x = 0; x < before.Width; ++x) {
                    SCOPED_TRACE(::testing::Message() << "room " << r << " tile " << x << "," << y);
                    const Tile* was = before.Get(x, y);
                    const Tile* now = after.Get(x, y);
                    ASSERT_NE(now, nullptr);
                    if (was == nullptr) {
                        EXPECT_EQ(now->TileType, TileEnum::Empty);
                        EXPECT_FALSE(now->Door || now->Platform || now->Mob || now->Props || now->Trap);
                        continue;
                    }
                    EXPECT_EQ(now->TileType, was->TileType);
                    EXPECT_EQ(now->Platform, was->Platform);
                    EXPECT_EQ(now->Mob, was->Mob);
                    EXPECT_EQ(now->Props, was->Props);
                    EXPECT_EQ(now->Trap, was->Trap);
                    ASSERT_EQ(now->Door.has_value(), was->Door.has_value());
                    if (!was->Door) continue;
                    EXPECT_EQ(now->Door->Index, was->Door->Index);
                    EXPECT_EQ(now->Door->Direction, Door::DirectionEnum::Left);
                    EXPECT_EQ(IndexOf(loaded, now->Door->RoomA), IndexOf(original, was->Door->RoomA));
                    if (was->Door->RoomB == nullptr) {
                        EXPECT_EQ(now->Door->RoomB, nullptr);
                    } else {
                        EXPECT_EQ(IndexOf(loaded, now->Door->RoomB), IndexOf(original, was->Door->RoomB));
                    }
                }
            }
        }
    }
}

TEST(DungeonFile, LoadedDungeonSavesToTheSameBytesAgain) {
    for (const auto& sample : Samples::Files()) {
        const std::string once = Samples::Bytes(LoadBytes(Samples::Bytes(sample.Make())));
        EXPECT_EQ(Samples::Bytes(LoadBytes(once)), once) << sample.Name;
    }
}

TEST(DungeonFile, ExitDoorIsWrittenWithItsRoomAndAClearRoomBFlag) {
    const Dungeon dungeon = Samples::SingleRoom();
    const std::string bytes = Samples::Bytes(dungeon);
    // Exit door at (10, 5) of room 0, Index 7, RoomB absent, no objects.
    const std::string record = ByteBuilder().Byte(1).Int(10).Int(5).Byte(3).Byte(1).Int(7).Byte(1).Int(0).Byte(0).Str();
    EXPECT_NE(bytes.find(record + std::string(4, '\0')), std::string::npos);

    const Dungeon loaded = LoadBytes(bytes);
    const Tile* exit = loaded.Rooms()[0]->Get(10, 5);
    ASSERT_TRUE(exit->Door);
    EXPECT_EQ(exit->Door->RoomA, loaded.Rooms()[0].get());
    EXPECT_EQ(exit->Door->RoomB, nullptr);
    EXPECT_EQ(exit->Door->ToString(), "FINAL");
}

TEST(DungeonFile, LoadedTwinDoorsShareALinkKey) {
    const Dungeon loaded = LoadBytes(Samples::Bytes(Samples::LinkedPair()));
    const Tile* there = loaded.Rooms()[0]->Get(21, 5);
    const Tile* back = loaded.Rooms()[1]->Get(0, 5);
    ASSERT_TRUE(there->Door && back->Door);
    EXPECT_EQ(there->Door->ToString(), back->Door->ToString());
    EXPECT_NE(there->Door->ToString(), "FINAL");
}

TEST(DungeonFile, SaveRefusesADoorToARoomOutsideTheDungeonAndWritesNothing) {
    Room stranger(11, 11);
    Dungeon dungeon = Samples::LinkedPair();
    dungeon.Rooms()[1]->Get(10, 3)->Door.emplace().RoomB = &stranger;
    std::ostringstream out;
    EXPECT_THROW(dungeon.Save(out), std::logic_error);
    EXPECT_TRUE(out.str().empty());
}

TEST(DungeonFile, SaveRefusesAKindLoadCouldNotReadBackAndWritesNothing) {
    for (const int kind : {11, 255, 259, -1}) { // 259 would wrap to RightWall
        Dungeon dungeon = Samples::LinkedPair();
        dungeon.Rooms()[1]->Get(4, 4)->TileType = static_cast<TileEnum>(kind);
        std::ostringstream out;
        EXPECT_THROW(dungeon.Save(out), std::logic_error) << kind;
        EXPECT_TRUE(out.str().empty()) << kind;
    }
}

TEST(DungeonFile, SaveReportsAFailingStream) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    EXPECT_THROW(Samples::SingleRoom().Save(out), std::runtime_error);
}

TEST(DungeonFile, SaveClosesAFileStreamAndTheFileReadsBack) {
    const auto path = std::filesystem::temp_directory_path() / ("pups-save-" + std::to_string(::getpid()) + ".dungeon");
    std::ofstream out(path, std::ios::binary);
    Samples::LinkedPair().Save(out);
    EXPECT_FALSE(out.is_open());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(Dungeon::Load(in).Rooms().size(), 2u);
    std::filesystem::remove(path);
}

TEST(DungeonFile, LoadStopsRightAfterTheDungeon) {
    std::istringstream in(Samples::Bytes(Samples::SingleRoom()) + "tail");
    EXPECT_EQ(Dungeon::Load(in).Rooms().size(), 1u);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "tail");
}

TEST(DungeonFile, KeysNeedNotBeIndexes) {
    // Two rooms declared as keys 9 and -4; blocks in the other order; a door of
    // room -4 leads to room 9.
    const std::string bytes = ByteBuilder()
                                  .Int(2)
                                  .Int(9)
                                  .Int(11)
                                  .Int(11)
                                  .Int(-4)
                                  .Int(12)
                                  .Int(11)
                                  .Int(-4)
                                  .Byte(1)
                                  .Int(0)
                                  .Int(5)
                                  .Byte(2)
                                  .Byte(1)
                                  .Int(5)
                                  .Byte(1)
                                  .Int(-4)
                                  .Byte(1)
                                  .Int(9)
                                  .Bytes({0, 0, 0, 0})
                                  .Byte(0)
                                  .Int(9)
                                  .PlainTile(3, 3, 8)
                                  .Byte(0)
                                  .Str();
    const Dungeon loaded = LoadBytes(bytes);
    ASSERT_EQ(loaded.Rooms().size(), 2u);
    const Room& nine = *loaded.Rooms()[0];
    const Room& minusFour = *loaded.Rooms()[1];
    EXPECT_EQ(minusFour.Width, 12);
    EXPECT_EQ(nine.Get(3, 3)->TileType, TileEnum::Ceil);
    const Tile* door = minusFour.Get(0, 5);
    ASSERT_TRUE(door->Door);
    EXPECT_EQ(door->Door->RoomA, &minusFour);
    EXPECT_EQ(door->Door->RoomB, &nine);
    // Saved again, the rooms take their indexes as keys.
    EXPECT_EQ(Samples::Bytes(loaded).substr(0, 8), ByteBuilder().Int(2).Int(0).Str());
}

// Each record sets the tile's kind and its four slots (an absent object
// clears its slot), but only a record with a door touches the door; a block
// may name a room that already had one.
TEST(DungeonFile, RepeatedRecordsOfATileOverwriteKindAndSlotsButKeepItsDoor) {
    const std::string bytes = ByteBuilder()
                                  .Int(2)
                                  .Int(0)
                                  .Int(11)
                                  .Int(11)
                                  .Int(1)
                                  .Int(11)
                                  .Int(11)
                                  .Int(0)
                                  .Byte(1)
                                  .Int(2)
                                  .Int(3)
                                  .Byte(1)
                                  .Byte(1)
                                  .Int(4)
                                  .Byte(1)
                                  .Int(1)
                                  .Byte(0)
                                  .Byte(0)
                                  .Byte(1)
                                  .Int(5)
                                  .Int(6)
                                  .Int(1)
                                  .Int(1)
                                  .Byte(0)
                                  .Byte(0)
                                  .Byte(0)
                                  .Int(0)
                                  .Byte(1)
                                  .Int(2)
                                  .Int(3)
                                  .Byte(8)
                                  .Byte(0)
                                  .Byte(0)
                                  .Byte(0)
                                  .Byte(0)
                                  .Byte(1)
                                  .Int(7)
                                  .Int(8)
                                  .Int(1)
                                  .Int(1)
                                  .Byte(0)
                                  .Str();
    const Dungeon loaded = LoadBytes(bytes);
    ASSERT_EQ(loaded.Rooms().size(), 2u);
    const Tile& tile = *loaded.Rooms()[0]->Get(2, 3);
    EXPECT_EQ(tile.TileType, TileEnum::Ceil);
    ASSERT_TRUE(tile.Door);
    EXPECT_EQ(tile.Door->Index, 4);
    EXPECT_EQ(tile.Door->RoomA, loaded.Rooms()[1].get());
    EXPECT_EQ(tile.Door->RoomB, nullptr);
    EXPECT_FALSE(tile.Mob);
    Tile::TileObject trap(7, 8);
    trap.XSize = 1;
    trap.YSize = 1;
    EXPECT_EQ(tile.Trap, trap);
    // The room without a block of its own comes back whole and Empty.
    for (const Tile& other : loaded.Rooms()[1]->SequenceTiles()) EXPECT_EQ(other.TileType, TileEnum::Empty);
}

TEST(Dungeon, RefusesAMissingRoom) {
    std::vector<std::unique_ptr<Room>> rooms;
    rooms.push_back(std::make_unique<Room>(11, 11));
    rooms.push_back(nullptr);
    try {
        Dungeon dungeon(std::move(rooms));
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) { EXPECT_STREQ(e.what(), "Le stanze devono essere specificate"); }
}

TEST(Dungeon, TakeRoomsHandsOverTheSameRooms) {
    Dungeon dungeon = Samples::LinkedPair();
    const Room* first = dungeon.Rooms()[0].get();
    auto rooms = dungeon.TakeRooms();
    EXPECT_TRUE(dungeon.Rooms().empty());
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[0].get(), first);
    EXPECT_EQ(rooms[1]->Get(0, 5)->Door->RoomB, first);
}

// The committed sample files double as the fuzzer's seed corpus and the
// tool's fixtures; they must be what Save writes today. Rewrite them with
// PUPS_WRITE_SAMPLES=1 after a deliberate format change.
TEST(DungeonFile, CommittedSampleFilesMatchWhatSaveWrites) {
    const bool rewrite = std::getenv("PUPS_WRITE_SAMPLES") != nullptr;
    for (const auto& sample : Samples::Files()) {
        const auto path = std::filesystem::path(Samples::DataDir()) / sample.Name;
        const std::string bytes = Samples::Bytes(sample.Make());
        if (rewrite) {
            std::ofstream(path, std::ios::binary) << bytes;
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(Hex(ReadFile(path)), Hex(bytes)) << sample.Name;
    }
}
