/*
 * Grows a dungeon from room templates on a grid of cells, then fills it with content. Generate
 * places the start room, lets NextRoom attach linked rooms recursively, marks entry and exit,
 * drops unreachable rooms and retries until an exit door can be reached. During an attempt
 * PlacedRooms owns the rooms while World holds plain pointers that show which cells are taken, so
 * the two are reset together. Layout and content draw from seeded random sources, so adding,
 * removing or reordering a draw changes the dungeon a seed gives.
 */
#include "generation/DungeonGenerator.h"

#include "generation/BoundaryLayers.h"
#include "generation/GenerateAxesTrapsLayer.h"
#include "generation/GenerateCeilTrapsLayer.h"
#include "generation/GenerateCurrencyLayer.h"
#include "generation/GenerateMobsLayer.h"
#include "generation/GeneratePipesLayer.h"
#include "generation/GeneratePlatformsLayer.h"
#include "generation/GeneratePropsLayer.h"
#include "generation/GenerateTrapsLayer.h"
#include "generation/Layers.h"

#include <algorithm>
#include <iostream>
#include <string>

namespace KorvanSystem::KS::Builder {

namespace {

Room::WallEnum Opposite(Room::WallEnum wall) {
    switch (wall) {
    case Room::WallEnum::Left: return Room::WallEnum::Right;
    case Room::WallEnum::Right: return Room::WallEnum::Left;
    case Room::WallEnum::Ceil: return Room::WallEnum::Floor;
    case Room::WallEnum::Floor: return Room::WallEnum::Ceil;
    }
    return Room::WallEnum::Left;
}

Door MakeDoor(std::int32_t index, Room& roomA, Room* roomB, Door::DirectionEnum direction) {
    Door door;
    door.Index = index;
    door.RoomA = &roomA;
    door.RoomB = roomB;
    door.Direction = direction;
    return door;
}

// The upper bound passed is the last index, so items must not be empty; callers check that first.
template <class T> size_t Pick(IRandomSource& random, const std::vector<T>& items) {
    return static_cast<size_t>(random.Next(0, static_cast<std::int32_t>(items.size()) - 1));
}

} // namespace

AbstractDungeonGenerator::AbstractDungeonGenerator(std::int32_t seed)
    : AbstractDungeonGenerator(std::make_shared<Builder::Random>(seed)) {}

AbstractDungeonGenerator::AbstractDungeonGenerator(std::shared_ptr<IRandomSource> random)
    : Random(std::move(random)), Trace(nullptr) {}

void AbstractDungeonGenerator::PostProcessing(Dungeon&, Room&) {}

void AbstractDungeonGenerator::ResetWorld() {
    for (auto& column : World) { column.fill(nullptr); }
    WorldCenter = {16, 16};
    PlacedRooms.clear();
}

Dungeon AbstractDungeonGenerator::Generate() {
    if (RoomsTemplate.empty()) { throw std::invalid_argument("Generate needs at least one room template"); }
    auto p = std::make_unique<BuildContext>();
    p->Random = Random;
    std::optional<Dungeon> d;
    Attempts = 0;
    while (true) {
        ++Attempts;
        ResetWorld();
        std::vector<Room*> rooms;
        std::unique_ptr<Room> start = CreateEmptyRoom(WorldCenter, *Random, 0);
        if (!start) { throw std::logic_error("The start room does not fit the empty world"); }
        Room* startRoom = start.get();
        SetWorldPositionForRoom(WorldCenter.X, WorldCenter.Y, *startRoom);
        PlacedRooms.push_back(std::move(start));
        // NextRoom returns the room it was given, so StartRoom is the start room, and it fills
        // rooms with the ones it expanded. A room that was placed but not expanded is missing from
        // that list and is owned by PlacedRooms alone.
        p->StartRoom = NextRoom(WorldCenter.X, WorldCenter.Y, startRoom, *Random, rooms, 0);
        p->Rooms = rooms;

        std::int32_t maxDepth = 0;
        for (const Room* room : p->Rooms) { maxDepth = std::max(maxDepth, room->Depth); }
        std::vector<Room*> deepest;
        for (Room* room : p->Rooms) {
            if (room->Depth == maxDepth) { deepest.push_back(room); }
        }
        // The start room is in the list at least, so deepest is never empty. Several rooms can
        // share the greatest depth; one is drawn.
        p->FinalRoom = deepest[Pick(*p->Random, deepest)];

        // Entry and exit must be set before the path test below, which looks for the exit door.
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(p->Rooms.size()); ++i) {
            p->CurrentRoomIndex = i;
            SetupLayerForSingleRoom(*p);
        }
        p->CurrentRoomIndex = -1;

        // The start room leads the list; the other placed rooms follow in
        // placement order, so the dungeon's owner list holds every placed room.
        std::vector<std::unique_ptr<Room>> all = std::move(PlacedRooms);
        PlacedRooms.clear();
        d = TakeOnlyConnectedDungeon(Dungeon(std::move(all)));
        if (TestFullPath(*d)) { break; }
        d.reset();
        // Tested only after a failed attempt, so at least one attempt runs whatever MaxAttempts
        // is.
        if (Attempts >= MaxAttempts) {
            ResetWorld();
            throw GenerationError("No dungeon with a reachable exit door after " + std::to_string(Attempts) +
                                  " attempts");
        }
        // The first attempt uses Random for everything. From the second on, the layout still draws
        // from Random, while the choice of the final room, the setup layers and the content passes
        // draw from this derived source.
        const std::int32_t seed = Random->Next();
        p = std::make_unique<BuildContext>();
        p->Random = Random->NewOfSameKind(seed);
    }
    ResetWorld();

