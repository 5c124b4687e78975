/*
 * Builds fixed sample dungeons tile by tile and turns a dungeon into the bytes its Save writes.
 * The two room builders call AddBoundary first and edit single tiles afterwards, because
 * AddBoundary sets the type of each edge tile and would overwrite an earlier edit there. Doors
 * hold raw Room pointers while unique_ptrs own the rooms, so moving the owners into the Dungeon
 * does not change the addresses the doors hold. Files pairs each file name with the function that
 * makes its dungeon.
 */
#include "SampleDungeons.h"

#include <sstream>

namespace KorvanSystem::KS::Samples {

void AddBoundary(Room& room) {
    const std::int32_t right = room.Width - 1;
    const std::int32_t bottom = room.Height - 1;
    for (Tile& tile : room.SequenceTiles()) {
        // Y grows downwards, so row 0 is the top. In an 11 x 11 room, tile (0, 10) is both low and
        // left, which is why corners are tested before single edges. Inner tiles match nothing and
        // keep their type.
        const bool top = tile.Y == 0, low = tile.Y == bottom, left = tile.X == 0, side = tile.X == right;
        // A corner is named after the wall piece it closes: the bottom-left
        // corner is a left wall whose right neighbour is floor, so CornerTopLeft.
        if (low && left)
            tile.TileType = TileEnum::CornerTopLeft;
        else if (low && side)
            tile.TileType = TileEnum::CornerTopRight;
        else if (top && left)
            tile.TileType = TileEnum::CornerBottomLeft;
        else if (top && side)
            tile.TileType = TileEnum::CornerBottomRight;
        else if (top)
            tile.TileType = TileEnum::Ceil;
        else if (low)
            tile.TileType = TileEnum::Floor;
        else if (left)
            tile.TileType = TileEnum::LeftWall;
        else if (side)
            tile.TileType = TileEnum::RightWall;
    }
}

namespace {

Tile::TileObject Object(std::int32_t id, std::int32_t params, std::int32_t xSize, std::int32_t ySize) {
    Tile::TileObject obj(id, params);
    obj.XSize = xSize;
    obj.YSize = ySize;
    return obj;
}

Door MakeDoor(std::int32_t index, Room* a, Room* b, Door::DirectionEnum direction) {
    Door door;
    door.Index = index;
    door.RoomA = a;
    door.RoomB = b;
    door.Direction = direction;
    return door;
}

} // namespace

Dungeon SingleRoom() {
    auto room = std::make_unique<Room>(11, 11);
    AddBoundary(*room);
    room->Get(2, 9)->TileType = TileEnum::StarterPoint;
    room->Get(6, 6)->TileType = TileEnum::InvisibleWall;
    room->DeleteTile(5, 5);
    room->DeleteTile(6, 5);
    // The leftmost tile carries the whole width of 3; the next two repeat the id and params with
    // width 0.
    room->Get(7, 7)->Platform = Object(0, 3, 3, 0);
    room->Get(8, 7)->Platform = Object(0, 3, 0, 0);
    room->Get(9, 7)->Platform = Object(0, 3, 0, 0);
    room->Get(3, 9)->Mob = Object(0, 0, 1, 1);
    room->Get(4, 9)->Props = Object(9000, 1, 1, 1);
    room->Get(5, 1)->Trap = Object(2, 2002, 3, 3);
    room->Get(8, 9)->Trap = Object(-1, -7, 1, 1);
    // The door takes the room's address here, before the move below empties the pointer.
    room->Get(10, 5)->Door = MakeDoor(7, room.get(), nullptr, Door::DirectionEnum::Right);
    std::vector<std::unique_ptr<Room>> rooms;
    rooms.push_back(std::move(room));
    return Dungeon(std::move(rooms));
}

Dungeon LinkedPair() {
    auto wide = std::make_unique<Room>(22, 11);
    auto tall = std::make_unique<Room>(11, 22);
    AddBoundary(*wide);
    AddBoundary(*tall);
    wide->Get(1, 9)->TileType = TileEnum::StarterPoint;
    // Doors 1 and 2 name the same two rooms in swapped order, so both yield the same link key.
    // Door 3 has no second room, which makes it the exit.
    wide->Get(21, 5)->Door = MakeDoor(1, wide.get(), tall.get(), Door::DirectionEnum::Left);
    tall->Get(0, 5)->Door = MakeDoor(2, tall.get(), wide.get(), Door::DirectionEnum::Right);
    tall->Get(5, 21)->Door = MakeDoor(3, tall.get(), nullptr, Door::DirectionEnum::Bottom);
    wide->Get(4, 9)->Props = Object(90000, 0, 1, 1);
    wide->Get(14, 9)->Mob = Object(1, 1, 1, 1);
    wide->Get(13, 1)->Trap = Object(0, 1500, 1, 1);
    tall->Get(3, 20)->Props = Object(9001, 0, 1, 1);
    tall->Get(4, 14)->Platform = Object(5, 1, 1, 0);
    tall->Get(7, 20)->Mob = Object(2, 2, 1, 1);
    tall->Get(7, 20)->Trap = Object(3, 3, 1, 1);
    tall->DeleteTile(5, 10);
    std::vector<std::unique_ptr<Room>> rooms;
    rooms.push_back(std::move(wide));
    rooms.push_back(std::move(tall));
    return Dungeon(std::move(rooms));
}

std::string Bytes(const Dungeon& dungeon) {
    std::ostringstream out;
    dungeon.Save(out);
    return out.str();
}

std::vector<SampleFile> Files() {
    // A lambda without captures converts to the plain function pointer in Make, and no dungeon is
    // built until it is called.
    return {
        {"empty.dungeon", [] { return Dungeon({}); }},
        {"single-room.dungeon", &SingleRoom},
        {"linked-pair.dungeon", &LinkedPair},
    };
}

std::string DataDir() { return std::string(PUPS_SOURCE_DIR) + "/tests/dungeon/data"; }

} // namespace KorvanSystem::KS::Samples
