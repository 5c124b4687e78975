// The minimap's pictures: layout, pins, the player pin, tags and scrolling,
// on small dungeons made by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dungeon/Dungeon.h"
#include "dungeon/Room.h"
#include "level/KorvanMinimapRenderer.h"
#include "level/MinimapPlayers.h"
#include "level/MinimapRoomPreview.h"
#include "level/content/MinimapContent.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/ScrollRect.h"
#include "platform/picture/UiFactory.h"

namespace Pups::Testing {
namespace {
namespace KS = KorvanSystem::KS;
using Rotation = MinimapRoomPreview::RotationEnum;

// A copy of a pin that can be compared and printed. The sprite is held by address, so equal means
// the same sprite object; rotation and ZLevel are left out and tested separately.
struct PinView {
    std::string Tag;
    int X, Y;
    const Engine::Sprite* Sprite;
    bool operator==(const PinView&) const = default;
};

// Keeps the order of the pins, so comparing the result also checks the order in which they were
// made.
std::vector<PinView> Pins(const std::vector<MinimapRoomPreview::Pin>& pins) {
    std::vector<PinView> out;
    for (const auto& p : pins) out.push_back({p.Tag, p.X, p.Y, p.Sprite.get()});
    return out;
}

// Lets a failed comparison print readable pins. The sprite is not printed, so two lists that
// differ only there look alike in the message.
std::ostream& operator<<(std::ostream& os, const PinView& p) { return os << p.Tag << "(" << p.X << ", " << p.Y << ")"; }

/// Rooms on the world grid, linked by hand.
struct HandDungeon {
    // Each room has its own heap allocation, so references returned by Add stay valid while more
    // rooms are added.
    std::vector<std::unique_ptr<KS::Room>> rooms;

    // x and y are places on the world grid, while width and height are in tiles. The id gives the
    // picture its name: id 3 becomes "Room3".
    KS::Room& Add(int id, int x, int y, int width = 11, int height = 11) {
        rooms.push_back(std::make_unique<KS::Room>(width, height));
        KS::Room& r = *rooms.back();
        r.Id = id;
        r.X = x;
        r.Y = y;
        return r;
    }
    // Links one way only; a two-way link takes a second call with the rooms swapped. A null `to`
    // makes an exit that leads to no room. The tile must lie inside the room, as the result of Get
    // is used unchecked.
    static void Door(KS::Room& from, KS::Room* to, KS::TileEnum kind, int x, int y) {
        KS::Tile& tile = *from.Get(x, y);
        tile.TileType = kind;
        tile.Door.emplace();
        tile.Door->RoomA = &from;
        tile.Door->RoomB = to;
    }
    // Puts a prop with the given id on the tile; the id decides which pin, if any, the map shows
    // for it.
    static void Prop(KS::Room& room, int x, int y, int id) { room.Get(x, y)->Props.emplace(id, 0); }
    // Hands the rooms over and leaves this object without any. The rooms themselves do not move in
    // memory, so doors that point at them stay right.
    KS::Dungeon Take() { return KS::Dungeon(std::move(rooms)); }
};

/// A scene with the map's container and a builder holding the painted sprites.
class MinimapFixture : public ::testing::Test {
protected:
    // Declared first, so it exists before the scene and canvas below are created and is destroyed
    // after the other members.
    Engine::Runtime runtime;
    Engine::Scene& scene = Engine::SceneManager::CreateScene("MinimapTest");
    Engine::GameObject* canvas = Engine::Ui::CreateCanvas(scene, "Canvas");
    Engine::ScrollRect* scroll = nullptr;
    KorvanMinimapRenderer* renderer = nullptr;
    // The shared painted sprites; tests recognise a pin's picture by comparing it with these.
    const MinimapSprites& art = MinimapArt();