    // A fresh context is needed because p->Rooms may point at rooms that were just dropped and
    // lacks those that were placed but not expanded. StartRoom stays valid: it is always kept, and
    // moving its owner does not move the room.
    BuildContext c;
    c.Random = p->Random;
    c.StartRoom = p->StartRoom;
    for (const auto& room : d->Rooms()) { c.Rooms.push_back(room.get()); }
    // The passes share one random source and one group of used-tile sets, so their order affects
    // both the draws and the tiles still free for later passes.
    GeneratePipesLayer().Pass(c);
    GenerateAxesTrapsLayer().Pass(c);
    GenerateCeilTrapsLayer().Pass(c);
    GeneratePlatformsLayer().Pass(c);
    GenerateMobsLayer().Pass(c);
    GeneratePropsLayer().Pass(c);
    GenerateTrapsLayer().Pass(c);
    GenerateCurrencyLayer().Pass(c);
    return std::move(*d);
}

void AbstractDungeonGenerator::SetupLayerForSingleRoom(BuildContext& context) {
    Room* room = context.CurrentRoom();
    if (room == nullptr) { return; }
    // Two separate tests, because a dungeon of one room has its entry and exit in the same room.
    if (room->Depth == 0) { FirstRoomLayer().Pass(context); }
    if (room == context.FinalRoom) { LastRoomLayer().Pass(context); }
}

// Builds a new room from a template that fits the free cells at center, or returns null when none
// does. The room is neither entered in World nor owned by PlacedRooms yet; the caller does both
// once it is sure to keep it.
std::unique_ptr<Room> AbstractDungeonGenerator::CreateEmptyRoom(Point center, IRandomSource& random,
                                                                std::int32_t depth) {
    std::vector<const Room*> list;
    list.reserve(RoomsTemplate.size());
    for (const auto& t : RoomsTemplate) { list.push_back(t.get()); }
    if (list.empty()) { return nullptr; }
    // The start room tries the first template without a draw; others are drawn only if that one
    // does not fit.
    size_t i = depth == 0 ? 0 : Pick(random, list);
    const Room* chosen = nullptr;
    while (true) {
        const Room* t = list[i];
        if (IsWorldAvaiblesAt(center.X, center.Y, t->Width, t->Height)) {
            chosen = t;
            break;
        }
        // Removing a template that does not fit keeps it from being drawn again and bounds the
        // loop by the number of templates.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        if (list.empty()) { return nullptr; }
        i = Pick(random, list);
    }
    auto room = std::make_unique<Room>(chosen->Width, chosen->Height);
    room->Id = NextRoomId++;
    // Row by row, the order the grid is stored in; the room has no anchor yet,
    // so deleting tiles here drops nothing else.
    for (std::int32_t y = 0; y < chosen->Height; ++y) {
        for (std::int32_t x = 0; x < chosen->Width; ++x) {
            if (const Tile* source = chosen->Get(x, y)) {
                room->Get(x, y)->TileType = source->TileType;
            } else {
                room->DeleteTile(x, y);
            }
        }
    }
    // Anchors are looked up by position in the new room, because the template's pointers lead to
    // the template's own tiles.
    for (const Tile* anchor : chosen->DoorsAnchors) {
        if (Tile* copy = room->Get(anchor->X, anchor->Y)) { room->DoorsAnchors.push_back(copy); }
    }
    room->Depth = depth;
    return room;
}

