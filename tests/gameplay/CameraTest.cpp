// The follow camera's limits and temporary targets, and the parallax layers.
#include <gtest/gtest.h>

#include "GameplayWorld.h"
#include "gameplay/Cameras.h"

using namespace Pups;

namespace {
struct CameraRig {
    Engine::Runtime runtime;
    FollowCamera* camera = nullptr;
    Engine::GameObject* target = nullptr;
    Engine::GameObject* other = nullptr;
    CameraRig() {
        runtime.SetHeadless(true);
        Engine::SceneManager::Register("Cam", [this](Engine::Scene& scene) {
            camera = scene.CreateObject("Camera")->AddComponent<FollowCamera>();
            target = scene.CreateObject("Target");
            other = scene.CreateObject("Chest");
            camera->Target = target;
        });
        Engine::SceneManager::LoadScene("Cam");
    }
    Engine::Vector3 At() const { return camera->GetTransform().Position(); }
    void Steps(int n) { runtime.RunFrames(n, Engine::Time::FixedDeltaTime()); }
};
} // namespace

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
    EXPECT_NEAR(r.At().x, 20 * 0.2f, 1e-4) << "a tenth of a second's worth at k = 10";
    r.Steps(100);
    EXPECT_NEAR(r.At().x, 20, 1e-3);
}

TEST(FollowCamera, ATemporaryTargetIsReachedOnceAndHeld) {
    CameraRig r;
    r.other->transform.SetPosition({30, 12, 0});
    int calls = 0;
    r.camera->PushTarget(r.other, [&] { ++calls; });
    r.Steps(5);
    EXPECT_LT(r.At().x, 15) << "slow toward a temporary target";
    r.Steps(600);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(r.camera->VolatileTargets.back().Reached);
    const Engine::Vector3 held = r.At();
    r.other->transform.SetPosition({80, 12, 0});
    r.Steps(100);
    EXPECT_NEAR(r.At().x, held.x, 0.2f) << "stays where the target was when reached";
    EXPECT_EQ(calls, 1);
    r.camera->PopTarget();
    r.target->transform.SetPosition({2, 8, 0});
    r.Steps(100);
    EXPECT_NEAR(r.At().x, 2, 0.01f) << "back to the player";
}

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
        far = b->AddComponent<ParallaxEffect>();
        scene.CreateObject("Second")->AddComponent<ParallaxCamera>();
    });
    Engine::SceneManager::LoadScene("Parallax");
    runtime.RunFrame(0.02f);
    EXPECT_EQ(ParallaxCamera::Instance, parallax) << "the first one wins";
    parallax->Place({0, 0, 0});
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
    EXPECT_NEAR(placed, 40 - 40 * 0.035f * 2, 1e-4);
    layer->Object().SetActive(false);
    EXPECT_EQ(parallax->ActiveObjects.count(layer), 0u);
    parallax->Place({100, 0, 0});
    EXPECT_FLOAT_EQ(layer->GetTransform().Position().x, placed) << "an inactive layer is left alone";
    layer->Object().SetActive(true);
    parallax->Place({100, 0, 0});
    EXPECT_NEAR(layer->GetTransform().Position().x, 40 + (100 - 40) * 0.035f * 2, 1e-4)
        << "measured from where it first appeared";
}

TEST(FollowCamera, WithoutATargetItKeepsItsLastDestination) {
    CameraRig r;
    r.target->transform.SetPosition({12, 9, 0});
    r.Steps(200);
    ASSERT_NEAR(r.At().x, 12, 1e-3);
    r.camera->Target = nullptr;
    r.Steps(10);
    EXPECT_NEAR(r.At().x, 12, 1e-3);
    EXPECT_NEAR(r.At().y, 9, 1e-3);
    r.camera->Immediate(); // nothing to jump to
    EXPECT_NEAR(r.At().x, 12, 1e-3);
}
