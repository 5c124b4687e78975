#pragma once

#include "dungeon/Door.h"
#include "dungeon/Room.h"
#include "dungeon/Tile.h"

#include <cstdint>
#include <optional>

namespace KorvanSystem::KS::Builder {
class BuildContext;
}

namespace KorvanSystem::KS::Builder::Actions {

/// An undoable edit of one room's grid. Do may run several times (every pass
/// reapplies the context's whole list); Undo restores the state before the last Do.
class AbstractBuildAction {
public:
    explicit AbstractBuildAction(KS::Room& room) : Room(&room) {}
    virtual ~AbstractBuildAction() = default;

    virtual void Do(BuildContext& context) = 0;
    virtual void Undo(BuildContext& context) = 0;

    KS::Room* Room;
};

/// Sets the kind of an existing tile.
class SetTileAction final : public AbstractBuildAction {
public:
    SetTileAction(KS::Room& room, std::int32_t x, std::int32_t y, TileEnum tileType);

    void Do(BuildContext& context) override;
    void Undo(BuildContext& context) override;

    std::int32_t X;
    std::int32_t Y;
    TileEnum TileType;
    /// The kind found by the last Do.
    TileEnum OldTypeTile = TileEnum::Empty;
};

/// Puts a new door on an existing tile; DestinationRoomIndex -1 makes an exit door.
class CreateDoorAction final : public AbstractBuildAction {
public:
    /// Takes the next number of the process-wide counter as Index.
    CreateDoorAction(KS::Room& room, std::int32_t x, std::int32_t y, std::int32_t destinationRoomIndex,
                     Door::DirectionEnum direction);

    void Do(BuildContext& context) override;
    void Undo(BuildContext& context) override;

    std::int32_t X;
    std::int32_t Y;
    std::int32_t DestinationRoomIndex;
    Door::DirectionEnum Direction;
    std::optional<KS::Door> OldDoor;
    std::optional<KS::Door> CreatedDoor;
    std::int32_t Index;

    /// Numbers the doors of build actions for the whole process; never reset.
    static inline std::int32_t NextIndex = 0;
};

} // namespace KorvanSystem::KS::Builder::Actions