    // Builds the least the renderer needs: a viewport of 400 x 300, a container of size zero in it
    // that the renderer will size, and the renderer itself. No dungeon is announced here, so each
    // test calls OnKSDungeonReady when its rooms are ready.
    void SetUp() override {
        Engine::GameObject* view =
            Engine::Ui::CreateElement(*canvas, "Viewport", {{0, 0}, {100, 100}, {400, 300}, {0, 0}});
        scroll = view->AddComponent<Engine::ScrollRect>();
        scroll->Horizontal = scroll->Vertical = true;
        Engine::GameObject* container = Engine::Ui::CreateElement(*view, "Container", {{0, 0}, {0, 0}, {0, 0}, {0, 0}});
        scroll->Content = container->GetComponent<Engine::RectTransform>();
        renderer = scene.CreateObject("Dungeon")->AddComponent<KorvanMinimapRenderer>();
        renderer->Container = scroll->Content;
        // Gives the renderer its sprites; a test that wants one missing has to clear it after
        // this.
        UseMinimapContent(*renderer);
    }

    // Looks a picture up by room name, whether it is revealed or hidden. A missing one throws with
    // its name, which fails the test at that point instead of crashing on a null.
    MinimapRoomPreview& Picture(const std::string& name) {
        auto it = renderer->minimapRooms.find(name);
        if (it == renderer->minimapRooms.end() || !it->second.Get()) throw std::runtime_error("no picture " + name);
        return *it->second.Get();
    }
};

// Three rooms that do not start at the grid's origin: one of normal size, one twice as wide, one
// twice as tall.
TEST_F(MinimapFixture, LayoutShiftsTheGridToZeroAndSizesPicturesAndContainer) {
    HandDungeon hand;
    hand.Add(1, 2, 3);
    hand.Add(2, 3, 3, 22, 11);
    hand.Add(3, 2, 4, 11, 22);
    KS::Dungeon dungeon = hand.Take();

    // Needs no scene, so the layout is checked on its own first. The result points at the
    // dungeon's rooms, so the dungeon has to outlive it.
    const auto data = KorvanMinimapRenderer::ComputeMinimap(dungeon);
    struct Case {
        int id, x, y;
    };
    // The smallest grid place, (2, 3), becomes zero and each step on the grid counts 13: room 2
    // lies at (3 - 2) * 13 = 13 across and 0 down.
    const Case cases[] = {{1, 0, 0}, {2, 13, 0}, {3, 0, 13}};
    ASSERT_EQ(data.Rooms.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(data.Rooms[i].first->Id, cases[i].id);
        EXPECT_EQ(data.Rooms[i].second.X, cases[i].x) << "room " << cases[i].id;
        EXPECT_EQ(data.Rooms[i].second.Y, cases[i].y) << "room " << cases[i].id;
        EXPECT_EQ(data.Rooms[i].second.Room, data.Rooms[i].first);
    }
    // The room that reaches furthest right starts at 13 and is 22 wide, and 9 more are added: 44.
    // The height comes out the same through room 3.
    EXPECT_EQ(data.Width, 13 + 22 + 9);
    EXPECT_EQ(data.Height, 13 + 22 + 9);

    renderer->OnKSDungeonReady(&dungeon);
    // Whole-number division: 44 * 64 = 2816, and 2816 / 3 gives 938, not 938.67.
    EXPECT_EQ(renderer->GetContainerSize(), (Engine::Vector3{44 * 64 / 3, 44 * 64 / 3, 0}));
    EXPECT_EQ(renderer->BuiltRoomCount(), 3u);
    EXPECT_TRUE(renderer->RevealedRoomNames().empty()) << "every picture starts hidden";

    // Picture cells and pixels; a picture taller than three cells sits 3.5 pixels higher.
    struct Size {
        const char* name;
        int w, h;
        Engine::Vector2 at;
    };
    // Three tiles make one cell and the rest is dropped, so 11 tiles give 3 cells and 22 give 7.
    // One grid step of 13 is 13 * 19.5 = 253.5 pixels, and the tall Room3 sits at 250.
    const Size sizes[] = {
        {"Room1", 3, 3, {0, 0}}, {"Room2", 7, 3, {13 * 19.5f, 0}}, {"Room3", 3, 7, {0, 13 * 19.5f - 3.5f}}};
    for (const Size& s : sizes) {
        MinimapRoomPreview& p = Picture(s.name);
        EXPECT_EQ(p.Width, s.w) << s.name;
        EXPECT_EQ(p.Height, s.h) << s.name;
        // A cell is 64 pixels on each side, so a picture of 3 cells is 192 pixels wide.
        EXPECT_EQ(renderer->GetMapTransform(s.name)->SizeDelta(), (Engine::Vector2{s.w * 64.0f, s.h * 64.0f}))
            << s.name;
        ASSERT_TRUE(renderer->GetPosition(s.name)) << s.name;
        EXPECT_EQ(*renderer->GetPosition(s.name), s.at) << s.name;
    }
    // The picture keeps the room's own grid place, (2, 4), not the one shifted to zero.
    EXPECT_EQ(Picture("Room3").X, 2);
    EXPECT_EQ(Picture("Room3").Y, 4);
}

TEST_F(MinimapFixture, RevealingFollowsRoomEntriesAndUnknownNamesAreIgnored) {
    HandDungeon hand;
    hand.Add(4, 0, 0);
    hand.Add(9, 1, 0);
    KS::Dungeon dungeon = hand.Take();
    renderer->OnKSDungeonReady(&dungeon);

    // Only the name ties this object to the picture of room 9; it has no other link with the
    // dungeon.
    Engine::GameObject* roomObject = scene.CreateObject("Room9");
    renderer->OnRoomEnable(roomObject);
    renderer->ShowRoom("Room4");
    // Room9 was revealed first, yet the names come back sorted.
    EXPECT_EQ(renderer->RevealedRoomNames(), (std::vector<std::string>{"Room4", "Room9"}));
    renderer->DisableRoom("Room4");
    EXPECT_EQ(renderer->RevealedRoomNames(), (std::vector<std::string>{"Room9"}));

    // A room that does not exist, an empty name and a wrong capital letter. None may throw or
    // reveal anything. For SetTag the empty name means every picture, so that call does reach
    // them, but it changes only pins.
    for (const std::string name : {"Room5", "", "room9"}) {
        renderer->ShowRoom(name);
        renderer->DisableRoom(name);
        renderer->AddPlayer(name, art.Chiave, 0, 0);
        renderer->SetTag(name, MinimapRoomPreview::TAG_KEY, false);
        EXPECT_EQ(renderer->GetMapTransform(name), nullptr);
        EXPECT_FALSE(renderer->GetPosition(name));
    }
    EXPECT_EQ(renderer->RevealedRoomNames(), (std::vector<std::string>{"Room9"}));

    // A second dungeon replaces the pictures of the first.
    HandDungeon next;
    next.Add(12, 0, 0);
    KS::Dungeon other = next.Take();
    // Nothing is cleared by hand in between, so the second announcement has to drop the old
    // pictures itself.
    renderer->OnKSDungeonReady(&other);
    EXPECT_EQ(renderer->BuiltRoomCount(), 1u);
    EXPECT_TRUE(renderer->RevealedRoomNames().empty());
    EXPECT_EQ(renderer->GetMapTransform("Room4"), nullptr);
}

TEST(MinimapRoomPreview, RotationFollowsTheWallTheTileIsIn) {
    // Only the four plain walls have a direction. Corners, invisible walls, empty tiles and the
    // starter point give None.
    const struct {
        KS::TileEnum kind;
        Rotation rotation;
    } cases[] = {
        {KS::TileEnum::Floor, Rotation::BottomWall},    {KS::TileEnum::LeftWall, Rotation::LeftWall},
        {KS::TileEnum::RightWall, Rotation::RightWall}, {KS::TileEnum::Ceil, Rotation::TopWall},
        {KS::TileEnum::Empty, Rotation::None},          {KS::TileEnum::CornerTopLeft, Rotation::None},
        {KS::TileEnum::InvisibleWall, Rotation::None},  {KS::TileEnum::StarterPoint, Rotation::None},
    };
    for (const auto& c : cases) {
        // A tile that belongs to no room: the answer may depend on its type alone, not on where it
        // lies.
        KS::Tile tile(0, 0);
        tile.TileType = c.kind;
        EXPECT_EQ(MinimapRoomPreview::GetRotationFromTile(tile), c.rotation) << ToString(c.kind);
    }
}

// The first picture of a link draws its door and the link beside it; the
// second only its own door. Cells are (column, row), rows 1 to Height inside.
TEST_F(MinimapFixture, DoorsDrawTheLinkOnceOnTheFirstPictureOfThePair) {
    // Each row holds a door in Room1 and its partner in Room2, with the cells expected for Room1's
    // door, for the link and for Room2's door. The sprites are null here and are filled in during
    // the loop.
    const struct {
        const char* wall;
        KS::TileEnum kind, twinKind;
        int x, y, twinX, twinY;
        PinView door, link, twin;
        // The turn of the door's image in degrees: 0 for the right wall, 90 for the top, 180 for
        // the left and 270 for the bottom.
        float angle;
    } cases[] = {
        {"right",
         KS::TileEnum::RightWall,
         KS::TileEnum::LeftWall,
         10,
         4,
         0,
         4,
         {"Door", 2, 2, nullptr},
         {"Door", 3, 2, nullptr},
         {"Door", 0, 2, nullptr},
         0},
        {"left",
         KS::TileEnum::LeftWall,
         KS::TileEnum::RightWall,
         0,
         4,
         10,
         4,
         {"Door", 0, 2, nullptr},
         {"Door", -1, 2, nullptr},
         {"Door", 2, 2, nullptr},
         180},
        // A ceiling door shows a row lower than its tile's cell; the link keeps that cell.
        {"top",
         KS::TileEnum::Ceil,
         KS::TileEnum::Floor,
         5,
         0,
         5,
         10,
         {"Door", 1, 1, nullptr},
         {"Door", 1, 0, nullptr},
         {"Door", 1, 3, nullptr},
         90},
        {"bottom",
         KS::TileEnum::Floor,
         KS::TileEnum::Ceil,
         8,
         10,
         8,
         0,
         {"Door", 2, 3, nullptr},
         {"Door", 2, 4, nullptr},
         {"Door", 2, 1, nullptr},
         270},
        // One row above the floor of a short room: kept on the picture's last row.
        {"low side",
         KS::TileEnum::LeftWall,
         KS::TileEnum::RightWall,
         0,
         9,
         10,
         9,
         {"Door", 0, 3, nullptr},
         {"Door", -1, 3, nullptr},
         {"Door", 2, 3, nullptr},
         180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wall);
        HandDungeon hand;
        KS::Room& a = hand.Add(1, 0, 0);
        // Room2 is at the right of Room1 in every case, even for the top and bottom doors, so the
        // expected link follows the door's wall and not the places of the rooms.
        KS::Room& b = hand.Add(2, 1, 0);
        HandDungeon::Door(a, &b, c.kind, c.x, c.y);
        HandDungeon::Door(b, &a, c.twinKind, c.twinX, c.twinY);
        KS::Dungeon dungeon = hand.Take();
        // The same renderer is used for every case and relies on each announcement replacing the
        // pictures of the last.
        renderer->OnKSDungeonReady(&dungeon);

        // Takes the pin by value, so the table stays unchanged, and returns the copy through the
        // comma operator.
        auto withSprite = [](PinView p, const Engine::SpritePtr& s) { return p.Sprite = s.get(), p; };
        // The link is expected before the door, so the door is at index 1 below.
        EXPECT_EQ(Pins(Picture("Room1").StaticPins),
                  (std::vector<PinView>{withSprite(c.link, art.Link), withSprite(c.door, art.Door)}));
        // Room2 has just one pin: the link was already drawn by Room1, and drawing it twice would
        // put two pins on the same connection.
        EXPECT_EQ(Pins(Picture("Room2").StaticPins), (std::vector<PinView>{withSprite(c.twin, art.Door)}));

        // The door's image: named by its cell and turn, centred in its cell from the picture's top-left.
        const MinimapRoomPreview::Pin& door = Picture("Room1").StaticPins[1];
        Engine::GameObject* object = door.Transform.Get();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Name(), "Pin:" + std::to_string(c.door.X) + ":" + std::to_string(c.door.Y) +
                                      " R=" + std::string(ToString(door.Rotation)));
        // Columns count from 0 but rows from 1, hence plus half a cell across and minus half a
        // cell down: cell (2, 2) is centred at (160, 96).
        EXPECT_EQ(object->GetComponent<Engine::RectTransform>()->AnchoredPosition(),
                  (Engine::Vector2{c.door.X * 64.0f + 32, c.door.Y * 64.0f - 32}));
        EXPECT_NEAR(object->transform.LocalEulerAngles().z, c.angle, 0.01f);
        // The pin hangs under the picture's background image, so its position is measured within
        // that picture.
        EXPECT_EQ(object->Parent(), &Picture("Room1").BackgroundImage.Get()->Object());
    }
}

// One wide room with an exit, a key, two logs and a prop the map leaves out, and a second room
// with its exit in the ceiling.
TEST_F(MinimapFixture, ExitKeyAndLogsHaveTheirOwnPins) {
    HandDungeon hand;
    KS::Room& room = hand.Add(3, 0, 0, 22, 11);
    // A door without a second room is an exit: it gets the FinalDoor sprite in place of Door.
    HandDungeon::Door(room, nullptr, KS::TileEnum::RightWall, 21, 4);
    HandDungeon::Prop(room, 7, 9, 0);      // the door key
    // This prop is expected with the TroncoUscita sprite and 90003 with TroncoEntrata; both carry
    // the tag "Wood".
    HandDungeon::Prop(room, 14, 9, 90000); // the arrival log
    HandDungeon::Prop(room, 3, 9, 90003);  // a return log
    HandDungeon::Prop(room, 10, 9, 7);     // anything else is not on the map
    // The key and the exit of this room land in the same cell, (1, 1), and both pins must be kept.
    KS::Room& top = hand.Add(4, 0, 1);
    HandDungeon::Door(top, nullptr, KS::TileEnum::Ceil, 5, 0);
    HandDungeon::Prop(top, 5, 1, 0); // a key under the ceiling still shows on the picture
    KS::Dungeon dungeon = hand.Take();
    renderer->OnKSDungeonReady(&dungeon);

    // Tiles come bottom row first, left to right; the exit gets no link.
    EXPECT_EQ(Pins(Picture("Room3").StaticPins), (std::vector<PinView>{
                                                     {"Wood", 0, 3, art.TroncoEntrata.get()},
                                                     {"Key", 1, 3, art.Chiave.get()},
                                                     {"Wood", 4, 3, art.TroncoUscita.get()},
                                                     {"Door", 6, 2, art.FinalDoor.get()},
                                                 }));
    // Doors lie on level 0 and keys and logs on level 1; the player's pin, tested below, uses 2.
    for (const auto& pin : Picture("Room3").StaticPins) EXPECT_EQ(pin.ZLevel, pin.Tag == "Door" ? 0 : 1) << pin.Tag;
    // An exit in the ceiling is drawn inside the picture too.
    EXPECT_EQ(Pins(Picture("Room4").StaticPins),
              (std::vector<PinView>{{"Key", 1, 1, art.Chiave.get()}, {"Door", 1, 1, art.FinalDoor.get()}}));
}

// Runs all cases on one pair of pictures, so the pin placed by one case is still there when the
// next begins.
TEST_F(MinimapFixture, PlayerPinIsClampedToThePictureAndOnlyOnePictureHasIt) {
    HandDungeon hand;
    hand.Add(1, 0, 0);
    hand.Add(2, 1, 0, 11, 22);
    KS::Dungeon dungeon = hand.Take();
    renderer->OnKSDungeonReady(&dungeon);

    // (X, Y) in cells from the room's left and bottom -> (column, row from the top).
    const struct {
        // The column is held between 0 and Width - 1, so 5 becomes 2 in Room1. The row is Height
        // minus y held the same way: y = 9 becomes 2 and gives row 3 - 2 = 1, and y = -4 gives row
        // 3. Room2 is 7 cells high, so y = 0 gives row 7.
        const char* room;
        int x, y, column, row;
    } cases[] = {
        {"Room1", 1, 1, 1, 2}, {"Room1", -1, 0, 0, 3}, {"Room1", 5, 0, 2, 3}, {"Room1", 0, 2, 0, 1},
        {"Room1", 0, 9, 0, 1}, {"Room1", 0, -4, 0, 3}, {"Room2", 1, 0, 1, 7}, {"Room2", 2, 6, 2, 1},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the message has to come from this call and not from an
        // earlier one.
        Engine::LogCapture log;
        renderer->AddPlayer(c.room, art.Chiave, c.x, c.y);
        const auto& pins = Picture(c.room).VolatilesPins;
        // Room1 comes several times in a row, so a single pin shows that the new one replaces the
        // old.
        ASSERT_EQ(pins.size(), 1u) << c.room << " " << c.x << "," << c.y;
        EXPECT_EQ(pins[0].Tag, "Player");
        EXPECT_EQ(pins[0].ZLevel, 2);
        EXPECT_EQ(pins[0].X, c.column) << c.room << " " << c.x << "," << c.y;
        EXPECT_EQ(pins[0].Y, c.row) << c.room << " " << c.x << "," << c.y;
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Message, std::string(c.room) + " added the player!"));
        // The step from Room1 to Room2 near the end of the table is what shows the pin leaving the
        // picture it was on.
        const std::string other = std::string(c.room) == "Room1" ? "Room2" : "Room1";
        EXPECT_TRUE(Picture(other).VolatilesPins.empty()) << "the pin left " << other;
    }
    // Taken before the pins are cleared, because the list no longer leads to the object
    // afterwards. The last case placed the pin in Room2.
    Engine::GameObject* last = Picture("Room2").VolatilesPins[0].Transform.Get();
    ASSERT_NE(last, nullptr);
    Picture("Room2").ClearVolatiles();
    EXPECT_TRUE(Picture("Room2").VolatilesPins.empty());
    // The object is still read here, right after clearing, and must already be switched off so it
    // does not stay on the map.
    EXPECT_FALSE(last->ActiveSelf());
}

