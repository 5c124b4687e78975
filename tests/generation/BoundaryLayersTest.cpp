/*
 * Runs the first-room and last-room layers over one small room and checks where the start point
 * and the exit door land. The fixture makes that room both the only room and the final one, and
 * each test may block wall anchors with linked doors before calling Pass. Results are read back
 * from the room's tiles and the context's action list. The scripted random records its draws, so
 * the tests also pin how many are made and with which bounds.
 */
#include "Fixtures.h"
#include "ScriptedRandom.h"

#include "generation/BoundaryLayers.h"

#include <gtest/gtest.h>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;
using GenerationTest::RangeDraw;
using GenerationTest::RoomFromAscii;
using GenerationTest::ScriptedRandom;

// Anchors: left (0, 4), (0, 8); right (10, 6).
const std::string FINAL_ROOM =
    GenerationTest::Redraw(GenerationTest::PLAIN_ROOM, {{0, 4, 'D'}, {0, 8, 'D'}, {10, 6, 'D'}});

// The context holds plain pointers to the room, so the fixture owns it and declares it first,
// which destroys it last.
struct BoundaryFixture : ::testing::Test {
    std::unique_ptr<Room> room = RoomFromAscii(FINAL_ROOM);
    BuildContext context;
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    void SetUp() override {
        context.Random = random;
        context.Rooms = {room.get()};
        context.FinalRoom = room.get();
    }
    /// A door that leads somewhere (not an exit).
    Door Linked() {
        Door d;
        d.RoomA = room.get();
        d.RoomB = room.get();
        return d;
    }
    // An exit is recognised by its missing RoomB; null means that no tile has such a door.
    const Tile* Exit() const {
        for (const Tile& t : std::as_const(*room).SequenceTiles()) {
            if (t.Door && t.Door->RoomB == nullptr) { return &t; }
        }
        return nullptr;
    }
};

TEST_F(BoundaryFixture, FirstRoomMarksTheStartPointThroughAnAction) {
    FirstRoomLayer().Pass(context);
    EXPECT_EQ(room->Get(2, 2)->TileType, TileEnum::StarterPoint);
    ASSERT_EQ(context.Actions.size(), 1u);
    EXPECT_TRUE(random->Draws.empty());
    // The next pass on the same context reapplies it with the same result.
    LastRoomLayer().Pass(context);
    EXPECT_EQ(room->Get(2, 2)->TileType, TileEnum::StarterPoint);
    EXPECT_EQ(context.Actions.size(), 2u);
}

TEST_F(BoundaryFixture, ExitGoesOnTheLeftWallWhenItHasAFreeAnchor) {
    // The index counter is static and may have moved in earlier tests, so the expected value is
    // taken relative to it, before the pass.
    const int32_t next = Actions::CreateDoorAction::NextIndex + 1;
    LastRoomLayer().Pass(context);
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 1), RangeDraw(0, 1)}));
    const Tile* exit = Exit();
    ASSERT_NE(exit, nullptr);
    // Left anchors in sequence order: (0, 8), (0, 4); Next(0, 1) never takes the last.
    EXPECT_EQ(exit->Y, 8);
    EXPECT_EQ(exit->X, 0);
    EXPECT_EQ(exit->Door->Direction, Door::DirectionEnum::Left);
    EXPECT_EQ(exit->Door->RoomA, room.get());
    EXPECT_EQ(exit->Door->Index, next);
}

TEST_F(BoundaryFixture, ExitGoesRightWhenEveryLeftAnchorHasADoor) {
    room->Get(0, 4)->Door = Linked();
    room->Get(0, 8)->Door = Linked();
    LastRoomLayer().Pass(context);
    // Moving on to the right wall costs one draw more than staying on the left.
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 1), RangeDraw(0, 0), RangeDraw(0, 0)}));
    const Tile* exit = Exit();
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->X, 10);
    EXPECT_EQ(exit->Door->Direction, Door::DirectionEnum::Right);
}

TEST_F(BoundaryFixture, NoFreeSideAnchorMeansNoExit) {
    room->Get(0, 4)->Door = Linked();
    room->Get(0, 8)->Door = Linked();
    room->Get(10, 6)->Door = Linked();
    LastRoomLayer().Pass(context);
    EXPECT_TRUE(context.Actions.empty());
    // With (10, 6) taken too, the last draw of the previous case disappears: it is made only when
    // a free anchor exists.
    EXPECT_EQ(random->Draws, (std::vector{RangeDraw(0, 1), RangeDraw(0, 0)}));
    EXPECT_EQ(Exit(), nullptr);
}

} // namespace
