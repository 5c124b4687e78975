/*
 * Exercises the generator's front entry points in process and the command line tool from outside.
 * In process, a seed comes from clock ticks, a stored dungeon can take the place of generation,
 * and PostProcessing is run alone on a hand-made room. Dungeons are compared through their saved
 * bytes; two generated in the same process go through FileWithoutCounters, because door and
 * platform numbers run on from one to the next. The tool tests compile only when DUNGEON_TOOL is
 * defined, and they judge separate processes by exit status and by the files left under
 * PUPS_BINARY_DIR.
 */
#include "Fixtures.h"

#include "generation/KorvanDungeonGenerator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;
using GenerationTest::ImageFromAscii;

std::string Bytes(const Dungeon& d) {
    std::stringstream s;
    d.Save(s);
    return s.str();
}

TEST(Front, ClockSeedIsTheLowThirtyTwoBitsOfTheTicks) {
    struct Case {
        int64_t Ticks;
        int32_t Seed;
    };
    // The low half is reread as a signed number: 0x100000005 loses its upper bit and leaves 5,
    // while 0xFFFFFFFF becomes -1.
    const Case cases[] = {
        {0x100000005LL, 5},
        {0xFFFFFFFFLL, -1},
        {0x80000000LL, INT_MIN},
        {0x7FFFFFFFLL, INT_MAX},
        {638400000000000000LL, static_cast<int32_t>(static_cast<uint32_t>(638400000000000000ULL & 0xFFFFFFFFULL))},
    };
    for (const Case& c : cases) { EXPECT_EQ(KorvanDungeonGenerator::SeedFromTicks(c.Ticks), c.Seed) << c.Ticks; }
    // 2020-01-01 is tick 637134336000000000; the clock is past it and before 2100.
    const int64_t now = KorvanDungeonGenerator::UtcTicksNow();
    EXPECT_GT(now, 637134336000000000LL);
    EXPECT_LT(now, 662380416000000000LL);
}

TEST(Front, SameClockTickGivesTheSameSeedAndDungeon) {
    const auto templates = GenerationTest::ShippedTemplates();
    KorvanDungeonGenerator a, b;
    a.TexturesStanze = b.TexturesStanze = templates;
    a.Create(637500000012345678LL);
    b.Create(637500000012345678LL);
    EXPECT_EQ(a.LastSeed, b.LastSeed);
    EXPECT_EQ(a.LastSeed, KorvanDungeonGenerator::SeedFromTicks(637500000012345678LL));
    ASSERT_TRUE(a.LastDungeon && b.LastDungeon);
    EXPECT_EQ(GenerationTest::FileWithoutCounters(*a.LastDungeon), GenerationTest::FileWithoutCounters(*b.LastDungeon));
    // Create built the inner generator itself and kept it reachable; with no limit set in this
    // test, MaxRoom reads 20.
    EXPECT_EQ(a.generator->MaxRoom, 20);
}

TEST(Front, AStoredDungeonIsReadInsteadOfGenerated) {
    std::vector<std::unique_ptr<Room>> rooms;
    rooms.push_back(std::make_unique<Room>(11, 11));
    rooms[0]->Get(3, 3)->TileType = TileEnum::StarterPoint;
    const std::string file = Bytes(Dungeon(std::move(rooms)));
    KorvanDungeonGenerator front;
    front.LoadFromAsset = std::vector<uint8_t>(file.begin(), file.end());
    front.Create();
    // A seed of 0 and a null inner generator show that the stored path bypasses generation
    // altogether.
    EXPECT_EQ(front.LastSeed, 0);
    EXPECT_EQ(front.generator, nullptr);
    ASSERT_TRUE(front.LastDungeon);
    EXPECT_EQ(Bytes(*front.LastDungeon), file);

    KorvanDungeonGenerator damaged;
    // Three bytes are too few for a dungeon. The exception has to leave LastDungeon null, so no
    // half-read result can be picked up.
    damaged.LoadFromAsset = std::vector<uint8_t>{1, 0, 0};
    EXPECT_THROW(damaged.Create(), std::exception);
    EXPECT_EQ(damaged.LastDungeon, nullptr);
}

TEST(Front, NoTemplateOrATooSmallOneIsAnError) {
    KorvanDungeonGenerator none;
    EXPECT_THROW(none.Create(), std::invalid_argument);
    KorvanDungeonGenerator small;
    // One column narrower than the 11 by 11 rooms used in these tests, which is enough to be
    // refused.
    small.TexturesStanze = {std::make_shared<Engine::PixelImage>(10, 11)};
    try {
        small.Create();
        // Without this, a Create that returns normally would pass, since the message is checked
        // only in the catch block.
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) { EXPECT_STREQ(e.what(), "Dimensione minima non rispettata."); }
}

