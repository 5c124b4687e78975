/*
 * Checks how the template reader turns the pixels of an image into the tiles of a room: colour and
 * alpha decide whether a tile exists and whether it is open, a wall, an invisible wall or a door
 * anchor, and neighbouring pixels decide the kind of an interior wall. Some tests draw the room as
 * text and others set single pixels, for colours that need exact channel values. The last test
 * reads the shipped templates and checks what they offer together, what each one must offer, and
 * the layout of the first one as a start room.
 */
#include "Fixtures.h"

#include "generation/TemplateReader.h"

#include <gtest/gtest.h>

namespace {

using namespace KorvanSystem::KS;
using Engine::PixelImage;
using Engine::Rgba;
using GenerationTest::PLAIN_ROOM;
using GenerationTest::RoomFromAscii;
using KorvanSystem::KS::Builder::ReadRoomTemplate;

constexpr Rgba BLUE{0, 0, 255, 255};
constexpr Rgba RED{255, 0, 0, 255};
constexpr Rgba BLACK{0, 0, 0, 255};

// A missing tile is recorded as a failure here and then reported as Empty, so the caller goes on
// without a null access. A check that expects Empty on a missing tile still fails the test.
TileEnum KindAt(const Room& room, int x, int y) {
    const Tile* t = room.Get(x, y);
    EXPECT_NE(t, nullptr) << "(" << x << ", " << y << ")";
    return t == nullptr ? TileEnum::Empty : t->TileType;
}

// Row 0 is the ceiling and row 10 the floor. The corner names run the other way: the corners at
// the ends of the ceiling are the Bottom ones, those at the ends of the floor the Top ones.
TEST(TemplateReader, PlainRoomGetsWallsCornersAndAnOpenInside) {
    const auto room = RoomFromAscii(PLAIN_ROOM);
    ASSERT_EQ(room->Width, 11);
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(KindAt(*room, i, 0), TileEnum::Ceil);
        EXPECT_EQ(KindAt(*room, i, 10), TileEnum::Floor);
        EXPECT_EQ(KindAt(*room, 0, i), TileEnum::LeftWall);
        EXPECT_EQ(KindAt(*room, 10, i), TileEnum::RightWall);
    }
    EXPECT_EQ(KindAt(*room, 0, 0), TileEnum::CornerBottomLeft);
    EXPECT_EQ(KindAt(*room, 10, 0), TileEnum::CornerBottomRight);
    EXPECT_EQ(KindAt(*room, 0, 10), TileEnum::CornerTopLeft);
    EXPECT_EQ(KindAt(*room, 10, 10), TileEnum::CornerTopRight);
    int open = 0;
    // Each comparison adds 0 or 1; the open inside is 9 * 9 = 81 tiles.
    for (const Tile& t : std::as_const(*room).SequenceTiles()) { open += t.TileType == TileEnum::Empty; }
    EXPECT_EQ(open, 81);
}

// The first text line is row 0, so the last line supplies the first anchors. All red pixels enter
// DoorsAnchors, corners included, but FindAnchors selects by tile kind and a corner has a kind of
// its own. That is why the first ceiling anchor is (5, 0), although (0, 0) comes before it in the
// list.
TEST(TemplateReader, RedPixelsBecomeAnchorsInSequenceOrderCornersNeverFound) {
    const auto room = RoomFromAscii("D####D####D\n"
                                    "D.........D\n"
                                    "#.........#\n"
                                    "#.........#\n"
                                    "#.........#\n"
                                    "#.........#\n"
                                    "#.........#\n"
                                    "#.........#\n"
                                    "#.........#\n"
                                    "D.........#\n"
                                    "D####D#####\n");
    std::vector<std::pair<int, int>> anchors;
    for (const Tile* t : room->DoorsAnchors) { anchors.emplace_back(t->X, t->Y); }
    // Bottom row first, left to right, as SequenceTiles.
    const std::vector<std::pair<int, int>> expected{{0, 10}, {5, 10}, {0, 9}, {0, 1}, {10, 1}, {0, 0}, {5, 0}, {10, 0}};
    EXPECT_EQ(anchors, expected);
    const auto left = room->FindAnchors(Room::WallEnum::Left);
    ASSERT_EQ(left->size(), 2u); // (0, 9) and (0, 1); the corners are not LeftWall
    EXPECT_EQ(room->FindAnchors(Room::WallEnum::Ceil)->front()->X, 5);
    EXPECT_EQ(room->FindAnchors(Room::WallEnum::Floor)->front()->Y, 10);
}

