/*
 * Checks how a Room stores its grid of tiles and how its lazy sequences walk it: the whole room,
 * one wall, a 3 x 3 unit, or the numbers of its 11 x 11 cells. Most tests build a small room,
 * delete or change tiles, and compare the coordinates that come out, order included. The y axis
 * points down, so the bottom row has the highest y. Sequences read the grid as they advance, so
 * the moment of a deletion relative to the walk decides what is seen.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ranges>
#include <stdexcept>
#include <utility>
#include <vector>

#include "dungeon/Room.h"

using namespace KorvanSystem::KS;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Place = std::pair<int, int>;
using Wall = Room::WallEnum;

namespace {

// The forwarding reference accepts temporaries as well as named sequences, and keeps the latter
// non-const, which a filter view needs in order to be iterated. Walking the sequence here is what
// reads the grid, so the result shows the room at the time of this call.
template <class Seq> std::vector<Place> Places(Seq&& sequence) {
    std::vector<Place> out;
    for (const Tile& tile : sequence) out.emplace_back(tile.X, tile.Y);
    return out;
}

// Both ends are included and y grows, so the places run from top to bottom: Column(0, 0, 10) gives
// 11 of them.
std::vector<Place> Column(int x, int fromY, int toY) {
    std::vector<Place> out;
    for (int y = fromY; y <= toY; ++y) out.emplace_back(x, y);
    return out;
}

// Takes y first, the fixed coordinate, but still yields (x, y) pairs: Row(10, 0, 2) gives (0, 10),
// (1, 10), (2, 10).
std::vector<Place> Row(int y, int fromX, int toX) {
    std::vector<Place> out;
    for (int x = fromX; x <= toX; ++x) out.emplace_back(x, y);
    return out;
}

std::vector<int> Indexes(const Room& room) {
    std::vector<int> out;
    for (int index : room.SubRoomsIndexes()) out.push_back(index);
    return out;
}

} // namespace

TEST(Room, RefusesSidesBelowElevenWithTheMinimumSizeMessage) {
    // The first two sizes are one short on a single side, so each side is checked by itself; the
    // negative ones must be refused before they are used as a grid size.
    const std::vector<Place> sizes = {{10, 11}, {11, 10}, {0, 0}, {-11, 20}, {20, -1}};
    for (const auto& [w, h] : sizes) {
        try {
            Room room(w, h);
            // Reached when the constructor did not throw. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << w << " x " << h << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Dimensione minima non rispettata.") << w << " x " << h;
        }
    }
}

TEST(Room, NewRoomHoldsAnEmptyTileInEveryCellAndNothingElse) {
    Room room(11, 11);
    EXPECT_EQ(room.Width, 11);
    EXPECT_EQ(room.Height, 11);
    EXPECT_EQ(room.Id, 0);
    EXPECT_EQ(room.X, 0);
    EXPECT_EQ(room.Y, 0);
    EXPECT_EQ(room.Depth, 0);
    EXPECT_TRUE(room.DoorsAnchors.empty());
    int count = 0;
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 11; ++x) {
            const Tile* tile = room.Get(x, y);
            ASSERT_NE(tile, nullptr) << x << "," << y;
            EXPECT_EQ(tile->X, x);
            EXPECT_EQ(tile->Y, y);
            EXPECT_EQ(tile->TileType, TileEnum::Empty);
            ++count;
        }
    }
    // Get and the sequence must agree on the number of tiles, 121 here, so neither hides a cell
    // the other shows.
    EXPECT_EQ(Places(room.SequenceTiles()).size(), static_cast<std::size_t>(count));
}

TEST(Room, GetGivesNoneOutsideTheGrid) {
    Room room(22, 11);
    // Each axis needs its own bounds check. In a room 22 wide, (22, 0) taken as y * width + x is
    // 22, the position of the real tile (0, 1), so checking the combined number alone would return
    // a wrong tile.
    const std::vector<Place> outside = {{-1, 0}, {0, -1}, {22, 0}, {0, 11}, {22, 11}, {INT32_MIN, 3}, {3, INT32_MAX}};
    for (const auto& [x, y] : outside) EXPECT_EQ(room.Get(x, y), nullptr) << x << "," << y;
    EXPECT_NE(room.Get(21, 10), nullptr);
}

TEST(Room, SequenceTilesStartsAtTheBottomRowAndEndsTopRight) {
    Room room(11, 11);
    const auto places = Places(room.SequenceTiles());
    ASSERT_EQ(places.size(), 121u);
    // Twelve places, one more than a row holds, so the last shows the step from the end of row 10
    // to the start of row 9.
    EXPECT_EQ(std::vector<Place>(places.begin(), places.begin() + 12), (std::vector<Place>{{0, 10},
                                                                                           {1, 10},
                                                                                           {2, 10},
                                                                                           {3, 10},
                                                                                           {4, 10},
                                                                                           {5, 10},
                                                                                           {6, 10},
                                                                                           {7, 10},
                                                                                           {8, 10},
                                                                                           {9, 10},
                                                                                           {10, 10},
                                                                                           {0, 9}}));
    EXPECT_EQ(places.back(), Place(10, 0));

    // A height that is not a multiple of 11 shows that the walk starts at Height - 1 = 22, and
    // that index 11 is the first tile of the next row up.
    Room tall(11, 23);
    const auto tallPlaces = Places(tall.SequenceTiles());
    EXPECT_EQ(tallPlaces.front(), Place(0, 22));
    EXPECT_EQ(tallPlaces[11], Place(0, 21));
    EXPECT_EQ(tallPlaces.back(), Place(10, 0));
}

TEST(Room, DeletedTileIsGoneFromGetSequenceAndWall) {
    Room room(11, 11);
    room.DeleteTile(3, 4);
    room.DeleteTile(0, 4);
    room.DeleteTile(0, 4); // deleting twice is harmless
    // Deleting outside the grid throws, whereas Get answers with null for such a place.
    EXPECT_THROW(room.DeleteTile(11, 0), std::out_of_range);
    EXPECT_THROW(room.DeleteTile(0, -1), std::out_of_range);
    EXPECT_EQ(room.Get(3, 4), nullptr);
    const auto places = Places(room.SequenceTiles());
    // 121 - 2: the repeated deletion is not counted twice.
    EXPECT_EQ(places.size(), 119u);
    EXPECT_EQ(std::count(places.begin(), places.end(), Place(3, 4)), 0);
    auto left = Column(0, 0, 10);
    // The column starts at y 0, so index 4 is the deleted tile (0, 4). The wall closes up over the
    // gap and yields no null or placeholder.
    left.erase(left.begin() + 4);
    EXPECT_EQ(Places(room.Wall(Wall::Left)), left);
}

TEST(Room, WallsFollowTheirFixedOrderWithCeilAndFloorSwapped) {
    Room room(11, 11);
    EXPECT_EQ(Places(room.Wall(Wall::Left)), Column(0, 0, 10));
    EXPECT_EQ(Places(room.Wall(Wall::Right)), Column(10, 0, 10));
    // Wall(Ceil) is the row with the highest y, the one SequenceTiles starts with, and Wall(Floor)
    // is row 0. Code that places tiles by wall depends on this, so the two must not be exchanged.
    EXPECT_EQ(Places(room.Wall(Wall::Ceil)), Row(10, 0, 10));
    EXPECT_EQ(Places(room.Wall(Wall::Floor)), Row(0, 0, 10));

    // With unequal sides, a mix-up of width and height would show: the right wall is at x 21 with
    // 12 tiles, the ceiling row at y 11 with 22.
    Room wide(22, 12);
    EXPECT_EQ(Places(wide.Wall(Wall::Right)), Column(21, 0, 11));
    EXPECT_EQ(Places(wide.Wall(Wall::Ceil)), Row(11, 0, 21));
    // A value that names no wall gives an empty sequence, not an exception.
    EXPECT_TRUE(Places(wide.Wall(static_cast<Wall>(4))).empty());
}

// The passes delete and change tiles while they walk a room; a tile deleted
// ahead of the walk must not come out, one deleted behind it changes nothing.
TEST(Room, SequencesReadTheGridAsTheyAdvance) {
    // Make builds a new sequence on each call, so one case can count the tiles first and then walk
    // them again. Ahead has to come later than First in the walk, since it is deleted while First
    // is being visited.
    struct Case {
        const char* Name;
        std::function<Sequence<Tile&>(Room&)> Make;
        Place First;
        Place Ahead;
    };
    const std::vector<Case> cases = {
        {"SequenceTiles", [](Room& r) { return r.SequenceTiles(); }, {0, 10}, {5, 3}},
        {"Wall Left", [](Room& r) { return r.Wall(Wall::Left); }, {0, 0}, {0, 9}},
        {"Wall Ceil", [](Room& r) { return r.Wall(Wall::Ceil); }, {0, 10}, {10, 10}},
        {"Unit", [](Room& r) { return r.Unit(0, 1, 1); }, {4, 6}, {6, 4}},
    };
    for (const Case& c : cases) {
        Room room(11, 11);
        // Counted before anything is deleted, to give the number that the second walk is measured
        // against.
        const std::size_t full = Places(c.Make(room)).size();
        std::vector<Place> seen;
        bool deleted = false;
        for (Tile& tile : c.Make(room)) {
            seen.emplace_back(tile.X, tile.Y);
            if (!deleted) {
                room.DeleteTile(c.Ahead.first, c.Ahead.second);
                deleted = true;
            }
        }
        ASSERT_FALSE(seen.empty()) << c.Name;
        EXPECT_EQ(seen.front(), c.First) << c.Name;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), c.Ahead), 0) << c.Name;
        // Exactly one fewer: the deleted tile is skipped and the walk neither stops there nor
        // loses its neighbours.
        EXPECT_EQ(seen.size(), full - 1) << c.Name;
    }
}

// The content passes walk the cell numbers while earlier passes may still
// remove tiles; a probe removed ahead of the walk drops its cell.
TEST(Room, SubRoomsIndexesReadTheProbesAsTheyAdvance) {
    // The probes are (0, 21), (11, 21), (0, 10) and (11, 10) for cells 0 to 3. A list of numbers
    // made up front would still give 3.
    Room room(22, 22);
    std::vector<int> seen;
    for (int index : room.SubRoomsIndexes()) {
        seen.push_back(index);
        if (index == 0) {
            room.DeleteTile(0, 21);  // probe of cell 0, already produced
            room.DeleteTile(11, 10); // probe of cell 3, not reached yet
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(Room, SequenceIsNotStartedBeforeItIsIterated) {
    Room room(11, 11);
    // Creating the sequence reads no tile yet, so the deletion on the next line counts and the
    // walk begins at (1, 10).
    auto tiles = room.SequenceTiles();
    room.DeleteTile(0, 10);
    EXPECT_EQ(Places(tiles).front(), Place(1, 10));
}

TEST(Room, FindAnchorsSelectsByKindInListOrderAsANewList) {
    Room room(11, 11);
    // The places are deliberately out of coordinate order, such as (0, 5) before (0, 2), so that a
    // sorted result would fail. The corner belongs to no wall kind and must not turn up in any of
    // the four results.
    const std::vector<std::pair<Place, TileEnum>> anchors = {
        {{0, 5}, TileEnum::LeftWall},   {{10, 3}, TileEnum::RightWall}, {{4, 0}, TileEnum::Ceil},
        {{0, 2}, TileEnum::LeftWall},   {{6, 10}, TileEnum::Floor},     {{0, 0}, TileEnum::CornerTopLeft},
        {{10, 8}, TileEnum::RightWall},
    };
    for (const auto& [place, kind] : anchors) {
        Tile* tile = room.Get(place.first, place.second);
        tile->TileType = kind;
        room.DoorsAnchors.push_back(tile);
    }
    // Dereferences the optional without a check, so it may be called only with a result that holds
    // a list.
    auto places = [](const std::optional<std::vector<Tile*>>& found) {
        std::vector<Place> out;
        for (const Tile* t : *found) out.emplace_back(t->X, t->Y);
        return out;
    };
    EXPECT_THAT(places(room.FindAnchors(Wall::Left)), ElementsAre(Place(0, 5), Place(0, 2)));
    EXPECT_THAT(places(room.FindAnchors(Wall::Right)), ElementsAre(Place(10, 3), Place(10, 8)));
    // By kind, not by side: Ceil anchors are on the top row, unlike Wall(Ceil).
    EXPECT_THAT(places(room.FindAnchors(Wall::Ceil)), ElementsAre(Place(4, 0)));
    EXPECT_THAT(places(room.FindAnchors(Wall::Floor)), ElementsAre(Place(6, 10)));
    // None is the answer for a value that names no wall, above or below the range.
    EXPECT_FALSE(room.FindAnchors(static_cast<Wall>(4)).has_value());
    EXPECT_FALSE(room.FindAnchors(static_cast<Wall>(-1)).has_value());

    auto list = room.FindAnchors(Wall::Left);
    // Clearing the result must leave the room's list at 7 entries. The list is a copy, but its
    // pointers still lead to the room's own tiles.
    list->clear();
    EXPECT_EQ(room.DoorsAnchors.size(), anchors.size());
    EXPECT_EQ(room.FindAnchors(Wall::Left)->size(), 2u);
}

TEST(Room, FindAnchorsOfARoomWithoutMatchingAnchorsIsEmptyNotNone) {
    Room room(11, 11);
    const auto found = room.FindAnchors(Wall::Floor);
    // A wall without anchors still has a value, so has_value alone does not tell a caller that
    // there is an anchor to use.
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->empty());
}

TEST(Room, DeletingAnAnchoredTileDropsItFromTheAnchors) {
    Room room(11, 11);
    room.Get(0, 5)->TileType = TileEnum::LeftWall;
    room.Get(0, 6)->TileType = TileEnum::LeftWall;
    room.DoorsAnchors = {room.Get(0, 5), room.Get(0, 6)};
    // The anchors are plain pointers into the grid, so deleting a tile has to take its entry out
    // too, or the list would go on naming a tile the room no longer has. The entry for the other
    // tile stays valid.
    room.DeleteTile(0, 5);
    ASSERT_EQ(room.DoorsAnchors.size(), 1u);
    EXPECT_EQ(room.DoorsAnchors[0], room.Get(0, 6));
    EXPECT_EQ(room.FindAnchors(Wall::Left)->size(), 1u);
}

TEST(Room, SubRoomsIndexesProbesEachCellsBottomLeftTile) {
    struct Case {
        int Width;
        int Height;
        std::vector<Place> Deleted;
        std::vector<int> Expected;
    };
    // Cells are numbered left to right, starting with the bottom row. A deleted probe leaves a gap
    // and the other numbers do not move: in the 33 x 22 room (11, 21) is the probe of cell 1, so
    // 0, 2, 3, 4 and 5 remain. In the 12 x 12 room the probes stand at x 0 and 11 and y 11 and 0,
    // so deleting (0, 0) and (11, 11) removes cells 2 and 1.
    const std::vector<Case> cases = {
        {11, 11, {}, {0}},
        {11, 11, {{0, 10}}, {}},
        {11, 11, {{1, 10}, {0, 9}}, {0}}, // only the probe counts
        {22, 11, {}, {0, 1}},
        {22, 22, {}, {0, 1, 2, 3}},
        {22, 22, {{0, 10}}, {0, 1, 3}}, // second cell row from the bottom, left cell
        {33, 22, {{11, 21}}, {0, 2, 3, 4, 5}},
        // Probes step by 11 from the bottom-left corner, so one tile more than
        // a multiple of 11 already gives another probe row and column.
        {12, 12, {}, {0, 1, 2, 3}},
        {12, 12, {{0, 0}, {11, 11}}, {0, 3}},
    };
    for (const Case& c : cases) {
        Room room(c.Width, c.Height);
        for (const auto& [x, y] : c.Deleted) room.DeleteTile(x, y);
        EXPECT_EQ(Indexes(room), c.Expected) << c.Width << " x " << c.Height;
    }
}

TEST(Room, UnitCoversItsThreeByThreeBlockBottomRowFirst) {
    Room room(11, 11);
    // The arguments are the cell, then the unit's column and row in it. A block starts at 1 + 3 *
    // column and 1 + 3 * row, here (1, 1), and its rows come out from the highest y up.
    EXPECT_THAT(Places(room.Unit(0, 0, 0)), ElementsAre(Place(1, 3), Place(2, 3), Place(3, 3), Place(1, 2), Place(2, 2),
                                                        Place(3, 2), Place(1, 1), Place(2, 1), Place(3, 1)));
    // Unit 2 covers 7 to 9, so units 0 to 2 fill 1 to 9 and leave the cell's outer ring, 0 and 10,
    // untouched.
    EXPECT_THAT(Places(room.Unit(0, 2, 2)), ElementsAre(Place(7, 9), Place(8, 9), Place(9, 9), Place(7, 8), Place(8, 8),
                                                        Place(9, 8), Place(7, 7), Place(8, 7), Place(9, 7)));
    room.DeleteTile(2, 2);
    EXPECT_EQ(Places(room.Unit(0, 0, 0)).size(), 8u);
}

TEST(Room, UnitCountsCellRowsFromTheTop) {
    Room wide(22, 11);
    // Cell 1 lies to the right and starts at x 11, so its first unit starts at x 12.
    EXPECT_EQ(Places(wide.Unit(1, 0, 0)).front(), Place(12, 3));

    // Cell 2 of a 22 x 22 room is the lower-left cell for the unit (row 1 from
    // the top), though SubRoomsIndexes gives 2 to the upper-left cell.
    Room square(22, 22);
    // Cell 2 in a room two cells wide is row 1, column 0. Its corner is (0, 11), so unit column 1
    // and row 0 give x 1 + 3 = 4 to 6 and y 11 + 1 = 12 to 14.
    EXPECT_THAT(Places(square.Unit(2, 1, 0)),
                ElementsAreArray(std::vector<Place>{
                    {4, 14}, {5, 14}, {6, 14}, {4, 13}, {5, 13}, {6, 13}, {4, 12}, {5, 12}, {6, 12}}));
}

TEST(Room, UnitOutsideTheGridIsEmptyNotACrash) {
    Room room(11, 11);
    EXPECT_TRUE(Places(room.Unit(1, 0, 0)).empty());
    // Multiplying such arguments in int would overflow, so this also holds the position arithmetic
    // to giving an empty block for extreme values.
    EXPECT_TRUE(Places(room.Unit(INT32_MAX, INT32_MAX, INT32_MAX)).empty());
    EXPECT_TRUE(Places(room.Unit(INT32_MIN, INT32_MIN, 0)).empty());
    // Partly outside: only the tiles inside come out.
    EXPECT_THAT(Places(room.Unit(0, 3, 0)), ElementsAre(Place(10, 3), Place(10, 2), Place(10, 1)));
}

TEST(Room, SequencesComposeWithStandardViews) {
    Room room(11, 11);
    room.Get(4, 10)->TileType = TileEnum::Floor;
    room.Get(7, 10)->TileType = TileEnum::Floor;
    // Going through a const reference checks that a const room offers the sequence too, with tiles
    // that can be read but not changed.
    const Room& constRoom = room;
    auto floors =
        constRoom.SequenceTiles() | std::views::filter([](const Tile& t) { return t.TileType == TileEnum::Floor; });
    EXPECT_EQ(Places(floors), (std::vector<Place>{{4, 10}, {7, 10}}));
    std::vector<int> firstTwo;
    const Room wide(33, 11);
    // The room has three cells; take stops the walk after two, so a sequence must allow being left
    // before its end.
    for (int i : wide.SubRoomsIndexes() | std::views::take(2)) firstTwo.push_back(i);
    EXPECT_EQ(firstTwo, (std::vector<int>{0, 1}));
}

TEST(Room, TilesYieldedFromASequenceAreTheRoomsOwn) {
    Room room(11, 11);
    // The loop receives references, so the change has to be visible through Get afterwards. Row 0
    // is the one that Wall(Floor) walks, and the tile just below it, (0, 1), has to stay Empty.
    for (Tile& tile : room.Wall(Wall::Floor)) tile.TileType = TileEnum::Ceil;
    for (int x = 0; x < 11; ++x) EXPECT_EQ(room.Get(x, 0)->TileType, TileEnum::Ceil);
    EXPECT_EQ(room.Get(0, 1)->TileType, TileEnum::Empty);
}
