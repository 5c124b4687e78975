#include "Fixtures.h"
#include "ScriptedRandom.h"

#include "generation/BoundaryLayers.h"
#include "generation/KorvanDungeonGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;
using GenerationTest::ImageFromAscii;
using GenerationTest::RangeDraw;
using GenerationTest::RoomFromAscii;
using GenerationTest::ScriptedRandom;
using Wall = Room::WallEnum;

/// A plain room with anchors: two on each side wall (rows 4 and 9), one in
/// the top row and one in the bottom row.
const std::string LINKABLE = GenerationTest::Redraw(
    GenerationTest::PLAIN_ROOM, {{0, 4, 'D'}, {0, 9, 'D'}, {10, 4, 'D'}, {10, 9, 'D'}, {5, 0, 'D'}, {5, 10, 'D'}});

/// No side anchors: can never hold an exit door.
const std::string NO_EXIT = GenerationTest::Redraw(GenerationTest::PLAIN_ROOM, {{5, 0, 'D'}, {5, 10, 'D'}});

/// A generator over templates drawn as text, drawing from a scripted source.
class TextGenerator final : public AbstractDungeonGenerator {
public:
    TextGenerator(std::shared_ptr<ScriptedRandom> random, std::vector<std::string_view> templates)
        : AbstractDungeonGenerator(random), Script(std::move(random)), texts(std::move(templates)) {
        Trace = &TraceText;
        LoadTemplates();
    }
    void LoadTemplates() override {
        for (const auto text : texts) { RoomsTemplate.push_back(RoomFromAscii(text)); }
    }
    void PostProcessing(Dungeon&, Room& room) override { PostProcessed.push_back(room.Id); }

    std::shared_ptr<ScriptedRandom> Script;
    std::ostringstream TraceText;
    std::vector<std::int32_t> PostProcessed;

private:
    std::vector<std::string_view> texts;
};

TEST(Layout, NextCoordStepsOneCellOrTheRoomsSize) {
    const Room wide(33, 22);
    struct Case {
        Wall Direction;
        AbstractDungeonGenerator::Point Expected;
    };
    const Case cases[] = {{Wall::Left, {9, 5}}, {Wall::Right, {13, 5}}, {Wall::Ceil, {10, 4}}, {Wall::Floor, {10, 7}}};
    for (const Case& c : cases) {
        const auto p = AbstractDungeonGenerator::NextCoord(wide, 10, 5, c.Direction);
        EXPECT_EQ(p.X, c.Expected.X) << ToString(c.Direction);
        EXPECT_EQ(p.Y, c.Expected.Y) << ToString(c.Direction);
    }
}

TEST(Layout, CellsOutsideTheWorldCountAsOccupied) {
    TextGenerator g(std::make_shared<ScriptedRandom>(), {LINKABLE});
    struct Case {
        int X, Y, Width, Height;
        bool Free;
    };
    const Case cases[] = {
        {0, 0, 11, 11, true},   {31, 31, 11, 11, true}, {-1, 0, 11, 11, false}, {0, -1, 11, 11, false},
        {31, 0, 22, 11, false}, {0, 31, 11, 22, false}, {30, 30, 22, 22, true}, {32, 5, 11, 11, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.IsWorldAvaiblesAt(c.X, c.Y, c.Width, c.Height), c.Free) << c.X << "," << c.Y;
    }
    Room big(22, 22);
    g.SetWorldPositionForRoom(30, 30, big);
    EXPECT_EQ(big.X, 30);
    EXPECT_EQ(big.Y, 30);
    EXPECT_EQ(g.World[31][31], &big);
    EXPECT_FALSE(g.IsWorldAvaiblesAt(31, 29, 11, 22));
    EXPECT_TRUE(g.IsWorldAvaiblesAt(29, 29, 11, 22));
}

