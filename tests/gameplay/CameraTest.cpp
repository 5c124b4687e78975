// The follow camera's limits and temporary targets, and the parallax layers.
#include <gtest/gtest.h>

#include "GameplayWorld.h"
#include "gameplay/Cameras.h"
#include "platform/picture/Camera.h"

#include <algorithm>

using namespace Pups;

namespace {
// A headless scene with a follow camera, its usual target and a second object for temporary
// targets. There is no Engine::Camera on it, so tests that depend on the size of the view add one
// themselves.
struct CameraRig {
    Engine::Runtime runtime;
    FollowCamera* camera = nullptr;
    Engine::GameObject* target = nullptr;
    Engine::GameObject* other = nullptr;
    CameraRig() {
        runtime.SetHeadless(true);
        // The builder writes through this, so the rig must not move after construction. The three
        // pointers are set by the time the constructor returns.
        Engine::SceneManager::Register("Cam", [this](Engine::Scene& scene) {
            camera = scene.CreateObject("Camera")->AddComponent<FollowCamera>();
            target = scene.CreateObject("Target");
            other = scene.CreateObject("Chest");
            camera->Target = target;
        });
        Engine::SceneManager::LoadScene("Cam");
    }
    Engine::Vector3 At() const { return camera->GetTransform().Position(); }
    // Each frame lasts exactly one fixed step, 0.02 s by the numbers used below, so n frames stand
    // for n steps of the camera and 250 of them for five seconds.
    void Steps(int n) { runtime.RunFrames(n, Engine::Time::FixedDeltaTime()); }
};
} // namespace

// Bounds is read as lowest x, lowest y, highest x, highest y, and not as a position with a size:
// {10.24, 7, 40, 30} stops the camera at 40, 30. A highest value of 0 means no limit, which is why
// the target at 900, 800 is followed all the way.
TEST(FollowCamera, ClampsToItsBounds) {
    struct Case {
        Engine::Rect bounds;
        Engine::Vector3 target;
        Engine::Vector3 expect;
    };
    for (const Case c :
         {Case{{0, 7, 0, 0}, {-50, -50, 0}, {0, 7, -10}}, Case{{0, 7, 0, 0}, {900, 800, 0}, {900, 800, -10}},
          Case{{10.24f, 7, 40, 30}, {60, 50, 0}, {40, 30, -10}},
          Case{{10.24f, 7, 40, 30}, {20, 15, 0}, {20, 15, -10}}}) {
        CameraRig r;
        // The offset supplies the depth of -10 seen in the expected positions; the targets
        // themselves lie at depth 0.
        r.camera->Offset = {0, 0, -10};
        r.camera->Bounds = c.bounds;
        r.target->transform.SetPosition(c.target);
        r.camera->Immediate();
        EXPECT_EQ(r.At(), c.expect) << c.target.x << "," << c.target.y;
    }
}

TEST(FollowCamera, EasesTowardThePlayerEveryStep) {
    CameraRig r;
    r.target->transform.SetPosition({20, 10, 0});
    r.Steps(1);
    // One step closes a fifth of the gap, 10 * 0.02, so the camera moves from 0 to 4. At that rate
    // 101 steps leave 20 * 0.8^101, far below the tolerance used next.
    EXPECT_NEAR(r.At().x, 20 * 0.2f, 1e-4) << "a tenth of a second's worth at k = 10";
    r.Steps(100);
    EXPECT_NEAR(r.At().x, 20, 1e-3);
}

TEST(FollowCamera, ATemporaryTargetIsReachedOnceAndHeld) {
    CameraRig r;
    r.other->transform.SetPosition({30, 12, 0});
    int calls = 0;
    // PushTarget overrides the usual target until PopTarget, and the callback reports the arrival.
    r.camera->PushTarget(r.other, [&] { ++calls; });
    r.Steps(5);
    // At the ordinary rate five steps would cover 30 * (1 - 0.8^5), about 20 units, so staying
    // under 15 shows that the slower pace is in use.
    EXPECT_LT(r.At().x, 15) << "slow toward a temporary target";
    r.Steps(600);
    EXPECT_EQ(calls, 1);
    // The newest temporary target sits at the back of the list. Its Reached flag is what the rest
    // of the test leans on, hence the assert.
    ASSERT_TRUE(r.camera->VolatileTargets.back().Reached);
    const Engine::Vector3 held = r.At();
    // Moves the object after the camera has arrived. The camera must keep to the place it reached,
    // and the callback must not run a second time.
    r.other->transform.SetPosition({80, 12, 0});
    r.Steps(100);
    EXPECT_NEAR(r.At().x, held.x, 0.2f) << "stays where the target was when reached";
    EXPECT_EQ(calls, 1);
    r.camera->PopTarget();
    r.target->transform.SetPosition({2, 8, 0});
    r.Steps(100);
    EXPECT_NEAR(r.At().x, 2, 0.01f) << "back to the player";
}

