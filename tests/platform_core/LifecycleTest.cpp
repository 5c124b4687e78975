/*
 * Pins down when the engine wakes, starts, updates, disables and destroys components, and how time
 * drives its frames. Probe components write their hooks to a journal, Frames steps the runtime,
 * and TakeJournal hands over the entries and empties the journal, so each expectation covers only
 * what happened since the last take. Small components beside the tests act from inside a hook,
 * where order matters most. Later tests cover templates, lookups, the order of phases within a
 * frame, and the clock.
 */
#include <gtest/gtest.h>

#include "Probe.h"

using namespace Engine;
using CoreTest::CoreFixture;
using CoreTest::Probe;
using Strings = std::vector<std::string>;

namespace {

class LifecycleTest : public CoreFixture {};

/// Records what it saw of the frame when Start ran.
class StartWatcher : public Component {
public:
    // The -1 values mark a Start that never ran, so that case cannot pass for the 0 the test
    // expects.
    int updatesBeforeStart = -1, fixedBeforeStart = -1, updates = 0, fixed = 0;

protected:
    void Start() override {
        updatesBeforeStart = updates;
        fixedBeforeStart = fixed;
    }
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixed; }
};

TEST_F(LifecycleTest, HooksRunInDocumentedOrderOverALife) {
    GameObject* o = scene().CreateObject("A");
    auto* p = o->AddComponent<Probe>("a");
    EXPECT_EQ(TakeJournal(), (Strings{"a.Awake", "a.OnEnable"}));

    Frames(1);
    EXPECT_EQ(TakeJournal(), (Strings{"a.Start"}));
    // Probe counts its update calls instead of writing them to the journal, which is why the
    // journal shows only Start for this frame.
    EXPECT_EQ(p->fixedUpdates, 1);
    EXPECT_EQ(p->updates, 1);
    EXPECT_EQ(p->lateUpdates, 1);

    p->SetEnabled(false);
    p->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Strings{"a.OnDisable", "a.OnEnable"})); // Start only once

    Destroy(o);
    EXPECT_TRUE(TakeJournal().empty()) << "destruction waits for the end of the frame";
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Strings{"a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, StartRunsBeforeTheFirstPhysicsStepAndUpdate) {
    auto* w = scene().CreateObject("W")->AddComponent<StartWatcher>();
    // At a step of 0.02 s, a frame of 0.05 s holds two whole steps and leaves 0.01 s over.
    Frames(1, 0.05f); // two physics steps in the first frame
    EXPECT_EQ(w->fixedBeforeStart, 0);
    EXPECT_EQ(w->updatesBeforeStart, 0);
    EXPECT_EQ(w->fixed, 2);
    EXPECT_EQ(w->updates, 1);
}

TEST_F(LifecycleTest, DisabledComponentAwakesButNeitherEnablesNorUpdates) {
    GameObject* o = scene().CreateObject("A");
    {
        // Waking is held back until this scope closes, so the component is already disabled by
        // then. Without the scope, AddComponent would wake and enable it at once, and the journal
        // would also show OnEnable and OnDisable.
        BuildScope build;
        o->AddComponent<Probe>("a")->SetEnabled(false);
    }
    auto* p = o->GetComponent<Probe>();
    Frames(2);
    EXPECT_EQ(TakeJournal(), (Strings{"a.Awake"}));
    EXPECT_EQ(p->updates, 0);

    p->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Strings{"a.OnEnable", "a.Start"}));
    EXPECT_EQ(p->updates, 1);

    // Destroying a never-started, disabled component still calls OnDestroy once.
    p->SetEnabled(false);
    // Drops the OnDisable just caused. The component is now disabled, so destroying it must not
    // bring a second one.
    TakeJournal();
    Destroy(p);
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Strings{"a.OnDestroy"}));
}