TEST(Layout, CreateEmptyRoomCopiesATemplateThatFits) {
    auto random = std::make_shared<ScriptedRandom>();
    TextGenerator g(random, {LINKABLE, GenerationTest::PLAIN_ROOM});
    g.RoomsTemplate[0]->DeleteTile(5, 5);

    // Depth 0: template 0 and no draw.
    auto start = g.CreateEmptyRoom({16, 16}, *random, 0);
    EXPECT_TRUE(random->Draws.empty());
    EXPECT_EQ(start->Id, 1);
    EXPECT_EQ(start->Get(5, 5), nullptr);
    EXPECT_EQ(start->Get(0, 9)->TileType, TileEnum::LeftWall);
    ASSERT_EQ(start->DoorsAnchors.size(), g.RoomsTemplate[0]->DoorsAnchors.size());
    EXPECT_EQ(start->DoorsAnchors[0], start->Get(5, 10));

    // Deeper: drawn; a template that does not fit is dropped and a new draw made.
    random->Ranges = {0};
    auto next = g.CreateEmptyRoom({16, 16}, *random, 2);
    EXPECT_EQ(next->Id, 2);
    EXPECT_EQ(next->Depth, 2);
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 1)}));

    g.World[16][16] = start.get();
    random->Draws.clear();
    EXPECT_EQ(g.CreateEmptyRoom({16, 16}, *random, 1), nullptr);
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 1), RangeDraw(0, 0)}));
    EXPECT_EQ(g.NextRoomId, 3) << "a room that was not made takes no number";
}

TEST(Layout, LinkRoomJoinsFreeAnchorsWithTwinDoors) {
    auto random = std::make_shared<ScriptedRandom>();
    TextGenerator g(random, {LINKABLE});
    auto a = g.CreateEmptyRoom({16, 16}, *random, 0);
    auto b = g.CreateEmptyRoom({15, 16}, *random, 1);
    random->Draws.clear();
    const int32_t before = AbstractDungeonGenerator::doorIndex;
    AbstractDungeonGenerator::LinkDefinition link;
    random->Ranges = {0, 0};
    ASSERT_TRUE(g.LinkRoom(Wall::Left, *a, *b, link));
    // Two left anchors in a, two right anchors in b: Next(0, 1) each.
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 1), RangeDraw(0, 1)}));
    EXPECT_EQ(link.Src, a->Get(0, 9));
    EXPECT_EQ(link.Dst, b->Get(10, 9));
    EXPECT_EQ(link.Src->Door->RoomB, b.get());
    EXPECT_EQ(link.Src->Door->Direction, Door::DirectionEnum::Right);
    EXPECT_EQ(link.Dst->Door->RoomB, a.get());
    EXPECT_EQ(link.Dst->Door->Direction, Door::DirectionEnum::Left);
    EXPECT_EQ(link.Src->Door->Index, before + 1);
    EXPECT_EQ(link.Dst->Door->Index, before + 2);
    EXPECT_EQ(AbstractDungeonGenerator::doorIndex, before + 2);
    EXPECT_EQ(link.Src->Door->ToString(), link.Dst->Door->ToString());

    // Anchors already carrying a door are not offered again.
    random->Draws.clear();
    ASSERT_TRUE(g.LinkRoom(Wall::Left, *a, *b, link));
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 0), RangeDraw(0, 0)}));
    EXPECT_EQ(link.Src, a->Get(0, 4));
    EXPECT_FALSE(g.LinkRoom(Wall::Left, *a, *b, link));
    EXPECT_EQ(link.Src, nullptr);

    // Up and down: the directions follow the target anchor's kind.
    auto c = g.CreateEmptyRoom({16, 15}, *random, 1);
    ASSERT_TRUE(g.LinkRoom(Wall::Ceil, *a, *c, link));
    EXPECT_EQ(link.Src, a->Get(5, 0));
    EXPECT_EQ(link.Dst, c->Get(5, 10));
    EXPECT_EQ(link.Src->Door->Direction, Door::DirectionEnum::Bottom);
    EXPECT_EQ(link.Dst->Door->Direction, Door::DirectionEnum::Top);
}

TEST(Layout, StartRoomTriesCeilLastAndNeverFirst) {
    auto random = std::make_shared<ScriptedRandom>();
    TextGenerator g(random, {LINKABLE});
    g.MaxRoom = 1;
    g.Generate();
    // The first draw of the layout picks among Left, Right, Floor (Ceil is last).
    ASSERT_FALSE(random->Draws.empty());
    EXPECT_EQ(random->Draws.front(), RangeDraw(0, 3));
}