// Expands baseRoom, which must already be placed at centerX, centerY: draws a wall without a door,
// creates and links a neighbour there, and recurses into it. A wall that fails is not tried again.
// Beyond the start room at most one neighbour is added per call, so the dungeon is a set of chains
// leaving the start room.
Room* AbstractDungeonGenerator::NextRoom(std::int32_t centerX, std::int32_t centerY, Room* baseRoom,
                                         IRandomSource& random, std::vector<Room*>& roomsContainer,
                                         std::int32_t depth) {
    if (Trace != nullptr) {
        *Trace << std::string(static_cast<size_t>(depth), '\t') << "BaseRoom" << baseRoom->IdentityNumber() << " at "
               << depth << '\n';
    }
    roomsContainer.push_back(baseRoom);
    std::vector<Room::WallEnum> candidates{Room::WallEnum::Left, Room::WallEnum::Right, Room::WallEnum::Floor,
                                           Room::WallEnum::Ceil};
    // A wall that already has a door is ruled out, such as the one this room was entered through.
    for (const Room::WallEnum wall :
         {Room::WallEnum::Ceil, Room::WallEnum::Floor, Room::WallEnum::Left, Room::WallEnum::Right}) {
        for (const Tile& tile : baseRoom->Wall(wall)) {
            if (tile.Door) {
                std::erase(candidates, wall);
                break;
            }
        }
    }
    while (!candidates.empty()) {
        const size_t index = Pick(random, candidates);
        const Room::WallEnum direction = candidates[index];
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(index));

        const Point p = NextCoord(*baseRoom, centerX, centerY, direction);
        std::unique_ptr<Room> dest = CreateEmptyRoom(p, random, depth + 1);
        if (!dest) { continue; }
        LinkDefinition link;
        if (!LinkRoom(direction, *baseRoom, *dest, link)) { continue; }
        // The room was tried level with baseRoom, but the linked anchors may lie in different
        // cells. Shifting by whole cells brings the doors side by side: with Src->Y at 3 and
        // Dst->Y at CELL_SIZE + 3, the new room moves up one cell. A difference smaller than a
        // cell shifts nothing.
        Point q = p;
        const Door::DirectionEnum sourceDirection = link.Src->Door->Direction;
        if ((sourceDirection == Door::DirectionEnum::Left || sourceDirection == Door::DirectionEnum::Right) &&
            link.Src->Y != link.Dst->Y) {
            q.Y -= (link.Dst->Y - link.Src->Y) / Room::CELL_SIZE;
        } else if ((sourceDirection == Door::DirectionEnum::Top || sourceDirection == Door::DirectionEnum::Bottom) &&
                   link.Src->X != link.Dst->X) {
            q.X -= (link.Dst->X - link.Src->X) / Room::CELL_SIZE;
        }
        // The shift can push the room onto taken cells, so the place is checked again. On failure
        // both doors must go, since dest is destroyed and the door in baseRoom would point at it.
        if (!IsWorldAvaiblesAt(q.X, q.Y, dest->Width, dest->Height)) {
            link.Src->Door.reset();
            link.Dst->Door.reset();
            continue;
        }
        Room* placed = dest.get();
        SetWorldPositionForRoom(q.X, q.Y, *placed);
        PlacedRooms.push_back(std::move(dest));
        if (depth > 0) {
            const double x = random.NextDouble();
            // The limit falls with depth: 1 at depth 1, 0.5 at depth 2, 0.25 at depth 4. A draw
            // above it ends the chain, leaving the new room placed and linked but not expanded.
            if (x > static_cast<double>(1.0f / static_cast<float>(depth))) { return baseRoom; }
        }
        NextRoom(q.X, q.Y, placed, random, roomsContainer, depth + 1);
        if (depth != 0) {
            // The start room instead goes on to its next wall until one or none is left after a
            // success, which allows three branches at most.
            candidates.clear();
        } else if (candidates.size() <= 1) {
            return baseRoom;
        }
        // Looked at only after a whole branch has returned, so it keeps the start room from
        // opening more branches but does not cut a chain short; the list can grow past MaxRoom.
        if (static_cast<std::int32_t>(roomsContainer.size()) > MaxRoom) { return baseRoom; }
    }
    return baseRoom;
}