TEST_F(MinimapFixture, TagsDimAndRestoreTheirPinsOnOneOrEveryPicture) {
    HandDungeon hand;
    // The same key prop in both rooms, so a change to one picture can be told from a change to
    // both.
    HandDungeon::Prop(hand.Add(1, 0, 0), 5, 9, 0);
    HandDungeon::Prop(hand.Add(2, 1, 0), 5, 9, 0);
    KS::Dungeon dungeon = hand.Take();
    renderer->OnKSDungeonReady(&dungeon);
    // The sprite does not set the tag: this pin looks like a door but still has the tag "Player".
    renderer->AddPlayer("Room1", art.Door, 0, 0);
    // Gives the opacity of the first pin with the tag, looking at the fixed pins before the
    // player's. Without such a pin it returns -1, which equals none of the expected values.
    auto alpha = [&](const char* room, const char* tag) {
        for (const auto* pins : {&Picture(room).StaticPins, &Picture(room).VolatilesPins})
            for (const auto& p : *pins)
                if (p.Tag == tag) return p.Transform.Get()->GetComponent<Engine::Image>()->Tint.a;
        return -1.0f;
    };
    EXPECT_EQ(alpha("Room1", "Key"), 1.0f);

    // An empty room name means every picture; a dimmed pin is drawn at half opacity.
    renderer->SetTag("", "Key", false);
    EXPECT_EQ(alpha("Room1", "Key"), 0.5f);
    EXPECT_EQ(alpha("Room2", "Key"), 0.5f);
    EXPECT_EQ(alpha("Room1", "Player"), 1.0f) << "other tags keep their look";
    EXPECT_TRUE(Picture("Room2").DisabledTags.contains("Key"));

    // A named room changes alone: Room2 is bright again while Room1 keeps its dimmed key.
    renderer->SetTag("Room2", "Key", true);
    EXPECT_EQ(alpha("Room1", "Key"), 0.5f);
    EXPECT_EQ(alpha("Room2", "Key"), 1.0f);

    MinimapRoomPreview& first = Picture("Room1");
    // Each toggle turns the tag's state round, so the first dims it and the one at the end brings
    // it back.
    first.ToggleTag("Player");
    EXPECT_EQ(alpha("Room1", "Player"), 0.5f);
    // A player pin placed while its tag is dimmed starts dimmed.
    renderer->AddPlayer("Room1", art.Door, 0, 0);
    EXPECT_EQ(alpha("Room1", "Player"), 0.5f);
    first.ToggleTag("Player");
    EXPECT_EQ(alpha("Room1", "Player"), 1.0f);
    // Turning a tag on takes it out of the set, so DisabledTags holds just the dimmed ones.
    EXPECT_FALSE(first.DisabledTags.contains("Player"));
}