// The image is 22 by 11. Side walls belong to the outer edges of the whole image, so the right
// anchors are at column 21 and not at the seam between the two cells.
TEST(TemplateReader, TwoCellWideImageMakesSideAnchorsOnBothEdges) {
    std::string text = std::string(22, '#') + "\n";
    for (int y = 1; y <= 9; ++y) { text += "D" + std::string(20, '.') + "D\n"; }
    text += std::string(22, '#') + "\n";
    const auto room = RoomFromAscii(text);
    const auto left = room->FindAnchors(Room::WallEnum::Left);
    const auto right = room->FindAnchors(Room::WallEnum::Right);
    ASSERT_EQ(left->size(), 9u);
    ASSERT_EQ(right->size(), 9u);
    for (const Tile* t : *right) { EXPECT_EQ(t->X, 21); }
}

// The cases fix this order: a black left pixel gives RightWall; a blue left pixel gives Ceil over
// black and Floor over blue; any other left pixel here gives LeftWall. A red pixel under test gets
// a wall kind in the same way.
TEST(TemplateReader, InteriorWallKindsFollowTheirNeighbours) {
    // Row 5 holds the interior pixel under test at column 5, with the pixel
    // to its left at column 4 and the pixel below it at (5, 6).
    struct Case {
        Rgba Left, Below, Pixel;
        TileEnum Expected;
    };
    const Case cases[] = {
        {BLACK, BLACK, BLUE, TileEnum::RightWall},
        {Rgba{0, 0, 0, 0}, BLACK, BLUE, TileEnum::RightWall}, // black whatever its alpha
        {BLUE, BLACK, BLUE, TileEnum::Ceil},
        {BLUE, BLUE, BLUE, TileEnum::Floor},
        {Rgba{255, 0, 255, 9}, BLACK, BLUE, TileEnum::Ceil}, // any visible pixel with full blue
        {RED, BLACK, BLUE, TileEnum::LeftWall},
        {Rgba{0, 255, 0, 255}, BLUE, RED, TileEnum::LeftWall},
        {Rgba{0, 0, 255, 0}, BLACK, BLUE, TileEnum::LeftWall}, // invisible blue is not a wall neighbour
    };
    for (const Case& c : cases) {
        // Each case starts from a new black image, so no neighbour of an earlier case is left in
        // it.
        PixelImage image = Engine::PixelImage(11, 11);
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x < 11; ++x) { image.SetPixel(x, y, BLACK); }
        }
        image.SetPixel(4, 5, c.Left);
        image.SetPixel(5, 6, c.Below);
        image.SetPixel(5, 5, c.Pixel);
        const auto room = ReadRoomTemplate(image);
        ASSERT_NE(room->Get(5, 5), nullptr);
        EXPECT_EQ(room->Get(5, 5)->TileType, c.Expected)
            << "left " << int(c.Left.R) << "," << int(c.Left.G) << "," << int(c.Left.B) << "," << int(c.Left.A);
    }
}

// Alpha 0 removes a tile, but green is recognised even at alpha 1, and only at exactly 255 of
// green: 254 is open. The corner (0, 0) stays Empty because the border gets no walls by position
// alone; the colour has to ask for them.
TEST(TemplateReader, TransparencyGreenAndOtherColours) {
    PixelImage image(11, 11);
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 11; ++x) { image.SetPixel(x, y, Rgba{10, 20, 30, 255}); }
    }
    image.SetPixel(3, 3, Rgba{255, 0, 0, 0});   // transparent red: no tile, no anchor
    image.SetPixel(4, 4, Rgba{0, 0, 0, 128});   // semi-transparent black: open
    image.SetPixel(5, 5, Rgba{0, 255, 0, 1});   // green at any alpha: invisible wall
    image.SetPixel(6, 6, Rgba{0, 254, 0, 255}); // almost green: open
    const auto room = ReadRoomTemplate(image);
    EXPECT_EQ(room->Get(3, 3), nullptr);
    EXPECT_TRUE(room->DoorsAnchors.empty());
    EXPECT_EQ(KindAt(*room, 4, 4), TileEnum::Empty);
    EXPECT_EQ(KindAt(*room, 5, 5), TileEnum::InvisibleWall);
    EXPECT_EQ(KindAt(*room, 6, 6), TileEnum::Empty);
    EXPECT_EQ(KindAt(*room, 0, 0), TileEnum::Empty);
}

// Tile and pixel share their coordinates, but pixel row 0 is the bottom of the picture while tile
// row 0 is the ceiling, so a room is its picture turned upside down. Row 1 of 11 is top-down row
// 11 - 1 - 1 = 9.
TEST(TemplateReader, PixelRowsCountFromTheBottomOfThePicture) {
    PixelImage image(11, 11);
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 11; ++x) { image.SetPixel(x, y, BLACK); }
    }
    image.SetPixel(3, 1, Rgba{0, 255, 0, 255});
    const auto room = ReadRoomTemplate(image);
    EXPECT_EQ(KindAt(*room, 3, 1), TileEnum::InvisibleWall);
    // In file order that pixel is the second row from the bottom of the picture.
    EXPECT_EQ(image.TopDownPixels()[9 * 11 + 3], (Rgba{0, 255, 0, 255}));
}

