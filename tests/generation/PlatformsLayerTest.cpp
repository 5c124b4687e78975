/*
 * Runs the platform layer on a plain 11 by 11 room with scripted random answers, then checks the
 * tiles it wrote and the draws it asked for. A test queues its answers in random->Ranges before
 * Pass, because the context holds the same source object; afterwards random->Draws gives the calls
 * in order. PlatformId is a static counter that passes move on, so ids are compared with a value
 * read just before the pass or with each other. The last two tests check the overlap rule and the
 * box geometry directly, with no pass.
 */
#include "Fixtures.h"
#include "ScriptedRandom.h"

#include "generation/GeneratePlatformsLayer.h"

#include <gtest/gtest.h>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;
using GenerationTest::PLAIN_ROOM;
using GenerationTest::RangeDraw;
using GenerationTest::RoomFromAscii;
using GenerationTest::ScriptedRandom;
using Draw = ScriptedRandom::Draw;

// The fixture owns the room and the context gets only raw pointers to it, so a test that swaps in
// another room must keep that room alive through the pass.
struct PlatformFixture : ::testing::Test {
    std::unique_ptr<Room> room = RoomFromAscii(PLAIN_ROOM);
    BuildContext context;
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    void SetUp() override {
        context.Random = random;
        context.Rooms = {room.get()};
        context.StartRoom = room.get();
    }
};

TEST_F(PlatformFixture, StepUnderACeilingDoor) {
    room->Get(5, 0)->Door = Door();
    room->DeleteTile(2, 3);
    room->Get(2, 0)->Door = Door(); // its step tile is gone: no step
    // Read before the pass, since the counter is static and other tests may have moved it. The
    // step taking exactly this value shows that it is numbered ahead of any random platform of the
    // same pass.
    const int32_t first = GeneratePlatformsLayer::PlatformId;
    GeneratePlatformsLayer().Pass(context);
    const Tile& step = *room->Get(5, 3);
    ASSERT_TRUE(step.Platform);
    EXPECT_EQ(step.Platform->Id, first);
    EXPECT_EQ(step.Platform->Params, 1);
    EXPECT_EQ(step.Platform->XSize, 1);
    EXPECT_EQ(step.Platform->YSize, 0);
    EXPECT_FALSE(context.ValidateTile(step, "default"));
    EXPECT_GT(GeneratePlatformsLayer::PlatformId, first);
}

// Nine open columns give 9 * 5 = 45 and 9 * 3 = 27 entries. The upper bound of the pick is the
// live count minus one, 26, and the third draw is the platform's size.
TEST_F(PlatformFixture, CellEntriesCountDecidesTheNumberAndEvenRowsDrop) {
    // 45 entries in rows 3 to 7: Next(3, 5); then 27 in rows 3, 5, 7: Next(0, 26).
    random->Ranges = {3, 0, 4};
    GeneratePlatformsLayer().Pass(context);
    // Only the first three draws are pinned: once the script is used up the source answers min,
    // and further attempts go on adding draws.
    ASSERT_GE(random->Draws.size(), 3u);
    EXPECT_EQ(random->Draws[0], RangeDraw(3, 5));
    EXPECT_EQ(random->Draws[1], RangeDraw(0, 26));
    EXPECT_EQ(random->Draws[2], RangeDraw(2, 8));
}

// The script reads as count 3, index 4, size 4. The box runs from one column left of the start, 2
// - 1 = 1, to 2 + 4 = 6, over rows 4 to 7.
TEST_F(PlatformFixture, APlatformWritesItsBoxOnTheRemainingEntries) {
    // First live entry in set order is (1, 3); to start at (2, 5) pick index 4:
    // entries per block column are (1..3, 3), (1..3, 5), (1..3, 7) after the
    // even rows go, so block column 0 gives (1,3) (2,3) (3,3) (1,5) (2,5) ...
    random->Ranges = {3, 4, 4};
    GeneratePlatformsLayer().Pass(context);
    const Tile& first = *room->Get(2, 5);
    ASSERT_TRUE(first.Platform);
    EXPECT_EQ(first.Platform->XSize, 4);
    EXPECT_EQ(first.Platform->Params, 4);
    const int32_t id = first.Platform->Id;
    for (int x = 1; x <= 6; ++x) {
        for (int y : {5, 7}) {
            const Tile& t = *room->Get(x, y);
            ASSERT_TRUE(t.Platform) << x << "," << y;
            EXPECT_EQ(t.Platform->Id, id);
            // The start tile alone carries the size; the other marked tiles share the id with
            // XSize 0, so a size appears once per platform.
            EXPECT_EQ(t.Platform->XSize, (x == 2 && y == 5) ? 4 : 0) << x << "," << y;
        }
        EXPECT_FALSE(room->Get(x, 6)->Platform) << "even rows are no entries";
    }
    EXPECT_FALSE(room->Get(7, 5)->Platform);
}