TEST_F(MinimapFixture, APinWithoutSpriteIsMadeAndWarned) {
    // Cleared after SetUp has assigned the sprites and before the dungeon is announced, which is
    // when the pins are made.
    renderer->SpriteChiave = nullptr;
    HandDungeon hand;
    HandDungeon::Prop(hand.Add(1, 0, 0), 5, 9, 0);
    KS::Dungeon dungeon = hand.Take();
    // Starts just before the pictures are built, so the list below must hold this one warning and
    // no other.
    Engine::LogCapture log;
    renderer->OnKSDungeonReady(&dungeon);
    ASSERT_EQ(Picture("Room1").StaticPins.size(), 1u);
    // The pin still gets its object, so code that reaches for it later does not meet a null.
    EXPECT_NE(Picture("Room1").StaticPins[0].Transform.Get(), nullptr);
    EXPECT_EQ(log.Lines(Engine::LogLevel::Warning), (std::vector<std::string>{"Pin without sprite!"}));
}

// The viewport is 400 x 300 at (100, 100) on the screen.
TEST_F(MinimapFixture, ScrollDistanceIsAShareOfTheOverflowAndZeroWithoutOne) {
    auto* content = scroll->Content.Get();
    // The distance is divided by how far the content overflows the viewport: 150 / (1000 - 400) =
    // 0.25 across, and -60 / (900 - 300) = -0.1 down. Where nothing overflows the result is 0,
    // which also avoids dividing by zero.
    const struct {
        Engine::Vector2 size;
        float distance, x, y;
    } cases[] = {
        {{1000, 900}, 150, 0.25f, 0.25f},
        {{1000, 300}, 150, 0.25f, 0}, // as tall as the viewport: no vertical scroll
        {{400, 900}, -60, 0, -0.1f},
        {{200, 100}, 150, 0, 0}, // smaller on both axes
    };
    // The second argument picks the axis: 0 is horizontal and 1 is vertical.
    for (const auto& c : cases) {
        content->SetSizeDelta(c.size);
        EXPECT_FLOAT_EQ(MinimapPlayers::NormalizeScrollDistance(*scroll, 0, c.distance), c.x) << c.size.x;
        EXPECT_FLOAT_EQ(MinimapPlayers::NormalizeScrollDistance(*scroll, 1, c.distance), c.y) << c.size.y;
    }
    // With no content at all there is nothing to measure, and both axes give 0.
    scroll->Content = {};
    EXPECT_EQ(MinimapPlayers::NormalizeScrollDistance(*scroll, 0, 100), 0);
    EXPECT_EQ(MinimapPlayers::NormalizeScrollDistance(*scroll, 1, 100), 0);
}