TEST_F(LifecycleTest, ActivationCascadesThroughTheSubtree) {
    GameObject* root = scene().CreateObject("Root");
    GameObject* child = root->CreateChild("Child");
    GameObject* grandchild = child->CreateChild("Grandchild");
    GameObject* sleeper = root->CreateChild("Sleeper");
    sleeper->SetActive(false);
    root->AddComponent<Probe>("root");
    child->AddComponent<Probe>("child");
    grandchild->AddComponent<Probe>("grand");
    sleeper->AddComponent<Probe>("sleeper");
    EXPECT_EQ(TakeJournal(), (Strings{"root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable", "grand.Awake",
                                      "grand.OnEnable"}))
        << "a component of an inactive object does not wake";

    // One switch at the top reaches every active descendant at once, parents before children. The
    // sleeper has never woken, so it has nothing to disable.
    root->SetActive(false);
    EXPECT_EQ(TakeJournal(), (Strings{"root.OnDisable", "child.OnDisable", "grand.OnDisable"}));
    // ActiveInHierarchy takes the ancestors into account, while ActiveSelf reports only the
    // object's own switch, so the two differ here.
    EXPECT_FALSE(grandchild->ActiveInHierarchy());
    EXPECT_TRUE(grandchild->ActiveSelf());

    // Waking the sleeper under an inactive parent changes nothing yet.
    sleeper->SetActive(true);
    EXPECT_TRUE(TakeJournal().empty());

    // The first three have woken before and get only OnEnable. The sleeper is now active in the
    // whole hierarchy for the first time, so its delayed Awake comes here, just before its
    // OnEnable.
    root->SetActive(true);
    EXPECT_EQ(TakeJournal(),
              (Strings{"root.OnEnable", "child.OnEnable", "grand.OnEnable", "sleeper.Awake", "sleeper.OnEnable"}));

    // A child switched off by itself stays off when its parent comes back.
    child->SetActive(false);
    // The child's branch is already disabled, so switching the root off gives it no second
    // OnDisable, and switching the root on gives it no OnEnable.
    root->SetActive(false);
    root->SetActive(true);
    EXPECT_EQ(TakeJournal(), (Strings{"child.OnDisable", "grand.OnDisable", "root.OnDisable", "sleeper.OnDisable",
                                      "root.OnEnable", "sleeper.OnEnable"}));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDisables) {
    GameObject* off = scene().CreateObject("Off");
    off->SetActive(false);
    GameObject* mover = scene().CreateObject("Mover");
    mover->AddComponent<Probe>("m");
    TakeJournal();
    // The new parent takes effect inside the call: no frame runs between SetParent and the journal
    // check, in either direction.
    mover->SetParent(off);
    EXPECT_EQ(TakeJournal(), (Strings{"m.OnDisable"}));
    mover->SetParent(nullptr);
    EXPECT_EQ(TakeJournal(), (Strings{"m.OnEnable"}));
}

TEST_F(LifecycleTest, DestructionIsDeferredAndHandlesEmptyAfterwards) {
    GameObject* parent = scene().CreateObject("Parent");
    GameObject* child = parent->CreateChild("Child");
    parent->AddComponent<Probe>("p");
    auto* c = child->AddComponent<Probe>("c");
    Handle<GameObject> hp = parent, hc = child;
    Handle<Probe> hcomp = c;
    Frames(1);
    TakeJournal();

    Destroy(parent);
    // Repeated and overlapping requests must fold into one. The journal after the frame shows a
    // single OnDisable and a single OnDestroy for each component, with both OnDisable calls before
    // the first OnDestroy.
    Destroy(parent); // again
    Destroy(child);  // a child of something already going
    Destroy(c);
    EXPECT_TRUE(parent->IsDestroying());
    EXPECT_TRUE(c->IsDestroying());
    EXPECT_EQ(hp.Get(), parent) << "still there until the end of the frame";
    // Lookups by name also still see an object that is waiting to be destroyed.
    EXPECT_EQ(scene().Find("Child"), child);

    Frames(1);
    EXPECT_FALSE(hp);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hcomp);
    EXPECT_TRUE(hp == nullptr);
    EXPECT_FALSE(hp.IsNone()) << "gone is not the same as never set";
    EXPECT_EQ(scene().Find("Parent"), nullptr);
    EXPECT_EQ(TakeJournal(), (Strings{"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}));

    // The freed slot serves a new object without reviving the old handles.
    GameObject* fresh = scene().CreateObject("Fresh");
    Handle<GameObject> hf = fresh;
    EXPECT_FALSE(hp);
    EXPECT_FALSE(hc);
    EXPECT_EQ(hf.Get(), fresh);
    EXPECT_TRUE(Handle<GameObject>().IsNone());
    EXPECT_FALSE(Handle<GameObject>());
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
    GameObject* o = scene().CreateObject("O");
    auto* a = o->AddComponent<Probe>("a");
    o->AddComponent<Probe>("b");
    TakeJournal();
    // No frame has run yet, so "a" has not started. It still gets its Start in the very frame that
    // removes it at the end.
    Destroy(a);
    EXPECT_EQ(o->GetComponents<Probe>().size(), 2u);
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Strings{"a.Start", "b.Start", "a.OnDisable", "a.OnDestroy"}))
        << "a component marked for destruction lives on to the end of the frame";
    ASSERT_EQ(o->GetComponents<Probe>().size(), 1u);
    EXPECT_EQ(o->GetComponent<Probe>()->label, "b");
}

