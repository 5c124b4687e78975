/*
 * Gives trap layers their common rules for where a trap may go and writes the chosen trap into the
 * tile. The base layer drives the placement and AddRules supplies the tests, while
 * HangingTrapIsValid is a stricter test for traps that hang from a ceiling. That test allows one
 * hanging trap per room, and its answer is cached while Actions runs, so SetObjectIdOnTile has to
 * keep the cache up to date.
 */
#include "generation/AbstractTrapsLayer.h"

#include "generation/GenerateAxesTrapsLayer.h"

#include <algorithm>

namespace KorvanSystem::KS::Builder {

namespace {

bool HoldsTrap(const Tile& tile) { return tile.Trap.has_value(); }

// Missing tiles are skipped, and a trap counts as hanging when its Params is at least MIN_ID.
bool ScanForHangingTrap(const Room& room) {
    for (std::int32_t y = 0; y < room.Height; ++y) {
        for (std::int32_t x = 0; x < room.Width; ++x) {
            const Tile* tile = room.Get(x, y);
            if (tile != nullptr && tile->Trap && tile->Trap->Params >= GenerateAxesTrapsLayer::MIN_ID) { return true; }
        }
    }
    return false;
}

/// A block tile that is missing, the start point, taken or a door.
bool BlockedAt(const Room& room, std::int32_t x, std::int32_t y) {
    const Tile* tile = room.Get(x, y);
    return tile == nullptr || tile->TileType == TileEnum::StarterPoint || !Utils::IsFree(*tile) || tile->Door;
}

} // namespace

// The cache is emptied at both ends, so an answer from one run is not carried into the next.
Sequence<ActionPtr> AbstractTrapsLayer::Actions(BuildContext& context) {
    running = true;
    hangingRoom = nullptr;
    for (const ActionPtr& action : AbstractGenerateObjectsLayer::Actions(context)) {
        ActionPtr produced = action;
        co_yield produced;
    }
    running = false;
    hangingRoom = nullptr;
}

// Outside a run the room is scanned on each call, since traps may have changed meanwhile. During a
// run one room is remembered, and asking about another replaces it.
bool AbstractTrapsLayer::RoomHasHangingTrap(const Room& room) const {
    if (!running) { return ScanForHangingTrap(room); }
    if (&room != hangingRoom) {
        hangingRoom = &room;
        hangingFound = ScanForHangingTrap(room);
    }
    return hangingFound;
}

std::vector<Room*> AbstractTrapsLayer::GetRooms(BuildContext& context) {
    std::vector<Room*> rooms = AbstractGenerateObjectsLayer::GetRooms(context);
    std::erase(rooms, context.StartRoom);
    return rooms;
}

// The rules hold references to the tile, the room and this layer, and a view of allTiles, so all
// of these must outlive the ruleset.
void AbstractTrapsLayer::AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) {
    Tile& pick = *randomTile.Tile;
    rules.Add([&pick] { return Utils::IsFree(pick); });
    rules.Add([this, &room, &pick, allTiles] { return OnePerUnit(room, pick, allTiles, HoldsTrap); });
}

void AbstractTrapsLayer::SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) {
    context.InvalidateTiles(tile, BuildContext::DEFAULT_SET);
    tile.Trap = Tile::TileObject(objectId, objectId + paramsBase);
    tile.Trap->XSize = xSize;
    tile.Trap->YSize = ySize;
    // Keeps the cached answer right without a new scan of the room.
    if (tile.Trap->Params >= GenerateAxesTrapsLayer::MIN_ID) { hangingFound = true; }
}

// Each tile is validated just before it is yielded, so one that the caller invalidates during the
// loop is skipped.
Sequence<Tile&> AbstractTrapsLayer::TopMiddleUnits(BuildContext& context, Room& room) {
    std::vector<std::int32_t> subRooms;
    for (const std::int32_t index : room.SubRoomsIndexes()) { subRooms.push_back(index); }
    for (const std::int32_t index : subRooms) {
        for (Tile& tile : room.Unit(index, 1, 0)) {
            if (context.ValidateTile(tile, BuildContext::DEFAULT_SET)) { co_yield tile; }
        }
    }
}

bool AbstractTrapsLayer::StarterNear(const Room& room, const Tile& tile) const {
    return ColumnHasStarter(room, tile.X) || Utils::IsStarterAt(room, tile.X, tile.Y + 1);
}

bool AbstractTrapsLayer::HangingTrapIsValid(Room& room, Tile& tile, std::int32_t blockWidth,
                                            std::int32_t blockHeight) const {
    // The tests are pure, so the cheap ones go first; the whole-room scan last.
    if (!UnderCeil(room, tile) || SideDoor(room, tile)) { return false; }
    // Looks for a door on the tile itself and on the three tiles above it.
    for (std::int32_t dy = 0; dy <= 3; ++dy) {
        if (Utils::DoorAt(room, tile.X, tile.Y - dy)) { return false; }
    }
    // The tile is the block's top left corner: at (4, 5) a 3 x 2 block covers columns 4 to 6 and
    // rows 5 and 6.
    for (std::int32_t y = tile.Y; y < tile.Y + blockHeight; ++y) {
        for (std::int32_t x = tile.X; x < tile.X + blockWidth; ++x) {
            if (BlockedAt(room, x, y)) { return false; }
        }
    }
    if (!BaseIsValidTile(room, tile) || StarterNear(room, tile)) { return false; }
    return !RoomHasHangingTrap(room);
}

bool AbstractTrapsLayer::SideDoor(const Room& room, const Tile& tile) {
    return Utils::DoorAt(room, tile.X - 1, tile.Y) || Utils::DoorAt(room, tile.X + 1, tile.Y);
}

// At the top edge, where no tile lies above, the answer is false.
bool AbstractTrapsLayer::UnderCeil(const Room& room, const Tile& tile) {
    const Tile* above = room.Get(tile.X, tile.Y - 1);
    return above != nullptr && above->TileType == TileEnum::Ceil;
}

} // namespace KorvanSystem::KS::Builder
