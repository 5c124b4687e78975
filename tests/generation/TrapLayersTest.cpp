/*
 * Checks where the ceiling, ground, axe and big rock layers may put a trap and what they write
 * there. The placement rules are asked directly through IsValidTile on a room that is changed by
 * hand between checks, so the order of those lines matters: an obstacle is often removed again to
 * let the next one act alone. Full passes run on scripted draws. The tests add a start room first,
 * as the far side of doors and as the room that is not under test.
 */
#include "ContentFixture.h"

#include "generation/GenerateAxesTrapsLayer.h"
#include "generation/GenerateBigTrapsLayer.h"
#include "generation/GenerateCeilTrapsLayer.h"
#include "generation/GenerateTrapsLayer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;
using GenerationTest::ContentFixture;
using GenerationTest::PLAIN_ROOM;
using GenerationTest::RangeDraw;
using GenerationTest::RoomFromAscii;
using GenerationTest::ScriptedRandom;

TEST_F(ContentFixture, CeilingTrapDoorWindowReachesTwoLeftOneRight) {
    Room& start = Add(PLAIN_ROOM);
    Room& room = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    room.Get(5, 0)->Door = Linked(room, start);
    GenerateCeilTrapsLayer traps;
    struct Case {
        int X;
        bool Valid;
    };
    // A trap in column c is refused when a door stands in columns c - 2 to c + 1. With the door in
    // column 5, c = 7 looks at 5 to 8 and is refused, while c = 8 looks at 6 to 9 and is free.
    for (const Case c :
         {Case{3, true}, Case{4, false}, Case{5, false}, Case{6, false}, Case{7, false}, Case{8, true}}) {
        EXPECT_EQ(traps.IsValidTile(context, room, *room.Get(c.X, 1)), c.Valid) << "column " << c.X;
    }
    EXPECT_FALSE(traps.IsValidTile(context, room, *room.Get(3, 2))) << "not under a ceiling";
}

TEST_F(ContentFixture, GroundTrapsKeepThreeTilesAboveAndBelowDoorsFree) {
    Room& start = Add(PLAIN_ROOM);
    Room& room = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    room.Get(4, 10)->Door = Linked(room, start);
    // Row 6 is exactly three rows above the trap row 9, the farthest distance that still blocks.
    room.Get(7, 6)->Door = Linked(room, start);
    GenerateTrapsLayer traps;
    EXPECT_FALSE(traps.IsValidTile(context, room, *room.Get(4, 9)));
    EXPECT_FALSE(traps.IsValidTile(context, room, *room.Get(7, 9)));
    EXPECT_TRUE(traps.IsValidTile(context, room, *room.Get(2, 9)));
    room.Get(3, 9)->Door = Linked(room, start);
    EXPECT_FALSE(traps.IsValidTile(context, room, *room.Get(2, 9))) << "door beside it";
}

TEST_F(ContentFixture, GroundTrapsPerUnitCountOnlyTheirOwnRun) {
    Room& start = Add(PLAIN_ROOM);
    Room& room = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    // Unit (0, 2) spans columns 1 to 3, rows 7 to 9. A trap of an earlier
    // layer in it does not stop a ground trap; a ground trap of this run does.
    room.Get(3, 8)->Trap = Tile::TileObject(4, 1504);
    KeepOnly(context, room, {{2, 9}, {3, 9}, {5, 9}, {8, 9}});
    // The first value is the count and the others are picks. The accepted (2, 9) leaves the
    // candidate list, so index 0 means (3, 9) the second time.
    random->Ranges = {2, 0, 0}; // two attempts: (2, 9), then (3, 9)
    GenerateTrapsLayer().Pass(context);
    ASSERT_TRUE(room.Get(2, 9)->Trap);
    EXPECT_EQ(room.Get(2, 9)->Trap->Id, 0);
    EXPECT_EQ(room.Get(2, 9)->Trap->Params, 0);
    EXPECT_EQ(room.Get(2, 9)->Trap->XSize, 1);
    EXPECT_FALSE(room.Get(3, 9)->Trap) << "(3, 9) shares the unit of the new ground trap";
}

