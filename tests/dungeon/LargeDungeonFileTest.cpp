// Files of several megabytes: larger than the reader's read-ahead and the
// writer's buffer, so records cross the edges of both.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>

#include "ByteBuilder.h"
#include "SampleDungeons.h"
#include "dungeon/Dungeon.h"
#include "dungeon/DungeonFile.h"

using namespace KorvanSystem::KS;

namespace {

// Eight 176 x 176 rooms with walls round them, objects of every slot on
// some tiles, a door pair between neighbours, an exit door and a few deleted
// tiles: about 4.1 MB saved.
Dungeon Large() {
    constexpr int ROOMS = 8;
    constexpr int SIDE = 176;
    std::vector<std::unique_ptr<Room>> rooms;
    for (int r = 0; r < ROOMS; ++r) rooms.push_back(std::make_unique<Room>(SIDE, SIDE));
    int n = 0;
    for (int r = 0; r < ROOMS; ++r) {
        Room& room = *rooms[r];
        Samples::AddBoundary(room);
        for (Tile& tile : room.SequenceTiles()) {
            if (++n % 11 != 0) continue;
            Tile::TileObject obj(n, -n);
            obj.XSize = n % 5;
            obj.YSize = 1;
            if (n % 2 == 0) tile.Platform = obj;
            if (n % 3 == 0) tile.Mob = obj;
            if (n % 5 == 0) tile.Props = obj;
            if (n % 7 == 0) tile.Trap = obj;
        }
        for (int x = 30; x < 50; ++x) room.DeleteTile(x, 70 + r);
        Door door;
        door.Index = r;
        door.RoomA = &room;
        door.RoomB = r + 1 < ROOMS ? rooms[r + 1].get() : nullptr;
        room.Get(SIDE - 1, 40)->Door = door;
        if (r > 0) {
            Door back;
            back.Index = 100 + r;
            back.RoomA = &room;
            back.RoomB = rooms[r - 1].get();
            room.Get(0, 40)->Door = back;
        }
    }
    return Dungeon(std::move(rooms));
}

const std::string& LargeBytes() {
    static const std::string bytes = Samples::Bytes(Large());
    return bytes;
}

// Takes the first `room` bytes, then refuses.
class FillingBuf : public std::streambuf {
public:
    explicit FillingBuf(std::size_t room) : room(room) {}
    std::size_t Taken() const { return taken; }

protected:
    std::streamsize xsputn(const char*, std::streamsize count) override {
        const auto fits = static_cast<std::streamsize>(std::min<std::size_t>(room - taken, count));
        taken += static_cast<std::size_t>(fits);
        return fits;
    }
    int_type overflow(int_type c) override { return xsputn(nullptr, 1) == 1 ? c : traits_type::eof(); }

private:
    std::size_t room;
    std::size_t taken = 0;
};

} // namespace

TEST(LargeDungeonFile, IsLargerThanTheBuffersItCrosses) {
    // The cases below mean something only while the file passes a few read-aheads.
    ASSERT_GT(LargeBytes().size(), std::size_t{3} << 20);
}

// Whatever the stream, the dungeon reads back whole and the stream is left
// right after it, where the next reader finds what follows.
TEST(LargeDungeonFile, LoadsFromEveryKindOfStreamAndLeavesItRightAfterTheDungeon) {
    const std::string file = LargeBytes() + "tail";
    const auto path =
        std::filesystem::temp_directory_path() / ("pups-large-" + std::to_string(::getpid()) + ".dungeon");
    std::ofstream(path, std::ios::binary) << file;
    struct Case {
        const char* Name;
        std::function<void(const std::function<void(std::istream&)>&)> WithStream;
    };
    const std::vector<Case> cases = {
        {"string stream",
         [&](const auto& use) {
             std::istringstream in(file);
             use(in);
         }},
        {"file",
         [&](const auto& use) {
             std::ifstream in(path, std::ios::binary);
             use(in);
         }},
        {"stream that cannot seek",
         [&](const auto& use) {
             Samples::PipeBuf buf(file);
             std::istream in(&buf);
             use(in);
         }},
    };
    for (const Case& c : cases) {
        c.WithStream([&](std::istream& in) {
            const Dungeon loaded = Dungeon::Load(in);
            // Deleted tiles come back as Empty tiles, so compare with a dungeon read once already.
            std::istringstream again(LargeBytes());
            EXPECT_EQ(Samples::Bytes(loaded), Samples::Bytes(Dungeon::Load(again))) << c.Name;
            std::string rest;
            in >> rest;
            EXPECT_EQ(rest, "tail") << c.Name;
        });
    }
    std::filesystem::remove(path);
}

// A cut anywhere, also on either side of a read-ahead's edge, is an early
// end reported at the length of what was there.
TEST(LargeDungeonFile, EveryCutFailsAsAnEarlyEndAtItsLength) {
    const std::string& bytes = LargeBytes();
    constexpr std::size_t CHUNK = std::size_t{1} << 20;
    for (const std::size_t cut : {CHUNK - 1, CHUNK, CHUNK + 1, 2 * CHUNK + 7, 3 * CHUNK - 2, bytes.size() - 1}) {
        std::istringstream in(bytes.substr(0, cut));
        try {
            Dungeon::Load(in);
            ADD_FAILURE() << "cut at " << cut << " loaded";
        } catch (const DungeonFormatError& e) {
            EXPECT_EQ(std::string(e.what()), "unexpected end of the dungeon stream at byte " + std::to_string(cut));
        }
    }
}

TEST(LargeDungeonFile, SaveReportsAStreamThatFillsUpPartWay) {
    FillingBuf buf(std::size_t{1} << 20);
    std::ostream out(&buf);
    EXPECT_THROW(Large().Save(out), std::runtime_error);
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(buf.Taken(), std::size_t{1} << 20);
}
