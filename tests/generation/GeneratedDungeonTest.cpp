// Promises every generated dungeon keeps, checked over many seeds with the
// shipped templates.

#include "Fixtures.h"

#include "dungeon/Dungeon.h"
#include "generation/Actions.h"
#include "generation/KorvanDungeonGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <sstream>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;

// With the four MaxRoom values at the end of the file, each parameterised test generates 600
// dungeons.
constexpr int SEEDS = 150;

// Owns a dungeon together with the generator that made it. Members are destroyed in reverse order,
// so the dungeon goes first.
struct Generated {
    std::unique_ptr<KorvanDungeonGenerator::InternalGenerator> Generator;
    std::unique_ptr<Dungeon> Result;
};

Generated GenerateWithSeed(int32_t seed, int32_t maxRoom) {
    // Loaded on the first call only and shared by the later generators, so hundreds of runs do not
    // read the templates again.
    static const auto templates = GenerationTest::ShippedTemplates();
    Generated g;
    g.Generator = std::make_unique<KorvanDungeonGenerator::InternalGenerator>(seed, templates);
    g.Generator->Trace = nullptr;
    g.Generator->MaxRoom = maxRoom;
    g.Result = std::make_unique<Dungeon>(g.Generator->Generate());
    return g;
}

// Hands over the room along with the tile, because the checks compare a door's ends and an
// object's place with the room they were found in.
template <class F> void ForEachTile(const Dungeon& d, F f) {
    for (const auto& room : d.Rooms()) {
        for (const Tile& t : std::as_const(*room).SequenceTiles()) { f(*room, t); }
    }
}

class GeneratedDungeonTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(GeneratedDungeonTest, KeepsTheLayoutPromises) {
    const int32_t maxRoom = GetParam();
    for (int32_t seed = 1; seed <= SEEDS; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The factor spreads the seeds out: 1 becomes 7919 and 150 becomes 1187850, which is well
        // inside int32_t.
        const Generated g = GenerateWithSeed(seed * 7919, maxRoom);
        const Dungeon& d = *g.Result;
        ASSERT_FALSE(d.Rooms().empty());
        EXPECT_TRUE(AbstractDungeonGenerator::TestFullPath(d));

        // Linked pairs: every door P -> Q has a twin Q -> P, exactly as many each way.
        std::map<std::pair<const Room*, const Room*>, int> links;
        int exits = 0;
        ForEachTile(d, [&](const Room& room, const Tile& t) {
            if (!t.Door) { return; }
            EXPECT_EQ(t.Door->RoomA, &room);
            // A door without a RoomB is the way out of the dungeon. There must be exactly one, and
            // it must stand in a side wall.
            if (t.Door->RoomB == nullptr) {
                ++exits;
                EXPECT_TRUE(t.TileType == TileEnum::LeftWall || t.TileType == TileEnum::RightWall);
            } else {
                // The key is an ordered pair, so doors from P to Q and from Q to P are counted
                // apart and can be compared below.
                ++links[{&room, t.Door->RoomB}];
            }
        });
        EXPECT_EQ(exits, 1);
        // A linked door's direction names the kind of the tile its twin stands on,
        // and nothing is placed on a door tile.
        ForEachTile(d, [&](const Room& room, const Tile& t) {
            if (!t.Door) { return; }
            EXPECT_TRUE(!t.Mob && !t.Props && !t.Trap && !t.Platform) << "object on a door tile";
            if (t.Door->RoomB == nullptr) { return; }
            // The twin is recognised by its RoomB pointing back to this room. If several doors do
            // so, the last one in tile order is kept.
            const Tile* twin = nullptr;
            for (const Tile& other : std::as_const(*t.Door->RoomB).SequenceTiles()) {
                if (other.Door && other.Door->RoomB == &room) { twin = &other; }
            }
            // A failed ASSERT inside the lambda leaves only the lambda; the walk then goes on with
            // the next tile.
            ASSERT_NE(twin, nullptr);
            // Direction follows the arrival side, not the wall the door itself is in: if the twin
            // stands on a Ceil tile, this door must say Top.
            const std::map<TileEnum, Door::DirectionEnum> arrival{{TileEnum::Ceil, Door::DirectionEnum::Top},
                                                                  {TileEnum::Floor, Door::DirectionEnum::Bottom},
                                                                  {TileEnum::LeftWall, Door::DirectionEnum::Left},
                                                                  {TileEnum::RightWall, Door::DirectionEnum::Right}};
            ASSERT_TRUE(arrival.contains(twin->TileType)) << "a twin door on a " << ToString(twin->TileType);
            EXPECT_EQ(t.Door->Direction, arrival.at(twin->TileType));
        });
        // Two doors from P to Q require an entry of two from Q to P. The lookup has to succeed
        // before its count is read.
        for (const auto& [pair, count] : links) {
            const auto back = links.find({pair.second, pair.first});
            ASSERT_NE(back, links.end()) << "door without a twin";
            EXPECT_EQ(back->second, count);
        }

        // Start point and its surroundings.
        const Room& start = *d.Rooms().front();
        ASSERT_NE(start.Get(2, 2), nullptr);
        EXPECT_EQ(start.Get(2, 2)->TileType, TileEnum::StarterPoint);
        int starters = 0;
        ForEachTile(d, [&](const Room&, const Tile& t) { starters += t.TileType == TileEnum::StarterPoint; });
        EXPECT_EQ(starters, 1);
        // y grows downwards, so row 1 is the tile just above the start point. It may have been
        // deleted, hence the null check.
        for (const int y : {2, 1}) {
            const Tile* t = start.Get(2, y);
            if (t != nullptr) {
                EXPECT_TRUE(!t->Mob && !t->Props && !t->Trap && !t->Platform) << "object at (2, " << y << ")";
            }
        }
    }
}

