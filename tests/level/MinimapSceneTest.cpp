// The minimap in the gameplay scene: built with the dungeon, rooms revealed
// as the puppy enters them, the panel opened by the map key and button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "LevelWorld.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "level/GameTile.h"
#include "level/KorvanDungeonRenderer.h"
#include "level/KorvanMinimapPanel.h"
#include "level/KorvanMinimapRenderer.h"
#include "level/LevelHandler.h"
#include "level/MinimapRoomPreview.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/picture/Button.h"
#include "platform/picture/WindowStack.h"

namespace Pups::Testing {
namespace {
// Null if the dungeon object has no minimap, so the test checks it before use.
KorvanMinimapRenderer* Minimap(LevelWorld& world) { return world.Dungeon()->GetComponent<KorvanMinimapRenderer>(); }

// The argument true also finds inactive objects, which is needed because the closed panel is
// inactive.
Engine::GameObject* Panel() { return Engine::SceneManager::GetActiveScene().Find("MinimapPanel", true); }

// One frame with the key down and one with it up, so a second Press of the same key starts from a
// released key.
void Press(LevelWorld& world, const char* key) {
    world.Key(key, true);
    world.Frames(1);
    world.Key(key, false);
    world.Frames(1);
}

TEST(MinimapInPlay, RoomsRevealOnEntryAndTheOpenPanelPinsThePlayerAndPauses) {
    // Made before the world, so it also records what loading logs; the last check of the test
    // reads all of it.
    Engine::LogCapture log;
    // A dungeon of at most six rooms grown from seed 5.
    LevelWorld world(5, {}, 6);
    ASSERT_TRUE(world.UntilReady());
    world.Frames(120);
    KorvanMinimapRenderer* map = Minimap(world);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->BuiltRoomCount(), world.Renderer()->RendererdDungeon()->Rooms().size());
    Engine::GameObject* start = world.ActiveRoom();
    ASSERT_NE(start, nullptr);
    // Only the start room is known at first, although a picture was built for every room.
    EXPECT_EQ(map->RevealedRoomNames(), (std::vector<std::string>{start->Name()}));
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->Tag(), "Screen");
    EXPECT_FALSE(Panel()->ActiveSelf());

    // Through a door of the start room into its neighbour.
    DoorGameTile* door = nullptr;
    // Takes the last door that leads to a real room, as the loop does not stop at a match; doors
    // with the name "Final" or no name are passed over.
    for (DoorGameTile* d : start->GetComponentsInChildren<DoorGameTile>(true))
        if (d->NextRoom != "Final" && !d->NextRoom.empty()) door = d;
    ASSERT_NE(door, nullptr);
    const std::string next = door->NextRoom;
    world.Handler()->GotoRoom(next, AnimTypeEnum::FromLeft, door->Object().Name());
    // The active room may be null while rooms change, so it is checked before its name. The limit
    // of 240 frames is four seconds.
    ASSERT_TRUE(world.Until([&] { return world.ActiveRoom() && world.ActiveRoom()->Name() == next; }, 240));
    world.Frames(90);
    // Sorted as text because the names come back in that order, in which "Room10" stands before
    // "Room2".
    std::vector<std::string> shown{start->Name(), next};
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(map->RevealedRoomNames(), shown);

    // M opens the map: the game stands still, the player is pinned in its room.
    ASSERT_EQ(Engine::Time::TimeScale(), 1);
    Press(world, "M");
    ASSERT_TRUE(Panel()->ActiveSelf());
    EXPECT_EQ(Engine::Time::TimeScale(), 0);
    EXPECT_TRUE(Engine::WindowStack::AnyOpen());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Message, next + " added the player!"));
    // This picture is used again after the panel has been closed and reopened, so opening must not
    // rebuild it.
    MinimapRoomPreview* picture = map->minimapRooms.at(next).Get();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->VolatilesPins.size(), 1u);
    const Engine::Vector3 at = world.Player()->GetTransform().Position();
    // Works out the expected cell from the player's position: x = 20 gives 20 / 5.12 = 3.9, cut to
    // 3, and 3 / 3 = column 1.
    const int column = static_cast<int>(std::trunc(at.x / 5.12f)) / 3;
    const int row = static_cast<int>(std::trunc(at.y / 5.12f)) / 3;
    EXPECT_EQ(picture->VolatilesPins[0].X, std::clamp(column, 0, picture->Width - 1));
    // World y grows upward but picture rows count from the top, starting at 1: in a picture three
    // cells high, row 0 from below is row 3.
    EXPECT_EQ(picture->VolatilesPins[0].Y, picture->Height - std::clamp(row, 0, picture->Height - 1));
    EXPECT_FALSE(picture->DisabledTags.contains("Key")) << "no key carried yet";
    const float x = at.x;
    // Half a second of frames passes, and x must stay exactly the same, not just close.
    world.Frames(30);
    EXPECT_EQ(world.Player()->GetTransform().Position().x, x) << "paused";

    // M again closes it and the game goes on.
    Press(world, "M");
    EXPECT_FALSE(Panel()->ActiveSelf());
    EXPECT_EQ(Engine::Time::TimeScale(), 1);
    EXPECT_FALSE(Engine::WindowStack::AnyOpen());

    // The on-screen button opens it; Back (the window stack) closes it.
    world.Player()->HasDoorKey = true;
    // Found without asking for inactive objects, so the button must be active while the panel is
    // closed.
    Engine::GameObject* button = Engine::SceneManager::GetActiveScene().Find("MapButton");
    ASSERT_NE(button, nullptr);
    // Calls the click handler directly, without a pointer event.
    button->GetComponent<Engine::Button>()->OnClick.Invoke();
    ASSERT_TRUE(Panel()->ActiveSelf());
    EXPECT_EQ(Engine::Time::TimeScale(), 0);
    for (const auto& [name, preview] : map->minimapRooms)
        EXPECT_TRUE(preview.Get()->DisabledTags.contains("Key")) << name << ": the carried key is dimmed";
    ASSERT_EQ(picture->VolatilesPins.size(), 1u) << "one player pin however often it opens";
    EXPECT_TRUE(Engine::WindowStack::CloseTopmost());
    EXPECT_FALSE(Panel()->ActiveSelf());
    EXPECT_EQ(Engine::Time::TimeScale(), 1);
    // No error may have been logged since before the world was loaded.
    EXPECT_TRUE(log.Lines(Engine::LogLevel::Error).empty());
}
} // namespace
} // namespace Pups::Testing
