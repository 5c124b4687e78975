/*
 * Runs the start-up components inside a headless engine whose frames the tests step, so that
 * timers, scene objects and real HTTP answers work together. The sign-in component's repeating
 * tick sends the API's queue once its reachability callback says yes, and tests switch that answer
 * through one flag of the fixture. Game time advances by frames, while answers from the backend
 * need real time.
 */
#include "OnlineHarness.h"

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"

using namespace OnlineTest;
using namespace Pups;

namespace {
// The process-wide components as the start-up scene creates them, in a
// headless engine whose frames the test runs.
class SignInSceneTest : public ::testing::Test {
protected:
    std::filesystem::path folder = FreshFolder("scene");
    Engine::LogCapture log;
    LocalBackend backend{folder};
    Engine::SettingsStore store{folder / "settings.db"};
    std::unique_ptr<VandrelApi> api;
    std::unique_ptr<Engine::Runtime> runtime;
    // Read by the IsReachable callback at each call, so a test goes online by setting it, with no
    // change to the component.
    bool online = false;

    SignInSceneTest() {
        VandrelApi::Settings settings = VandrelApi::DefaultSettings();
        settings.BaseAddress = backend.BaseAddress();
        settings.Store = &store;
        api = std::make_unique<VandrelApi>(settings);
        VandrelApi::UseInstance(api.get());
        runtime = std::make_unique<Engine::Runtime>();
        runtime->SetHeadless(true);
        Engine::MainThread::MarkCurrentAsMain();
    }
    // The runtime goes first because its components hold the API pointer, and the shared instance
    // is cleared before the API behind it is freed.
    ~SignInSceneTest() override {
        runtime.reset();
        VandrelApi::UseInstance(nullptr);
        api.reset();
        std::filesystem::remove_all(folder);
    }

    VandrelAuth* AddSignIn(Engine::Scene& scene) {
        VandrelAuth::Options options;
        options.DeviceId = "device-scene";
        options.Api = api.get();
        options.IsReachable = [this] { return online; };
        return scene.CreateObject("VandrelAuth")->AddComponent<VandrelAuth>(options);
    }

    // Frames of 0.1 s of game time until the condition holds (bounded).
    bool FramesUntil(const std::function<bool()>& done, int frames = 400) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            runtime->RunFrame(0.1f);
            // 400 frames pass 40 s of game time; the 5 ms pauses give the backend's answers at
            // least 2 s of real time to arrive.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
};
} // namespace

TEST_F(SignInSceneTest, TicksWaitOfflineAndDrainOnceOnline) {
    Engine::Scene& scene = Engine::SceneManager::CreateScene("IntroScene");
    scene.CreateObject("GameManager")->AddComponent<GameManager>(nullptr, &store);
    VandrelAuth* auth = AddSignIn(scene);
    ASSERT_EQ(VandrelAuth::Instance, auth);
    EXPECT_EQ(api->Auth, auth);

    api->UpdatePlayerInfo();
    runtime->RunFrames(35, 0.1f);
    // Offline for 3.5 s: the tick only rescheduled itself, nothing was sent.
    EXPECT_TRUE(auth->IsInvoking("TickBackground"));
    EXPECT_TRUE(backend.Requests().empty());
    // Two entries: the session announcement and the player update, both stored although nothing
    // could be sent.
    EXPECT_EQ(ReadQueue(store.GetString("api_background")).size(), 2u);

    online = true;
    ASSERT_TRUE(FramesUntil([&] { return api->PendingActions().empty(); }));
    EXPECT_EQ(backend.Show("device-scene")["players"].size(), 1u);
    // The chain goes on after a drain.
    ASSERT_TRUE(FramesUntil([&] { return auth->IsInvoking("TickBackground"); }));
}

TEST_F(SignInSceneTest, SecondStartUpSceneLeavesTheFirstInstancesInCharge) {
    Engine::Scene& first = Engine::SceneManager::CreateScene("IntroScene");
    auto* manager = first.CreateObject("GameManager")->AddComponent<GameManager>(nullptr, &store);
    VandrelAuth* auth = AddSignIn(first);

    Engine::Scene& again = Engine::SceneManager::CreateScene("IntroScene2");
    Engine::GameObject* secondManagerObject = again.CreateObject("GameManager");
    auto* secondManager = secondManagerObject->AddComponent<GameManager>(nullptr, &store);
    // A handle turns false once its component is destroyed, so it can be tested after the frame,
    // when a raw pointer would dangle.
    Engine::Handle<GameManager> secondManagerHandle(secondManager);
    Engine::Handle<VandrelAuth> secondAuth(AddSignIn(again));
    runtime->RunFrame(0.1f);

    EXPECT_EQ(GameManager::Singleton, manager);
    EXPECT_EQ(VandrelAuth::Instance, auth);
    EXPECT_EQ(api->Auth, auth);
    EXPECT_FALSE(secondManagerHandle);
    EXPECT_FALSE(secondAuth);
}