TEST_F(MinimapFixture, ScrollingCentresTheTargetAsFarAsTheContentReaches) {
    auto* content = scroll->Content.Get();
    // A target of 100 x 100 inside the content, so its centre lies 50 beyond its position on each
    // axis.
    Engine::GameObject* targetObject =
        Engine::Ui::CreateElement(content->Object(), "Target", {{0, 0}, {0, 0}, {100, 100}, {0, 0}});
    auto* target = targetObject->GetComponent<Engine::RectTransform>();
    // The position wanted is the target's centre less half the viewport, as a share of the
    // overflow. For 700 across: (700 + 50 - 200) / 600 = 550 / 600; for 600 down: (600 + 50 - 150)
    // / 600 = 500 / 600. A target at 0 gives -150, held at 0, and one at 900 gives 750, held at 1.
    const struct {
        Engine::Vector2 content, targetAt, start, expected;
    } cases[] = {
        {{1000, 900}, {700, 600}, {0, 0}, {550.0f / 600, 500.0f / 600}},
        {{1000, 900}, {700, 600}, {1, 1}, {550.0f / 600, 500.0f / 600}}, // from anywhere
        {{1000, 900}, {0, 0}, {0.5f, 0.5f}, {0, 0}},                     // clamped at the start
        {{1000, 900}, {900, 800}, {0, 0}, {1, 1}},                       // and at the end
        {{300, 900}, {150, 400}, {0, 0}, {0, 300.0f / 600}},             // narrower than the view: x stays
        {{200, 200}, {100, 100}, {0, 0}, {0, 0}},                        // fits: nothing moves
    };
    for (const auto& c : cases) {
        content->SetSizeDelta(c.content);
        target->SetAnchoredPosition(c.targetAt);
        // Set after the content has its new size, because a normalized position is a share of the
        // overflow.
        scroll->SetNormalizedPosition(c.start);
        MinimapPlayers::ScrollToCeneter(*scroll, *target);
        const Engine::Vector2 n = scroll->NormalizedPosition();
        EXPECT_NEAR(n.x, c.expected.x, 1e-5f) << c.targetAt.x << "," << c.targetAt.y;
        EXPECT_NEAR(n.y, c.expected.y, 1e-5f) << c.targetAt.x << "," << c.targetAt.y;
        // Only where neither axis was held at an end can the target be in the middle of the
        // viewport. At an end the content stops first and the target stays off centre.
        if (c.expected.x > 0 && c.expected.x < 1 && c.expected.y > 0 && c.expected.y < 1) {
            // Centred on the screen, not just in the numbers.
            const Engine::RectF t = target->ScreenRect(),
                                v = scroll->GetComponent<Engine::RectTransform>()->ScreenRect();
            EXPECT_NEAR(t.x + t.w / 2, v.x + v.w / 2, 0.01f);
            EXPECT_NEAR(t.y + t.h / 2, v.y + v.h / 2, 0.01f);
        }
    }
}