TEST(Layout, EarlyStopPlacesARoomOutsideTheLayoutList) {
    auto random = std::make_shared<ScriptedRandom>();
    // Every pick takes the first candidate (Left), so the rooms line up to the
    // left. The depth-2 room stops its branch: its child is placed and linked
    // but grows no further and gets no boundary layer.
    random->Units = {0.0, 0.9};
    TextGenerator g(random, {LINKABLE});
    g.MaxRoom = 2;
    const Dungeon d = g.Generate();
    ASSERT_EQ(d.Rooms().size(), 4u);
    const Room& start = *d.Rooms()[0];
    const Room& stopped = *d.Rooms()[3];
    EXPECT_EQ(start.X, 16);
    EXPECT_EQ(d.Rooms()[1]->X, 15);
    EXPECT_EQ(d.Rooms()[2]->X, 14);
    EXPECT_EQ(stopped.X, 13);
    EXPECT_EQ(stopped.Depth, 3);
    // The final room is the deepest room of the layout list, depth 2.
    int exits = 0;
    for (const auto& room : d.Rooms()) {
        for (const Tile& t : std::as_const(*room).SequenceTiles()) {
            if (t.Door && t.Door->RoomB == nullptr) {
                ++exits;
                EXPECT_EQ(room.get(), d.Rooms()[2].get());
                EXPECT_EQ(t.Door->Direction, Door::DirectionEnum::Left);
            }
        }
    }
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(g.PostProcessed, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(g.Attempts, 1);
    const std::string id = std::to_string(start.IdentityNumber());
    EXPECT_EQ(g.TraceText.str().substr(0, id.size() + 14), "BaseRoom" + id + " at 0\n");
    EXPECT_NE(g.TraceText.str().find("\t\tBaseRoom"), std::string::npos);
    EXPECT_EQ(g.TraceText.str().find("\t\t\tBaseRoom"), std::string::npos);
}

TEST(Layout, SingleTemplateMakesCopiesWithNextZeroZero) {
    auto random = std::make_shared<ScriptedRandom>();
    TextGenerator g(random, {LINKABLE});
    g.MaxRoom = 3;
    const Dungeon d = g.Generate();
    for (const auto& room : d.Rooms()) {
        EXPECT_EQ(room->Width, 11);
        EXPECT_EQ(room->Height, 11);
    }
    EXPECT_NE(std::find(random->Draws.begin(), random->Draws.end(), RangeDraw(0, 0)), random->Draws.end());
}

TEST(Layout, TakeOnlyConnectedDropsUnreachableRoomsAndTheirDoors) {
    auto random = std::make_shared<ScriptedRandom>();
    TextGenerator g(random, {LINKABLE});
    std::vector<std::unique_ptr<Room>> rooms;
    for (int i = 0; i < 4; ++i) { rooms.push_back(g.CreateEmptyRoom({i, 0}, *random, i == 0 ? 0 : 1)); }
    AbstractDungeonGenerator::LinkDefinition link;
    ASSERT_TRUE(g.LinkRoom(Wall::Right, *rooms[0], *rooms[2], link));
    ASSERT_TRUE(g.LinkRoom(Wall::Left, *rooms[1], *rooms[3], link)); // 1 and 3 are an island
    ASSERT_TRUE(g.LinkRoom(Wall::Ceil, *rooms[3], *rooms[2], link)); // ... reaching 2 one way only
    rooms[2]->Get(5, 10)->Door.reset();                              // drop the way back
    Room* r0 = rooms[0].get();
    Room* r2 = rooms[2].get();
    const Dungeon d = g.TakeOnlyConnectedDungeon(Dungeon(std::move(rooms)));
    ASSERT_EQ(d.Rooms().size(), 2u);
    EXPECT_EQ(d.Rooms()[0].get(), r0);
    EXPECT_EQ(d.Rooms()[1].get(), r2);
    EXPECT_EQ(g.PostProcessed, (std::vector<std::int32_t>{r0->Id, r2->Id}));
    EXPECT_FALSE(AbstractDungeonGenerator::TestFullPath(d));
    r2->Get(0, 4)->Door = Door();
    r2->Get(0, 4)->Door->RoomA = r2;
    EXPECT_TRUE(AbstractDungeonGenerator::TestFullPath(d));
}

TEST(Layout, RetriesWithAFreshContextSourceAndGivesUpAtTheBound) {
    auto random = std::make_shared<ScriptedRandom>();
    TextGenerator g(random, {NO_EXIT});
    g.MaxAttempts = 5;
    try {
        g.Generate();
        ADD_FAILURE() << "a template set without side anchors produced a dungeon";
    } catch (const GenerationError& e) {
        EXPECT_NE(std::string(e.what()).find("5 attempts"), std::string::npos) << e.what();
    }
    EXPECT_EQ(g.Attempts, 5);
    // Each failed attempt but the last asks the layout source for a new seed.
    EXPECT_EQ(std::count(random->Draws.begin(), random->Draws.end(),
                         GenerationTest::ScriptedRandom::Draw{GenerationTest::ScriptedRandom::Draw::Plain}),
              4);

    TextGenerator none(std::make_shared<ScriptedRandom>(), {});
    EXPECT_THROW(none.Generate(), std::invalid_argument);
}

/// A walled room of any size, open inside, with red anchors at the given tiles.
std::string WalledRoom(int width, int height, std::initializer_list<std::tuple<int, int, char>> anchors) {
    std::string text;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            text += edge ? '#' : '.';
        }
        text += '\n';
    }
    return GenerationTest::Redraw(text, anchors);
}

