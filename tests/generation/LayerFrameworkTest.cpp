/*
 * Tests how layers are run, using small stand-alone parts whose behaviour each test sets.
 * ScriptedLayer and RecordingAction show in which order Pass does and undoes actions; MobWriter
 * drives the object placement loop on a plain room. ScriptedRandom answers draws from a list and
 * records the bounds asked for in Draws, so a test can fix both the choices and the number of
 * draws. Ruleset and the Utils helpers are checked on their own in between.
 */
#include "Fixtures.h"
#include "ScriptedRandom.h"

#include "generation/Layers.h"

#include <gtest/gtest.h>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;
using GenerationTest::PLAIN_ROOM;
using GenerationTest::RangeDraw;
using GenerationTest::RoomFromAscii;
using GenerationTest::ScriptedRandom;

/// Records its Do and Undo calls in a shared log.
class RecordingAction final : public Actions::AbstractBuildAction {
public:
    // The log is held by reference, so it must outlive every use of the action; the fixture owns
    // it for that reason.
    RecordingAction(KorvanSystem::KS::Room& room, std::string name, std::vector<std::string>& log)
        : AbstractBuildAction(room), name(std::move(name)), log(log) {}
    void Do(BuildContext&) override { log.push_back("Do " + name); }
    void Undo(BuildContext&) override { log.push_back("Undo " + name); }

private:
    std::string name;
    std::vector<std::string>& log;
};

/// Produces a fixed list of actions (null entries included) and answers
/// CheckRules and Ends as told.
class ScriptedLayer final : public AbstractLayerBuilder {
public:
    std::vector<ActionPtr> Produce;
    bool Rules = true;
    int RoundsBeforeEnd = 1;
    int Rounds = 0;

    // A coroutine: each action is handed out as the reader asks for it, so whatever follows a null
    // entry need not be reached. Rounds goes up once per run of the body.
    Sequence<ActionPtr> Actions(BuildContext&) override {
        ++Rounds;
        for (ActionPtr a : Produce) { co_yield a; }
    }
    bool CheckRules(BuildContext&) override { return Rules; }
    // With the default of 1 this holds after the first round. Pass relies on it turning true to
    // stop repeating.
    bool Ends() override { return Rounds >= RoundsBeforeEnd; }
};

struct PassFixture : ::testing::Test {
    Room room{11, 11};
    BuildContext context;
    std::vector<std::string> log;
    ActionPtr Make(const std::string& name) { return std::make_shared<RecordingAction>(room, name, log); }
};

TEST_F(PassFixture, ReappliesEveryActionOfTheContextEvenWhenTheLayerProducesNone) {
    context.Actions = {Make("old1"), Make("old2")};
    ScriptedLayer layer;
    // The layer yields nothing, yet both old actions are done: Pass works through the context's
    // whole list, not just the new entries.
    layer.Pass(context);
    EXPECT_EQ(log, (std::vector<std::string>{"Do old1", "Do old2"}));
}

TEST_F(PassFixture, FailedRulesUndoInReverseAndLeaveTheListReversed) {
    ScriptedLayer layer;
    const ActionPtr a1 = Make("a1");
    const ActionPtr a2 = Make("a2");
    layer.Produce = {a1, a2};
    layer.Rules = false;
    layer.Pass(context);
    EXPECT_EQ(log, (std::vector<std::string>{"Do a1", "Do a2", "Undo a2", "Undo a1"}));
    // The undone actions stay in the list in reversed order, so anyone who reads the context
    // afterwards meets a2 before a1.
    EXPECT_EQ(context.Actions, (std::vector<ActionPtr>{a2, a1}));

    // Nothing to undo: the pass just ends.
    BuildContext empty;
    ScriptedLayer none;
    none.Rules = false;
    none.Pass(empty);
    EXPECT_TRUE(empty.Actions.empty());
    // Failed rules do not cause another round by themselves.
    EXPECT_EQ(none.Rounds, 1);
}