// Gives the cell where a neighbour's upper left corner is tried. Right and Floor step over the
// whole base room, so one two cells wide at cx = 16 gives 18. Left and Ceil step back a single
// cell, so only a template one cell wide or high finds room there.
AbstractDungeonGenerator::Point AbstractDungeonGenerator::NextCoord(const Room& baseRoom, std::int32_t cx,
                                                                    std::int32_t cy, Room::WallEnum direction) {
    switch (direction) {
    case Room::WallEnum::Left: return {cx - 1, cy};
    case Room::WallEnum::Right: return {cx + baseRoom.Width / Room::CELL_SIZE, cy};
    case Room::WallEnum::Ceil: return {cx, cy - 1};
    case Room::WallEnum::Floor: return {cx, cy + baseRoom.Height / Room::CELL_SIZE};
    }
    return {cx, cy};
}

bool AbstractDungeonGenerator::LinkRoom(Room::WallEnum srcDir, Room& roomSrc, Room& roomDest,
                                        LinkDefinition& linkDefinition) {
    linkDefinition = {};
    // Only anchors without a door: replacing a door would leave its twin in
    // another room pointing at a room that no longer leads back.
    auto freeAnchors = [](const Room& room, Room::WallEnum wall) {
        std::vector<Tile*> result;
        for (Tile* tile : room.FindAnchors(wall).value_or(std::vector<Tile*>{})) {
            if (!tile->Door) { result.push_back(tile); }
        }
        return result;
    };
    // Both lists are checked before anything is drawn, so a failed link uses no random number and
    // leaves both rooms unchanged.
    const std::vector<Tile*> a = freeAnchors(roomSrc, srcDir);
    if (a.empty()) { return false; }
    const std::vector<Tile*> b = freeAnchors(roomDest, Opposite(srcDir));
    if (b.empty()) { return false; }
    Tile* s = a[Pick(*Random, a)];
    Tile* t = b[Pick(*Random, b)];
    Door::DirectionEnum dirS = Door::DirectionEnum::Left;
    Door::DirectionEnum dirT = Door::DirectionEnum::Left;
    // Each door's direction names the wall its partner stands in: when t is in a left wall, s gets
    // Left and t gets Right. NextRoom needs only the axis, to choose between shifting Y and X.
    switch (t->TileType) {
    case TileEnum::Floor:
        dirS = Door::DirectionEnum::Bottom;
        dirT = Door::DirectionEnum::Top;
        break;
    case TileEnum::LeftWall:
        dirS = Door::DirectionEnum::Left;
        dirT = Door::DirectionEnum::Right;
        break;
    case TileEnum::RightWall:
        dirS = Door::DirectionEnum::Right;
        dirT = Door::DirectionEnum::Left;
        break;
    case TileEnum::Ceil:
        dirS = Door::DirectionEnum::Top;
        dirT = Door::DirectionEnum::Bottom;
        break;
    default: break;
    }
    // The two doors of a link get consecutive numbers: with doorIndex at 4 they are 5 and 6.
    // Numbers are not given back when NextRoom undoes a link.
    s->Door = MakeDoor(doorIndex + 1, roomSrc, &roomDest, dirS);
    t->Door = MakeDoor(doorIndex + 2, roomDest, &roomSrc, dirT);
    doorIndex += 2;
    linkDefinition = {s, t};
    return true;
}

bool AbstractDungeonGenerator::IsWorldAvaiblesAt(std::int32_t centerX, std::int32_t centerY, std::int32_t width,
                                                 std::int32_t height) const {
    const std::int32_t columns = width / Room::CELL_SIZE;
    const std::int32_t rows = height / Room::CELL_SIZE;
    for (std::int32_t x = centerX; x < centerX + columns; ++x) {
        for (std::int32_t y = centerY; y < centerY + rows; ++y) {
            // The bounds test must come before the lookup, as a neighbour of an edge room can have
            // a coordinate of -1 or WORLD_SIZE.
            if (x < 0 || y < 0 || x >= WORLD_SIZE || y >= WORLD_SIZE) { return false; }
            if (World[static_cast<size_t>(x)][static_cast<size_t>(y)] != nullptr) { return false; }
        }
    }
    return true;
}

