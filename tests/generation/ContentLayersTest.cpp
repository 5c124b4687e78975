#include "Fixtures.h"
#include "ScriptedRandom.h"

#include "generation/ContentLayers.h"
#include "generation/Identity.h"

#include <gtest/gtest.h>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;
using GenerationTest::PLAIN_ROOM;
using GenerationTest::RangeDraw;
using GenerationTest::RoomFromAscii;
using GenerationTest::ScriptedRandom;

struct ContentFixture : ::testing::Test {
    std::vector<std::unique_ptr<Room>> rooms;
    BuildContext context;
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();

    Room& Add(std::string_view text) {
        rooms.push_back(RoomFromAscii(text));
        Room& room = *rooms.back();
        room.Id = static_cast<int32_t>(rooms.size());
        context.Rooms.push_back(&room);
        return room;
    }
    void SetUp() override { context.Random = random; }
    /// A door leading to another room of the fixture.
    static Door Linked(Room& from, Room& to) {
        Door d;
        d.RoomA = &from;
        d.RoomB = &to;
        return d;
    }
    static void KeepOnly(BuildContext& context, Room& room, std::vector<std::pair<int, int>> keep) {
        for (Tile& t : room.SequenceTiles()) {
            if (std::find(keep.begin(), keep.end(), std::make_pair(t.X, t.Y)) == keep.end()) {
                context.InvalidateTiles(t, "default");
            }
        }
    }
};

// ---- pipes ----

TEST_F(ContentFixture, StartRoomPipeSinksAtColumnEightEvenWithOtherCandidates) {
    Room& start = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    GeneratePipesLayer().Pass(context);
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 0)}));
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
    for (int x = 1; x <= 9; ++x) { floorless.Get(x, 10)->TileType = TileEnum::InvisibleWall; }
    start.Get(8, 9)->Platform = Tile::TileObject(0, 1); // no landing at 8: any candidate
    random->Ranges = {4, 1};
    GeneratePipesLayer().Pass(context);
    // Start: 8 candidates; ledged: (1..3, 5); floorless: nothing, no draw.
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 7), RangeDraw(0, 2)}));
    EXPECT_TRUE(start.Get(5, 10)->Props);
    EXPECT_TRUE(ledged.Get(2, 6)->Props);
    EXPECT_EQ(ledged.Get(2, 6)->TileType, TileEnum::Empty);
}

// ---- currency ----

TEST_F(ContentFixture, NoRichTileNoApples) {
    Room& start = Add(PLAIN_ROOM);
    context.StartRoom = &start;
    random->Ranges.assign(81, 90);
    GenerateCurrencyLayer().Pass(context);
    EXPECT_EQ(random->Draws.size(), 81u); // one probability per open tile, no pick
    for (const Tile& t : std::as_const(start).SequenceTiles()) { EXPECT_FALSE(t.Props); }
}

/// Probabilities per open tile in SequenceTiles order: 50 everywhere but
/// the given rich cells.
std::deque<int32_t> Probabilities(const Room& room, std::vector<std::pair<std::pair<int, int>, int>> rich) {
    std::deque<int32_t> values;
    for (const Tile& t : room.SequenceTiles()) {
        if (t.TileType != TileEnum::Empty) { continue; }
        int value = 50;
        for (const auto& [cell, p] : rich) {
            if (cell == std::make_pair(t.X, t.Y)) { value = p; }
        }
        values.push_back(value);
    }
    return values;
}

