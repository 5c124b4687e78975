/*
 * Feeds hand-built SDL events to SdlInputSource and checks what reaches the touch tracker and the
 * desktop controls behind it. No window is needed, because the source asks a replaceable function
 * for the window size and the fixture answers 800 by 600. Events take effect in two steps:
 * HandleEvent passes them on, and the next Update of the tracker or the controls makes them
 * visible.
 */
#include "platform/input/SdlInputSource.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

using namespace Engine;

namespace {

// The rest of the event stays zero, including the window id, which the fixture's size function
// ignores.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Here x and y are fractions of the window from 0 to 1, unlike the pixel positions of the mouse
// events.
SDL_Event Finger(Uint32 type, SDL_TouchID device, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The keycode is left at zero, so these tests pass only if the source goes by the scancode.
SDL_Event Key(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
}

struct SdlInput : testing::Test {
    TouchTracker touches;
    DesktopControls desktop;
    // Declared after the other two, because members are built in this order and the source is
    // given both.
    SdlInputSource source{touches, desktop};

    void SetUp() override {
        // A fixed size lets the expected positions be worked out by hand.
        source.WindowSize = [](std::uint32_t) { return ScreenSize{800, 600}; };
        source.MouseFinger = SdlInputSource::MouseFingerEnum::Always;
    }

    // The result refers to the tracker's list, so read it before the next Frame changes it.
    const std::vector<Touch>& Frame() {
        touches.Update();
        return touches.Touches();
    }
};

TEST_F(SdlInput, LeftMouseButtonIsOneFingerWithYUp) {
    // A false result means that the event was not used.
    EXPECT_FALSE(source.HandleEvent(MouseMotion(5, 5))); // hovering is not a touch
    EXPECT_TRUE(Frame().empty());

    source.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50));
    ASSERT_EQ(Frame().size(), 1u);
    EXPECT_EQ(touches.Touches()[0].Phase, TouchPhase::Began);
    // SDL counts y from the top, so 50 becomes 600 - 50 = 550.
    EXPECT_EQ(touches.Touches()[0].Position, (ScreenPoint{100, 550}));

    source.HandleEvent(MouseMotion(120, 40));
    ASSERT_EQ(Frame().size(), 1u);
    EXPECT_EQ(touches.Touches()[0].Phase, TouchPhase::Moved);
    EXPECT_EQ(touches.Touches()[0].Position, (ScreenPoint{120, 560}));

    // The button goes up at x 130, where no motion event has been, and the ended touch must still
    // report that place.
    source.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 130, 40));
    ASSERT_EQ(Frame().size(), 1u);
    EXPECT_EQ(touches.Touches()[0].Phase, TouchPhase::Ended);
    EXPECT_EQ(touches.Touches()[0].Position, (ScreenPoint{130, 560}));
    EXPECT_TRUE(Frame().empty());
}

TEST_F(SdlInput, OtherButtonsAndMouseEventsMadeFromTouchesAreNoFinger) {
    source.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT));
    // SDL marks mouse events it makes from a touch with this id. The finger has its own event
    // already, so using both would count it twice.
    source.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    EXPECT_TRUE(Frame().empty());

    source.MouseFinger = SdlInputSource::MouseFingerEnum::Never;
    source.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    EXPECT_TRUE(Frame().empty());
}

TEST_F(SdlInput, ByDefaultTheMouseIsAFingerExactlyWhenThereIsNoTouchScreen) {
    source.MouseFinger = SdlInputSource::MouseFingerEnum::WhenNoTouchScreen;
    source.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    // The right answer depends on the machine running the test, so it is worked out from SDL's own
    // count of touch devices.
    EXPECT_EQ(Frame().size(), SDL_GetNumTouchDevices() == 0 ? 1u : 0u);
}

TEST_F(SdlInput, TouchScreenFingersUseNormalisedPositions) {
    // Expected at 0.25 * 800 = 200 and 600 - 0.25 * 600 = 450; the second finger, at the bottom
    // edge, gets y 0.
    source.HandleEvent(Finger(SDL_FINGERDOWN, 3, 11, 0.25f, 0.25f));
    source.HandleEvent(Finger(SDL_FINGERDOWN, 3, 12, 0.5f, 1.0f));
    // SDL's own touch events made from the mouse would count the mouse twice.
    source.HandleEvent(Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.9f, 0.9f));
    const auto& first = Frame();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].Position, (ScreenPoint{200, 450}));
    EXPECT_EQ(first[1].Position, (ScreenPoint{400, 0}));

    source.HandleEvent(Finger(SDL_FINGERMOTION, 3, 12, 0.5f, 0.5f));
    source.HandleEvent(Finger(SDL_FINGERUP, 3, 11, 0.25f, 0.25f));
    const auto& second = Frame();
    ASSERT_EQ(second.size(), 2u);
    // The lifted finger keeps its place ahead of the other for the frame in which it ends.
    EXPECT_EQ(second[0].Phase, TouchPhase::Ended);
    EXPECT_EQ(second[1].Phase, TouchPhase::Moved);
    EXPECT_EQ(second[1].Position, (ScreenPoint{400, 300}));
}

TEST_F(SdlInput, FocusLossCancelsTouchesAndReleasesKeys) {
    source.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    source.HandleEvent(Finger(SDL_FINGERDOWN, 1, 1, 0.5f, 0.5f));
    source.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    Frame();
    desktop.Update();
    ASSERT_TRUE(desktop.IsHeld(DesktopButton::Jump));

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_TRUE(source.HandleEvent(focus));
    for (const Touch& t : Frame()) EXPECT_EQ(t.Phase, TouchPhase::Canceled);
    // The loop above would pass on an empty list, so this makes sure that both the mouse and the
    // screen finger were cancelled rather than dropped.
    EXPECT_EQ(touches.Touches().size(), 2u);
    desktop.Update();
    EXPECT_FALSE(desktop.IsHeld(DesktopButton::Jump));
}

TEST_F(SdlInput, KeysUseScancodesAndIgnoreRepeats) {
    source.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_X));
    desktop.Update();
    EXPECT_TRUE(desktop.WasPressed(DesktopButton::Action));
    // The last argument sets SDL's repeat flag, as for a key that is kept down.
    source.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_X, 1));
    desktop.Update();
    EXPECT_TRUE(desktop.IsHeld(DesktopButton::Action));
    EXPECT_FALSE(desktop.WasPressed(DesktopButton::Action)); // a repeat is not a new press
    source.HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_X));
    desktop.Update();
    EXPECT_TRUE(desktop.WasReleased(DesktopButton::Action));
}

} // namespace
