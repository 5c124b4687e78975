/*
 * Checks the bookkeeping that generation passes share through a build context, and the actions
 * that edit rooms with undo. The first tests mark tiles invalid in named sets, walk a room while
 * its default set grows, and select the current room by index. The action tests then run Do and
 * Undo in varying orders on one tile, showing that an action remembers a single earlier state and
 * that Do throws when its target does not exist.
 */
#include "Fixtures.h"

#include "generation/Actions.h"
#include "generation/BuildContext.h"

#include <gtest/gtest.h>

namespace {

using namespace KorvanSystem::KS;
using namespace KorvanSystem::KS::Builder;
using namespace KorvanSystem::KS::Builder::Actions;

TEST(BuildContext, InvalidSetsByName) {
    Room room(11, 11);
    BuildContext context;
    Tile& t = *room.Get(3, 3);
    EXPECT_TRUE(context.ValidateTile(t, "default"));
    EXPECT_TRUE(context.InvalidateTiles(t, "default"));
    EXPECT_FALSE(context.ValidateTile(t, "default"));
    // The result tells whether the tile was newly added, so repeating the call gives false.
    EXPECT_FALSE(context.InvalidateTiles(t, "default"));
    EXPECT_TRUE(context.ValidateTile(*room.Get(3, 4), "default"));
    // Another name: valid while no set has it, created on first use.
    const std::string other = "other";
    EXPECT_TRUE(context.ValidateTile(t, other));
    EXPECT_FALSE(context.InvalidTiles.contains(other));
    EXPECT_TRUE(context.InvalidateTiles(t, other));
    EXPECT_FALSE(context.ValidateTile(t, other));
    EXPECT_FALSE(context.ValidateTile(t, std::string("default"))); // by name, not by object
}

TEST(BuildContext, GetTilesSkipsTheDefaultSetAlsoWhileReading) {
    Room room(11, 11);
    BuildContext context;
    context.InvalidateTiles(*room.Get(1, 10), "default");
    std::vector<std::pair<int, int>> seen;
    for (Tile& t : context.GetTiles(room)) {
        seen.emplace_back(t.X, t.Y);
        if (seen.size() == 1) {
            // The walk starts at row 10 with x rising, so after the first tile (0, 10) the tile
            // (3, 10) is still ahead. The set must be consulted at each step, not copied when the
            // loop starts.
            context.InvalidateTiles(*room.Get(3, 10), "default"); // not reached yet
        }
    }
    ASSERT_EQ(seen.size(), 121u - 2);
    EXPECT_EQ(seen[0], std::make_pair(0, 10));
    EXPECT_EQ(seen[1], std::make_pair(2, 10));
    EXPECT_EQ(seen[2], std::make_pair(4, 10));
    EXPECT_EQ(seen.back(), std::make_pair(10, 0));
}

TEST(BuildContext, CurrentRoom) {
    Room a(11, 11), b(11, 11);
    BuildContext context;
    EXPECT_EQ(context.CurrentRoom(), nullptr); // no rooms yet
    context.Rooms = {&a, &b};
    EXPECT_EQ(context.CurrentRoom(), &a);
    context.CurrentRoomIndex = 1;
    EXPECT_EQ(context.CurrentRoom(), &b);
    // A negative index gives null even though rooms exist.
    context.CurrentRoomIndex = -1;
    EXPECT_EQ(context.CurrentRoom(), nullptr);
}

TEST(SetTileAction, UndoRestoresTheStateBeforeTheLastDo) {
    Room room(11, 11);
    BuildContext context;
    room.Get(2, 2)->TileType = TileEnum::InvisibleWall;
    SetTileAction action(room, 2, 2, TileEnum::StarterPoint);
    action.Do(context);
    EXPECT_EQ(room.Get(2, 2)->TileType, TileEnum::StarterPoint);
    action.Undo(context);
    EXPECT_EQ(room.Get(2, 2)->TileType, TileEnum::InvisibleWall);
    action.Do(context);
    // This second Do overwrites the remembered InvisibleWall with StarterPoint, so one Undo can
    // only go back to StarterPoint.
    action.Do(context);
    action.Undo(context);
    EXPECT_EQ(room.Get(2, 2)->TileType, TileEnum::StarterPoint);
    room.DeleteTile(2, 2);
    EXPECT_THROW(action.Do(context), std::logic_error);
}

TEST(CreateDoorAction, MakesExitAndLinkDoorsAndUndoesToThePreviousDoor) {
    Room room(11, 11), other(11, 11);
    BuildContext context;
    context.Rooms = {&room, &other};
    CreateDoorAction exit(room, 0, 5, -1, Door::DirectionEnum::Right);
    CreateDoorAction link(room, 0, 5, 1, Door::DirectionEnum::Top);
    // Numbers are taken at construction, not in Do. They come from a shared counter, so the test
    // compares them relative to each other.
    EXPECT_EQ(link.Index, exit.Index + 1);
    EXPECT_EQ(exit.Index, CreateDoorAction::NextIndex - 1);

    exit.Do(context);
    Tile& tile = *room.Get(0, 5);
    ASSERT_TRUE(tile.Door);
    EXPECT_EQ(tile.Door->RoomA, &room);
    EXPECT_EQ(tile.Door->RoomB, nullptr);
    EXPECT_EQ(tile.Door->Direction, Door::DirectionEnum::Right);
    EXPECT_EQ(tile.Door->Index, exit.Index);
    EXPECT_FALSE(exit.OldDoor);

    // Target 1 selects context.Rooms[1] as RoomB, while -1 above left it null.
    link.Do(context);
    EXPECT_EQ(tile.Door->RoomB, &other);
    EXPECT_EQ(link.OldDoor->Index, exit.Index);
    link.Undo(context);
    EXPECT_EQ(tile.Door->Index, exit.Index);
    // Undo also drops both stored doors, so nothing stale remains for a later Do.
    EXPECT_FALSE(link.OldDoor);
    EXPECT_FALSE(link.CreatedDoor);
    exit.Undo(context);
    EXPECT_FALSE(tile.Door);

    // A second Do records its own earlier door.
    exit.Do(context);
    exit.Do(context);
    EXPECT_EQ(exit.OldDoor->Index, exit.Index);
    exit.Undo(context);
    EXPECT_TRUE(tile.Door);

    // Only indices 0 and 1 exist in context.Rooms, so 7 makes Do throw.
    CreateDoorAction stray(room, 0, 5, 7, Door::DirectionEnum::Left);
    EXPECT_THROW(stray.Do(context), std::logic_error);
}

} // namespace
