#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dungeon/Dungeon.h"

namespace KorvanSystem::KS::Samples {

/// Walls around the room's edge: Ceil on the top row, Floor on the bottom
/// row, LeftWall / RightWall on the sides, the corner kinds on the corners
/// (CornerTopLeft at the bottom-left, beside the floor; CornerBottomLeft at
/// the top-left, beside the ceiling).
void AddBoundary(Room& room);

/// One 11 x 11 room with a start point, two deleted tiles, an object in every
/// slot (a three-tile platform among them) and the exit door.
Dungeon SingleRoom();

/// A 22 x 11 and an 11 x 22 room linked by a door pair, with the exit door in
/// the second room and objects in both.
Dungeon LinkedPair();

/// The bytes Save writes.
std::string Bytes(const Dungeon& dungeon);

/// The committed sample files, by file name, with the dungeons they hold.
struct SampleFile {
    std::string Name;
    Dungeon (*Make)();
};
std::vector<SampleFile> Files();

/// Folder of the committed sample files.
std::string DataDir();

} // namespace KorvanSystem::KS::Samples