TEST_P(GeneratedDungeonTest, KeepsTheContentPromises) {
    const int32_t maxRoom = GetParam();
    int golden = 0;
    int apples = 0;
    for (int32_t seed = 1; seed <= SEEDS; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A different factor from the layout test, which leaves the two tests without a seed in
        // common.
        const Generated g = GenerateWithSeed(seed * 104729, maxRoom);
        const Dungeon& d = *g.Result;
        const Room& start = *d.Rooms().front();

        int arrivalLogs = 0;
        int keys = 0;
        int props = 0;
        ForEachTile(d, [&](const Room& room, const Tile& t) {
            // Ids fall into bands and the highest is tested first, because an id of 90000 or more
            // would also pass the 9000 test.
            if (t.Props && t.Props->Id >= 90000) {
                EXPECT_EQ(t.TileType, TileEnum::Empty);
                EXPECT_EQ(t.Props->Params, &room == &start ? 0 : 1);
                // Adds 1 only in the start room, so the total of 1 demanded below means exactly
                // one such object there; other rooms may hold more.
                arrivalLogs += &room == &start;
            } else if (t.Props && t.Props->Id >= 9000) {
                EXPECT_TRUE(t.Props->Params == 0 || t.Props->Params == 1);
                ++apples;
                // Params is 0 or 1 here, so summing it counts the golden ones.
                golden += t.Props->Params;
            } else if (t.Props) {
                EXPECT_NE(&room, &start);
                ++props;
                if (t.Props->Id == 0) {
                    ++keys;
                    EXPECT_EQ(t.Props->Params, 1);
                }
            }
            if (&room == &start) {
                EXPECT_FALSE(t.Mob);
                EXPECT_FALSE(t.Trap);
            }
            if (t.Door && t.TileType == TileEnum::Ceil) {
                // A door in the ceiling at (5, 0) needs a platform of length 1 at (5, 3). If that
                // tile was deleted there is nothing to check.
                const Tile* step = room.Get(t.X, t.Y + 3);
                if (step != nullptr) {
                    ASSERT_TRUE(step->Platform) << "no step under the ceiling door at " << t.X;
                    EXPECT_EQ(step->Platform->Params, 1);
                    EXPECT_EQ(step->Platform->XSize, 1);
                }
            }
        });
        EXPECT_EQ(arrivalLogs, 1);
        // A dungeon with ordinary props holds one key, itself a prop with id 0; a dungeon without
        // props holds none.
        EXPECT_EQ(keys, props > 0 ? 1 : 0);

        // One object of a kind per unit.
        for (const auto& room : d.Rooms()) {
            for (const int32_t sub : std::as_const(*room).SubRoomsIndexes()) {
                // A sub-room is split into 3 by 3 units, and the limits below apply to each unit
                // separately.
                for (int ux = 0; ux < 3; ++ux) {
                    for (int uy = 0; uy < 3; ++uy) {
                        int mobs = 0, unitProps = 0, ground = 0, ceiling = 0;
                        for (const Tile& t : std::as_const(*room).Unit(sub, ux, uy)) {
                            mobs += t.Mob.has_value();
                            unitProps += t.Props && t.Props->Id < 9000;
                            // Trap kinds are told apart by Params: below 1000 is ground, between
                            // 1000 and 2000 is ceiling, and from 2000 on they are axes, which are
                            // limited per room instead.
                            ground += t.Trap && t.Trap->Params < 1000;
                            ceiling += t.Trap && t.Trap->Params > 1000 && t.Trap->Params < 2000;
                        }
                        EXPECT_LE(mobs, 1);
                        EXPECT_LE(unitProps, 1);
                        EXPECT_LE(ground, 1);
                        EXPECT_LE(ceiling, 1);
                    }
                }
            }
            int axes = 0;
            for (const Tile& t : std::as_const(*room).SequenceTiles()) { axes += t.Trap && t.Trap->Params >= 2000; }
            EXPECT_LE(axes, 1);
        }
    }
    // Checked over all seeds together, since no single dungeon is required to hold an apple. The
    // last two checks demand that both golden and plain ones turn up.
    EXPECT_GT(apples, 0);
    EXPECT_GT(golden, 0);
    EXPECT_LT(golden, apples);
}