TEST_F(ContentFixture, OneAxePerRoomAndItsBlockMustBeFree) {
    Room& start = Add(PLAIN_ROOM);
    Room& room = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    GenerateAxesTrapsLayer axes;
    EXPECT_TRUE(axes.IsValidTile(context, room, *room.Get(4, 1)));
    EXPECT_FALSE(axes.IsValidTile(context, room, *room.Get(4, 2))) << "not under the ceiling";
    // The block is three columns wide from the tile itself: from column 9 it would need column 11,
    // while from column 8 it ends on the wall in column 10.
    EXPECT_FALSE(axes.IsValidTile(context, room, *room.Get(9, 1))) << "the block would reach outside the room";
    EXPECT_TRUE(axes.IsValidTile(context, room, *room.Get(8, 1))) << "wall tiles inside the block do not count";
    // (6, 3) is the far corner of the 3 by 3 block that starts at (4, 1), so this reaches the
    // block's last cell.
    room.Get(6, 3)->Props = Tile::TileObject(90001, 1);
    EXPECT_FALSE(axes.IsValidTile(context, room, *room.Get(4, 1))) << "an object in the block";
    room.Get(6, 3)->Props.reset();
    room.DeleteTile(5, 2);
    EXPECT_FALSE(axes.IsValidTile(context, room, *room.Get(4, 1))) << "a missing tile in the block";

    // A two-cell room on its own context: an axe in the first cell, then a
    // pick in the second cell passes the unit rule but not "one axe per
    // room", so nothing is written and its id is skipped.
    auto wide = RoomFromAscii(std::string(22, '#') + "\n" +
                              [] {
                                  std::string rows;
                                  for (int y = 1; y <= 9; ++y) { rows += "#" + std::string(20, '.') + "#\n"; }
                                  return rows;
                              }() +
                              std::string(22, '#') + "\n");
    wide->Id = 9;
    BuildContext second;
    // Three attempts: index 0 takes (4, 1) and shortens the list from six to five, so index 2 is
    // now (15, 1). A refused pick stays in the list, which is why the third draw is Next(0, 4)
    // again and lands on the same tile.
    auto script = std::make_shared<ScriptedRandom>(std::vector<int32_t>{3, 0, 2, 2});
    second.Random = script;
    second.StartRoom = &start;
    second.Rooms = {&start, wide.get()};
    GenerateAxesTrapsLayer layer;
    layer.Pass(second);
    // Candidates (4..6, 1) and (15..17, 1): Next(0, 5) for the count.
    EXPECT_EQ(script->Draws, (std::vector{RangeDraw(0, 5), RangeDraw(0, 5), RangeDraw(0, 4), RangeDraw(0, 4)}));
    ASSERT_TRUE(wide->Get(4, 1)->Trap);
    EXPECT_EQ(wide->Get(4, 1)->Trap->Id, 0);
    EXPECT_EQ(wide->Get(4, 1)->Trap->Params, 2000);
    EXPECT_EQ(wide->Get(4, 1)->Trap->XSize, 3);
    EXPECT_EQ(wide->Get(4, 1)->Trap->YSize, 3);
    EXPECT_FALSE(wide->Get(15, 1)->Trap);
    // Each attempt uses up an id, refused or not: 0 was written, 1 and 2 were skipped.
    EXPECT_EQ(layer.ObjectId, 3);
    for (const Tile& t : std::as_const(start).SequenceTiles()) { EXPECT_FALSE(t.Trap); }
}

TEST_F(ContentFixture, BigRocksNeedEightFreeRowsAndCountAxes) {
    Room& start = Add(PLAIN_ROOM);
    Room& room = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    GenerateBigTrapsLayer rocks;
    // Rows 1 to 8 under the ceiling are open: a 3 x 8 block fits at (4, 1).
    EXPECT_TRUE(rocks.IsValidTile(context, room, *room.Get(4, 1)));
    room.Get(5, 8)->Mob = Tile::TileObject(3, 3);
    EXPECT_FALSE(rocks.IsValidTile(context, room, *room.Get(4, 1))) << "an object in the eighth row";
    room.Get(5, 8)->Mob.reset();
    // (8, 9) is outside the block of columns 4 to 6 and rows 1 to 8, so the refusal can only come
    // from the rule for the whole room, which knows an axe by its Params of 2000.
    room.Get(8, 9)->Trap = Tile::TileObject(0, 2000);
    EXPECT_FALSE(rocks.IsValidTile(context, room, *room.Get(4, 1))) << "the room holds an axe";
    room.Get(8, 9)->Trap.reset();
    // The pick itself is not scripted: the queue is empty by then and answers the minimum, index
    // 0.
    random->Ranges = {1}; // three candidates under the ceiling: one attempt, on (4, 1)
    rocks.Pass(context);
    ASSERT_TRUE(room.Get(4, 1)->Trap);
    EXPECT_EQ(room.Get(4, 1)->Trap->Params, 3000);
    EXPECT_EQ(room.Get(4, 1)->Trap->XSize, 3);
    EXPECT_EQ(room.Get(4, 1)->Trap->YSize, 8);
}

} // namespace