TEST_F(LifecycleTest, DelayedDestroyUsesGameTime) {
    GameObject* o = scene().CreateObject("O");
    Handle<GameObject> h = o;
    Destroy(o, 0.1f);
    // Four frames reach 0.08 s, short of the 0.1 s delay. The ten frames at scale 0 add nothing,
    // so the single frame after them reaches 0.10 s and the object goes.
    Frames(4); // 0.08 s
    EXPECT_TRUE(h);
    Time::SetTimeScale(0);
    Frames(10);
    EXPECT_TRUE(h) << "time scale 0 holds a delayed destroy";
    Time::SetTimeScale(1);
    Frames(1);
    EXPECT_FALSE(h);
}

/// Destroys itself and spawns another object from inside OnDestroy.
class Chain : public Component {
public:
    int depth = 0;

protected:
    void OnDestroy() override {
        // The limit ends the chain, since each destruction queues another. "First" has depth 0 and
        // leads to objects of depth 1, 2 and 3; the last makes nothing, so four objects must go
        // within one frame.
        if (depth < 3) {
            auto* next = GetScene().CreateObject("Next")->AddComponent<Chain>();
            next->depth = depth + 1;
            Destroy(&next->Object());
        }
    }
};

TEST_F(LifecycleTest, DestructionQueuedByOnDestroyHappensInTheSameFrame) {
    Destroy(&scene().CreateObject("First")->AddComponent<Chain>()->Object());
    Frames(1);
    EXPECT_EQ(scene().RootObjects().size(), 0u);
}

/// Adds a Probe to a new object in its first Update.
class Spawner : public Component {
public:
    Probe* spawned = nullptr;

protected:
    void Update() override {
        // The check makes this happen once. Waking happens inside AddComponent, in the middle of
        // the update pass, whereas Start and the update calls wait for the next frame.
        if (!spawned) spawned = GetScene().CreateObject("Spawned")->AddComponent<Probe>("s");
    }
};

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    auto* sp = scene().CreateObject("Spawner")->AddComponent<Spawner>();
    Frames(1);
    ASSERT_NE(sp->spawned, nullptr);
    EXPECT_EQ(sp->spawned->updates, 0);
    EXPECT_EQ(sp->spawned->lateUpdates, 0);
    EXPECT_EQ(TakeJournal(), (Strings{"s.Awake", "s.OnEnable"}));
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Strings{"s.Start"}));
    EXPECT_EQ(sp->spawned->updates, 1);
}

// Copies its value when it wakes, so a test can tell the cases apart: 7 means the builder's
// assignment came first, 1 means the component woke too early, and -1 means it never woke.
class Speed : public Component {
public:
    float value = 1;
    float seenInAwake = -1;

protected:
    void Awake() override { seenInAwake = value; }
};

TEST_F(LifecycleTest, TemplatesBuildWholeTreesBeforeWaking) {
    // The builder gets the new root and fills it before anything in the tree wakes, so it may set
    // fields after adding a component, as it does with value.
    Templates::Register("Boar", [](GameObject& root) {
        root.AddComponent<Speed>()->value = 7;
        GameObject* head = root.CreateChild("Head");
        head->AddComponent<Probe>("head");
        head->SetTag("Enemy");
    });
    GameObject* room = scene().CreateObject("Room");
    room->transform.SetPosition({10, 0, 0});
    // The position is in world space. The room stands at x = 10, so x = 12 becomes a local x of 2.
    GameObject* boar = Instantiate("Boar", room, {12, 3, 0});
    ASSERT_NE(boar, nullptr);
    EXPECT_EQ(boar->Name(), "Boar");
    EXPECT_EQ(boar->Parent(), room);
    EXPECT_EQ(boar->transform.Position(), Vector3(12, 3, 0));
    EXPECT_EQ(boar->transform.LocalPosition(), Vector3(2, 3, 0));
    EXPECT_EQ(boar->GetComponent<Speed>()->seenInAwake, 7) << "fields set by the builder are there in Awake";
    EXPECT_EQ(TakeJournal(), (Strings{"head.Awake", "head.OnEnable"}));
    EXPECT_EQ(GameObject::FindWithTag("Enemy"), boar->FindChild("Head"));

    EXPECT_EQ(Instantiate("Nope"), nullptr);
    EXPECT_EQ(log.Lines(LogLevel::Error), (Strings{"Instantiate: no template named Nope"}));
    EXPECT_EQ(Instantiate(Prefab{}), nullptr);
}

