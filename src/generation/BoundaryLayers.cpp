/*
 * Supplies the build actions that mark the dungeon's entry and exit. Both layers work on the
 * context's current room, so CurrentRoomIndex must select one first; otherwise std::logic_error is
 * thrown.
 */
#include "generation/BoundaryLayers.h"

#include <stdexcept>

namespace KorvanSystem::KS::Builder {

namespace {

Room& RequireCurrentRoom(BuildContext& context) {
    Room* room = context.CurrentRoom();
    if (room == nullptr) { throw std::logic_error("Boundary layer run without a current room"); }
    return *room;
}

} // namespace

Sequence<ActionPtr> FirstRoomLayer::Actions(BuildContext& context) {
    co_yield std::make_shared<Actions::SetTileAction>(RequireCurrentRoom(context), 2, 2, TileEnum::StarterPoint);
}

Sequence<ActionPtr> LastRoomLayer::Actions(BuildContext& context) {
    Room& room = RequireCurrentRoom(context);
    std::vector<Room::WallEnum> walls{Room::WallEnum::Left, Room::WallEnum::Right};
    std::vector<Tile*> free;
    while (true) {
        if (walls.empty()) { co_return; }
        const auto index = static_cast<size_t>(context.Random->Next(0, static_cast<std::int32_t>(walls.size()) - 1));
        const Room::WallEnum wall = walls[index];
        // A drawn wall leaves the list, so the loop ends after at most two rounds. If neither side
        // has a free anchor, no action is yielded and the room gets no exit door, which
        // TestFullPath is there to catch.
        walls.erase(walls.begin() + static_cast<std::ptrdiff_t>(index));
        free.clear();
        for (Tile* anchor : room.FindAnchors(wall).value_or(std::vector<Tile*>{})) {
            if (!anchor->Door) { free.push_back(anchor); }
        }
        if (!free.empty()) { break; }
    }
    Tile& anchor = *free[static_cast<size_t>(context.Random->Next(0, static_cast<std::int32_t>(free.size()) - 1))];
    // Only side walls were searched, so any type but LeftWall is taken as the right wall.
    const auto direction =
        anchor.TileType == TileEnum::LeftWall ? Door::DirectionEnum::Left : Door::DirectionEnum::Right;
    co_yield std::make_shared<Actions::CreateDoorAction>(room, anchor.X, anchor.Y, -1, direction);
}

} // namespace KorvanSystem::KS::Builder