TEST_F(PassFixture, ANullActionEndsTheReadingAndRoundsRepeatUntilEnds) {
    ScriptedLayer layer;
    const ActionPtr a1 = Make("a1");
    // The null is not appended and stops the reading, so the action behind it is not reached in
    // any round.
    layer.Produce = {a1, nullptr, Make("never")};
    layer.RoundsBeforeEnd = 3;
    layer.Pass(context);
    EXPECT_EQ(layer.Rounds, 3);
    // a1 appended once per round, and every round reapplies the whole list.
    EXPECT_EQ(context.Actions.size(), 3u);
    // Round one does one action, round two does two and round three does three, which makes six
    // entries and no undo.
    EXPECT_EQ(log.size(), 1u + 2u + 3u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Do never"), 0);
}

TEST(Ruleset, EvaluatesInOrderAndStopsAtTheFirstFalse) {
    Ruleset empty;
    // With no rule that could fail, the set counts as valid.
    EXPECT_TRUE(empty.IsValid());
    std::vector<int> called;
    Ruleset rules;
    rules.Add([&] {
        called.push_back(1);
        return true;
    });
    rules.Add([&] {
        called.push_back(2);
        return false;
    });
    rules.Add([&] {
        called.push_back(3);
        return true;
    });
    // The third rule is not called once the second fails, so a rule may rely on what the rules
    // before it have established.
    EXPECT_FALSE(rules.IsValid());
    EXPECT_EQ(called, (std::vector<int>{1, 2}));
}

TEST(Utils, PickRandomItemWalksTheRunningSum) {
    // The running sums are 0, 3 and 4, and r is the draw plus 1. The first sum that reaches r
    // wins: 1 to 3 give index 1, and 4 gives index 2. An entry with chance 0 is not picked.
    std::vector<int> chances{0, 3, 1};
    for (int r = 1; r <= 4; ++r) {
        ScriptedRandom random({r - 1});
        int* item = Utils::PickRandomItem(random, std::span<int>(chances), [](int c) { return c; });
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item - chances.data(), r <= 3 ? 1 : 2) << "r = " << r;
        EXPECT_EQ(random.Draws, (std::vector{RangeDraw(0, 4)}));
    }
    // A total of 0 leaves nothing to choose, so the result is null and no random number is used
    // up.
    std::vector<int> zeros{0, 0};
    ScriptedRandom random;
    EXPECT_EQ(Utils::PickRandomItem(random, std::span<int>(zeros), [](int c) { return c; }), nullptr);
    EXPECT_TRUE(random.Draws.empty());
}

TEST(Utils, HasDoorFindsTheFirstDoorOfASequence) {
    Room room(11, 11);
    // Starts out non-null to show that a failed search resets it.
    Tile* found = room.Get(0, 0);
    EXPECT_FALSE(Utils::HasDoor(room.Wall(Room::WallEnum::Left), found));
    EXPECT_EQ(found, nullptr);
    // The lower door is set first, yet the one at row 3 is found: the order of the wall sequence
    // decides, not the order of placing.
    room.Get(0, 7)->Door = Door();
    room.Get(0, 3)->Door = Door();
    EXPECT_TRUE(Utils::HasDoor(room.Wall(Room::WallEnum::Left), found));
    EXPECT_EQ(found, room.Get(0, 3));
}

// Reduces tiles to coordinates in the order they are yielded, so comparing whole lists checks the
// order as well.
std::vector<std::pair<int, int>> Places(Sequence<Tile&> tiles) {
    std::vector<std::pair<int, int>> out;
    for (Tile& t : tiles) { out.emplace_back(t.X, t.Y); }
    return out;
}