INSTANTIATE_TEST_SUITE_P(MaxRooms, GeneratedDungeonTest, ::testing::Values(1, 10, 20, 40));

/// The numbers a dungeon took from the process-wide counters.
struct Numbers {
    // Each range starts inverted, so the first number found replaces both ends. A dungeon without
    // platforms leaves the minimum above the maximum.
    int32_t MinLink = INT32_MAX, MaxLink = INT32_MIN, Exit = INT32_MIN;
    int32_t MinPlatform = INT32_MAX, MaxPlatform = INT32_MIN;
};

Numbers NumbersOf(const Dungeon& d) {
    Numbers n;
    ForEachTile(d, [&](const Room&, const Tile& t) {
        if (t.Door && t.Door->RoomB == nullptr) {
            // The exit is kept out of the link range because the test below holds it against a
            // counter of its own.
            n.Exit = t.Door->Index;
        } else if (t.Door) {
            n.MinLink = std::min(n.MinLink, t.Door->Index);
            n.MaxLink = std::max(n.MaxLink, t.Door->Index);
        }
        if (t.Platform) {
            n.MinPlatform = std::min(n.MinPlatform, t.Platform->Id);
            n.MaxPlatform = std::max(n.MaxPlatform, t.Platform->Id);
        }
    });
    return n;
}

TEST(GeneratedDungeon, ProcessCountersKeepCountingFromOneDungeonToTheNext) {
    // The same seed twice: the same dungeon, but its doors and platforms numbered on.
    const Generated a = GenerateWithSeed(4242, 20);
    // Read between the two runs, this value is the dividing line: the first exit must not lie
    // above it, and the second must.
    const int32_t exitCounter = Actions::CreateDoorAction::NextIndex;
    const Generated b = GenerateWithSeed(4242, 20);
    const Numbers first = NumbersOf(*a.Result);
    const Numbers second = NumbersOf(*b.Result);
    // With no platform, MaxPlatform would still be INT32_MIN and the next comparison could pass
    // without showing anything.
    ASSERT_LE(first.MinPlatform, first.MaxPlatform) << "no platform at all";
    EXPECT_GT(second.MinPlatform, first.MaxPlatform);
    EXPECT_GT(second.MinLink, first.MaxLink);
    EXPECT_LE(first.Exit, exitCounter);
    EXPECT_GT(second.Exit, exitCounter);
    EXPECT_EQ(GenerationTest::FileWithoutCounters(*a.Result), GenerationTest::FileWithoutCounters(*b.Result));
}

TEST(GeneratedDungeon, SameSeedGivesTheSameDungeon) {
    for (const int32_t seed : {0, 1, -5, 77777, 2147483647}) {
        Generated a = GenerateWithSeed(seed, 20);
        Generated b = GenerateWithSeed(seed, 20);
        EXPECT_EQ(GenerationTest::FileWithoutCounters(*a.Result), GenerationTest::FileWithoutCounters(*b.Result))
            << "seed " << seed;
    }
    Generated a = GenerateWithSeed(1, 20);
    Generated b = GenerateWithSeed(2, 20);
    // Rules out a generator that ignores its seed, which the equality checks above would not
    // notice.
    EXPECT_NE(GenerationTest::FileWithoutCounters(*a.Result), GenerationTest::FileWithoutCounters(*b.Result));
}

} // namespace
