// A hook that throws: the engine logs it, disables that component and goes on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Probe.h"

using namespace Engine;
using CoreTest::CoreFixture;
using Strings = std::vector<std::string>;

namespace {

class ThrowingHookTest : public CoreFixture {};

/// Throws from the one hook it is told to, every time that hook runs.
class Bomb : public Component {
public:
    // The hook is given by name and matched in Blow. With foreign set, an int is thrown in place
    // of a std::exception.
    explicit Bomb(std::string hook, bool foreign = false) : hook(std::move(hook)), foreign(foreign) {}
    static const MessageTable& Messages() {
        static const auto table = MessageTable::Of<Bomb>({{"Poke", &Bomb::Poke}, {"Later", &Bomb::Later}});
        return table;
    }
    void Poke() { Blow("Poke"); }
    void Later() { Blow("Later"); }
    int updates = 0;

protected:
    void Awake() override {
        Blow("Awake");
        // Scheduled only in the "Later" case, so a call made through Invoke is tested as a source
        // of exceptions without adding calls to the other cases.
        if (hook == "Later") Invoke("Later", 0.01f);
    }
    void OnEnable() override { Blow("OnEnable"); }
    void Start() override { Blow("Start"); }
    void FixedUpdate() override { Blow("FixedUpdate"); }
    void Update() override {
        // Counted before the throw, so the call that fails is included in the number.
        ++updates;
        Blow("Update");
    }
    void LateUpdate() override { Blow("LateUpdate"); }
    void OnDisable() override { Blow("OnDisable"); }
    void OnDestroy() override { Blow("OnDestroy"); }

private:
    void Blow(const char* now) {
        // Compares the text and not the pointers, since the left side is a std::string. Hooks
        // other than the chosen one return here and do nothing.
        if (hook != now) return;
        if (foreign) throw 42;
        throw std::runtime_error(std::string("boom in ") + now);
    }
    std::string hook;
    bool foreign;
};

/// Counts its frames; it sits beside the bomb and must not notice it.
class Bystander : public Component {
public:
    int updates = 0, lateUpdates = 0;

protected:
    void Update() override { ++updates; }
    void LateUpdate() override { ++lateUpdates; }
};

// Builds the whole expected log line, so the tests pin down the hook, the component type, the
// object name and the reason together.
std::string Line(const std::string& hook, const std::string& what) {
    return hook + " of (anonymous namespace)::Bomb on Bomb threw (" + what + "); the component is disabled";
}

TEST_F(ThrowingHookTest, EveryHookThatThrowsIsLoggedOnceAndDisablesOnlyItsComponent) {
    // Covers frame hooks, a message and a delayed call; the two hooks run on the way out have
    // their own test below.
    for (const char* hook : {"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate", "Poke", "Later"}) {
        SCOPED_TRACE(hook);
        log.Clear();
        GameObject* o = scene().CreateObject("Bomb");
        auto* bomb = o->AddComponent<Bomb>(hook);
        auto* bystander = o->AddComponent<Bystander>();
        Frames(1);
        // Sent in every case, but it only throws when the chosen hook is "Poke".
        o->SendMessage("Poke");
        Frames(4);

        // Exactly one line is expected over five frames: after the first throw the component is
        // disabled, so Update, for example, is not called again to throw a second time.
        EXPECT_EQ(log.Lines(LogLevel::Error), (Strings{Line(hook, std::string("boom in ") + hook)}));
        EXPECT_FALSE(bomb->Enabled());
        EXPECT_FALSE(bomb->IsActiveAndEnabled());
        // The frame went on: the component after it kept its every frame.
        EXPECT_EQ(bystander->updates, 5);
        EXPECT_EQ(bystander->lateUpdates, 5);
        Destroy(o);
        Frames(1);
    }
}

TEST_F(ThrowingHookTest, AComponentDisabledByItsThrowGetsNoMoreFrames) {
    GameObject* o = scene().CreateObject("Bomb");
    auto* bomb = o->AddComponent<Bomb>("Update");
    Frames(3);
    // Three frames ran, but the first one threw and disabled the component.
    EXPECT_EQ(bomb->updates, 1);
    // It can be enabled again by whoever owns it, and throws again.
    bomb->SetEnabled(true);
    Frames(1);
    // Enabling brings one more update, which throws again; hence two updates and two error lines.
    EXPECT_EQ(bomb->updates, 2);
    EXPECT_EQ(log.Lines(LogLevel::Error).size(), 2u);
}

TEST_F(ThrowingHookTest, HooksOfTheWayOutThatThrowStillLetTheObjectGo) {
    for (const char* hook : {"OnDisable", "OnDestroy"}) {
        SCOPED_TRACE(hook);
        log.Clear();
        GameObject* o = scene().CreateObject("Bomb");
        o->AddComponent<Bomb>(hook);
        // The raw pointer may not be used once the object is destroyed, so the handle is what
        // tells whether it is gone.
        Handle<GameObject> handle(o);
        Frames(1);
        Destroy(o);
        Frames(1);
        // The throw must not interrupt destruction: the object has to be gone within the same
        // single frame.
        EXPECT_FALSE(handle.Get());
        EXPECT_EQ(log.Lines(LogLevel::Error), (Strings{Line(hook, std::string("boom in ") + hook)}));
    }
}

TEST_F(ThrowingHookTest, SomethingThrownThatIsNoStdExceptionIsCaughtToo) {
    scene().CreateObject("Bomb")->AddComponent<Bomb>("Start", true);
    Frames(2);
    // A thrown int has no what() text, so the log uses a fixed phrase as the reason.
    EXPECT_EQ(log.Lines(LogLevel::Error), (Strings{Line("Start", "an exception that is not a std::exception")}));
}

} // namespace