// The limit applies to each side alone, hence one size short in width and one short in height; 11
// by 11 is accepted elsewhere. The message is compared word for word, so changing its text breaks
// this test.
TEST(TemplateReader, ImagesUnderElevenPixelsAreRefused) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{10, 11}, {11, 10}, {0, 0}}) {
        try {
            ReadRoomTemplate(PixelImage(w, h));
            ADD_FAILURE() << w << " x " << h << " accepted";
        } catch (const std::invalid_argument& e) { EXPECT_STREQ(e.what(), "Dimensione minima non rispettata."); }
    }
}

TEST(TemplateReader, ShippedTemplatesKeepTheirPromises) {
    const auto images = GenerationTest::ShippedTemplates();
    // This must stop the test when it fails, since images[0] is read further down.
    ASSERT_GE(images.size(), 12u);
    std::set<std::pair<int, int>> cellShapes;
    bool ledge = false, invisible = false, cutAway = false;
    std::set<Room::WallEnum> linkable;
    for (size_t i = 0; i < images.size(); ++i) {
        const auto room = ReadRoomTemplate(*images[i]);
        // Whole-number division gives the room's size in cells of 11 tiles: 22 by 11 becomes {2,
        // 1}.
        cellShapes.insert({room->Width / 11, room->Height / 11});
        for (int y = 0; y < room->Height; ++y) {
            for (int x = 0; x < room->Width; ++x) {
                const Tile* t = room->Get(x, y);
                cutAway = cutAway || t == nullptr;
                // A cut-away tile has no object to ask, so it is counted first and then skipped.
                if (t == nullptr) { continue; }
                invisible = invisible || t->TileType == TileEnum::InvisibleWall;
                // A floor tile above the last row counts as a ledge; the bottom row is left out
                // because ordinary rooms have their floor there.
                ledge = ledge || (t->TileType == TileEnum::Floor && y < room->Height - 1);
            }
        }
        for (const auto wall :
             {Room::WallEnum::Left, Room::WallEnum::Right, Room::WallEnum::Ceil, Room::WallEnum::Floor}) {
            if (!room->FindAnchors(wall)->empty()) { linkable.insert(wall); }
        }
        // Every template can hold an exit door.
        EXPECT_FALSE(room->FindAnchors(Room::WallEnum::Left)->empty() &&
                     room->FindAnchors(Room::WallEnum::Right)->empty())
            << "template " << i;
        // Side anchors at least two rows apart: a door opens the tile above it.
        for (const auto wall : {Room::WallEnum::Left, Room::WallEnum::Right}) {
            const auto anchors = *room->FindAnchors(wall);
            for (const Tile* a : anchors) {
                for (const Tile* b : anchors) {
                    // Each pair is visited in both orders, so testing one direction is enough:
                    // rows 4 and 5 are caught when a is the one in row 5.
                    EXPECT_FALSE(a != b && a->X == b->X && a->Y == b->Y + 1) << "template " << i;
                }
            }
        }
    }
    EXPECT_TRUE(cellShapes.contains({1, 1}) && cellShapes.contains({2, 1}) && cellShapes.contains({1, 2}) &&
                cellShapes.contains({2, 2}) && cellShapes.contains({3, 1}));
    EXPECT_TRUE(ledge);
    EXPECT_TRUE(invisible);
    EXPECT_TRUE(cutAway);
    EXPECT_EQ(linkable.size(), 4u);

    const auto start = ReadRoomTemplate(*images[0]);
    ASSERT_NE(start->Get(2, 2), nullptr);
    EXPECT_EQ(start->Get(2, 2)->TileType, TileEnum::Empty);
    // Rows grow downwards, so the smallest row of a Floor tile is the highest floor. Column 8 must
    // have its floor exactly there, with an open tile on top.
    int topFloor = start->Height;
    for (const Tile& t : std::as_const(*start).SequenceTiles()) {
        if (t.TileType == TileEnum::Floor) { topFloor = std::min(topFloor, t.Y); }
    }
    ASSERT_NE(start->Get(8, topFloor - 1), nullptr);
    EXPECT_EQ(start->Get(8, topFloor - 1)->TileType, TileEnum::Empty);
    EXPECT_EQ(start->Get(8, topFloor)->TileType, TileEnum::Floor);
}

} // namespace
