#include "ContentFixture.h"

#include "generation/GenerateMobsLayer.h"
#include "generation/GeneratePropsLayer.h"
#include "generation/Identity.h"

#include <gtest/gtest.h>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;
using GenerationTest::ContentFixture;
using GenerationTest::PLAIN_ROOM;
using GenerationTest::RangeDraw;
using GenerationTest::ScriptedRandom;

TEST_F(ContentFixture, MobsAvoidTheStartRoomStartColumnsAndSideWalls) {
    Room& start = Add(PLAIN_ROOM);
    Room& room = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    room.Get(4, 2)->TileType = TileEnum::StarterPoint; // a start point anywhere in column 4
    GenerateMobsLayer mobs;
    struct Case {
        int X;
        bool Valid;
    };
    for (const Case c : {Case{1, false}, Case{9, false}, Case{2, true}, Case{4, false}, Case{5, true}}) {
        EXPECT_EQ(mobs.IsValidTile(context, room, *room.Get(c.X, 9)), c.Valid) << "column " << c.X;
    }
    // Doors on the tile, above it, or beside it.
    room.Get(6, 6)->Door = Linked(room, start);
    room.Get(2, 9)->Door = Linked(room, start);
    EXPECT_FALSE(mobs.IsValidTile(context, room, *room.Get(6, 9)));
    EXPECT_FALSE(mobs.IsValidTile(context, room, *room.Get(3, 9)));
    EXPECT_EQ(mobs.GetRooms(context), (std::vector<Room*>{&room}));
    // Props have no wall test.
    GeneratePropsLayer props;
    EXPECT_TRUE(props.IsValidTile(context, room, *room.Get(1, 9)));
}

TEST_F(ContentFixture, OneMobPerUnit) {
    Room& start = Add(PLAIN_ROOM);
    Room& room = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    // Candidates (2, 9), (3, 9) share unit (0, 2); (5, 9) is in unit (1, 2).
    KeepOnly(context, room, {{2, 9}, {3, 9}, {5, 9}, {6, 9}, {8, 9}});
    random->Ranges = {3, 0, 0, 0}; // three attempts: (2, 9), then (3, 9), then (3, 9) again
    GenerateMobsLayer().Pass(context);
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 4), RangeDraw(0, 4), RangeDraw(0, 3), RangeDraw(0, 3)}));
    EXPECT_TRUE(room.Get(2, 9)->Mob);
    EXPECT_FALSE(room.Get(3, 9)->Mob);
    EXPECT_EQ(room.Get(2, 9)->Mob->Id, 0);
    EXPECT_EQ(room.Get(2, 9)->Mob->Params, 0);
}

TEST_F(ContentFixture, PropsGetTwoAttemptsFromThreeCandidatesAndTheKeyMark) {
    Room& start = Add(PLAIN_ROOM);
    Room& a = Add(PLAIN_ROOM);
    Room& b = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    KeepOnly(context, a, {{2, 9}, {5, 9}});         // two candidates: no draw at all
    KeepOnly(context, b, {{2, 9}, {5, 9}, {8, 9}}); // three: Next(2, 2), then two picks
    GeneratePropsLayer props;
    props.Pass(context);
    std::vector<ScriptedRandom::Draw> expected{RangeDraw(2, 2), RangeDraw(0, 2), RangeDraw(0, 1)};
    EXPECT_EQ(random->Draws, expected);
    ASSERT_TRUE(b.Get(2, 9)->Props);
    EXPECT_EQ(b.Get(2, 9)->Props->Id, 0);
    EXPECT_EQ(b.Get(2, 9)->Props->Params, 1) << "the content context's current room is the start room";
    ASSERT_TRUE(b.Get(5, 9)->Props);
    EXPECT_EQ(b.Get(5, 9)->Props->Params, 1); // Id 1
    EXPECT_FALSE(a.Get(2, 9)->Props);
    // Room order by identity hash, start room left out.
    const auto order = props.GetRooms(context);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_LE(RoomIdentityHash(*order[0]), RoomIdentityHash(*order[1]));
}

TEST_F(ContentFixture, OnePropPerUnit) {
    Room& start = Add(PLAIN_ROOM);
    Room& room = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    KeepOnly(context, room, {{2, 9}, {3, 9}, {5, 9}, {6, 9}, {8, 9}});
    GeneratePropsLayer().Pass(context); // two attempts, both on the first live candidate
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(2, 2), RangeDraw(0, 4), RangeDraw(0, 3)}));
    EXPECT_TRUE(room.Get(2, 9)->Props);
    EXPECT_FALSE(room.Get(3, 9)->Props) << "(3, 9) shares the unit of (2, 9)";
}

TEST_F(ContentFixture, PropRulesKeepTwoRowsAndColumnsFromDoorsAndPipes) {
    // The rules look at the candidate set; pipes and doors never stand on
    // landing tiles of a generated room, so the set is made by hand here.
    Room& room = Add(PLAIN_ROOM);
    using Info = AbstractGenerateObjectsLayer::TileInfo;
    std::vector<Info> candidates{Info(*room.Get(2, 5)), Info(*room.Get(5, 5)), Info(*room.Get(7, 2)),
                                 Info(*room.Get(8, 8))};
    room.Get(5, 5)->Props = Tile::TileObject(90001, 1);
    GeneratePropsLayer props;
    struct Case {
        int Index;
        bool Valid;
    };
    // (2, 5) shares row 5 with the pipe; (7, 2) is 2 apart in both; (8, 8) is 3 and 3 apart.
    for (const Case c : {Case{0, false}, Case{2, true}, Case{3, true}}) {
        Ruleset rules;
        props.AddRules(rules, candidates[static_cast<size_t>(c.Index)], candidates, room);
        EXPECT_EQ(rules.IsValid(), c.Valid) << "candidate " << c.Index;
    }
    room.Get(5, 5)->Props.reset();
    room.Get(8, 8)->Door = Door(); // a door on a candidate tile counts as well
    Ruleset far;
    props.AddRules(far, candidates[0], candidates, room);
    EXPECT_TRUE(far.IsValid());
    Ruleset column; // (7, 2) is one column from the door at (8, 8)
    props.AddRules(column, candidates[2], candidates, room);
    EXPECT_FALSE(column.IsValid());
    Ruleset near;
    Tile& close = *room.Get(8, 7);
    Info closeInfo(close);
    props.AddRules(near, closeInfo, candidates, room);
    EXPECT_FALSE(near.IsValid());
}

} // namespace
