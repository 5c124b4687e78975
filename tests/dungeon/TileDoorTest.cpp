/*
 * Checks the defaults, copying and text forms of tiles, tile objects and doors, and then the key
 * that two linked doors share. The key joins the identity numbers of both rooms after cutting
 * their first six characters, so the last tests check what this relies on: numbers longer than six
 * digits and remainders that stay distinct. Expected keys are computed from live rooms, because
 * the numbers depend on how many rooms were created before.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dungeon/Room.h"
#include "dungeon/Tile.h"

using namespace KorvanSystem::KS;

TEST(Tile, NewTileIsEmptyWithNoDoorAndEmptySlots) {
    const Tile tile(4, 7);
    EXPECT_EQ(tile.TileType, TileEnum::Empty);
    EXPECT_EQ(tile.X, 4);
    EXPECT_EQ(tile.Y, 7);
    EXPECT_FALSE(tile.Door);
    EXPECT_FALSE(tile.Platform);
    EXPECT_FALSE(tile.Mob);
    EXPECT_FALSE(tile.Trap);
    EXPECT_FALSE(tile.Props);
}

// Door and objects are kept outside the tile: a copy must still own its own.
TEST(Tile, ACopyOwnsItsOwnDoorAndObjects) {
    Tile original(2, 3);
    original.Door.emplace().Index = 5;
    original.Mob = Tile::TileObject(1, 1);
    Tile copy = original;
    copy.Door->Index = 6;
    copy.Mob->Params = 9;
    // The three edits cover a changed door, a changed object and a slot that was empty when the
    // copy was made; none may reach the original.
    copy.Trap = Tile::TileObject(4, 4);
    EXPECT_EQ(original.Door->Index, 5);
    EXPECT_EQ(original.Mob->Params, 1);
    EXPECT_FALSE(original.Trap);
    // Assigned back, the copy's objects replace the original's; an empty slot clears.
    copy.Mob.reset();
    original = copy;
    EXPECT_EQ(original.Door->Index, 6);
    EXPECT_FALSE(original.Mob);
    EXPECT_EQ(original.Trap, Tile::TileObject(4, 4));
    // Assigning an empty optional clears the slot just as reset does. The copy keeps its trap, so
    // the assignment above duplicated it too.
    original.Trap = std::optional<Tile::TileObject>();
    EXPECT_FALSE(original.Trap);
    EXPECT_TRUE(copy.Trap);
}

TEST(TileObject, StartsWithZeroSizeAndKeepsIdAndParamsApart) {
    const Tile::TileObject obj(7, 2007);
    EXPECT_EQ(obj.Id, 7);
    EXPECT_EQ(obj.Params, 2007);
    EXPECT_EQ(obj.XSize, 0);
    EXPECT_EQ(obj.YSize, 0);
}

TEST(TileObject, TextFormShowsIdThenParams) {
    EXPECT_EQ(Tile::TileObject(7, 2007).ToString(), "7[P=2007]");
    EXPECT_EQ(Tile::TileObject(-3, 0).ToString(), "-3[P=0]");
}

TEST(TileEnum, NamesMatchValuesAndReadBack) {
    // The position in this list is the expected numeric value, so Floor must be 1 and StarterPoint
    // 10. A new kind belongs at the position that equals its value.
    const std::vector<std::pair<TileEnum, std::string>> names = {
        {TileEnum::Empty, "Empty"},
        {TileEnum::Floor, "Floor"},
        {TileEnum::LeftWall, "LeftWall"},
        {TileEnum::RightWall, "RightWall"},
        {TileEnum::CornerTopLeft, "CornerTopLeft"},
        {TileEnum::CornerTopRight, "CornerTopRight"},
        {TileEnum::CornerBottomLeft, "CornerBottomLeft"},
        {TileEnum::CornerBottomRight, "CornerBottomRight"},
        {TileEnum::Ceil, "Ceil"},
        {TileEnum::InvisibleWall, "InvisibleWall"},
        {TileEnum::StarterPoint, "StarterPoint"},
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& [kind, name] = names[i];
        EXPECT_EQ(static_cast<std::size_t>(kind), i) << name;
        EXPECT_EQ(ToString(kind), name);
        EXPECT_EQ(TileEnumFromString(name), kind);
    }
    // The values just outside the range, 11 and -1, give an empty name, and an unknown name gives
    // no value.
    EXPECT_EQ(ToString(static_cast<TileEnum>(11)), "");
    EXPECT_EQ(ToString(static_cast<TileEnum>(-1)), "");
    EXPECT_FALSE(TileEnumFromString("Wall"));
}

TEST(Door, NewDoorLeadsLeftWithIndexZeroAndNoRooms) {
    const Door door;
    EXPECT_EQ(door.Index, 0);
    EXPECT_EQ(door.Direction, Door::DirectionEnum::Left);
    EXPECT_EQ(door.RoomA, nullptr);
    EXPECT_EQ(door.RoomB, nullptr);
    // Pins the number behind each direction, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(Door::DirectionEnum::Top), 0);
    EXPECT_EQ(static_cast<int>(Door::DirectionEnum::Right), 1);
    EXPECT_EQ(static_cast<int>(Door::DirectionEnum::Bottom), 2);
    EXPECT_EQ(static_cast<int>(Door::DirectionEnum::Left), 3);
}

TEST(DoorLinkKey, ExitDoorIsFinalWhateverItsRoom) {
    Room room(11, 11);
    Door exit;
    // A missing RoomB alone decides this result: it is the same before and after RoomA and the
    // direction are set.
    EXPECT_EQ(exit.ToString(), "FINAL");
    exit.RoomA = &room;
    exit.Direction = Door::DirectionEnum::Top;
    EXPECT_EQ(exit.ToString(), "FINAL");
}

TEST(DoorLinkKey, TwinDoorsShareTheKeyMadeOfTheIdentitySuffixes) {
    Room p(11, 11);
    Room q(22, 11);
    Door there;
    there.RoomA = &p;
    there.RoomB = &q;
    Door back;
    back.RoomA = &q;
    back.RoomB = &p;
    const std::string pPart = std::to_string(p.IdentityNumber()).substr(6);
    const std::string qPart = std::to_string(q.IdentityNumber()).substr(6);
    // Mirrors the rule under test: the part that is smaller as text comes first, so swapping RoomA
    // and RoomB cannot change the key.
    const std::string expected = pPart < qPart ? pPart + "->" + qPart : qPart + "->" + pPart;
    EXPECT_EQ(there.ToString(), expected);
    EXPECT_EQ(back.ToString(), expected);
}

// The two parts are sorted as text, not as numbers: "10" comes before "9".
TEST(DoorLinkKey, PartsAreSortedAsTextNotAsNumbers) {
    auto part = [](const Room& room) { return std::to_string(room.IdentityNumber()).substr(6); };
    // New rooms until one part starts with 9 and a later one is a digit longer
    // (bounded, in case the numbering ever stops counting up).
    int made = 0;
    auto nines = std::make_unique<Room>(11, 11);
    while (part(*nines).front() != '9' && ++made < 200000) nines = std::make_unique<Room>(11, 11);
    // Counting on from a part such as "95", the first longer one is "100". It starts with 1 and so
    // sorts first as text, although it is the greater number.
    auto longer = std::make_unique<Room>(11, 11);
    while (part(*longer).size() <= part(*nines).size() && ++made < 200000) longer = std::make_unique<Room>(11, 11);
    // Both loops share one counter, so reaching the limit in either means the wanted pair was not
    // found and the test stops.
    ASSERT_LT(made, 200000);
    ASSERT_LT(std::stoll(part(*nines)), std::stoll(part(*longer)));

    Door door;
    door.RoomA = nines.get();
    door.RoomB = longer.get();
    EXPECT_EQ(door.ToString(), part(*longer) + "->" + part(*nines));
}

TEST(DoorLinkKey, LinkedDoorWithoutRoomAStillHasAKey) {
    Room q(11, 11);
    Door door;
    door.RoomB = &q;
    // The absent room contributes an empty part, which sorts before digits, so the key begins with
    // the arrow.
    EXPECT_EQ(door.ToString(), "->" + std::to_string(q.IdentityNumber()).substr(6));
}

// The key drops six digits of each identity number, so it only tells rooms
// apart if what is left differs: check that across enough rooms to cross a
// change in the number of digits.
TEST(RoomIdentity, HasMoreThanSixDigitsAndKeysStayDistinctAfterTheCut) {
    // The rooms stay alive in this vector because the door below points at them when its key is
    // built.
    std::vector<std::unique_ptr<Room>> rooms;
    std::set<std::int64_t> identities;
    std::set<std::string> parts;
    for (int i = 0; i < 1200; ++i) {
        rooms.push_back(std::make_unique<Room>(11, 11));
        const std::int64_t identity = rooms.back()->IdentityNumber();
        const std::string text = std::to_string(identity);
        // With exactly six digits the part after the cut would be empty, hence strictly more.
        ASSERT_GT(text.size(), 6u) << identity;
        identities.insert(identity);
        parts.insert(text.substr(6));
    }
    EXPECT_EQ(identities.size(), rooms.size());
    EXPECT_EQ(parts.size(), rooms.size());

    std::set<std::string> keys;
    Door door;
    // RoomA stays fixed, so the 1199 keys can differ only through the part of RoomB.
    door.RoomA = rooms.front().get();
    for (std::size_t i = 1; i < rooms.size(); ++i) {
        door.RoomB = rooms[i].get();
        keys.insert(door.ToString());
    }
    EXPECT_EQ(keys.size(), rooms.size() - 1);
}

TEST(RoomIdentity, FollowsCreationOrderSoRunsRepeatIt) {
    const Room first(11, 11);
    const Room second(11, 11);
    const std::string a = std::to_string(first.IdentityNumber()).substr(6);
    const std::string b = std::to_string(second.IdentityNumber()).substr(6);
    // Compared as numbers, so a step from 9 to 10 also counts as one.
    EXPECT_EQ(std::stoll(b), std::stoll(a) + 1);
}
