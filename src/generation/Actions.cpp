/*
 * Carries out and takes back single edits of a room's tiles. Each Do saves what it replaces inside
 * the action, and Undo puts that back, so an Undo must follow the Do it reverses.
 */
#include "generation/Actions.h"

#include "generation/BuildContext.h"

#include <stdexcept>

namespace KorvanSystem::KS::Builder::Actions {

namespace {

// Turns a missing tile into an exception, so a wrong position stops the build before anything is
// written.
Tile& TileAt(KS::Room& room, std::int32_t x, std::int32_t y) {
    Tile* tile = room.Get(x, y);
    if (tile == nullptr) {
        throw std::logic_error("Build action on a missing tile (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    }
    return *tile;
}

} // namespace

SetTileAction::SetTileAction(KS::Room& room, std::int32_t x, std::int32_t y, TileEnum tileType)
    : AbstractBuildAction(room), X(x), Y(y), TileType(tileType) {}

void SetTileAction::Do(BuildContext&) {
    Tile& tile = TileAt(*Room, X, Y);
    OldTypeTile = tile.TileType;
    tile.TileType = TileType;
}

void SetTileAction::Undo(BuildContext&) { TileAt(*Room, X, Y).TileType = OldTypeTile; }

// The number is taken here and not in Do, so a repeated Do makes a door with the same Index.
CreateDoorAction::CreateDoorAction(KS::Room& room, std::int32_t x, std::int32_t y, std::int32_t destinationRoomIndex,
                                   Door::DirectionEnum direction)
    : AbstractBuildAction(room),
      X(x),
      Y(y),
      DestinationRoomIndex(destinationRoomIndex),
      Direction(direction),
      Index(++NextIndex) {}

void CreateDoorAction::Do(BuildContext& context) {
    Tile& tile = TileAt(*Room, X, Y);
    KS::Door door;
    door.Index = Index;
    door.RoomA = Room;
    // A negative index skips the lookup and leaves RoomB as a new Door has it.
    if (DestinationRoomIndex >= 0) {
        if (static_cast<size_t>(DestinationRoomIndex) >= context.Rooms.size()) {
            throw std::logic_error("Door action names a room outside the context");
        }
        door.RoomB = context.Rooms[static_cast<size_t>(DestinationRoomIndex)];
    }
    door.Direction = Direction;
    OldDoor = tile.Door;
    CreatedDoor = door;
    tile.Door = door;
}

void CreateDoorAction::Undo(BuildContext&) {
    // Must come before the resets, which clear the saved door.
    TileAt(*Room, X, Y).Door = OldDoor;
    OldDoor.reset();
    CreatedDoor.reset();
}

} // namespace KorvanSystem::KS::Builder::Actions
