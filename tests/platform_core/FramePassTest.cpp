// Which components a frame's passes call, and in what order, as components
// are switched on and off around and during the passes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Probe.h"
#include "platform/core/Engine.h"

namespace CoreTest {
namespace {

using Engine::Component;
using Engine::GameObject;

// Notes each Update it gets as "<label>.Update".
class Noter : public Component {
public:
    std::string label;

protected:
    void Update() override { Journal().push_back(label + ".Update"); }
};

// In its first Update, switches `target` on or off.
class Toggler : public Noter {
public:
    Component* target = nullptr;
    bool turnOn = true;
    bool done = false;

protected:
    void Update() override {
        Noter::Update();
        if (done || !target) return;
        done = true;
        target->SetEnabled(turnOn);
    }
};

class FramePassTest : public CoreFixture {
protected:
    template <class T> T* Add(const std::string& label) {
        GameObject* o = scene().CreateObject(label);
        auto* c = o->AddComponent<T>();
        c->label = label;
        return c;
    }
};

TEST_F(FramePassTest, ComponentsSwitchedBackOnKeepTheirPlaceInTheOrder) {
    Noter* a = Add<Noter>("a");
    Add<Noter>("b");
    Noter* c = Add<Noter>("c");
    Frames(1);
    a->SetEnabled(false);
    c->Object().SetActive(false);
    Frames(1);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a.Update", "b.Update", "c.Update", "b.Update"}));
    c->Object().SetActive(true);
    a->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a.Update", "b.Update", "c.Update"}));
}

TEST_F(FramePassTest, SwitchingDuringAPassActsAsIfEveryComponentWereLookedAtInTurn) {
    // "p" comes before the toggler, "q" after it. One switched on behind the
    // walk waits for the next frame; one ahead of it gets this frame's call;
    // the walk neither skips nor repeats anybody around the change.
    struct Case {
        const char* name;
        bool targetIsP;
        bool turnOn;
        std::vector<std::string> firstFrame, secondFrame;
    };
    const std::vector<Case> cases{
        {"on behind", true, true, {"t.Update", "q.Update"}, {"p.Update", "t.Update", "q.Update"}},
        {"on ahead", false, true, {"p.Update", "t.Update", "q.Update"}, {"p.Update", "t.Update", "q.Update"}},
        {"off behind", true, false, {"p.Update", "t.Update", "q.Update"}, {"t.Update", "q.Update"}},
        {"off ahead", false, false, {"p.Update", "t.Update"}, {"p.Update", "t.Update"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Noter* p = Add<Noter>("p");
        auto* t = Add<Toggler>("t");
        Noter* q = Add<Noter>("q");
        Frames(1); // all started
        Noter* target = k.targetIsP ? p : q;
        target->SetEnabled(!k.turnOn);
        t->target = target;
        t->turnOn = k.turnOn;
        TakeJournal();
        Frames(1);
        EXPECT_EQ(TakeJournal(), k.firstFrame);
        Frames(1);
        EXPECT_EQ(TakeJournal(), k.secondFrame);
        for (Component* c : std::vector<Component*>{p, t, q}) Engine::Destroy(&c->Object());
        Frames(1);
        TakeJournal();
    }
}

TEST_F(FramePassTest, AnInactiveSubtreeIsLeftOutUntilItComesBack) {
    // A room's worth of components under one parent, switched off and on.
    GameObject* room = scene().CreateObject("room");
    std::vector<Probe*> probes;
    for (int i = 0; i < 50; ++i) probes.push_back(room->CreateChild("tile")->AddComponent<Probe>("tile"));
    Frames(2);
    room->SetActive(false);
    Frames(3);
    room->SetActive(true);
    Frames(1);
    for (Probe* p : probes) {
        EXPECT_EQ(p->updates, 3);
        EXPECT_EQ(p->lateUpdates, 3);
    }
}

} // namespace
} // namespace CoreTest