ScriptedRandom::Draw UnitDraw() { return {ScriptedRandom::Draw::Unit}; }

TEST(Layout, DrawsOfTwoBranchesTheFinalRoomAndTheExitComeInOrder) {
    // Every range draw answers its minimum, so every pick takes the first
    // candidate; both branches stop at depth 2.
    auto random = std::make_shared<ScriptedRandom>();
    random->Units = {0.0, 0.9, 0.0, 0.9};
    TextGenerator g(random, {LINKABLE});
    g.MaxRoom = 3;
    const int32_t doorsBefore = AbstractDungeonGenerator::doorIndex;
    const int32_t actionsBefore = Actions::CreateDoorAction::NextIndex;
    const Dungeon d = g.Generate();

    const auto R = RangeDraw;
    const std::vector<ScriptedRandom::Draw> expected{
        // start: Left of [Left, Right, Floor, Ceil]; the one template; its two
        // left anchors, then the new room's two right anchors.
        R(0, 3), R(0, 0), R(0, 1), R(0, 1),
        // depth 1 (Right wall holds the door): Left of [Left, Floor, Ceil]; the early-stop test.
        R(0, 2), R(0, 0), R(0, 1), R(0, 1), UnitDraw(),
        // depth 2: its child is placed, then 0.9 > 1/2 stops the branch.
        R(0, 2), R(0, 0), R(0, 1), R(0, 1), UnitDraw(),
        // start again, three rooms listed, not more than MaxRoom: Right of [Right, Floor, Ceil].
        R(0, 2), R(0, 0), R(0, 1), R(0, 1), R(0, 2), R(0, 0), R(0, 1), R(0, 1), UnitDraw(), R(0, 2), R(0, 0), R(0, 1),
        R(0, 1), UnitDraw(),
        // final room among the two depth-2 rooms; the exit's wall, then its anchor.
        R(0, 1), R(0, 1), R(0, 0)};
    ASSERT_GE(random->Draws.size(), expected.size());
    EXPECT_EQ(std::vector(random->Draws.begin(), random->Draws.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);

    // Ids in creation order: start 1, left branch 2, 3 and its stopped room 4,
    // right branch 5, 6 and its stopped room 7. The dungeon lists them in the
    // order the connectivity search first reaches them.
    std::vector<int32_t> ids;
    for (const auto& room : d.Rooms()) { ids.push_back(room->Id); }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 5, 6, 7, 3, 4}));
    struct Where {
        int32_t Id, X, Depth;
    };
    for (const Where w : {Where{1, 16, 0}, Where{2, 15, 1}, Where{3, 14, 2}, Where{4, 13, 3}, Where{5, 17, 1},
                          Where{6, 18, 2}, Where{7, 19, 3}}) {
        const auto it = std::find_if(d.Rooms().begin(), d.Rooms().end(), [&](const auto& r) { return r->Id == w.Id; });
        ASSERT_NE(it, d.Rooms().end()) << w.Id;
        EXPECT_EQ((*it)->X, w.X) << "room " << w.Id;
        EXPECT_EQ((*it)->Y, 16) << "room " << w.Id;
        EXPECT_EQ((*it)->Depth, w.Depth) << "room " << w.Id;
    }

    // Of the two deepest listed rooms (3 and 6) the first one gets the exit,
    // on its only free left anchor.
    const Room& final = *d.Rooms()[5];
    ASSERT_TRUE(final.Get(0, 4)->Door);
    EXPECT_EQ(final.Get(0, 4)->Door->RoomB, nullptr);
    EXPECT_EQ(final.Get(0, 4)->Door->Index, actionsBefore + 1);
    EXPECT_EQ(Actions::CreateDoorAction::NextIndex, actionsBefore + 1);

    // Six links, numbered in pairs in the order they were made.
    EXPECT_EQ(AbstractDungeonGenerator::doorIndex, doorsBefore + 12);
    const Room& start = *d.Rooms()[0];
    EXPECT_EQ(start.Get(0, 9)->Door->Index, doorsBefore + 1);
    EXPECT_EQ(d.Rooms()[1]->Get(10, 9)->Door->Index, doorsBefore + 2);
    EXPECT_EQ(start.Get(10, 9)->Door->Index, doorsBefore + 7);
    EXPECT_EQ(d.Rooms()[4]->Get(0, 9)->Door->Index, doorsBefore + 12);

    // One trace line per listed room, indented by its depth.
    auto line = [&](size_t index, int depth) {
        return std::string(static_cast<size_t>(depth), '\t') + "BaseRoom" +
               std::to_string(d.Rooms()[index]->IdentityNumber()) + " at " + std::to_string(depth) + "\n";
    };
    EXPECT_EQ(g.TraceText.str(), line(0, 0) + line(1, 1) + line(5, 2) + line(2, 1) + line(3, 2));
}

