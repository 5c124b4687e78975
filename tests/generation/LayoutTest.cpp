#include "Fixtures.h"
#include "ScriptedRandom.h"

#include "generation/BoundaryLayers.h"
#include "generation/KorvanDungeonGenerator.h"

#include <gtest/gtest.h>

#include <sstream>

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
        for (const auto text : texts) {
            RoomsTemplate.push_back(RoomFromAscii(text));
        }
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
    const Case cases[] = {
        {Wall::Left, {9, 5}}, {Wall::Right, {13, 5}}, {Wall::Ceil, {10, 4}}, {Wall::Floor, {10, 7}}};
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
        {0, 0, 11, 11, true},    {31, 31, 11, 11, true}, {-1, 0, 11, 11, false}, {0, -1, 11, 11, false},
        {31, 0, 22, 11, false},  {0, 31, 11, 22, false}, {30, 30, 22, 22, true}, {32, 5, 11, 11, false},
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
    for (int i = 0; i < 4; ++i) {
        rooms.push_back(g.CreateEmptyRoom({i, 0}, *random, i == 0 ? 0 : 1));
    }
    AbstractDungeonGenerator::LinkDefinition link;
    ASSERT_TRUE(g.LinkRoom(Wall::Right, *rooms[0], *rooms[2], link));
    ASSERT_TRUE(g.LinkRoom(Wall::Left, *rooms[1], *rooms[3], link));  // 1 and 3 are an island
    ASSERT_TRUE(g.LinkRoom(Wall::Ceil, *rooms[3], *rooms[2], link));  // ... reaching 2 one way only
    rooms[2]->Get(5, 10)->Door.reset();                               // drop the way back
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
    EXPECT_EQ(std::count(random->Draws.begin(), random->Draws.end(), GenerationTest::ScriptedRandom::Draw{GenerationTest::ScriptedRandom::Draw::Plain}), 4);

    TextGenerator none(std::make_shared<ScriptedRandom>(), {});
    EXPECT_THROW(none.Generate(), std::invalid_argument);
}

} // namespace
