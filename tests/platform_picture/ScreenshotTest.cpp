/*
 * Draws real frames, offscreen, in an SDL window and through the game binary, and checks the
 * pixels along with the window behaviour around them. Sandbox frames are shrunk to a thumbnail and
 * compared with one stored picture, using limits that are themselves tested against spoiled
 * copies. Tile grids are checked by counting dark pixels between white tiles and measuring the
 * whole grid. The window tests feed SDL events in directly and follow fullscreen, pausing, saved
 * placement and the mapping between window and reference coordinates; they are skipped where there
 * is no display.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/picture/Camera.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/PictureSystem.h"
#include "platform/picture/SpriteRenderer.h"
#include "platform/picture/Text.h"
#include "platform/picture/UiEventSystem.h"
#include "platform/picture/Window.h"
#include "platform/sandbox/SandboxScene.h"

namespace Engine {
namespace {

// The sandbox is compared with a small picture of how it should look: 64 x 36
// cells, each the average colour of its part of the screen. Coarse enough to
// ignore text antialiasing and renderer differences, fine enough that a
// blank, shifted, flipped or half-drawn screen fails.
constexpr int THUMB_W = 64, THUMB_H = 36;
// Points into the source tree, so a run that updates the expectation rewrites the stored picture
// itself.
const std::string EXPECTED = std::string(PUPS_SOURCE_DIR) + "/tests/platform_picture/data/sandbox-expected.png";

// Averages blocks of pixels, leaving alpha out and setting it to 255.
Bitmap Thumbnail(const Bitmap& full) {
    Bitmap t(THUMB_W, THUMB_H);
    for (int ty = 0; ty < THUMB_H; ++ty)
        for (int tx = 0; tx < THUMB_W; ++tx) {
            // Multiplying before dividing makes one cell end where the next begins, even if the
            // size is no multiple of 64. At width 1000 the first cell covers 0 to 14 and the
            // second starts at 15.
            int x0 = tx * full.Width() / THUMB_W, x1 = (tx + 1) * full.Width() / THUMB_W;
            int y0 = ty * full.Height() / THUMB_H, y1 = (ty + 1) * full.Height() / THUMB_H;
            long sum[3] = {0, 0, 0}, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x, ++n) {
                    Rgba8 p = full.Get(x, y);
                    sum[0] += p.r, sum[1] += p.g, sum[2] += p.b;
                }
            // A picture smaller than the thumbnail has cells without pixels; they turn black
            // instead of dividing by zero.
            n = std::max(1L, n);
            t.Set(tx, ty, {uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n), 255});
        }
    return t;
}

struct Difference {
    double MeanError = 0; ///< average channel difference, 0..255
    double BadCells = 0;  ///< share of cells off by more than CELL_TOLERANCE
    // Both limits must hold: the mean catches a slight change everywhere, the share a strong one
    // in a small area. Of the 64 * 36 = 2304 cells at most 138 may be off.
    bool Matches() const { return MeanError < 10 && BadCells < 0.06; }
};
constexpr int CELL_TOLERANCE = 40;

Difference Compare(const Bitmap& a, const Bitmap& b) {
    Difference d;
    // Pictures of different sizes get the worst possible result, so an expectation that failed to
    // load cannot match a thumbnail.
    if (a.Width() != b.Width() || a.Height() != b.Height()) return {255, 1};
    long total = 0, bad = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            Rgba8 p = a.Get(x, y), q = b.Get(x, y);
            int dr = std::abs(p.r - q.r), dg = std::abs(p.g - q.g), db = std::abs(p.b - q.b);
            total += dr + dg + db;
            // One channel is enough to make a cell bad: a change of 60 in red alone counts, though
            // it averages only 20 over the three channels.
            if (std::max({dr, dg, db}) > CELL_TOLERANCE) ++bad;
        }
    double cells = double(a.Width()) * a.Height();
    d.MeanError = double(total) / (cells * 3);
    d.BadCells = double(bad) / cells;
    return d;
}

// Runs the sandbox for a second of frames and returns the last one.
Bitmap RenderSandbox(Graphics& g) {
    Runtime runtime;
    // Seeded before the scene loads, so random numbers drawn while building it are the same from
    // run to run.
    Random::InitState(7);
    RegisterSandboxScene();
    PictureSystem picture(g);
    SceneManager::LoadScene("Sandbox");
    runtime.RunFrames(59, 1.0f / 60);
    // Asked for after 59 frames, so the capture is the sixtieth, at one second. Without a capture
    // the result is an empty bitmap, which callers have to check for.
    picture.RequestCapture();
    runtime.RunFrames(1, 1.0f / 60);
    return picture.CapturedFrame().value_or(Bitmap());
}

Bitmap Expected() {
    Bitmap b;
    // Not fatal, so the caller goes on with an empty bitmap.
    if (!LoadPngImage(EXPECTED, b)) ADD_FAILURE() << "missing " << EXPECTED;
    return b;
}

// A fatal assertion here leaves only this function, not the test that called it.
void CheckAgainstExpected(const Bitmap& frame, const char* what) {
    ASSERT_FALSE(frame.Empty()) << what;
    Bitmap thumb = Thumbnail(frame);
    // PUPS_UPDATE_EXPECTED=1 writes a new expectation after a deliberate change of the sandbox.
    if (std::getenv("PUPS_UPDATE_EXPECTED")) SavePngImage(thumb, EXPECTED);
    // The expectation is read again from disk, so a run that has just updated it compares against
    // the new picture.
    Difference d = Compare(thumb, Expected());
    EXPECT_TRUE(d.Matches()) << what << ": mean error " << d.MeanError << ", cells off " << d.BadCells * 100 << "%";
}

// A grid of plain white tiles, 5 across and 3 down, each one dungeon tile
// (5.12 units) square and placed edge to edge on black, drawn from a camera
// whose scale and position put the tile edges between output pixels.
struct TileGridCase {
    const char* what;
    float OrthoSize; // 11 is the game's: 49.09 pixels per unit
    // In world units; fractions here move the tile edges off whole pixels.
    Vector2 Camera;
    int Frames; // from the second frame on, a software renderer draws a copy made at the drawn size
};

constexpr float TILE = 5.12f;
constexpr int GRID_W = 5, GRID_H = 3;

struct GridPicture {
    // Counts only what lies within the outermost white pixels, so the black around the grid does
    // not matter.
    int Holes = 0; // black pixels inside the box around the white ones
    int Width = 0, Height = 0;
};

// Loads the grid as a scene of its own, captures frame number c.Frames and measures the white area
// in it.
GridPicture DrawTileGrid(Graphics& g, const TileGridCase& c) {
    Runtime runtime;
    PictureSystem picture(g);
    // 8 pixels at 8 / 5.12 = 1.5625 pixels per unit make the sprite exactly 5.12 units wide.
    SpritePtr tile = Sprite::FromBitmap(Bitmap(8, 8, {255, 255, 255, 255}), 0.5f, 0.5f, 8 / TILE);
    // The builder refers to this call's locals, so the scene must be loaded before the function
    // returns.
    SceneManager::Register("TileGrid", [&](Scene& s) {
        GameObject* cam = s.CreateObject("Camera");
        cam->SetTag("MainCamera");
        cam->transform.SetPosition({c.Camera.x, c.Camera.y, -10});
        auto* camera = cam->AddComponent<Camera>();
        camera->OrthographicSize = c.OrthoSize;
        camera->BackgroundColor = Color::Black();
        for (int j = 0; j < GRID_H; ++j)
            for (int i = 0; i < GRID_W; ++i) {
                GameObject* o = s.CreateObject("Tile");
                // Subtracting 2 and 1 centres the grid on the origin: the columns sit at -10.24,
                // -5.12, 0, 5.12 and 10.24.
                o->transform.SetPosition({(float(i) - 2) * TILE, (float(j) - 1) * TILE, 0});
                o->AddComponent<SpriteRenderer>()->Sprite = tile;
            }
    });
    SceneManager::LoadScene("TileGrid");
    if (c.Frames > 1) runtime.RunFrames(c.Frames - 1, 1.0f / 60);
    picture.RequestCapture();
    runtime.RunFrames(1, 1.0f / 60);
    Bitmap frame = picture.CapturedFrame().value_or(Bitmap());
    GridPicture out;
    // The box starts inside out. If no white pixel is found the loops below do not run and Holes
    // stays 0, but the width becomes negative, -1920 for a frame 1920 wide, and fails the size
    // check.
    int x0 = frame.Width(), y0 = frame.Height(), x1 = -1, y1 = -1;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            if (frame.Get(x, y).r > 128)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (frame.Get(x, y).r <= 128) ++out.Holes;
    out.Width = x1 - x0 + 1;
    out.Height = y1 - y0 + 1;
    return out;
}

// Every grid stays inside the picture, so its whole size can be checked.
const TileGridCase TILE_GRID_CASES[] = {
    {"game scale, centred", 11, {0, 0}, 1},
    {"game scale, camera between pixels", 11, {0.37f, 0.213f}, 1},
    {"game scale, camera between pixels, size-made copies", 11, {0.37f, 0.213f}, 4},
    {"closer, camera far between pixels", 9.7f, {1.71f, -0.45f}, 1},
    {"closer, size-made copies", 9.7f, {1.71f, -0.45f}, 3},
    {"whole pixels per unit, fractional tile", 13.5f, {-0.4f, 0.77f}, 1},
};

void ExpectNoSeams(Graphics& g, const std::string& where) {
    for (const TileGridCase& c : TILE_GRID_CASES) {
        GridPicture p = DrawTileGrid(g, c);
        const float scale = g.GetLetterbox().Scale; // as of the frame just drawn
        // Output pixels per world unit. With OrthoSize 11 at full size this is 1080 / 22 = 49.09,
        // so the 25.6 units across come to about 1256.7 pixels; at 1152x648 the scale of 0.6
        // shrinks that to about 754.
        const float ppu = float(REFERENCE_HEIGHT) / (2 * c.OrthoSize) * scale;
        const std::string what = where + ", " + c.what;
        EXPECT_EQ(p.Holes, 0) << what << ": the background shows between tiles";
        // Closing gaps by drawing tiles too large or pushed together would change the total, so
        // the size is checked as well; one pixel is left for rounding at the outer edges.
        EXPECT_NEAR(p.Width, GRID_W * TILE * ppu, 1.0) << what;
        EXPECT_NEAR(p.Height, GRID_H * TILE * ppu, 1.0) << what;
    }
}

TEST(TileSeams, TilesPlacedEdgeToEdgeLeaveNoGapAtAnyScale) {
    // The second size scales the picture by 0.6, so edges that fell on whole pixels at full size
    // may no longer do so.
    for (auto [w, h] : {std::pair{REFERENCE_WIDTH, REFERENCE_HEIGHT}, std::pair{1152, 648}}) {
        auto g = Graphics::CreateOffscreen(w, h);
        ASSERT_TRUE(g);
        ExpectNoSeams(*g, "offscreen " + std::to_string(w) + "x" + std::to_string(h));
    }
}

TEST(SandboxScreenshot, OffscreenFrameLooksAsExpected) {
    auto g = Graphics::CreateOffscreen();
    ASSERT_TRUE(g);
    CheckAgainstExpected(RenderSandbox(*g), "offscreen");
}

// Guards the limits in Difference: loosening them too far would let one of these spoiled pictures
// pass as the sandbox.
TEST(SandboxScreenshot, ComparisonRejectsBlankShiftedAndFlippedPictures) {
    Bitmap good = Expected();
    ASSERT_FALSE(good.Empty());
    // Builds a picture of the same size by asking the given function for the colour of each cell.
    auto transformed = [&](auto pixel) {
        Bitmap b(good.Width(), good.Height());
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) b.Set(x, y, pixel(x, y));
        return b;
    };
    struct Case {
        const char* what;
        Bitmap picture;
        bool matches;
    };
    // These are already thumbnails, so coordinates are cells: a shift by 6 of 64 is about a tenth
    // of the width, and the modulo wraps the cut edge round to the other side.
    const Case cases[] = {
        {"itself", good, true},
        {"black", transformed([](int, int) {
             return Rgba8{0, 0, 0, 255};
         }),
         false},
        {"background colour only", transformed([&](int, int) { return good.Get(2, 10); }), false},
        {"shifted by a tenth", transformed([&](int x, int y) { return good.Get((x + 6) % good.Width(), y); }), false},
        {"upside down", transformed([&](int x, int y) { return good.Get(x, good.Height() - 1 - y); }), false},
        {"UI missing (right half replaced)",
         transformed([&](int x, int y) { return x > good.Width() / 2 ? good.Get(2, y) : good.Get(x, y); }), false},
        {"red and blue swapped", transformed([&](int x, int y) {
             Rgba8 p = good.Get(x, y);
             return Rgba8{p.b, p.g, p.r, 255};
         }),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(Compare(c.picture, good).Matches(), c.matches) << c.what;
}

TEST(SandboxScreenshot, GameBinaryWritesTheScreenshotHeadless) {
    std::string out = std::string(PUPS_BINARY_DIR) + "/tests/sandbox-headless.png";
    // A picture left over from an earlier run would otherwise pass even if the binary wrote none.
    std::filesystem::remove(out);
    // Same scene, seed and frame count as RenderSandbox, so one stored picture serves both.
    std::string cmd = std::string(PUPS_BINARY_DIR) +
                      "/bin/dungeon-pups --scene Sandbox --headless --frames 60 --seed 7 "
                      "--screenshot " +
                      out + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Bitmap shot;
    ASSERT_TRUE(LoadPngImage(out, shot));
    EXPECT_EQ(shot.Width(), REFERENCE_WIDTH);
    EXPECT_EQ(shot.Height(), REFERENCE_HEIGHT);
    CheckAgainstExpected(shot, "game binary");
}

TEST(SandboxScreenshot, GameBinaryRefusesBadOptions) {
    const char* bad[] = {"--frames 0", "--frames x", "--scene NoSuchScene --headless --frames 1",
                         "--bogus",    "--seed -3",  "--screenshot"};
    for (const char* args : bad) {
        std::string cmd = std::string(PUPS_BINARY_DIR) + "/bin/dungeon-pups " + args + " >/dev/null 2>&1";
        int rc = std::system(cmd.c_str());
        // system returns a wait status, not the exit code. Checking for exactly 2 tells a refusal
        // from a crash and from the shell's 127 for a program it cannot find.
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << args;
    }
}

// A real window on the display, its placement kept in memory.
class WindowDisplay : public ::testing::Test {
protected:
    // Declared before the window so that it is destroyed after it: closing the window still writes
    // its placement here.
    MemoryWindowSettings settings;
    std::unique_ptr<Window> window;

    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "no display (the CI step runs this under xvfb-run)";
    }
    // Kept apart from SetUp so that a test can fill in settings before the window reads them.
    void Open() {
        WindowOptions options;
        options.Settings = &settings;
        window = Window::Open(options);
        ASSERT_TRUE(window);
    }
};

TEST_F(WindowDisplay, SandboxInAWindowLooksAsExpectedAtAnySize) {
    Open();
    // 16:9 fills the window; the others get bars at the sides or above and below.
    const std::pair<int, int> sizes[] = {{1280, 720}, {1000, 1000}, {1600, 700}};
    for (auto [w, h] : sizes) {
        SDL_SetWindowSize(window->Native(), w, h);
        Bitmap frame = RenderSandbox(window->GetGraphics());
        ASSERT_FALSE(frame.Empty());
        const Letterbox& lb = window->GetGraphics().GetLetterbox();
        // In a 1000x1000 window the scale is 1000 / 1920, so the content is 1000 by 562.5 with
        // 218.75 above and below. At 1600x700 the height decides, and about 178 is left at each
        // side.
        RectF content = lb.Content();
        // Cut the reference area out of the window's picture and compare that.
        Bitmap area(int(content.w), int(content.h));
        for (int y = 0; y < area.Height(); ++y)
            for (int x = 0; x < area.Width(); ++x) area.Set(x, y, frame.Get(int(content.x) + x, int(content.y) + y));
        std::string what =
            std::to_string(w) + "x" + std::to_string(h) + (window->IsHardwareAccelerated() ? " hardware" : " software");
        CheckAgainstExpected(area, what.c_str());
        Rgba8 corner = frame.Get(0, 0);
        // Offsets below one pixel come from rounding and are not bars. With bars the corner must
        // be pure black; without them it shows the sandbox, which is not black there.
        bool bars = content.x >= 1 || content.y >= 1;
        EXPECT_EQ(corner == (Rgba8{0, 0, 0, 255}), bars) << what;
    }
}

// Repeats the offscreen grid checks on the window's own renderer, which may be a hardware or a
// software one.
TEST_F(WindowDisplay, TilesPlacedEdgeToEdgeLeaveNoGap) {
    Open();
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1152, 648}}) {
        SDL_SetWindowSize(window->Native(), w, h);
        ExpectNoSeams(window->GetGraphics(), std::to_string(w) + "x" + std::to_string(h) +
                                                 (window->IsHardwareAccelerated() ? " hardware" : " software"));
    }
}

TEST_F(WindowDisplay, ListenersSeeEventsFirstAndFocusPauses) {
    Open();
    std::vector<std::string> seen;
    // The listener notes the mode at the moment it is called. F11 is recorded as windowed although
    // it switches to fullscreen, which proves that listeners run before the window acts on the
    // key.
    int id = window->AddEventListener([&](const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN)
            seen.push_back(window->IsFullscreen() ? "key while fullscreen" : "key while windowed");
    });
    std::vector<bool> pauses;
    window->AddPauseListener([&](bool p) { pauses.push_back(p); });

    // Events are built by hand and passed straight to HandleEvent, so the test needs neither real
    // input nor the SDL queue.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SDL_GetWindowID(window->Native());
    key.key.keysym.sym = SDLK_F11;
    window->HandleEvent(key);
    EXPECT_TRUE(window->IsFullscreen());
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.mod = KMOD_LALT;
    window->HandleEvent(key);
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_EQ(seen, (std::vector<std::string>{"key while windowed", "key while fullscreen"}));
    window->RemoveEventListener(id);
    // The count stays at two because the listener is gone.
    window->HandleEvent(key);
    EXPECT_EQ(seen.size(), 2u);

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = SDL_GetWindowID(window->Native());
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    window->HandleEvent(focus);
    EXPECT_TRUE(window->IsPaused());
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    window->HandleEvent(focus);
    EXPECT_FALSE(window->IsPaused());
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
}

// Under xvfb there is no window manager: whatever size the server gives the
// window after each toggle, the letterbox follows it, so the picture fills
// the screen in fullscreen and the window again after it.
TEST_F(WindowDisplay, FullscreenTogglesLetterboxToTheOutputEachTime) {
    Open();
    // A resize can reach the window some time after the request, so events are pumped and frames
    // drawn for at least 30 * 5 = 150 ms before anything is measured.
    auto settle = [&] {
        for (int i = 0; i < 30; ++i) {
            window->PumpEvents();
            window->GetGraphics().BeginFrame(Color::FromHex("#204060"));
            window->GetGraphics().EndFrame();
            SDL_Delay(5);
        }
    };
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    // Smaller than the display, whatever size the virtual display has.
    SDL_SetWindowSize(window->Native(), desktop.w / 2, desktop.h / 2);
    settle();
    int w0 = 0, h0 = 0;
    SDL_GetWindowSize(window->Native(), &w0, &h0);
    // If the window already had the width of the display, the fullscreen checks below could pass
    // without any change.
    ASSERT_LT(w0, desktop.w);
    // The second round enters fullscreen from a restored window, which shows that leaving it kept
    // no stale size.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window->SetFullscreen(true);
        settle();
        const Letterbox& full = window->GetGraphics().GetLetterbox();
        EXPECT_EQ(full.OutputWidth, desktop.w);
        EXPECT_EQ(full.OutputHeight, desktop.h);
        int w = 0, h = 0;
        SDL_GetWindowSize(window->Native(), &w, &h);
        EXPECT_EQ(w, desktop.w);
        EXPECT_EQ(h, desktop.h);
        // The reference area fills the screen along its tighter side.
        const RectF content = full.Content();
        // The corners of the content must map to the corners of the reference area, 0,0 and
        // 1920x1080, wherever the bars are.
        const Vector2 topLeft = window->WindowToReference(content.x, content.y);
        const Vector2 bottomRight = window->WindowToReference(content.x + content.w, content.y + content.h);
        EXPECT_NEAR(topLeft.x, 0, 1);
        EXPECT_NEAR(topLeft.y, 0, 1);
        EXPECT_NEAR(bottomRight.x, REFERENCE_WIDTH, 1);
        EXPECT_NEAR(bottomRight.y, REFERENCE_HEIGHT, 1);
        // The content has to touch the screen on at least one axis; the other may have bars when
        // the display is not 16:9.
        EXPECT_TRUE(std::abs(content.w - float(w)) < 1 || std::abs(content.h - float(h)) < 1);

        window->SetFullscreen(false);
        settle();
        SDL_GetWindowSize(window->Native(), &w, &h);
        const Letterbox& back = window->GetGraphics().GetLetterbox();
        EXPECT_EQ(back.OutputWidth, w);
        EXPECT_EQ(back.OutputHeight, h);
        EXPECT_EQ(w, w0) << "the windowed size comes back";
        EXPECT_EQ(h, h0);
    }
}

TEST_F(WindowDisplay, FocusLossHoldsAPauseOfItsOwnBesideAPauseWindows) {
    Runtime runtime;
    Open();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = SDL_GetWindowID(window->Native());
    PauseHold pauseWindow;
    // A step either changes the pause window's hold or picks a focus event for the loop to send.
    // Time runs again only when both reasons to pause are gone: regaining focus in the third step
    // leaves the scale at 0, and the release in the fourth brings it to 1.
    const struct {
        const char* step;
        std::function<void()> act;
        float scale;
    } steps[] = {
        {"focus lost", [&] { focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST; }, 0},
        {"pause window opened", [&] { pauseWindow.Hold(); }, 0},
        {"focus back under the pause window", [&] { focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; }, 0},
        {"pause window closed", [&] { pauseWindow.Release(); }, 1},
        {"pause window opened again", [&] { pauseWindow.Hold(); }, 0},
        {"focus lost over it", [&] { focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST; }, 0},
        {"pause window closed without focus", [&] { pauseWindow.Release(); }, 0},
        {"focus back", [&] { focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; }, 1},
    };
    for (const auto& s : steps) {
        // Cleared first, so a step that only touches the hold does not send the previous focus
        // event again.
        focus.window.event = 0;
        s.act();
        if (focus.window.event != 0) window->HandleEvent(focus);
        EXPECT_EQ(Time::TimeScale(), s.scale) << s.step;
    }
}

TEST_F(WindowDisplay, ReferencePixelsPlacedOnTheWindowComeBackAsThemselves) {
    Open();
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1000, 1000}, std::pair{1600, 700}}) {
        SDL_SetWindowSize(window->Native(), w, h);
        // Drawing after the resize brings the letterbox to the new size before points are
        // converted.
        ASSERT_FALSE(RenderSandbox(window->GetGraphics()).Empty());
        int ww = 0, wh = 0;
        // The size is read back because the window system need not grant the one requested.
        SDL_GetWindowSize(window->Native(), &ww, &wh);
        const std::string what = std::to_string(w) + "x" + std::to_string(h);
        // The middle of the layout is the middle of the window, y upward or not.
        const Vector2 middle = window->ReferenceToWindow({960, 540});
        EXPECT_NEAR(middle.x, ww / 2.0f, 0.5f) << what;
        EXPECT_NEAR(middle.y, wh / 2.0f, 0.5f) << what;
        // The layout's top-left corner is high up in a window whose y grows upward.
        EXPECT_GT(window->ReferenceToWindow({0, 0}).y, middle.y) << what;
        for (const Vector2 p : {Vector2{0, 0}, Vector2{1750, 910}, Vector2{1920, 1080}, Vector2{37, 1000}}) {
            const Vector2 placed = window->ReferenceToWindow(p);
            // ReferenceToWindow measures y from the bottom and WindowToReference from the top, so
            // y is turned over in between. In a 1000x1000 window reference 0,0 lands at 781.25
            // from the bottom, which is 218.75 from the top.
            const Vector2 back = window->WindowToReference(placed.x, float(wh) - placed.y);
            EXPECT_NEAR(back.x, p.x, 0.01f) << what;
            EXPECT_NEAR(back.y, p.y, 0.01f) << what;
        }
    }
}

TEST_F(WindowDisplay, PlacementIsSavedAndABadOneStillOpens) {
    settings.SetInt("Window.Display", 9); // a monitor that is not there
    settings.SetInt("Window.Width", 100000);
    settings.SetInt("Window.Height", -4);
    {
        Open();
        int w = 0, h = 0;
        SDL_GetWindowSize(window->Native(), &w, &h);
        EXPECT_GE(w, WindowPlacement::MIN_WIDTH);
        EXPECT_GE(h, WindowPlacement::MIN_HEIGHT);
        SDL_SetWindowSize(window->Native(), 800, 500);
        // No events are pumped in this test, so the notice of the new size is handed over
        // directly.
        SDL_Event resized{};
        resized.type = SDL_WINDOWEVENT;
        resized.window.windowID = SDL_GetWindowID(window->Native());
        resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        window->HandleEvent(resized);
        window.reset(); // closing saves the placement
    }
    EXPECT_EQ(settings.GetInt("Window.Width"), 800);
    EXPECT_EQ(settings.GetInt("Window.Height"), 500);
    // The display number that does not exist has been replaced by the first display.
    EXPECT_EQ(settings.GetInt("Window.Display"), 0);
}

} // namespace
} // namespace Engine

namespace Engine {
namespace {

TEST(SandboxScene, ButtonCountsClicksIntoItsLabel) {
    Runtime runtime;
    RegisterSandboxScene();
    UiEventSystem events;
    SceneManager::LoadScene("Sandbox");
    runtime.RunFrames(2, 1.0f / 60);
    GameObject* button = GameObject::Find("ClickButton");
    GameObject* label = GameObject::Find("ClickCount");
    ASSERT_TRUE(button && label);
    // No PictureSystem is drawing here, so the layout is applied by hand before the button's
    // rectangle is read.
    for (Canvas* c : CanvasesInDrawOrder()) c->ApplyLayout();
    RectF r = button->GetComponent<RectTransform>()->ScreenRect();
    Vector2 centre{r.x + r.w / 2, r.y + r.h / 2};
    for (int i = 0; i < 3; ++i) {
        // This event system takes reference coordinates directly, so no window or letterbox is
        // involved. Pressing and releasing over the button makes one click.
        events.PointerDown(UiEventSystem::MOUSE_POINTER, centre);
        events.PointerUp(UiEventSystem::MOUSE_POINTER, centre);
    }
    events.PointerDown(UiEventSystem::MOUSE_POINTER, {r.x - 20, centre.y}); // beside it
    events.PointerUp(UiEventSystem::MOUSE_POINTER, {r.x - 20, centre.y});
    EXPECT_EQ(label->GetComponent<Text>()->GetText(), "Clicks: 3");
}

} // namespace
} // namespace Engine

namespace Engine {
namespace {

// The game binary's wiring: window events through the letterbox into the UI.
TEST_F(WindowDisplay, MouseClicksReachTheSandboxButtonThroughTheLetterbox) {
    Open();
    // A square window puts about 219 pixels of bar above the picture, so clicks passed on without
    // conversion would land in the wrong place.
    SDL_SetWindowSize(window->Native(), 1000, 1000);
    Runtime runtime;
    RegisterSandboxScene();
    PictureSystem picture(window->GetGraphics());
    Window* w = window.get();
    // The listener refers to picture, a local of this test, so events may be sent only while the
    // test body runs.
    window->AddEventListener([&picture, w](const SDL_Event& e) {
        picture.Events().HandleSdlEvent(e, [w](float x, float y) { return w->WindowToReference(x, y); });
    });
    SceneManager::LoadScene("Sandbox");
    runtime.RunFrames(2, 1.0f / 60);
    GameObject* button = GameObject::Find("ClickButton");
    ASSERT_TRUE(button);
    RectF r = button->GetComponent<RectTransform>()->ScreenRect();
    const Letterbox& lb = window->GetGraphics().GetLetterbox();
    ASSERT_GT(lb.OffsetY, 100); // bars above and below
    auto click = [&](Vector2 reference) {
        Vector2 at = lb.ToOutput(reference); // no high-DPI under the virtual display: pixels are points
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = SDL_GetWindowID(window->Native());
            e.button.button = SDL_BUTTON_LEFT;
            // Mouse positions are whole pixels, and one pixel here is 1.92 reference units. The
            // offsets of 10 inside and 30 outside are large enough that rounding cannot carry a
            // click over the edge.
            e.button.x = int(std::lround(at.x));
            e.button.y = int(std::lround(at.y));
            window->HandleEvent(e);
        }
    };
    click({r.x + r.w / 2, r.y + r.h / 2});
    click({r.x + 10, r.y + 10});
    click({r.x - 30, r.y + r.h / 2}); // beside it
    runtime.RunFrames(1, 1.0f / 60);
    // Two of the three clicks were on the button.
    EXPECT_EQ(GameObject::Find("ClickCount")->GetComponent<Text>()->GetText(), "Clicks: 2");
}

} // namespace
} // namespace Engine
