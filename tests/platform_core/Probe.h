#pragma once

#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace CoreTest {

/// Every hook a Probe sees, as "<name>.<Hook>", in the order they ran.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

/// Records its lifecycle hooks under a name of its own.
class Probe : public Engine::Component {
public:
    explicit Probe(std::string label) : label(std::move(label)) {}
    std::string label;
    int updates = 0, fixedUpdates = 0, lateUpdates = 0;

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { ++fixedUpdates; }
    void Update() override { ++updates; }
    void LateUpdate() override { ++lateUpdates; }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* hook) { Journal().push_back(label + "." + hook); }
};

/// A runtime per test, with a quiet, capturing log and an empty journal.
class CoreFixture : public ::testing::Test {
protected:
    CoreFixture() { Journal().clear(); }
    ~CoreFixture() override { Journal().clear(); }

    Engine::LogCapture log;
    Engine::Runtime runtime;
    Engine::Scene& scene() { return Engine::SceneManager::GetActiveScene(); }
    void Frames(int n, float dt = 0.02f) { runtime.RunFrames(n, dt); }
    std::vector<std::string> TakeJournal() {
        auto out = Journal();
        Journal().clear();
        return out;
    }
};

} // namespace CoreTest