// A layer's x is its start plus (camera x - start x) * 0.035 * ParallaxLayer. A layer number of 0
// cancels the shift, so that one stays put.
TEST(Parallax, LayersScrollAtTheirRate) {
    Engine::Runtime runtime;
    runtime.SetHeadless(true);
    ParallaxEffect *still = nullptr, *far = nullptr;
    ParallaxCamera* parallax = nullptr;
    Engine::SceneManager::Register("Parallax", [&](Engine::Scene& scene) {
        parallax = scene.CreateObject("Cam")->AddComponent<ParallaxCamera>();
        Engine::GameObject* a = scene.CreateObject("Still");
        a->transform.SetPosition({100, 5, 3});
        still = a->AddComponent<ParallaxEffect>();
        still->ParallaxLayer = 0;
        Engine::GameObject* b = scene.CreateObject("Far");
        b->transform.SetPosition({100, 5, 3});
        // The layer number is left at its default, and the positions expected below match a value
        // of 1.
        far = b->AddComponent<ParallaxEffect>();
        // A second camera, created later, must not take over Instance.
        scene.CreateObject("Second")->AddComponent<ParallaxCamera>();
    });
    Engine::SceneManager::LoadScene("Parallax");
    runtime.RunFrame(0.02f);
    EXPECT_EQ(ParallaxCamera::Instance, parallax) << "the first one wins";
    parallax->Place({0, 0, 0});
    // 100 + (0 - 100) * 0.035 = 96.5. With the camera at 10 the sum is 100 - 90 * 0.035 = 96.85,
    // so the layer drifts 0.35 for 10 units of camera travel.
    EXPECT_FLOAT_EQ(far->GetTransform().Position().x, 96.5f);
    EXPECT_FLOAT_EQ(still->GetTransform().Position().x, 100);
    parallax->Place({10, 0, 0});
    EXPECT_NEAR(far->GetTransform().Position().x, 96.85f, 1e-4);
    EXPECT_FLOAT_EQ(still->GetTransform().Position().x, 100);
    EXPECT_FLOAT_EQ(far->GetTransform().Position().y, 5);
}

TEST(Parallax, AnInactiveLayerLeavesTheSetAndRejoinsWhereItStarted) {
    Engine::Runtime runtime;
    runtime.SetHeadless(true);
    ParallaxEffect* layer = nullptr;
    ParallaxCamera* parallax = nullptr;
    Engine::SceneManager::Register("ParallaxToggle", [&](Engine::Scene& scene) {
        parallax = scene.CreateObject("Cam")->AddComponent<ParallaxCamera>();
        Engine::GameObject* o = scene.CreateObject("Hills");
        o->transform.SetPosition({40, 2, 0});
        layer = o->AddComponent<ParallaxEffect>();
        layer->ParallaxLayer = 2;
    });
    Engine::SceneManager::LoadScene("ParallaxToggle");
    runtime.RunFrame(0.02f);
    parallax->Place({0, 0, 0});
    const float placed = layer->GetTransform().Position().x;
    // Layer 2 doubles the rate: 40 - 2.8 = 37.2.
    EXPECT_NEAR(placed, 40 - 40 * 0.035f * 2, 1e-4);
    layer->Object().SetActive(false);
    // Deactivating takes the layer out of the camera's set at once, with no frame in between, so
    // the next Place passes it by.
    EXPECT_EQ(parallax->ActiveObjects.count(layer), 0u);
    parallax->Place({100, 0, 0});
    EXPECT_FLOAT_EQ(layer->GetTransform().Position().x, placed) << "an inactive layer is left alone";
    layer->Object().SetActive(true);
    parallax->Place({100, 0, 0});
    // The start is still 40, giving 40 + 60 * 0.07 = 44.2. Had it been measured again from the
    // 37.2 where the layer was left, the result would be about 41.6.
    EXPECT_NEAR(layer->GetTransform().Position().x, 40 + (100 - 40) * 0.035f * 2, 1e-4)
        << "measured from where it first appeared";
}

