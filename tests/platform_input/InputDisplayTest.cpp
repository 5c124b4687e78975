/*
 * Sends hand-made SDL mouse and finger events through a real window and checks that both arrive at
 * the same button. The button's centre is converted from reference pixels to window pixels with
 * the window's letterbox, put into the events, and compared with the reference position that comes
 * back out of GameInput. The mouse button stays down for the whole test, so the finger arrives as
 * a second touch.
 */
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/input/GameInput.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/UiEventSystem.h"
#include "platform/picture/UiFactory.h"
#include "platform/picture/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace Engine;

namespace {

// A set variable does not prove that a display answers; the test still asserts that the window
// opened.
bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

// In a real window the mouse and touch-screen fingers land on the same UI
// element, whatever the window's size and letterbox.
TEST(InputDisplay, MouseAndFingersMapThroughTheWindowOntoTheUi) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display (the CI step runs this under xvfb-run)";
    Runtime runtime;
    MemoryWindowSettings settings;
    WindowOptions options;
    options.Settings = &settings;
    auto window = Window::Open(options);
    ASSERT_TRUE(window);
    UiEventSystem ui;
    Scene& scene = SceneManager::CreateScene("InputDisplay");
    SceneManager::SetActiveScene(scene);
    GameObject* canvas = Ui::CreateCanvas(scene, "Canvas");
    Button* button = Ui::CreateButton(*canvas, "Jump", {{0, 0}, {1500, 700}, {300, 300}, {0, 0}}, "J", Color::White());
    std::vector<int> entered;
    button->OnPointerEnterEvent.AddListener([&](int id) { entered.push_back(id); });
    GameInput game(runtime, window.get(), &ui, InputSystem::Options{.Gamepads = false});
    // Forced on, since the mouse would otherwise not count as a finger on a machine that has a
    // touch screen.
    game.Input().Sdl().MouseFinger = SdlInputSource::MouseFingerEnum::Always;
    // Lays the canvas out before the first press needs a hit test.
    runtime.RunFrame(1.0f / 60.0f);

    const Letterbox& box = window->GetGraphics().GetLetterbox();
    // The centre is 1500 + 300 / 2 = 1650 and 700 + 300 / 2 = 850.
    Vector2 centre = box.ToOutput(Vector2{1650, 850}); // the button's centre in window pixels
    int w = 0, h = 0;
    SDL_GetWindowSize(window->Native(), &w, &h);

    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = SDL_GetWindowID(window->Native());
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = static_cast<int>(centre.x);
    down.button.y = static_cast<int>(centre.y);
    window->HandleEvent(down);
    runtime.RunFrame(1.0f / 60.0f);
    ASSERT_EQ(game.ReferenceTouches().size(), 1u);
    // Mouse positions are whole window pixels, so the cast above drops a fraction. The tolerance
    // is two window pixels expressed in reference pixels, which at a scale of 0.5 is 4.
    EXPECT_NEAR(game.ReferenceTouches()[0].Position.x, 1650.0f, 2.0f / box.Scale);
    EXPECT_NEAR(game.ReferenceTouches()[0].Position.y, float(REFERENCE_HEIGHT) - 850.0f, 2.0f / box.Scale);
    EXPECT_EQ(entered, std::vector<int>{UiEventSystem::MOUSE_POINTER});

    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.windowID = down.button.windowID;
    finger.tfinger.touchId = 1;
    finger.tfinger.fingerId = 5;
    // SDL gives finger positions as fractions of the window, not as pixels.
    finger.tfinger.x = centre.x / static_cast<float>(w);
    finger.tfinger.y = centre.y / static_cast<float>(h);
    window->HandleEvent(finger);
    runtime.RunFrame(1.0f / 60.0f);
    ASSERT_EQ(game.ReferenceTouches().size(), 2u);
    EXPECT_NEAR(game.ReferenceTouches()[1].Position.x, 1650.0f, 2.0f / box.Scale);
    EXPECT_EQ(entered, (std::vector<int>{UiEventSystem::MOUSE_POINTER, 1}));
}

} // namespace