TEST(Utils, LandingSurfaceIsTheRowAboveFloorsAndAbovePlatformStarts) {
    auto room = RoomFromAscii(PLAIN_ROOM);
    std::vector<std::pair<int, int>> row9;
    for (int x = 1; x <= 9; ++x) { row9.emplace_back(x, 9); }
    EXPECT_EQ(Places(Utils::LandingSurface(*room)), row9);

    // A platform of length 3 at (4..6, 5): only its first tile carries a length.
    room->Get(4, 5)->Platform = Tile::TileObject(1, 3);
    room->Get(4, 5)->Platform->XSize = 3;
    // XSize is left unset on this tile, so the tile above it is not a landing although a platform
    // runs through here.
    room->Get(5, 5)->Platform = Tile::TileObject(1, 3);
    room->Get(6, 9)->Platform = Tile::TileObject(2, 1); // a tile holding a platform is no landing
    auto surface = Places(Utils::LandingSurface(*room));
    EXPECT_NE(std::find(surface.begin(), surface.end(), std::make_pair(4, 4)), surface.end());
    EXPECT_EQ(std::find(surface.begin(), surface.end(), std::make_pair(5, 4)), surface.end());
    EXPECT_EQ(std::find(surface.begin(), surface.end(), std::make_pair(6, 9)), surface.end());
    EXPECT_EQ(surface.size(), 9u); // 8 floor landings + the one above the platform start
}

TEST(Utils, CeilSurfaceIsTheRowUnderCeilingsWhateverItsKind) {
    auto room = RoomFromAscii(PLAIN_ROOM);
    // Three changes, two effects: the kind of (4, 1) does not matter and it stays, the platform on
    // the ceiling tile removes (6, 1), and (8, 1) no longer exists.
    room->Get(4, 1)->TileType = TileEnum::InvisibleWall;
    room->Get(6, 0)->Platform = Tile::TileObject(0, 1);
    room->DeleteTile(8, 1);
    const auto places = Places(Utils::CeilSurface(*room));
    const std::vector<std::pair<int, int>> expected{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {7, 1}, {9, 1}};
    EXPECT_EQ(places, expected);
}

/// The base placement loop with a Mob writer and an optional veto rule.
class MobWriter final : public AbstractGenerateObjectsLayer {
public:
    bool Veto = false;
    void AddRules(Ruleset& rules, TileInfo&, std::span<TileInfo>, Room&) override {
        // The lambda reads Veto when the rule is evaluated, not when it is added, so the layer
        // must outlive the ruleset.
        rules.Add([this] { return !Veto; });
    }
    void SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) override {
        // Takes the tile out of the live candidates. Without this, a later attempt could draw the
        // same tile again.
        context.InvalidateTiles(tile, BuildContext::DEFAULT_SET);
        tile.Mob = Tile::TileObject(objectId, objectId);
    }
};

struct LoopFixture : ::testing::Test {
    std::unique_ptr<Room> room = RoomFromAscii(PLAIN_ROOM);
    BuildContext context;
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    void SetUp() override {
        context.Random = random;
        // The context gets a raw pointer; the fixture keeps ownership of the room.
        context.Rooms = {room.get()};
    }
    // Marks the other landing tiles of row 9 as invalid. It only adds marks, so a second call
    // cannot free a column that an earlier one closed.
    void KeepLandingTiles(std::initializer_list<int> columns) {
        for (int x = 1; x <= 9; ++x) {
            if (std::find(columns.begin(), columns.end(), x) == columns.end()) {
                context.InvalidateTiles(*room->Get(x, 9), "default");
            }
        }
    }
    int Mobs() const {
        int n = 0;
        for (const Tile& t : std::as_const(*room).SequenceTiles()) { n += t.Mob.has_value(); }
        return n;
    }
};

TEST_F(LoopFixture, NoOrOneCandidatePlacesNothing) {
    KeepLandingTiles({});
    MobWriter layer;
    layer.Pass(context);
    EXPECT_TRUE(random->Draws.empty());

    KeepLandingTiles({}); // all invalid already; now free one column
    // The marks belong to the context and not to the room, so a new context is what makes column 1
    // free again.
    BuildContext single;
    single.Random = random;
    single.Rooms = {room.get()};
    for (int x = 2; x <= 9; ++x) { single.InvalidateTiles(*room->Get(x, 9), "default"); }
    layer.Pass(single);
    // The number of attempts is drawn from 0 to the candidate count minus 1. One candidate gives
    // (0, 0), hence no attempt.
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 0)}));
    EXPECT_EQ(Mobs(), 0);
}