/// Instantiates a template from its own Awake, as spawners do.
class Nest : public Component {
public:
    GameObject* made = nullptr;

protected:
    // Runs while the outer template is being woken, so a second template is built and woken inside
    // the waking of the first.
    void Awake() override { made = Instantiate("Egg", &Object()); }
};

TEST_F(LifecycleTest, TemplatesInstantiatedWhileWakingWakeToo) {
    Templates::Register("Egg", [](GameObject& root) { root.AddComponent<Probe>("egg"); });
    Templates::Register("Nest", [](GameObject& root) {
        root.AddComponent<Nest>();
        root.AddComponent<Probe>("nest");
    });
    GameObject* nest = Instantiate("Nest");
    ASSERT_NE(nest->GetComponent<Nest>()->made, nullptr);
    EXPECT_EQ(nest->GetComponent<Nest>()->made->Parent(), nest);
    // The Nest component was added first and wakes first. Its Awake builds and wakes the whole egg
    // before the walk goes on to the Probe added after it, so the egg's entries come before the
    // nest's.
    EXPECT_EQ(TakeJournal(), (Strings{"egg.Awake", "egg.OnEnable", "nest.Awake", "nest.OnEnable"}));
}

/// Ends the live loop after a few frames.
class Quitter : public Component {
public:
    int frames = 0;

protected:
    void Update() override {
        // Quit is asked for during the third Update. The frame count of 3 in the test shows that
        // no fourth frame begins.
        if (++frames == 3) Runtime::Current().Quit();
    }
};

TEST_F(LifecycleTest, LiveLoopRunsUntilQuit) {
    auto* q = scene().CreateObject("Q")->AddComponent<Quitter>();
    runtime.Run(0);
    EXPECT_EQ(q->frames, 3);
    EXPECT_TRUE(runtime.QuitRequested());
    EXPECT_EQ(Time::FrameCount(), 3);
}

TEST_F(LifecycleTest, LookupsByNameTagAndType) {
    GameObject* a = scene().CreateObject("A");
    GameObject* b = a->CreateChild("B");
    GameObject* c = b->CreateChild("C");
    GameObject* hidden = a->CreateChild("Hidden");
    hidden->SetActive(false);
    hidden->SetTag("Player");
    c->SetTag("Player");
    auto* pc = c->AddComponent<Probe>("c");
    auto* ph = hidden->AddComponent<Probe>("h");
    auto* pa = a->AddComponent<Speed>();

    // A slash in the path goes down one level, from A to B and then to C.
    EXPECT_EQ(a->FindChild("B/C"), c);
    EXPECT_EQ(a->FindChild("C"), nullptr) << "FindChild looks at direct children only";
    EXPECT_EQ(GameObject::Find("C"), c);
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr) << "inactive objects are not found";
    EXPECT_EQ(scene().Find("Hidden", true), hidden);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Player"), (std::vector<GameObject*>{c}));
    EXPECT_EQ(a->GetComponentInChildren<Probe>(), pc);
    // The order is depth-first: B comes before Hidden among the children of A, so C, which is
    // below B, is listed before Hidden. Passing true adds inactive objects.
    EXPECT_EQ(a->GetComponentsInChildren<Probe>(true), (std::vector<Probe*>{pc, ph}));
    // The search climbs past B, which has no Speed, to A.
    EXPECT_EQ(c->GetComponentInParent<Speed>(), pa);
    EXPECT_EQ(pc->GetComponentInParent<Speed>(), pa);
    EXPECT_EQ(FindObjectOfType<Speed>(), pa);
    EXPECT_EQ(FindObjectsOfType<Probe>(true).size(), 2u);
    EXPECT_EQ(FindObjectsOfType<Probe>().size(), 1u);
    EXPECT_TRUE(c->IsChildOf(*a));
    EXPECT_FALSE(a->IsChildOf(*c));
    EXPECT_EQ(&c->Root(), a);
}