// Gives the first rectangle as seen from the second, with the second one's scale taken out.
TEST_F(MinimapFixture, BoundsAreInTheTargetsUnscaledSpace) {
    auto* content = scroll->Content.Get();
    content->SetSizeDelta({1000, 900});
    // Placed at (40, 30) in the content. The content starts at the viewport's corner and is not
    // scrolled, so the box has the same place seen from the viewport.
    Engine::GameObject* o = Engine::Ui::CreateElement(content->Object(), "Box", {{0, 0}, {40, 30}, {100, 50}, {0, 0}});
    auto* box = o->GetComponent<Engine::RectTransform>();
    auto* view = scroll->GetComponent<Engine::RectTransform>();
    // With the arguments swapped, as in the last check, the viewport is seen from the box: the
    // offsets change sign and the size is the viewport's 400 x 300.
    EXPECT_EQ(MinimapPlayers::TransformBoundsTo(*box, *view), (Engine::RectF{40, 30, 100, 50}));
    // The view shown twice as large: the same rectangle in its own pixels.
    view->GetTransform().SetLocalScale({2, 2, 1});
    EXPECT_EQ(MinimapPlayers::TransformBoundsTo(*box, *view), (Engine::RectF{40, 30, 100, 50}));
    // Measured from the viewport, the box in its parent's pixels.
    EXPECT_EQ(MinimapPlayers::TransformBoundsTo(*view, *box), (Engine::RectF{-40, -30, 400, 300}));
}
} // namespace
} // namespace Pups::Testing