// A drawn size is at least 2, so a box covers four or more neighbouring columns and must include
// an even one, where the doors are. A refused pick still costs one attempt and its two draws.
TEST_F(PlatformFixture, ADoorInTheBoxRejectsThePickAndSpendsTheBudget) {
    // A door inside every possible box: all 100 attempts fail.
    for (int y = 2; y <= 8; ++y) {
        for (int x = 0; x <= 10; x += 2) {
            if (Tile* t = room->Get(x, y)) { t->Door = Door(); }
        }
    }
    GeneratePlatformsLayer().Pass(context);
    // One count draw, then 100 attempts of two draws each.
    ASSERT_EQ(random->Draws.size(), 1u + 2u * 100u);
    for (const Tile& t : std::as_const(*room).SequenceTiles()) { EXPECT_FALSE(t.Platform); }
}

// Only column 5 survives in these rows, five entries. The minimum is tested before the count is
// drawn, so not even that draw is made.
TEST_F(PlatformFixture, TooFewEntriesMeansNoRandomPlatformAndNoDraw) {
    // Cut away most of the cell's middle rows: fewer than 27 entries.
    for (int y = 3; y <= 7; ++y) {
        for (int x = 1; x <= 9; ++x) {
            if (x != 5) { room->DeleteTile(x, y); }
        }
    }
    GeneratePlatformsLayer().Pass(context);
    EXPECT_TRUE(random->Draws.empty());
}

TEST_F(PlatformFixture, InvisibleWallsAreEntriesOfEveryCell) {
    auto wide = RoomFromAscii("######################\n"
                              "#....................#\n"
                              "#....................#\n"
                              "#....................#\n"
                              "#....................#\n"
                              "#....................#\n"
                              "#....................#\n"
                              "#....................#\n"
                              "#....................#\n"
                              "#................G...#\n"
                              "######################\n");
    context.Rooms = {wide.get()};
    GeneratePlatformsLayer().Pass(context);
    // Each of the two cells counts 45 + 1 entries: still Next(3, 5); after even
    // rows go, 27 + 1 (the green tile is in row 9) live entries in each cell.
    std::vector<Draw> counts;
    for (const Draw& d : random->Draws) {
        // A minimum of 3 marks a count draw, because picks start at 0 and sizes at 2.
        if (d.Min == 3) { counts.push_back(d); }
    }
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(random->Draws[1], RangeDraw(0, 27));
}

TEST_F(PlatformFixture, CheckRulesFindsOverlappingPlatformsOfTheCurrentRoom) {
    GeneratePlatformsLayer layer;
    EXPECT_TRUE(layer.CheckRules(context));
    room->Get(2, 5)->Platform = Tile::TileObject(1, 3);
    room->Get(2, 5)->Platform->XSize = 3;
    room->Get(7, 5)->Platform = Tile::TileObject(2, 2);
    room->Get(7, 5)->Platform->XSize = 2;
    EXPECT_TRUE(layer.CheckRules(context)); // columns 2..5 and 7..9 do not meet
    // For this rule a box starts at the tile's own column. Size 1 at (5, 7) covers columns 5 to 6
    // and rows 6 to 9, which meets the first platform's columns 2 to 5 and rows 4 to 7 at (5, 6)
    // and (5, 7).
    room->Get(5, 7)->Platform = Tile::TileObject(3, 1);
    EXPECT_FALSE(layer.CheckRules(context));
    const auto box = GeneratePlatformsLayer::Area(*room->Get(2, 5));
    EXPECT_EQ(box.size(), 4u * 4u);
    EXPECT_EQ(box.front(), Cell(2, 4));
    EXPECT_EQ(box.back(), Cell(5, 7));
}

// TileInfo::Area takes in one more column on the left than the static Area: for (4, 6) it runs
// from column 3 to 4 + PlatformSize. Size 0 gives two columns and size 3 gives five, over rows 5
// to 8.
TEST(PlatformTileInfo, AreaAndInnerArea) {
    Tile tile(4, 6);
    GeneratePlatformsLayer::TileInfo info(tile);
    EXPECT_EQ(info.Area().size(), 2u * 4u);
    info.PlatformSize = 3;
    const auto area = info.Area();
    EXPECT_EQ(area.size(), 5u * 4u);
    EXPECT_EQ(area.front(), Cell(3, 5));
    EXPECT_EQ(area.back(), Cell(7, 8));
    EXPECT_EQ(info.InnerArea(), (std::vector<Cell>{{4, 6}, {5, 6}, {6, 6}}));
}

} // namespace