TEST(FollowCamera, WithoutATargetItKeepsItsLastDestination) {
    CameraRig r;
    r.target->transform.SetPosition({12, 9, 0});
    r.Steps(200);
    ASSERT_NEAR(r.At().x, 12, 1e-3);
    // With no target the camera goes on easing toward the last destination it had. The 200 steps
    // before have already brought it there, so standing still is the right outcome.
    r.camera->Target = nullptr;
    r.Steps(10);
    EXPECT_NEAR(r.At().x, 12, 1e-3);
    EXPECT_NEAR(r.At().y, 9, 1e-3);
    r.camera->Immediate(); // nothing to jump to
    EXPECT_NEAR(r.At().x, 12, 1e-3);
}

// Runs the real puppy and camera together and checks the view after each of 600 steps. The three
// cases strain it downward, sideways and upward.
TEST(FollowCamera, ThePuppyStaysOnScreenInLongFallsAndHardPushes) {
    struct Case {
        const char* what;
        Engine::Vector3 from;
        Engine::Vector2 push;
    };
    for (const Case c : {Case{"a fall of sixty tiles", {0, 300, 0}, {}},
                         Case{"a knock-back and a run together", {0, 2.1f, 0}, {70, 0}},
                         Case{"a stomp's bounce, twice over", {0, 2.1f, 0}, {0, 140}}}) {
        // Room for a long run: the side walls go.
        Testing::GameplayWorld w([](Engine::Scene& scene) {
            for (const char* wall : {"LeftWall", "RightWall"}) Engine::Destroy(scene.Find(wall));
        });
        auto* follow = FollowCamera::Main();
        auto* camera = follow->GetComponent<Engine::Camera>();
        ASSERT_NE(camera, nullptr);
        w.player->WarpTo(c.from);
        // Puts the camera on the puppy after the warp; otherwise the first step would find it
        // still easing over from the old place. The push comes afterwards, so the camera has no
        // head start on it.
        follow->Immediate();
        w.player->AddExternalForce(c.push);
        float fastestFall = 0;
        for (int step = 0; step < 600; ++step) {
            w.Frames(1);
            const Engine::Vector3 cam = follow->GetTransform().Position();
            // Rebuilds the visible rectangle from the camera's position and size, so the check is
            // made in world units and needs no drawing.
            const Engine::Rect view = Engine::OrthoProjection{{cam.x, cam.y}, camera->OrthographicSize}.VisibleWorld();
            const Engine::Vector3 p = w.Position();
            // The sprite reaches about 2.3 units from the puppy's middle.
            ASSERT_TRUE(p.x - 2.3f > view.x && p.x + 2.3f < view.x + view.width && p.y - 2.3f > view.y &&
                        p.y + 2.3f < view.y + view.height)
                << c.what << ", step " << step << ": puppy at " << p.x << "," << p.y << ", camera at " << cam.x << ","
                << cam.y;
            // Downward speed is negative, so it is negated and the largest value is kept. Starting
            // at 0 leaves upward motion out.
            fastestFall = std::max(fastestFall, -w.player->PhyMovement.y);
        }
        EXPECT_LE(fastestFall, w.player->MaxFallSpeed + 1e-3f) << c.what;
        // The long drop alone has to reach the top speed; the other two cases start near the
        // ground and are held just to the upper limit.
        if (c.from.y > 100) {
            EXPECT_GT(fastestFall, w.player->MaxFallSpeed - 1e-3f) << c.what << ": falls at the top speed";
        }
        // Being grounded at the end means the steps covered the whole movement, landing included.
        EXPECT_TRUE(w.player->CharacterController->IsGrounded()) << c.what;
    }
}

