/*
 * Checks the services a scene carries, the log, the random numbers and events. World and Body play
 * out the service contract: a Body signs up with its scene's World when enabled and leaves when
 * disabled, so the World has to outlive the scene's objects. Both report to a static journal,
 * which a test points at a list of its own and the fixture sets back to null.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../platform_services/TempFolder.h"
#include "Probe.h"

using namespace Engine;
using CoreTest::CoreFixture;
using Strings = std::vector<std::string>;

namespace {

/// A stand-in physics world: a per-scene registry with a step hook.
class World : public SceneService {
public:
    explicit World(Scene& s) : scene(&s) {}
    Scene* scene;
    std::vector<Handle<Component>> bodies;
    int steps = 0;
    float lastAlpha = -1;
    static inline Strings* journal = nullptr;

    ~World() override {
        if (journal) journal->push_back("World gone with " + std::to_string(bodies.size()) + " bodies");
    }
    void FixedStep(float dt) override {
        EXPECT_FLOAT_EQ(dt, Time::FixedDeltaTime());
        ++steps;
    }
    void Render(float alpha) override { lastAlpha = alpha; }
};

/// Plain service: no hooks.
struct Counter {
    int value = 0;
};

class Body : public Component {
protected:
    void OnEnable() override { GetScene().Service<World>().bodies.emplace_back(this); }
    void OnDisable() override {
        auto& b = GetScene().Service<World>().bodies;
        // The handle still gives this component while it is being disabled, so its entry can be
        // found by pointer. World's destructor then reports 0 bodies.
        std::erase_if(b, [this](auto& h) { return h.Get() == this; });
        if (World::journal) World::journal->push_back("Body left");
    }
};

class ServicesTest : public CoreFixture {
protected:
    // The journal is a local of the test body and is gone by now, while the runtime, a member of
    // the base fixture, is destroyed after this. A World that goes with it would otherwise write
    // into a dead list.
    ~ServicesTest() override { World::journal = nullptr; }
};

TEST_F(ServicesTest, EachSceneHasItsOwnServices) {
    SceneManager::Register("A", [](Scene& s) { s.CreateObject("a")->AddComponent<Body>(); });
    SceneManager::Register("B", [](Scene& s) {
        s.CreateObject("b1")->AddComponent<Body>();
        s.CreateObject("b2")->AddComponent<Body>();
    });
    SceneManager::LoadScene("A");
    SceneManager::LoadScene("B", LoadSceneMode::Additive);
    Scene& a = *SceneManager::GetSceneByName("A");
    Scene& b = *SceneManager::GetSceneByName("B");
    EXPECT_EQ(a.Service<World>().bodies.size(), 1u);
    EXPECT_EQ(b.Service<World>().bodies.size(), 2u);
    EXPECT_EQ(&a.Service<World>(), a.FindService<World>());
    EXPECT_EQ(a.Service<World>().scene, &a);
    // FindService just looks and gives null when there is none; Service creates the service on
    // first use, as the next line does for this scene alone.
    EXPECT_EQ(a.FindService<Counter>(), nullptr);
    a.Service<Counter>().value = 3;
    EXPECT_EQ(a.Service<Counter>().value, 3);
    EXPECT_EQ(b.FindService<Counter>(), nullptr);

    Frames(3, 0.03f); // 4 steps, a quarter... half step left
    // Three frames of 0.03 s make 0.09 s. Steps of 0.02 s fit four times, and the 0.01 s left is
    // half a step, hence the alpha of 0.5.
    EXPECT_EQ(a.Service<World>().steps, 4);
    EXPECT_EQ(b.Service<World>().steps, 4);
    EXPECT_NEAR(a.Service<World>().lastAlpha, 0.5f, 1e-3);

    Strings journal;
    World::journal = &journal;
    SceneManager::UnloadSceneAsync("B");
    Frames(1);
    EXPECT_EQ(journal, (Strings{"Body left", "Body left", "World gone with 0 bodies"}))
        << "objects go before the services they registered with";
}

TEST(LogTest, WritesLevelsToTheFileAndHooks) {
    // A folder of its own, so runs of this test side by side cannot write into one file.
    Testing::TempFolder folder("pups-core-log");
    const std::filesystem::path& dir = folder.Path();
    auto file = dir / "nested" / "game.log";
    LogCapture capture;
    ASSERT_TRUE(Log::SetFilePath(file));
    EXPECT_EQ(Log::FilePath(), file);
    Log::Message("hello");
    Log::Warning("careful");
    Log::Error("Impossibile trovare il portale Spawn");
    // Debug lines are off unless turned on.
    const bool debug = Log::DebugEnabled();
    // The setting is shared by the whole process, so its old value is saved above and put back
    // after the debug lines.
    Log::SetDebugEnabled(false);
    Log::Debug("not shown");
    Log::SetDebugEnabled(true);
    Log::Debug("BaseRoom10000014 at 0");
    Log::SetDebugEnabled(debug);
    // An empty path ends logging to the file, so the next message reaches the capture alone.
    Log::SetFilePath({});
    Log::Message("not in the file");

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[Message] hello\n[Warning] careful\n[Error] Impossibile trovare il portale Spawn\n"
                          "[Debug] BaseRoom10000014 at 0\n");
    EXPECT_EQ(capture.Lines(LogLevel::Error), (Strings{"Impossibile trovare il portale Spawn"}));
    // The four lines in the file plus the last message; the debug line written while debug was off
    // reaches neither.
    EXPECT_EQ(capture.Entries().size(), 5u);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "care"));
    EXPECT_FALSE(capture.Contains(LogLevel::Error, "care"));

    // A file that cannot be opened is reported, and logging goes on.
    EXPECT_FALSE(Log::SetFilePath(dir / "nested" / "game.log" / "under-a-file.log"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Cannot open the log file"));
    // After a failed open the path is empty, not the one that was asked for.
    EXPECT_TRUE(Log::FilePath().empty());
}

TEST(RandomTest, RangesAndSeeding) {
    Random::InitState(1234);
    std::vector<float> first;
    for (int i = 0; i < 20; ++i) first.push_back(Random::Value());
    Random::InitState(1234);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Value(), first[i]) << "same seed, same stream";

    std::map<int, int> seen;
    for (int i = 0; i < 2000; ++i) {
        // The whole-number range leaves out its upper end, giving -2 to 2, while the float range
        // below may return both ends.
        int v = Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        ++seen[v];
        float f = Random::Value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        float g = Random::Range(2.0f, 2.5f);
        ASSERT_GE(g, 2.0f);
        ASSERT_LE(g, 2.5f);
    }
    // With 2000 draws over five values, missing one by chance is next to impossible.
    EXPECT_EQ(seen.size(), 5u) << "every value of [min, max) comes up";
    EXPECT_EQ(Random::Range(4, 4), 4);
    // An empty or reversed range gives its first argument.
    EXPECT_EQ(Random::Range(5, 1), 5);
}

class Owner : public Component {};

TEST_F(ServicesTest, EventsCallListenersAndDropDeadOwners) {
    Event<int> scored;
    Strings calls;
    auto first = scored.AddListener([&](int v) { calls.push_back("first " + std::to_string(v)); });
    Owner* owner = scene().CreateObject("O")->AddComponent<Owner>();
    scored.AddListener(owner, [&](int v) { calls.push_back("owned " + std::to_string(v)); });
    // A listener that removes the first one while the event runs.
    scored.AddListener([&](int) { scored.RemoveListener(first); });
    scored.Invoke(1);
    scored.Invoke(2);
    // Listeners run in the order they were added, so the first is still called in the round that
    // removes it. The second round asks to remove it again, which does nothing.
    EXPECT_EQ(calls, (Strings{"first 1", "owned 1", "owned 2"}));

    Destroy(owner);
    // Destroy takes effect during a frame, so one has to run before the owner counts as gone.
    Frames(1);
    calls.clear();
    scored.Invoke(3);
    EXPECT_TRUE(calls.empty());
    // Of the three listeners one was removed and one went with its owner. The remover is left, and
    // it records no calls.
    EXPECT_EQ(scored.ListenerCount(), 1u) << "the dead owner's listener was dropped";
}

} // namespace