TEST_F(LifecycleTest, ChildrenKeepTheirOrder) {
    GameObject* p = scene().CreateObject("P");
    for (const char* n : {"0", "1", "2", "3"}) p->CreateChild(n);
    // Each call works on the order left by the one before. Moving "3" to the front gives 3, 0, 1,
    // 2, so Child(1) is now "0"; taking that out leaves 3, 1, 2.
    p->Child(3)->SetSiblingIndex(0);
    p->Child(1)->SetParent(nullptr);
    Strings names;
    for (GameObject* c : p->Children()) names.push_back(c->Name());
    EXPECT_EQ(names, (Strings{"3", "1", "2"}));
    EXPECT_EQ(p->Child(2)->SiblingIndex(), 2);
    EXPECT_EQ(p->Child(9), nullptr);
}

TEST_F(LifecycleTest, ParentingIntoOwnSubtreeIsRefused) {
    GameObject* a = scene().CreateObject("A");
    GameObject* b = a->CreateChild("B");
    // Accepting this would make a cycle, and a walk up the parents would never end. The call must
    // leave both links as they were and log an error.
    a->SetParent(b);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(b->Parent(), a);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "SetParent"));
}

TEST(LayersTest, NamesAndMasks) {
    Layers::SetName(8, "Ground");
    Layers::SetName(9, "Wall");
    EXPECT_EQ(Layers::Name(0), "Default");
    EXPECT_EQ(Layers::NameToLayer("Ground"), 8);
    EXPECT_EQ(Layers::NameToLayer("Sky"), -1);
    // "Sky" has no layer and its number is -1, which is no valid shift, so it must add no bit. The
    // other two give 256 + 512 = 768.
    EXPECT_EQ(Layers::GetMask({"Ground", "Wall", "Sky"}), (1u << 8) | (1u << 9));
    EXPECT_EQ(Layers::Name(40), "");
}

// Writes one entry for each phase it takes part in to a list lent by the test. That list is local
// to the test body, which ends before the fixture is torn down, so hooks that run at teardown must
// not write to it.
struct FrameRecorder : Component {
    Strings* trace;
    explicit FrameRecorder(Strings* t) : trace(t) {}
    static const MessageTable& Messages() {
        static const auto table = MessageTable::Of<FrameRecorder>({{"Call", &FrameRecorder::Call}});
        return table;
    }
    void Call() { trace->push_back("Invoke"); }
    Task NextFrameTask() {
        for (;;) {
            // The wait comes before the entry, so nothing is noted until the coroutine resumes in
            // its own phase.
            co_await NextFrame();
            trace->push_back("Task");
        }
    }
    Task EndTask() {
        for (;;) {
            co_await EndOfFrame();
            trace->push_back("EndOfFrame");
        }
    }

protected:
    void Start() override {
        StartCoroutine(NextFrameTask());
        StartCoroutine(EndTask());
        // The interval equals the default frame length, which gives one "Invoke" entry in each
        // such frame.
        InvokeRepeating("Call", 0, 0.02f);
    }
    void FixedUpdate() override { trace->push_back("FixedUpdate"); }
    void Update() override { trace->push_back("Update"); }
    void LateUpdate() override { trace->push_back("LateUpdate"); }
};

TEST_F(LifecycleTest, FrameRunsItsPhasesInOrder) {
    Strings trace;
    runtime.AddFrameBeginHook([&] { trace.push_back("Begin"); });
    runtime.AddFixedStepHook([&](float dt) {
        EXPECT_FLOAT_EQ(dt, 0.02f);
        trace.push_back("Physics");
    });
    runtime.AddRenderHook([&](float) { trace.push_back("Render"); });
    scene().CreateObject("R")->AddComponent<FrameRecorder>(&trace);
    Frames(1);
    // The first frame also runs Start, where the coroutines and the repeating call begin. Dropping
    // its entries leaves the second frame to show the steady order.
    trace.clear();
    // Posted before the frame begins, yet run only at the dispatch point, after the invoked calls
    // and before the coroutines.
    MainThread::Post([&] { trace.push_back("Dispatch"); });
    Frames(1);
    EXPECT_EQ(trace, (Strings{"Begin", "FixedUpdate", "Physics", "Update", "Invoke", "Dispatch", "Task", "LateUpdate",
                              "EndOfFrame", "Render"}));
}

