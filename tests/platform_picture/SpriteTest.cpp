/*
 * Checks how sprites are sorted, placed on screen and drawn, how motion is smoothed between
 * physics steps, and when stored window settings are accepted. The first tests feed hand-computed
 * cases to plain functions and small value types, with a 1920 x 1080 reference picture behind the
 * screen numbers. The later ones need more machinery: one runs a Runtime through two registered
 * scenes and counts the sprites of the last frame, another draws to an offscreen Graphics and
 * compares pixels read back. Table rows carry a label that is printed on failure, so a broken case
 * can be told from its neighbours.
 */
#include <gtest/gtest.h>

#include "platform/picture/Camera.h"
#include "platform/picture/SpriteRenderer.h"
#include "platform/picture/WindowPlacement.h"

namespace Engine {
namespace {

// The keys apply strictly in the order of the test's name: lower layer, lower order, greater
// depth, smaller sequence. Item f shows the priority: its order of -5 is the lowest in the table,
// yet it follows e with order 7 because f is on layer 1 and e on layer 0.
TEST(SpriteSorting, LayerThenOrderThenDepthThenAge) {
    struct Item {
        const char* name;
        int layer, order;
        float depth;
        uint64_t sequence;
    };
    // Listed in a shuffled order; the expected drawing order is by name.
    const Item items[] = {
        {"f", 1, -5, 0, 1}, {"c", 0, 2, 5, 9}, {"a", 0, -1, 0, 3}, {"e", 0, 7, 0, 2},
        {"d", 0, 2, 1, 4},  {"b", 0, 2, 5, 8}, {"g", 1, 0, 0, 5},
    };
    std::vector<SpriteDrawItem> list;
    std::vector<std::string> names;
    for (const Item& i : items) {
        SpriteDrawItem d;
        d.SortingLayer = i.layer;
        d.SortingOrder = i.order;
        d.Depth = i.depth;
        d.Sequence = i.sequence;
        // Destination x is borrowed as an index into names. Sorting moves the draw items while
        // names keeps the listing order, so the index must travel with the item to find its name
        // afterwards. This works only while sorting ignores the destination.
        d.Destination.x = float(names.size());
        names.push_back(i.name);
        list.push_back(d);
    }
    SortForDrawing(list);
    std::string drawn;
    for (auto& d : list) drawn += names[size_t(d.Destination.x)];
    // Same order 2: the farther (z 5) first, and between those the older.
    EXPECT_EQ(drawn, "abcdefg");
}

TEST(SpritePlacement, PivotFlipAndScaleOnScreen) {
    // 40 x 20 pixels at 20 pixels per unit: 2 x 1 units, pivot at the bottom-left quarter.
    Sprite sprite(std::make_shared<const Bitmap>(40, 20), {0, 0, 40, 20}, 0.25f, 1.0f, 20);
    // The 5 is half the visible height, so 10 units span the 1080 pixels of the reference picture.
    OrthoProjection view{{0, 0}, 5}; // 108 pixels per unit, (0, 0) at the screen centre
    struct Case {
        const char* what;
        Vector3 position;
        Vector2 scale;
        bool flipX;
        RectF expected;
        // True when exactly one of flipX and a negative x scale applies; two mirrorings cancel
        // out. The expected width stays positive in both directions.
        bool drawnFlipped;
    };
    // The sprite covers 216 x 108 pixels at scale 1. A pivot x of 0.25 puts the left edge 0.25 *
    // 216 = 54 pixels left of the pivot; mirrored, the fraction becomes 0.75 and the distance 162.
    // Pivot y counts down from the top, so 1.0 is the bottom edge and the rectangle starts a full
    // 108 pixels above the pivot.
    const Case cases[] = {
        {"at the origin", {0, 0, 0}, {1, 1}, false, {960 - 54, 540 - 108, 216, 108}, false},
        {"one unit up and right", {1, 1, 0}, {1, 1}, false, {1068 - 54, 432 - 108, 216, 108}, false},
        {"mirrored around the pivot", {0, 0, 0}, {1, 1}, true, {960 - 162, 540 - 108, 216, 108}, true},
        {"negative scale mirrors too", {0, 0, 0}, {-1, 1}, false, {960 - 162, 540 - 108, 216, 108}, true},
        {"flip and negative scale cancel", {0, 0, 0}, {-1, 1}, true, {960 - 54, 540 - 108, 216, 108}, false},
        {"scaled twice", {0, 0, 0}, {2, 2}, false, {960 - 108, 540 - 216, 432, 216}, false},
    };
    for (const Case& c : cases) {
        SpriteDrawItem d = PlaceSprite(sprite, view, c.position, 0, c.scale, c.flipX, false);
        EXPECT_FLOAT_EQ(d.Destination.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(d.Destination.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(d.Destination.w, c.expected.w) << c.what;
        EXPECT_FLOAT_EQ(d.Destination.h, c.expected.h) << c.what;
        EXPECT_EQ(d.FlipX, c.drawnFlipped) << c.what;
    }
}

TEST(OrthoProjection, WorldAndScreenRoundTrip) {
    // Half height 2.5 gives 1080 / 5 = 216 pixels per unit. The point (4, -1) is one unit right of
    // and above the centre (3, -2), so screen x grows by 216 while screen y shrinks, as it runs
    // downward.
    OrthoProjection view{{3, -2}, 2.5f};
    EXPECT_FLOAT_EQ(view.PixelsPerUnit(), 216);
    Vector2 s = view.WorldToScreen({4, -1});
    EXPECT_FLOAT_EQ(s.x, 960 + 216);
    EXPECT_FLOAT_EQ(s.y, 540 - 216);
    Vector2 w = view.ScreenToWorld(s);
    EXPECT_FLOAT_EQ(w.x, 4);
    EXPECT_FLOAT_EQ(w.y, -1);
    Rect visible = view.VisibleWorld();
    EXPECT_FLOAT_EQ(visible.height, 5);
    EXPECT_FLOAT_EQ(visible.width, 5 * 16.0f / 9.0f);
}

TEST(MotionHistory, DrawsBetweenTheLastTwoPhysicsSteps) {
    MotionHistory m;
    EXPECT_EQ(m.Drawn({7, 0, 0}, 0.5f), Vector3(7, 0, 0)); // nothing recorded yet
    m.Record({0, 0, 0});
    m.Record({1, 2, 0});
    struct Case {
        Vector3 current;
        float alpha;
        Vector3 drawn;
    };
    // Alpha 0 gives the older of the two recorded positions and 1 the newer, so 0.25 of the way to
    // (1, 2) is (0.25, 0.5). Blending applies only while the current position still equals the
    // newest record.
    const Case cases[] = {
        {{1, 2, 0}, 0, {0, 0, 0}},
        {{1, 2, 0}, 0.25f, {0.25f, 0.5f, 0}},
        {{1, 2, 0}, 1, {1, 2, 0}},
        // Moved since the step (by a frame update): drawn where it is.
        {{5, 5, 0}, 0.25f, {5, 5, 0}},
    };
    for (const Case& c : cases) {
        Vector3 d = m.Drawn(c.current, c.alpha);
        EXPECT_FLOAT_EQ(d.x, c.drawn.x);
        EXPECT_FLOAT_EQ(d.y, c.drawn.y);
    }
    m.Record({40, 2, 0}); // a teleport is not smeared across the screen
    // The jump from x 1 to x 40 would put the halfway point at 20.5. The expected 40 means that a
    // step this long is not blended at all.
    EXPECT_EQ(m.Drawn({40, 2, 0}, 0.5f), Vector3(40, 2, 0));
}

TEST(WindowPlacement, StoredSettingsThatCannotBeHonouredFallBack) {
    const std::vector<DisplayArea> displays{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> stored;
        WindowPlacement expected;
    };
    WindowPlacement defaults;
    // The values are display index, x, y, width, height, centred and fullscreen. Coordinates span
    // the whole desktop, so x 2000 lies 80 pixels into the second monitor, which starts at 1920.
    WindowPlacement onSecond{1, 2000, 100, 1000, 700, false, false};
    WindowPlacement fullscreen = defaults;
    fullscreen.Fullscreen = true;
    WindowPlacement secondCentred = DefaultPlacement(displays, 1);
    auto base = [](int display, int x, int y, int w, int h) {
        return std::vector<std::pair<std::string, int>>{
            {"Window.Display", display}, {"Window.X", x},      {"Window.Y", y},
            {"Window.Width", w},         {"Window.Height", h}, {"Window.Centered", 0}};
    };
    // Takes the list by value, so the appended key changes only this copy and the caller's
    // settings stay as they were.
    auto with = [](std::vector<std::pair<std::string, int>> v, std::string k, int value) {
        v.emplace_back(std::move(k), value);
        return v;
    };
    // How much survives depends on what is wrong. An unknown display index or an unusable size
    // falls back to a default placement, on the stored monitor if that one exists: 1600 is wider
    // than the second monitor's 1280, so the result is centred there. A bad position alone keeps
    // the 1000 x 700 size and only centres it. The fullscreen flag outlives a bad size.
    const Case cases[] = {
        {"nothing stored", {}, defaults},
        {"honoured on the second monitor", base(1, 2000, 100, 1000, 700), onSecond},
        {"monitor gone", base(2, 2000, 100, 1000, 700), defaults},
        {"negative monitor", base(-1, 0, 0, 1000, 700), defaults},
        {"too small", base(0, 10, 10, 100, 50), defaults},
        {"larger than its monitor", base(1, 2000, 0, 1600, 900), secondCentred},
        {"title bar off screen", base(1, 2000, 2000, 1000, 700), WindowPlacement{1, 0, 0, 1000, 700, true, false}},
        {"fullscreen kept with a bad size", with(base(0, 0, 0, 5, 5), "Window.Fullscreen", 1), fullscreen},
        {"size missing", {{"Window.Display", 0}, {"Window.Width", 800}}, defaults},
    };
    for (const Case& c : cases) {
        MemoryWindowSettings store;
        for (auto& [k, v] : c.stored) store.SetInt(k, v);
        EXPECT_EQ(LoadPlacement(store, displays), c.expected) << c.what;
    }
    // What is saved comes back unchanged.
    MemoryWindowSettings store;
    SavePlacement(store, onSecond);
    EXPECT_EQ(LoadPlacement(store, displays), onSecond);
}

TEST(WindowPlacement, DefaultShrinksToASmallMonitor) {
    // The limits are 921 x 540 in whole pixels. At 16:9 a height of 540 would need a width of 960,
    // so width is the tighter bound; the ratio gets a tolerance because whole pixels cannot hit it
    // exactly.
    WindowPlacement p = DefaultPlacement({{0, 0, 1024, 600}});
    EXPECT_LE(p.Width, 1024 * 9 / 10);
    EXPECT_LE(p.Height, 600 * 9 / 10);
    EXPECT_NEAR(float(p.Width) / float(p.Height), 16.0f / 9.0f, 0.01f);
}

} // namespace
} // namespace Engine

#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/picture/PictureSystem.h"

namespace Engine {
namespace {

TEST(SpriteRenderer, CarriedAcrossASceneLoadItKeepsBeingDrawn) {
    Runtime runtime;
    auto g = Graphics::CreateOffscreen(192, 108);
    PictureSystem picture(*g);
    SpritePtr dot = Sprite::FromBitmap(Bitmap(4, 4, {255, 255, 255, 255}));
    auto withCamera = [](Scene& s) {
        GameObject* c = s.CreateObject("Camera");
        c->SetTag("MainCamera");
        c->AddComponent<Camera>();
    };
    SceneManager::Register("First", [&](Scene& s) {
        withCamera(s);
        s.CreateObject("Stays")->AddComponent<SpriteRenderer>()->Sprite = dot;
        s.CreateObject("Carried")->AddComponent<SpriteRenderer>()->Sprite = dot;
    });
    // The second scene is built from the camera alone, so the single sprite counted after the
    // switch can only be the carried one.
    SceneManager::Register("Second", withCamera);
    SceneManager::LoadScene("First");
    runtime.RunFrames(1, 0.02f);
    EXPECT_EQ(picture.LastFrame().Sprites, 2);
    // Carried off once it is already drawn, as the player is between rooms.
    DontDestroyOnLoad(GameObject::Find("Carried"));
    SceneManager::LoadScene("Second");
    runtime.RunFrames(2, 0.02f);
    EXPECT_EQ(picture.LastFrame().Sprites, 1);
}

} // namespace
} // namespace Engine

namespace Engine {
namespace {

// Drawing the same sprite at the same size for several frames switches the
// software renderer to a copy made at that size; the picture must not change,
// and must follow the pixels when they are painted over.
TEST(Graphics, RepeatedScaledSpritesLookTheSameAndFollowRepaints) {
    auto g = Graphics::CreateOffscreen(384, 216); // scale 0.2
    auto pixels = std::make_shared<Bitmap>(2, 2);
    const Rgba8 colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    // Fills row by row: red and green on top, blue and yellow below. Index i matches the probe of
    // the same index.
    for (int i = 0; i < 4; ++i) pixels->Set(i % 2, i / 2, colours[i]);
    Sprite sprite(pixels, {0, 0, 2, 2});
    // Pixels are read before the frame is ended, and the same destination is used on each call, so
    // repeated calls present the renderer with an unchanged size.
    auto frame = [&](bool flip) {
        g->BeginFrame(Color::Black());
        g->DrawSprite(sprite, {100, 100, 1000, 500}, Color::White(), flip);
        Bitmap b = g->ReadPixels();
        g->EndFrame();
        return b;
    };
    // Output rectangle: (20, 20) to (220, 120); quadrant centres.
    const std::pair<int, int> probes[4] = {{70, 45}, {170, 45}, {70, 95}, {170, 95}};
    for (bool flip : {false, true}) {
        for (int f = 0; f < 4; ++f) {
            Bitmap b = frame(flip);
            for (int q = 0; q < 4; ++q) {
                // Flipping the lowest bit swaps left and right within a row: 0 with 1, 2 with 3.
                int source = flip ? (q ^ 1) : q;
                EXPECT_EQ(b.Get(probes[q].first, probes[q].second), colours[source])
                    << "frame " << f << " quadrant " << q << (flip ? " mirrored" : "");
            }
        }
    }
    // The sprite shares this bitmap, so painting it here must show in the next frame even after
    // the earlier unmirrored frames at the same size.
    pixels->Set(0, 0, {255, 255, 255, 255});
    EXPECT_EQ(frame(false).Get(70, 45), (Rgba8{255, 255, 255, 255}));
}

} // namespace
} // namespace Engine
