// The start room in a real window (run under xvfb-run by the CI step): the
// dungeon is drawn and the puppy stands in it where the camera says.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "platform/art/Color.h"
#include "platform/picture/Camera.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/PictureSystem.h"
#include "platform/picture/SpriteRenderer.h"
#include "platform/picture/Window.h"

namespace Pups::Testing {
namespace {
class MemorySettings : public Engine::WindowSettingsStore {
public:
    std::optional<int> GetInt(const std::string&) override { return std::nullopt; }
    void SetInt(const std::string&, int) override {}
    void Flush() override {}
};

Engine::Bitmap Capture(Engine::PictureSystem& picture, LevelWorld& world) {
    picture.RequestCapture();
    world.Frames(1);
    return picture.CapturedFrame().value_or(Engine::Bitmap());
}

int Near(const Engine::Rgba8& a, const Engine::Rgba8& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}
} // namespace

TEST(StartRoomPicture, ShowsTheDungeonAndThePuppyWhereItStands) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display (the CI step runs this under xvfb-run)";
    MemorySettings settings;
    Engine::WindowOptions options;
    options.Settings = &settings;
    options.VSync = false;
    LevelWorld world(13);
    world.runtime.SetHeadless(false);
    std::unique_ptr<Engine::Window> window = Engine::Window::Open(options);
    ASSERT_TRUE(window);
    SDL_SetWindowSize(window->Native(), 1280, 720);
    Engine::PictureSystem picture(window->GetGraphics());
    ASSERT_TRUE(world.UntilReady());
    world.Frames(120);

    const Engine::Bitmap with = Capture(picture, world);
    ASSERT_FALSE(with.Empty());
    // The floor's moss catches the light along the start room's bottom.
    const Engine::Rgba8 moss = Engine::ToRgba8(Engine::Color::FromHex("#93c657"));
    int mossPixels = 0;
    for (int y = 0; y < with.Height(); ++y)
        for (int x = 0; x < with.Width(); ++x) mossPixels += Near(with.Get(x, y), moss) < 12;
    EXPECT_GT(mossPixels, 500);

    // Hide the puppy: what changes is the puppy, around its place on screen.
    // The heads-up display goes first, as its clock moves on between the two.
    for (Engine::Canvas* canvas : Engine::FindObjectsOfType<Engine::Canvas>()) canvas->Object().SetActive(false);
    const Engine::Bitmap before = Capture(picture, world);
    LocalBunnyPlayer* player = world.Player();
    ASSERT_NE(player, nullptr);
    for (auto* r : player->Object().GetComponentsInChildren<Engine::SpriteRenderer>()) r->SetEnabled(false);
    const Engine::Bitmap without = Capture(picture, world);
    ASSERT_EQ(without.Width(), before.Width());
    const Engine::Vector2 at = Engine::Camera::Main()->WorldToScreenPoint(player->GetTransform().Position());
    const float scale = static_cast<float>(before.Width()) / Engine::REFERENCE_WIDTH;
    long changed = 0;
    double sx = 0, sy = 0;
    for (int y = 0; y < with.Height(); ++y)
        for (int x = 0; x < with.Width(); ++x)
            if (Near(before.Get(x, y), without.Get(x, y)) > 30) {
                ++changed;
                sx += x;
                sy += y;
            }
    ASSERT_GT(changed, 400) << "the puppy is not in the picture";
    EXPECT_NEAR(sx / static_cast<double>(changed), at.x * scale, 80 * scale);
    EXPECT_NEAR(sy / static_cast<double>(changed), at.y * scale, 120 * scale);
}

// Seed 1 played in a real window at 60 frames a second, keys coming through
// the window's own events as a player's do.
class WindowedPlay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "no display (the CI step runs this under xvfb-run)";
        Engine::WindowOptions options;
        options.Settings = &settings;
        options.VSync = false;
        world = std::make_unique<LevelWorld>(1);
        world->runtime.SetHeadless(false);
        window = Engine::Window::Open(options);
        ASSERT_TRUE(window);
        SDL_SetWindowSize(window->Native(), 640, 360);
        picture = std::make_unique<Engine::PictureSystem>(window->GetGraphics());
        world->input.reset();
        world->input = std::make_unique<Engine::GameInput>(world->runtime, window.get(), &picture->Events(),
                                                           Engine::InputSystem::Options{.Gamepads = false});
        ASSERT_TRUE(world->UntilReady());
    }
    void TearDown() override {
        // The input listens on the window, which goes first.
        if (world) world->input.reset();
    }
    void Key(SDL_Scancode code, SDL_Keycode sym, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window->Native());
        e.key.keysym.scancode = code;
        e.key.keysym.sym = sym;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        window->HandleEvent(e);
    }

    MemorySettings settings;
    std::unique_ptr<LevelWorld> world;
    std::unique_ptr<Engine::Window> window;
    std::unique_ptr<Engine::PictureSystem> picture;
};

TEST_F(WindowedPlay, ShortTapsOfTheSpaceKeyAllJump) {
    world->Frames(90);
    // Taps of 100 ms, six frames at 60 a second, at every phase of the frames against the steps.
    const int taps = 12;
    EXPECT_EQ(TapsThatJump(*world, taps, 6, [&](bool down) { Key(SDL_SCANCODE_SPACE, SDLK_SPACE, down); }), taps);
}

TEST_F(WindowedPlay, EveryDrawnFrameOfASteadyRunMoves) {
    const std::vector<long> changes =
        FloorChangesOfASteadyRun(*world, *picture, [&](bool down) { Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, down); });
    // A smaller picture than the offscreen test's: fewer pixels change.
    ExpectEveryFrameMoved(changes, 60);
}
} // namespace Pups::Testing