TEST_F(LifecycleTest, PhysicsStepsFollowTheAccumulator) {
    int steps = 0;
    float lastAlpha = -1;
    runtime.AddFixedStepHook([&](float) { ++steps; });
    runtime.AddRenderHook([&](float alpha) { lastAlpha = alpha; });

    struct Case {
        float frame;
        int frames;
        int steps;
    };
    // Each case covers a whole number of 0.02 s steps, so no remainder runs into the next: 4
    // frames of 0.05 s make 0.2 s, or 10 steps, and 60 frames of 1/60 s make 1 s, or 50 steps.
    for (Case c : {Case{0.02f, 50, 50}, Case{0.05f, 4, 10}, Case{0.01f, 10, 5}, Case{1.0f / 60, 60, 50}}) {
        steps = 0;
        Frames(c.frames, c.frame);
        EXPECT_EQ(steps, c.steps) << "frames of " << c.frame;
    }

    steps = 0;
    Frames(1, 0.03f); // one step, half a step left over
    EXPECT_EQ(steps, 1);
    // The render hook gets the leftover as a share of a step: 0.01 / 0.02 = 0.5. The tolerance
    // absorbs rounding gathered over the cases above.
    EXPECT_NEAR(lastAlpha, 0.5f, 1e-3);
}

TEST_F(LifecycleTest, CatchUpIsBoundedAndTimeScaleZeroStopsSteps) {
    int steps = 0;
    runtime.AddFixedStepHook([&](float) { ++steps; });
    // Raised so that the one-second frame is not cut before it reaches the step loop. It holds 50
    // steps, so the equality below needs a bound of at most 50.
    Time::SetMaximumDeltaTime(10);
    Frames(1, 1.0f);
    EXPECT_EQ(steps, runtime.MaxFixedSteps()) << "a long frame runs at most the bounded number of steps";
    steps = 0;
    Frames(1, 0.02f);
    EXPECT_EQ(steps, 1) << "the steps beyond the bound are dropped, not carried";

    Time::SetTimeScale(0);
    double t = Time::GameTime();
    int64_t f = Time::FrameCount();
    steps = 0;
    Frames(10);
    EXPECT_EQ(steps, 0);
    // Exact equality is meant: at scale 0 a frame adds nothing at all to game time, while the
    // frame count and the unscaled time go on.
    EXPECT_EQ(Time::GameTime(), t);
    EXPECT_EQ(Time::DeltaTime(), 0);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.02f);
    EXPECT_EQ(Time::FrameCount(), f + 10);

    Time::SetTimeScale(2);
    // Five frames of 0.02 s at double speed make 0.2 s of game time, hence 10 steps.
    Frames(5);
    EXPECT_EQ(steps, 10);
    EXPECT_NEAR(Time::GameTime() - t, 0.2, 1e-6);
}

TEST_F(LifecycleTest, ClockValues) {
    Time::SetMaximumDeltaTime(0.1f);
    Frames(1, 0.5f);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.1f) << "a stall is cut to the maximum frame time";
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 0.5, 1e-9) << "real time is not cut";
    EXPECT_EQ(Time::FrameCount(), 1);
    float seenInFixed = 0;
    runtime.AddFixedStepHook([&](float) { seenInFixed = Time::DeltaTime(); });
    Time::SetTimeScale(0.5f);
    // At half speed each frame adds 0.01 s, so these four frames contain two steps and the hook
    // does run. After them DeltaTime is back to the scaled frame time.
    Frames(4, 0.02f);
    EXPECT_FLOAT_EQ(seenInFixed, 0.02f) << "inside a step the frame time is the step length";
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.01f);
    // A negative scale is refused with an error and the old scale stays in force.
    Time::SetTimeScale(-1);
    EXPECT_EQ(Time::TimeScale(), 0.5f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "SetTimeScale"));
}

} // namespace
