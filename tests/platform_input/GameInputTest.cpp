/*
 * Plays touches into a GameInput that has no window and checks what the UI reports back. The
 * fixture builds the scene and lays it out with one frame; each test then creates its own
 * GameInput over the shared runtime and event system, feeds it a script or presses the tracker
 * directly, and runs frames. Listeners on both buttons append to one list, so the order of events
 * between buttons and fingers is checked along with the events themselves.
 */
#include "platform/input/GameInput.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/UiEventSystem.h"
#include "platform/picture/UiFactory.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// A headless game with two buttons side by side on a canvas, and the input
// wired in as the game wires it.
struct GameInputFixture : testing::Test {
    Runtime runtime;
    UiEventSystem ui;
    Handle<Button> left;
    Handle<Button> right;
    std::vector<std::string> heard;

    void SetUp() override {
        runtime.SetHeadless(true);
        Scene& scene = SceneManager::CreateScene("GameInputTest");
        SceneManager::SetActiveScene(scene);
        GameObject* canvas = Ui::CreateCanvas(scene, "Canvas");
        // Reference pixels, y down: left button [100,300) x [100,300), right one [400,600) x [100,300).
        Button* a = Ui::CreateButton(*canvas, "Left", {{0, 0}, {100, 100}, {200, 200}, {0, 0}}, "L", Color::White());
        Button* b = Ui::CreateButton(*canvas, "Right", {{0, 0}, {400, 100}, {200, 200}, {0, 0}}, "R", Color::White());
        left = a;
        right = b;
        for (auto [button, name] : {std::pair{a, "left"}, std::pair{b, "right"}}) {
            // The lambdas capture this string by value, so they keep their own copy after the loop
            // has ended. It also has to be a std::string for the "enter " + n concatenation to
            // compile.
            std::string n = name;
            button->OnPointerEnterEvent.AddListener(
                [this, n](int id) { heard.push_back("enter " + n + " " + std::to_string(id)); });
            button->OnPointerExitEvent.AddListener(
                [this, n](int id) { heard.push_back("exit " + n + " " + std::to_string(id)); });
            button->OnClick.AddListener([this, n] { heard.push_back("click " + n); });
        }
        runtime.RunFrame(1.0f / 60.0f); // lay the canvas out
    }
};

// Screen points are y up; the canvas is 1080 high without a window.
ScreenPoint AtReference(float x, float y) { return {x, float(REFERENCE_HEIGHT) - y}; }

TEST_F(GameInputFixture, FingerSlidingAcrossTwoButtonsEntersAndLeavesEach) {
    GameInput game(runtime, nullptr, &ui, InputSystem::Options{.Gamepads = false});
    InputScript script;
    script.At(0)
        .Press(0, AtReference(150, 150))
        .At(1)
        .Move(0, AtReference(450, 150))
        .At(2)
        .Move(0, AtReference(350, 150));
    // By now the finger rests at x 350, in the gap between left [100,300) and right [400,600). The
    // exit from the right button was already sent in frame 2, so the release adds nothing, and no
    // click is expected because it happens over neither button.
    script.At(3).Release(0);
    game.Input().SetScript(script);
    runtime.RunFrames(5, 1.0f / 60.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"enter left 0", "exit left 0", "enter right 0", "exit right 0"}));
    EXPECT_FALSE(ui.TrackHover);
}

TEST_F(GameInputFixture, ScriptedTapClicksAButtonAndTwoFingersAreKeptApart) {
    GameInput game(runtime, nullptr, &ui, InputSystem::Options{.Gamepads = false});
    InputScript script;
    script.At(0).Press(0, AtReference(500, 200)).At(1).Release(0);
    // Finger 1 goes up in frame 4 and finger 0 in frame 5, so the right button's exit and click
    // must come before the left one's.
    script.At(3).Press(0, AtReference(150, 150)).Press(1, AtReference(450, 150)).At(4).Release(1).At(5).Release(0);
    game.Input().SetScript(script);
    // Seven frames, 0 to 6, reach past the last scripted step in frame 5.
    runtime.RunFrames(7, 1.0f / 60.0f);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"enter right 0", "exit right 0", "click right", "enter left 0", "enter right 1",
                                        "exit right 1", "click right", "exit left 0", "click left"}));
}

TEST_F(GameInputFixture, HitTestConvertsScreenPointsToReferencePixels) {
    GameInput game(runtime, nullptr, &ui, InputSystem::Options{.Gamepads = false});
    // The y axis is flipped: 1080 - 1070 = 10.
    EXPECT_EQ(game.ToReference({10, 1070}), (Vector2{10, 10}));
    // The 1 is the id of the source. The tracker numbers fingers itself from 0, which is why the
    // pointer lookups below ask for finger 0.
    game.Input().Tracker().Press(1, AtReference(120, 280));
    runtime.RunFrame(1.0f / 60.0f);
    ASSERT_EQ(game.Input().TouchCount(), 1);
    EXPECT_NE(game.Input().Pointers().TargetUnder(0), NoPointerTarget);
    EXPECT_EQ(UiTargetObject(game.Input().Pointers().TargetUnder(0)), &left.Get()->Object());
    EXPECT_EQ(GameInput::Current(), &game);
    // Without a window the screen is the reference area, so reference touches keep their positions.
    ASSERT_EQ(game.ReferenceTouches().size(), 1u);
    EXPECT_EQ(game.ReferenceTouches()[0].Position, AtReference(120, 280));
    game.Input().Tracker().Move(1, AtReference(130, 270));
    runtime.RunFrame(1.0f / 60.0f);
    // Screen y went from 1080 - 280 = 800 to 1080 - 270 = 810, so moving up by 10 reference pixels
    // gives a positive y delta.
    EXPECT_EQ(game.ReferenceTouches()[0].DeltaPosition, (Vector2{10, 10}));
}

} // namespace