TEST_F(ContentFixture, DiagonalNeighboursJoinACluster) {
    Room& room = Add(PLAIN_ROOM);
    context.StartRoom = &room;
    // (4, 4) and (5, 5) touch at a corner; (7, 4) and (8, 4) side by side.
    random->Ranges = Probabilities(room, {{{4, 4}, 95}, {{5, 5}, 99}, {{7, 4}, 93}, {{8, 4}, 92}});
    // Rich list in sequence order: (5, 5), (4, 4), (7, 4), (8, 4); pick r = 1 -> (5, 5).
    random->Ranges.push_back(0);
    GenerateCurrencyLayer layer;
    // Budget 81 keeps seeding until no rich tile is left; later seeds pick the first live ones.
    layer.Pass(context);
    ASSERT_TRUE(room.Get(5, 5)->Props);
    ASSERT_TRUE(room.Get(4, 4)->Props);
    EXPECT_EQ(room.Get(5, 5)->Props->Id, 9000);
    EXPECT_EQ(room.Get(4, 4)->Props->Id, 9001);
    // (4, 4) pushed (5, 5) back, whose pop found its tile taken and still
    // used up 9002. Side-by-side tiles need a seed each.
    ASSERT_TRUE(room.Get(7, 4)->Props);
    ASSERT_TRUE(room.Get(8, 4)->Props);
    EXPECT_EQ(room.Get(7, 4)->Props->Id, 9003);
    EXPECT_EQ(room.Get(8, 4)->Props->Id, 9004);
    int apples = 0;
    for (const Tile& t : std::as_const(room).SequenceTiles()) {
        if (t.Props) {
            ++apples;
            const bool golden = Random(TileIdentityHash(room, t)).NextDouble() < GenerateCurrencyLayer::GOLDEN_CHANCE;
            EXPECT_EQ(t.Props->Params, golden ? 1 : 0) << t.X << "," << t.Y;
            EXPECT_FALSE(context.ValidateTile(t, "default"));
        }
    }
    EXPECT_EQ(apples, 4);
    // Three seeds: pick draws Next(0, total) with totals 379, 185 (two left), 92.
    const std::vector expectedTail{RangeDraw(0, 379), RangeDraw(0, 185), RangeDraw(0, 92)};
    ASSERT_GE(random->Draws.size(), 3u);
    EXPECT_EQ(std::vector(random->Draws.end() - 3, random->Draws.end()), expectedTail);
}

TEST_F(ContentFixture, RejectedSeedsSpendTheBudget) {
    Room& room = Add(PLAIN_ROOM);
    context.StartRoom = &room;
    random->Ranges = Probabilities(room, {{{4, 4}, 95}});
    room.Get(4, 4)->Props.reset();
    room.Get(4, 4)->Trap = Tile::TileObject(1, 1); // taken after the candidates were made
    GenerateCurrencyLayer().Pass(context);
    EXPECT_FALSE(room.Get(4, 4)->Props);
}

TEST_F(ContentFixture, ARejectedSeedKeepsItsChanceAndEveryPickSpendsTheBudget) {
    Room& room = Add(PLAIN_ROOM);
    context.StartRoom = &room;
    // A door on an open tile beside the only rich tile: the seed is rejected
    // every time (a door candidate within one column), until the budget of one
    // pick per candidate (81) is spent.
    room.Get(5, 4)->Door = Door();
    random->Ranges = Probabilities(room, {{{4, 4}, 95}});
    GenerateCurrencyLayer().Pass(context);
    ASSERT_EQ(random->Draws.size(), 81u + 81u);
    for (size_t i = 81; i < random->Draws.size(); ++i) {
        EXPECT_EQ(random->Draws[i], RangeDraw(0, 95)) << "pick " << i - 81;
    }
    for (const Tile& t : std::as_const(room).SequenceTiles()) { EXPECT_FALSE(t.Props); }

    // Two rows away the same door lets the seed through: one apple, one pick.
    rooms.clear();
    context.Rooms.clear();
    Room& open = Add(PLAIN_ROOM);
    context.StartRoom = &open;
    open.Get(6, 6)->Door = Door();
    random->Draws.clear();
    random->Ranges = Probabilities(open, {{{4, 4}, 95}});
    GenerateCurrencyLayer().Pass(context);
    EXPECT_EQ(random->Draws.size(), 81u + 1u);
    ASSERT_TRUE(open.Get(4, 4)->Props);
    EXPECT_EQ(open.Get(4, 4)->Props->Id, 9000);
}

// ---- mobs and props ----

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
    EXPECT_FALSE(axes.IsValidTile(context, room, *room.Get(9, 1))) << "the block would reach outside the room";
    EXPECT_TRUE(axes.IsValidTile(context, room, *room.Get(8, 1))) << "wall tiles inside the block do not count";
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
    room.Get(8, 9)->Trap = Tile::TileObject(0, 2000);
    EXPECT_FALSE(rocks.IsValidTile(context, room, *room.Get(4, 1))) << "the room holds an axe";
    room.Get(8, 9)->Trap.reset();
    random->Ranges = {1}; // three candidates under the ceiling: one attempt, on (4, 1)
    rocks.Pass(context);
    ASSERT_TRUE(room.Get(4, 1)->Trap);
    EXPECT_EQ(room.Get(4, 1)->Trap->Params, 3000);
    EXPECT_EQ(room.Get(4, 1)->Trap->XSize, 3);
    EXPECT_EQ(room.Get(4, 1)->Trap->YSize, 8);
}

} // namespace