TEST(FollowCamera, ATargetFasterThanTheEaseIsKeptInsideTheView) {
    CameraRig r;
    auto* camera = r.camera->Object().AddComponent<Engine::Camera>();
    camera->OrthographicSize = 11;
    r.camera->Immediate();
    // 100 units a second upward: the ease alone would trail 10 units behind.
    for (int step = 1; step <= 40; ++step) {
        // Two units a step, from 9 at the first to 87 at the fortieth.
        r.target->transform.SetPosition({0, 7 + 2.0f * static_cast<float>(step), 0});
        r.Steps(1);
        const float behind = r.target->transform.Position().y - r.At().y;
        // The size is half the height of the view, so the upper edge lies 11 above the camera and
        // KeepInView is the margin the target keeps from it. A margin of 3, for instance, would
        // allow a lag of 8.
        ASSERT_LE(behind, 11 - r.camera->KeepInView + 1e-3f) << "step " << step;
    }
    // Within the margin the camera eases as before.
    r.Steps(60);
    EXPECT_NEAR(r.At().y, r.target->transform.Position().y, 0.01f);
}

TEST(FollowCamera, TheViewStaysInsideItsRoomAndCentresWhereTheRoomIsSmaller) {
    // View of size 10: 20 units tall, 35.6 wide at 16:9.
    struct Case {
        const char* name;
        Engine::Rect room;
        Engine::Vector3 target;
        Engine::Vector2 expect;
    };
    // Half the view is 10 high and 17.7778 wide. Near the left edge that gives 0 + 17.7778. In the
    // tall room 200 - 10 = 190 along y, while its width of 20 is less than 35.6, so x is centred
    // at -5 + 10 = 5. Unlike Bounds, the room's last two numbers are a size.
    const Case cases[] = {
        {"smaller both ways: centred", {0, 0, 30, 15}, {2, 2, 0}, {15, 7.5f}},
        {"wider: follows along x, centred in y", {0, 0, 100, 15}, {50, 2, 0}, {50, 7.5f}},
        {"wider, near its left edge", {0, 0, 100, 15}, {3, 2, 0}, {17.7778f, 7.5f}},
        {"taller, near its top", {-5, 0, 20, 200}, {0, 199, 0}, {5, 190}},
        {"large: free inside", {0, 0, 100, 100}, {50, 50, 0}, {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRig r;
        r.camera->Object().AddComponent<Engine::Camera>()->OrthographicSize = 10;
        r.camera->Offset = {0, 0, -10};
        // Very low minimums and no maximums, so the room is the one limit that can act here.
        r.camera->Bounds = {-1000, -1000, 0, 0};
        r.camera->RoomArea = c.room;
        r.target->transform.SetPosition(c.target);
        r.camera->Immediate();
        EXPECT_NEAR(r.At().x, c.expect.x, 1e-3);
        EXPECT_NEAR(r.At().y, c.expect.y, 1e-3);
    }
}

TEST(FollowCamera, LooksAheadWhereThePuppyRunsAndKeepsTheSideWhenItStops) {
    CameraRig r;
    r.camera->LookAhead = 12;
    r.camera->Offset = {0, 0, -10};
    // Moves the target and steps the camera in turn, so each step sees a small displacement: at
    // speed 20 that is 0.4 units. The rig sets no facing, so the side can come from this movement
    // alone.
    auto run = [&](float speed, int steps) {
        for (int i = 0; i < steps; ++i) {
            Engine::Vector3 p = r.target->transform.Position();
            p.x += speed * Engine::Time::FixedDeltaTime();
            r.target->transform.SetPosition(p);
            r.Steps(1);
        }
    };
    run(20, 250);
    EXPECT_NEAR(r.camera->LookAheadNow(), 12, 0.1f) << "ahead to the right after five seconds of running";
    // The margin is 10 and not 12 because the easing trails a target at this speed by roughly 1.6
    // units.
    EXPECT_GT(r.At().x, r.target->transform.Position().x + 10);
    run(0, 250);
    EXPECT_NEAR(r.camera->LookAheadNow(), 12, 0.1f) << "standing still keeps the side";
    run(0.5f, 100);
    EXPECT_NEAR(r.camera->LookAheadNow(), 12, 0.1f) << "a nudge does not swing it";
    // Half a second of running the other way catches the swing midway, strictly between the two
    // sides.
    run(-20, 25);
    const float swinging = r.camera->LookAheadNow();
    EXPECT_LT(swinging, 12);
    EXPECT_GT(swinging, -12) << "turning swings over gradually, not in one step";
    run(-20, 400);
    EXPECT_NEAR(r.camera->LookAheadNow(), -12, 0.1f);
    // Jumping also clears the look-ahead, so a side left over from the last run does not shift the
    // first view.
    r.camera->Immediate();
    EXPECT_EQ(r.camera->LookAheadNow(), 0) << "a new room starts centred on the puppy";
}