TEST(Layout, TheStartRoomsFirstDrawChoosesLeftRightOrFloor) {
    struct Case {
        int32_t Draw;
        int32_t X, Y;
    };
    for (const Case c : {Case{0, 15, 16}, Case{1, 17, 16}, Case{2, 16, 17}}) {
        auto random = std::make_shared<ScriptedRandom>(std::vector<int32_t>{c.Draw});
        TextGenerator g(random, {LINKABLE});
        g.MaxRoom = 0;
        const Dungeon d = g.Generate();
        ASSERT_GE(d.Rooms().size(), 2u);
        // The first room the start room links to is the first one found from its tiles.
        const auto it = std::find_if(d.Rooms().begin(), d.Rooms().end(), [](const auto& r) { return r->Id == 2; });
        ASSERT_NE(it, d.Rooms().end());
        EXPECT_EQ((*it)->X, c.X) << "draw " << c.Draw;
        EXPECT_EQ((*it)->Y, c.Y) << "draw " << c.Draw;
    }
}

TEST(Layout, EarlyStopComparesWithTheSinglePrecisionQuotient) {
    struct Case {
        int Depth;
        double X;
        bool Stops;
    };
    // 1/3 in single precision is 0.3333333432674408.
    const Case cases[] = {
        {2, 0.5, false}, {2, 0.5000001, true}, {3, 0.33333334, false}, {3, 0.3333334, true}, {4, 0.25, false},
    };
    for (const Case& c : cases) {
        auto random = std::make_shared<ScriptedRandom>();
        // Depth 1 never stops; the depths before the tested one continue; the
        // room after it stops (0.99 is above every quotient from depth 2 on).
        random->Units.assign(static_cast<size_t>(c.Depth - 1), 0.0);
        random->Units.push_back(c.X);
        random->Units.push_back(0.99);
        TextGenerator g(random, {LINKABLE});
        g.MaxRoom = 0;
        g.Generate();
        const std::string deeper = std::string(static_cast<size_t>(c.Depth + 1), '\t') + "BaseRoom";
        EXPECT_EQ(g.TraceText.str().find(deeper) == std::string::npos, c.Stops)
            << "depth " << c.Depth << ", x " << c.X << "\n"
            << g.TraceText.str();
    }
}

