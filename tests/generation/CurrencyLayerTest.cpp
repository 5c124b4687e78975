#include "ContentFixture.h"

#include "generation/GenerateCurrencyLayer.h"
#include "generation/Identity.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;
using GenerationTest::ContentFixture;
using GenerationTest::PLAIN_ROOM;
using GenerationTest::RangeDraw;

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

} // namespace