// Overwrites the cells without asking, so IsWorldAvaiblesAt must have accepted the same position.
// X and Y are stored in cells, not tiles.
void AbstractDungeonGenerator::SetWorldPositionForRoom(std::int32_t centerX, std::int32_t centerY, Room& room) {
    const std::int32_t columns = room.Width / Room::CELL_SIZE;
    const std::int32_t rows = room.Height / Room::CELL_SIZE;
    for (std::int32_t x = centerX; x < centerX + columns; ++x) {
        for (std::int32_t y = centerY; y < centerY + rows; ++y) {
            if (x >= 0 && y >= 0 && x < WORLD_SIZE && y < WORLD_SIZE) {
                World[static_cast<size_t>(x)][static_cast<size_t>(y)] = &room;
            }
        }
    }
    room.X = centerX;
    room.Y = centerY;
}

// Searches from the first room through its doors and returns a dungeon of the rooms found, in the
// order of discovery, so the start room stays first. Rooms not reached are destroyed on return,
// and pointers to them held elsewhere become invalid.
Dungeon AbstractDungeonGenerator::TakeOnlyConnectedDungeon(Dungeon dungeon) {
    std::vector<std::unique_ptr<Room>> owned = dungeon.TakeRooms();
    std::vector<Room*> kept;
    // The door tiles of every visited room, found by the search's own scan,
    // in SequenceTiles order.
    std::vector<std::vector<Tile*>> doorTiles;
    if (!owned.empty()) {
        std::vector<size_t> stack{0};
        kept.push_back(owned.front().get());
        doorTiles.emplace_back();
        while (!stack.empty()) {
            // The stack holds indices because kept and doorTiles grow during the scan and may
            // reallocate; the two lists must stay in step.
            const size_t index = stack.back();
            stack.pop_back();
            Room* room = kept[index];
            Utils::ForEachTile(*room, [&](Tile& tile) {
                if (!tile.Door) { return; }
                doorTiles[index].push_back(&tile);
                if (tile.Door->RoomB != nullptr &&
                    std::find(kept.begin(), kept.end(), tile.Door->RoomB) == kept.end()) {
                    kept.push_back(tile.Door->RoomB);
                    doorTiles.emplace_back();
                    stack.push_back(kept.size() - 1);
                }
            });
        }
    }
    for (std::vector<Tile*>& tiles : doorTiles) {
        for (Tile* tile : tiles) {
            if (tile->Door->RoomB != nullptr && std::find(kept.begin(), kept.end(), tile->Door->RoomB) == kept.end()) {
                tile->Door.reset();
            }
        }
    }
    std::vector<std::unique_ptr<Room>> keptOwned;
    keptOwned.reserve(kept.size());
    for (Room* room : kept) {
        const auto it = std::find_if(owned.begin(), owned.end(), [room](const auto& r) { return r.get() == room; });
        if (it == owned.end()) { throw std::logic_error("A door leads to a room that the dungeon does not hold"); }
        // The move leaves a null entry in owned, and what remains there at the end is what gets
        // destroyed.
        keptOwned.push_back(std::move(*it));
    }
    Dungeon result(std::move(keptOwned));
    // The hook runs once the rooms have their new owner and before TestFullPath, so its changes to
    // doors count in that test.
    for (const auto& room : result.Rooms()) { PostProcessing(result, *room); }
    return result;
}

// Tells whether a door without a RoomB, the exit, can be reached from the first room by following
// doors. An empty dungeon has none.
bool AbstractDungeonGenerator::TestFullPath(const Dungeon& dungeon) {
    if (dungeon.Rooms().empty()) { return false; }
    std::vector<const Room*> visited{dungeon.Rooms().front().get()};
    std::vector<const Room*> stack{dungeon.Rooms().front().get()};
    while (!stack.empty()) {
        const Room* room = stack.back();
        stack.pop_back();
        bool exitFound = false;
        Utils::ForEachTile(*room, [&](const Tile& tile) {
            // Once the exit is found, the remaining tiles of the scan are passed over.
            if (exitFound || !tile.Door) { return; }
            if (tile.Door->RoomB == nullptr) {
                exitFound = true;
                return;
            }
            if (std::find(visited.begin(), visited.end(), tile.Door->RoomB) == visited.end()) {
                // Marked when pushed, not when popped, so a room with several doors leading to it
                // is stacked only once.
                visited.push_back(tile.Door->RoomB);
                stack.push_back(tile.Door->RoomB);
            }
        });
        if (exitFound) { return true; }
    }
    return false;
}

} // namespace KorvanSystem::KS::Builder
