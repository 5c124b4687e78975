/*
 * Runs the pipes layer over small hand-drawn rooms and checks both the random draws it makes and
 * the floor tile that becomes a pipe. Each test sets the start room in the context and shapes
 * doors or tiles before the pass, because those decide which rooms get a pipe and how many columns
 * compete for it. The size of a range draw therefore shows the candidate count: Next(0, 7) means
 * eight.
 */
#include "ContentFixture.h"

#include "generation/GeneratePipesLayer.h"

#include <gtest/gtest.h>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;
using GenerationTest::ContentFixture;
using GenerationTest::PLAIN_ROOM;
using GenerationTest::RangeDraw;

TEST_F(ContentFixture, StartRoomPipeSinksAtColumnEightEvenWithOtherCandidates) {
    Room& start = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    GeneratePipesLayer().Pass(context);
    // Columns 1 to 9 can all be landed on, yet the range holds one entry because column 8 is
    // preferred.
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 0)}));
    // The pipe replaces the floor tile in row 10, directly below the landing tile in row 9.
    const Tile& log = *start.Get(8, 10);
    ASSERT_TRUE(log.Props);
    EXPECT_EQ(log.Props->Id, 90000);
    EXPECT_EQ(log.Props->Params, 0);
    EXPECT_EQ(log.Props->XSize, 1);
    EXPECT_EQ(log.TileType, TileEnum::Empty);
    EXPECT_FALSE(context.ValidateTile(log, "default"));
}

TEST_F(ContentFixture, DeadEndsGetAReturnLogOthersNone) {
    Room& start = Add(PLAIN_ROOM);
    Room& deadEnd = Add(PLAIN_ROOM);
    Room& corridor = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    // The chain is start, corridor, dead end: the corridor has two doors and the dead end one. The
    // start room also has just one door but gets 90000, not the return pipe.
    start.Get(0, 5)->Door = Linked(start, corridor);
    corridor.Get(10, 5)->Door = Linked(corridor, start);
    corridor.Get(0, 5)->Door = Linked(corridor, deadEnd);
    deadEnd.Get(10, 5)->Door = Linked(deadEnd, corridor);
    // Dead end: its landing row only at columns 3 and 6, so Next(0, 1) takes 3.
    for (int x = 1; x <= 9; ++x) {
        if (x != 3 && x != 6) { deadEnd.Get(x, 9)->TileType = TileEnum::InvisibleWall; }
    }
    GeneratePipesLayer layer;
    layer.Pass(context);
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 0), RangeDraw(0, 1)}));
    ASSERT_TRUE(deadEnd.Get(3, 10)->Props);
    EXPECT_EQ(deadEnd.Get(3, 10)->Props->Id, 90001);
    EXPECT_EQ(deadEnd.Get(3, 10)->Props->Params, 1);
    for (const Tile& t : std::as_const(corridor).SequenceTiles()) { EXPECT_FALSE(t.Props); }
    // Two pipes leave the counter at 2; the corridor uses no number.
    EXPECT_EQ(layer.ObjectId, 2);
}

TEST_F(ContentFixture, PipesUseTheTopFloorRowAndSkipRoomsWithoutOne) {
    Room& start = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    // A ledge: its Floor row 6 is the top floor row; its landing row is 5.
    Room& ledged = Add("###########\n"
                       "#.........#\n"
                       "#.........#\n"
                       "#.........#\n"
                       "#.........#\n"
                       "#.........#\n"
                       "####......#\n"
                       "####......#\n"
                       "#.........#\n"
                       "#.........#\n"
                       "###########\n");
    Room& floorless = Add(PLAIN_ROOM);
    // With row 10 turned into invisible wall, no floor tile remains to hold a pipe.
    for (int x = 1; x <= 9; ++x) { floorless.Get(x, 10)->TileType = TileEnum::InvisibleWall; }
    start.Get(8, 9)->Platform = Tile::TileObject(0, 1); // no landing at 8: any candidate
    // Index 4 of columns 1 to 7 and 9 is column 5; index 1 of columns 1 to 3 is column 2.
    random->Ranges = {4, 1};
    GeneratePipesLayer().Pass(context);
    // Start: 8 candidates; ledged: (1..3, 5); floorless: nothing, no draw.
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 7), RangeDraw(0, 2)}));
    EXPECT_TRUE(start.Get(5, 10)->Props);
    EXPECT_TRUE(ledged.Get(2, 6)->Props);
    EXPECT_EQ(ledged.Get(2, 6)->TileType, TileEnum::Empty);
}

} // namespace