TEST(Layout, ANewRoomIsShiftedSoTheLinkedDoorsFaceEachOther) {
    const std::string filler = WalledRoom(11, 11, {});
    struct Case {
        const char* Name;
        std::string Start;
        std::string Dest;
        int32_t Direction; // the start room's first draw: 0 Left, 2 Floor
        int32_t X, Y;      // where the new room's top-left cell lands
    };
    const Case cases[] = {
        {"door in the lower cell of a tall room", WalledRoom(11, 11, {{0, 4, 'D'}}),
         WalledRoom(11, 22, {{10, 15, 'D'}}), 0, 15, 15},
        {"less than a cell apart", WalledRoom(11, 11, {{0, 9, 'D'}}), WalledRoom(11, 22, {{10, 19, 'D'}}), 0, 15, 16},
        {"negative shift", WalledRoom(11, 22, {{0, 15, 'D'}}), WalledRoom(11, 11, {{10, 4, 'D'}}), 0, 15, 17},
        {"negative, truncated toward zero", WalledRoom(11, 22, {{0, 15, 'D'}}), WalledRoom(11, 11, {{10, 9, 'D'}}), 0,
         15, 16},
        {"below, shifted right", WalledRoom(22, 11, {{16, 10, 'D'}}), WalledRoom(11, 11, {{5, 0, 'D'}}), 2, 17, 17},
        {"below, shifted left", WalledRoom(11, 11, {{5, 10, 'D'}}), WalledRoom(22, 11, {{16, 0, 'D'}}), 2, 15, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Template 1 is drawn with Next(0, 2) = 1 for the new room.
        auto random = std::make_shared<ScriptedRandom>(std::vector<int32_t>{c.Direction, 1});
        TextGenerator g(random, {c.Start, c.Dest, filler});
        g.MaxRoom = 0;
        auto start = g.CreateEmptyRoom(g.WorldCenter, *random, 0);
        g.SetWorldPositionForRoom(16, 16, *start);
        std::vector<Room*> rooms;
        g.NextRoom(16, 16, start.get(), *random, rooms, 0);
        ASSERT_EQ(rooms.size(), 2u);
        const Room& dest = *rooms[1];
        EXPECT_EQ(dest.X, c.X);
        EXPECT_EQ(dest.Y, c.Y);
        EXPECT_EQ(g.World[static_cast<size_t>(c.X)][static_cast<size_t>(c.Y)], &dest);
        ASSERT_EQ(g.PlacedRooms.size(), 1u) << "the start room was made outside the layout's own list";
        ASSERT_EQ(start->DoorsAnchors.size(), 1u);
        ASSERT_TRUE(start->DoorsAnchors[0]->Door);
        EXPECT_EQ(start->DoorsAnchors[0]->Door->RoomB, &dest);
    }
}

TEST(Layout, AShiftedRoomThatMeetsAnotherIsDroppedWithBothDoors) {
    auto random = std::make_shared<ScriptedRandom>(std::vector<int32_t>{0, 1});
    TextGenerator g(random,
                    {WalledRoom(11, 11, {{0, 4, 'D'}}), WalledRoom(11, 22, {{10, 15, 'D'}}), WalledRoom(11, 11, {})});
    auto start = g.CreateEmptyRoom(g.WorldCenter, *random, 0);
    g.SetWorldPositionForRoom(16, 16, *start);
    Room other(11, 11);
    g.SetWorldPositionForRoom(15, 15, other); // where the tall room would be shifted to
    const int32_t doorsBefore = AbstractDungeonGenerator::doorIndex;
    std::vector<Room*> rooms;
    g.NextRoom(16, 16, start.get(), *random, rooms, 0);
    EXPECT_EQ(rooms.size(), 1u);
    EXPECT_TRUE(g.PlacedRooms.empty());
    EXPECT_FALSE(start->Get(0, 4)->Door);
    EXPECT_EQ(g.World[15][16], nullptr);
    EXPECT_EQ(AbstractDungeonGenerator::doorIndex, doorsBefore + 2) << "the dropped pair keeps its numbers";
    EXPECT_EQ(g.NextRoomId, 6) << "start, the dropped room and the three rooms tried for the other walls";
}

TEST(Layout, OnlyTheFirstAttemptDrawsTheFinalRoomAndTheExitFromTheLayoutSource) {
    auto random = std::make_shared<ScriptedRandom>();
    TextGenerator g(random, {NO_EXIT});
    g.MaxAttempts = 3;
    EXPECT_THROW(g.Generate(), GenerationError);
    // Split the layout source's draws at the seeds drawn between attempts.
    std::vector<std::vector<ScriptedRandom::Draw>> attempts(1);
    for (const ScriptedRandom::Draw& draw : random->Draws) {
        if (draw.Type == ScriptedRandom::Draw::Plain) {
            attempts.emplace_back();
        } else {
            attempts.back().push_back(draw);
        }
    }
    ASSERT_EQ(attempts.size(), 3u);
    // The same layout every time; the first attempt's context draws on the
    // same source (final room among one, the exit's two walls), later ones
    // on their own generator.
    const std::vector contextDraws{RangeDraw(0, 0), RangeDraw(0, 1), RangeDraw(0, 0)};
    ASSERT_EQ(attempts[0].size(), attempts[1].size() + contextDraws.size());
    EXPECT_EQ(std::vector(attempts[0].end() - 3, attempts[0].end()), contextDraws);
    EXPECT_EQ(std::vector(attempts[0].begin(), attempts[0].end() - 3), attempts[1]);
    EXPECT_EQ(attempts[1], attempts[2]);
}

} // namespace