TEST(Front, PostProcessingOpensTheTileAboveEveryDoor) {
    KorvanDungeonGenerator::InternalGenerator generator(1, {ImageFromAscii(GenerationTest::PLAIN_ROOM)});
    std::vector<std::unique_ptr<Room>> rooms;
    rooms.push_back(std::make_unique<Room>(11, 11));
    Room& room = *rooms[0];
    room.Get(0, 9)->Door = Door();  // side wall: the wall tile above goes
    room.Get(5, 0)->Door = Door();  // top row: nothing above
    room.Get(7, 10)->Door = Door(); // floor row: the inside tile above goes
    room.Get(10, 6)->Door = Door(); // two side doors one above the other:
    room.Get(10, 5)->Door = Door(); // a door tile is never deleted
    // Moving the vector hands over the pointers and not the rooms themselves, so the room
    // reference above stays usable.
    Dungeon d(std::move(rooms));
    generator.PostProcessing(d, room);
    EXPECT_EQ(room.Get(0, 8), nullptr);
    EXPECT_NE(room.Get(5, 0), nullptr);
    EXPECT_EQ(room.Get(7, 9), nullptr);
    // The door at (10, 6) would take this tile, but it holds a door itself and stays; its own door
    // takes (10, 4).
    ASSERT_NE(room.Get(10, 5), nullptr);
    EXPECT_TRUE(room.Get(10, 5)->Door);
    EXPECT_EQ(room.Get(10, 4), nullptr);
    EXPECT_NE(room.Get(0, 7), nullptr) << "only one tile per door";
}

#ifdef DUNGEON_TOOL
// Runs the tool and returns its exit status.
int Tool(const std::string& arguments) {
    const std::string command = std::string(DUNGEON_TOOL) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit code. A run that did not exit normally becomes
    // -1, which matches none of the codes expected below.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DungeonTool, SameSeedInTwoRunsWritesIdenticalFiles) {
    const auto dir = std::filesystem::path(PUPS_BINARY_DIR) / "generation-tool-test";
    std::filesystem::create_directories(dir);
    for (const std::string seed : {"7", "-123456", "2147483647"}) {
        ASSERT_EQ(Tool("generate --seed " + seed + " -o " + (dir / "a.bin").string()), 0);
        // Asking for a picture as well must not change the dungeon that is written.
        ASSERT_EQ(
            Tool("generate --seed " + seed + " -o " + (dir / "b.bin").string() + " --png " + (dir / "b.png").string()),
            0);
        const std::string a = Slurp(dir / "a.bin");
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, Slurp(dir / "b.bin")) << "seed " << seed;
        Engine::PixelImage picture;
        std::string error;
        EXPECT_TRUE(Engine::ReadPngFile(dir / "b.png", picture, error)) << error;
        ASSERT_EQ(Tool("render " + (dir / "a.bin").string() + " -o " + (dir / "sheet.png").string()), 0);
        EXPECT_TRUE(Engine::ReadPngFile(dir / "sheet.png", picture, error)) << error;
    }
    ASSERT_EQ(Tool("generate --seed 8 --max-rooms 5 -o " + (dir / "c.bin").string()), 0);
    // a.bin still holds the dungeon of the last seed in the loop, 2147483647.
    EXPECT_NE(Slurp(dir / "a.bin"), Slurp(dir / "c.bin"));
    std::filesystem::remove_all(dir);
}

TEST(DungeonTool, BadArgumentsAndInputsAreRefused) {
    const auto dir = std::filesystem::path(PUPS_BINARY_DIR) / "generation-tool-bad";
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "x.bin").string();
    // Status 2 stands for arguments that cannot be used, such as a seed beyond 32 bits; status 1
    // is for well-formed commands whose input fails.
    EXPECT_EQ(Tool("generate"), 2);
    EXPECT_EQ(Tool("generate --seed x -o " + out), 2);
    EXPECT_EQ(Tool("generate --seed 99999999999 -o " + out), 2);
    EXPECT_EQ(Tool("generate --bogus -o " + out), 2);
    EXPECT_EQ(Tool("generate --seed 1 --templates /nonexistent -o " + out), 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    { std::ofstream(dir / "broken.bin") << "abc"; }
    EXPECT_EQ(Tool("render " + (dir / "broken.bin").string() + " -o " + (dir / "y.png").string()), 1);
    EXPECT_EQ(Tool("render"), 2);
    std::filesystem::remove_all(dir);
}
#endif

} // namespace
