/*
 * Stress-tests the component lifecycle by letting components create, destroy, move, toggle and
 * message objects at random while the frame loop runs. A component counts its own hooks and checks
 * them on the spot, so a broken rule fails inside the hook where it shows. The test drives 300
 * frames, looks over the whole tree after each one and stirs it again from outside. Totals are
 * kept in statics and in a map owned by the test, because they have to be compared after the
 * runtime and its components are gone.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "Probe.h"

using namespace Engine;
using CoreTest::CoreFixture;

namespace {

/// Keeps count of its own hooks and does random damage to the tree from its
/// Update and its message handler, to shake the lifecycle rules loose.
class Chaos : public Component {
public:
    // Shared by all instances and owned by the test body. Both pointers have to be set before the
    // first component updates or is destroyed, since the hooks dereference them unchecked.
    static inline std::mt19937* rng = nullptr;
    static inline std::map<int, int>* destroyCalls = nullptr;
    // Construction raises the first counter and Awake the second, so their difference is the
    // number of components that never woke.
    static inline int made = 0, woken = 0;
    const int id = ++made;
    int awakes = 0, enables = 0, disables = 0, starts = 0;

    static const MessageTable& Messages() {
        static const auto table = MessageTable::Of<Chaos>({{"Shake", &Chaos::Shake}});
        return table;
    }
    void Shake() { Mess(); }

protected:
    void Awake() override {
        ++awakes;
        ++woken;
    }
    void OnEnable() override {
        ++enables;
        // Inside OnEnable the difference has to be exactly 1: a second enable without a disable
        // between them would make it 2.
        EXPECT_EQ(enables - disables, 1) << "OnEnable twice without OnDisable";
    }
    void OnDisable() override {
        ++disables;
        EXPECT_EQ(enables, disables) << "OnDisable without OnEnable";
    }
    void Start() override {
        ++starts;
        EXPECT_EQ(starts, 1);
        EXPECT_TRUE(IsActiveAndEnabled());
    }
    void Update() override {
        EXPECT_TRUE(IsActiveAndEnabled());
        EXPECT_EQ(starts, 1) << "updated before Start";
        if ((*rng)() % 4 == 0) Mess();
    }
    void OnDestroy() override {
        EXPECT_EQ(awakes, 1);
        EXPECT_EQ(enables, disables) << "destroyed while still enabled";
        ++(*destroyCalls)[id];
    }

private:
    void Mess() {
        // The pointers are gathered first because the actions below add, move and destroy objects,
        // which must not happen during the walk over the scene.
        std::vector<GameObject*> all;
        GetScene().ForEachObject([&](GameObject& o) { all.push_back(&o); });
        if (all.empty()) return;
        GameObject* target = all[(*rng)() % all.size()];
        // Four of the eleven draws (2, 8, 9 and 10) add components, which offsets the draws that
        // destroy.
        switch ((*rng)() % 11) {
        case 0: Destroy(target); break;
        case 1: target->SetActive(!target->ActiveSelf()); break;
        case 2: target->CreateChild("Spawn")->AddComponent<Chaos>(); break;
        // The new parent comes from the same list, so it can be the target itself or one of its
        // descendants, and SetParent has to cope with that.
        case 3: target->SetParent(all[(*rng)() % all.size()]); break;
        case 4: target->SetParent(nullptr); break;
        case 5:
            if (auto* c = target->GetComponent<Chaos>()) c->SetEnabled(!c->Enabled());
            break;
        case 6:
            if (auto* c = target->GetComponent<Chaos>()) Destroy(c);
            break;
        // This can re-enter Mess through Shake, so changes to the tree nest inside one another.
        case 7: target->BroadcastMessage("Shake"); break;
        case 8:
        case 9: Instantiate("Nest", target); break;
        case 10: target->CreateChild("Spawn")->AddComponent<Chaos>(); break;
        }
    }
};

TEST(StressTest, RandomTreeSurgeryKeepsTheLifecycleRules) {
    std::mt19937 rng(20261223);
    std::map<int, int> destroyCalls;
    // The counts are static; start from zero so a repeated run checks only its own components.
    Chaos::made = 0;
    Chaos::woken = 0;
    Chaos::rng = &rng;
    Chaos::destroyCalls = &destroyCalls;
    {
        // Declared before the runtime so that it is destroyed after it and still captures what
        // teardown logs.
        LogCapture quiet;
        Runtime runtime;
        Templates::Register("Nest", [](GameObject& root) {
            root.AddComponent<Chaos>();
            root.CreateChild("Egg")->AddComponent<Chaos>();
        });
        Scene& scene = SceneManager::GetActiveScene();
        for (int i = 0; i < 20; ++i) scene.CreateObject("Root")->AddComponent<Chaos>();
        for (int frame = 0; frame < 300; ++frame) {
            runtime.RunFrame(0.02f);
            std::vector<GameObject*> now;
            scene.ForEachObject([&](GameObject& o) { now.push_back(&o); });
            for (GameObject* o : now) {
                EXPECT_FALSE(o->IsDestroying()) << "a destroyed object outlived its frame";
                for (auto* c : o->GetComponents<Chaos>())
                    EXPECT_EQ(c->IsActiveAndEnabled(), c->Enabled() && o->ActiveInHierarchy());
            }
            // Wake something up and shake a subtree from outside, so the churn goes on.
            if (!now.empty()) {
                now[rng() % now.size()]->SetActive(true);
                now[rng() % now.size()]->BroadcastMessage("Shake");
            }
            // The population is kept between bounds: under 5 objects ten roots are added, over 400
            // all roots are destroyed.
            if (now.size() < 5)
                for (int i = 0; i < 10; ++i) scene.CreateObject("Root")->AddComponent<Chaos>();
            if (now.size() > 400)
                for (GameObject* r : scene.RootObjects()) Destroy(r);
        }
    }
    // The runtime is gone: every component that woke was destroyed exactly once.
    EXPECT_GT(Chaos::made, Chaos::woken) << "some were made under inactive parents and never woke";
    // The map has one entry per destroyed id, so equal sizes plus a count of 1 in each entry mean
    // nothing that woke was missed or destroyed twice.
    EXPECT_EQ(static_cast<int>(destroyCalls.size()), Chaos::woken);
    for (auto& [id, calls] : destroyCalls) EXPECT_EQ(calls, 1) << "component " << id;
    Chaos::rng = nullptr;
    Chaos::destroyCalls = nullptr;
}

} // namespace