TEST_F(LoopFixture, PicksLiveCandidatesAndCountsIdsPerAcceptedPick) {
    KeepLandingTiles({2, 4, 6, 8});
    random->Ranges = {2, 1, 1}; // two attempts; picks live[1] twice
    MobWriter layer;
    layer.Pass(context);
    // The first draw sets two attempts, the other two pick an index. The last upper bound falls
    // from 3 to 2 because the used tile has left the live list.
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 3), RangeDraw(0, 3), RangeDraw(0, 2)}));
    ASSERT_TRUE(room->Get(4, 9)->Mob);
    EXPECT_EQ(room->Get(4, 9)->Mob->Id, 0);
    // After (4, 9) is used, live is (2, 9), (6, 9), (8, 9): index 1 is (6, 9).
    ASSERT_TRUE(room->Get(6, 9)->Mob);
    EXPECT_EQ(room->Get(6, 9)->Mob->Id, 1);
    EXPECT_EQ(Mobs(), 2);
    EXPECT_EQ(layer.ObjectId, 2);
}

TEST_F(LoopFixture, AFailedRuleSpendsTheAttempt) {
    KeepLandingTiles({2, 4, 6, 8});
    random->Ranges = {2};
    MobWriter layer;
    layer.Veto = true;
    layer.Pass(context);
    // One draw for the number of attempts and two for the picks: a vetoed pick is not made up for
    // by an extra try.
    EXPECT_EQ(random->Draws.size(), 3u);
    EXPECT_EQ(Mobs(), 0);
    EXPECT_EQ(layer.ObjectId, 0);
}

TEST_F(LoopFixture, BaseValidityKeepsOffTheStartPointAndTakenTiles) {
    MobWriter layer;
    room->Get(3, 6)->TileType = TileEnum::StarterPoint;
    struct Case {
        int X, Y;
        void (*Prepare)(Tile&);
        bool Expected;
    };
    // The order matters, because changes to a tile remain: (5, 5) must be tested empty before a
    // later case puts a Mob on it.
    const Case cases[] = {
        {5, 5, [](Tile&) {}, true},
        {3, 6, [](Tile&) {}, false}, // the start point itself
        {3, 5, [](Tile&) {}, false}, // just above it
        {3, 7, [](Tile&) {}, true},  // just below it
        {5, 5, [](Tile& t) { t.Mob = Tile::TileObject(1, 1); }, false},
        {6, 5, [](Tile& t) { t.Props = Tile::TileObject(1, 1); }, false},
        {7, 5, [](Tile& t) { t.Platform = Tile::TileObject(1, 1); }, false},
        {8, 5, [](Tile& t) { t.Trap = Tile::TileObject(1, 1); }, false},
    };
    for (const Case& c : cases) {
        Tile& tile = *room->Get(c.X, c.Y);
        c.Prepare(tile);
        EXPECT_EQ(layer.IsValidTile(context, *room, tile), c.Expected) << "(" << c.X << ", " << c.Y << ")";
    }
}

TEST_F(LoopFixture, TheBaseRuleKeepsObjectsOffDoorTiles) {
    room->Get(5, 9)->Door = Door();
    KeepLandingTiles({3, 5, 7});
    random->Ranges = {1, 1}; // one attempt, on (5, 9)
    MobWriter layer;
    layer.Pass(context);
    // The bounds show that the door tile still counts among the three candidates; it is the rule
    // that rejects it after the pick.
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 2), RangeDraw(0, 2)}));
    EXPECT_EQ(Mobs(), 0);
    EXPECT_EQ(layer.ObjectId, 0);
}

TEST_F(LoopFixture, RoomsInIncreasingIdOrder) {
    auto second = RoomFromAscii(PLAIN_ROOM);
    // The room listed first gets the higher Id, so plain list order would fail the check.
    room->Id = 9;
    second->Id = 4;
    context.Rooms = {room.get(), second.get()};
    MobWriter layer;
    const auto order = layer.GetRooms(context);
    EXPECT_EQ(order, (std::vector<Room*>{second.get(), room.get()}));
}

} // namespace
