/*
 * Steps animation state machines through hand-chosen time slices and checks which state, sprite,
 * property values and events come out. A test builds a controller, wraps it in a machine, sets
 * parameters and calls Update, which reports to a RecordingTarget. Time moves only by the amount
 * passed to Update, so the outcome does not depend on the speed of the computer. Several tests
 * share HitController, so a change to its states or conditions shifts what they expect.
 */
#include <gtest/gtest.h>

#include "platform/anim/AnimatorStateMachine.h"
#include "platform/art/Paint.h"
#include "platform/core/Log.h"

namespace Engine {
namespace {

// Records what the machine did to its object, in order.
struct RecordingTarget : AnimationTarget {
    SpritePtr sprite;
    std::vector<std::pair<AnimatedProperty, float>> properties;
    std::vector<std::string> events;
    void SetSprite(const SpritePtr& s) override { sprite = s; }
    // Values pile up across updates, so a test that checks one update has to clear the list first.
    void SetProperty(AnimatedProperty p, float v, const std::string&) override { properties.emplace_back(p, v); }
    void OnAnimationEvent(const AnimationEvent& e) override { events.push_back(e.FunctionName); }
};

// The index goes into the sprite's name, so a test can tell which frame is showing: "idle" gives
// idle0, idle1 and so on.
std::vector<SpritePtr> Frames(int n, const std::string& name) {
    std::vector<SpritePtr> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Sprite::FromBitmap(Bitmap(2, 2), 0.5f, 0.5f, 100, name + std::to_string(i)));
    return out;
}

// Idle loops 4 frames at 10 fps; Hit plays 3 frames once, then Idle resumes.
std::shared_ptr<AnimatorController> HitController() {
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Hit").AddBool("Dead").AddInt("Mode").AddFloat("Speed");
    c->AddState("Idle", AnimationClip::FromFrames("Idle", Frames(4, "idle"), 10));
    c->AddState("Hit", AnimationClip::FromFrames("Hit", Frames(3, "hit"), 10, false));
    c->AddState("Run", AnimationClip::FromFrames("Run", Frames(2, "run"), 10));
    c->AddState("Dead", AnimationClip::FromFrames("Dead", Frames(2, "dead"), 10, false));
    c->AddAnyStateTransition("Dead").When("Dead");
    c->AddTransition("Idle", "Hit").When("Hit");
    c->AddTransition("Hit", "Idle").AtExit();
    // Both conditions must hold: Speed 0.5 with Mode 1 stays in Idle.
    c->AddTransition("Idle", "Run").Greater("Speed", 0.1f).Equals("Mode", 2);
    c->AddTransition("Run", "Idle").Less("Speed", 0.1f);
    return c;
}

TEST(AnimatorStateMachine, StartsInTheDefaultStateAndLoopsItsFrames) {
    AnimatorStateMachine m(HitController());
    RecordingTarget t;
    EXPECT_EQ(m.CurrentStateName(), "");
    const char* expected[] = {"idle0", "idle1", "idle2", "idle3", "idle0", "idle1"};
    // The default state is entered by the first update, not by the constructor; a zero step enters
    // it without moving off frame 0.
    m.Update(0, t);
    for (const char* name : expected) {
        EXPECT_EQ(m.CurrentStateName(), "Idle");
        ASSERT_TRUE(t.sprite);
        EXPECT_EQ(t.sprite->Name(), name) << "at " << m.StateTime();
        // Stepping after the checks lets the first pass see time 0. The fourth step reaches 0.4 s,
        // the length of the clip, and wraps to idle0.
        m.Update(0.1f, t);
    }
}

TEST(AnimatorStateMachine, TriggerIsConsumedByTheTransitionItFires) {
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Flip");
    c->AddState("A", AnimationClip::FromFrames("A", Frames(1, "a"), 10));
    c->AddState("B", AnimationClip::FromFrames("B", Frames(1, "b"), 10));
    c->AddTransition("A", "B").When("Flip");
    c->AddTransition("B", "A").When("Flip");
    AnimatorStateMachine m(c);
    RecordingTarget t;
    m.Update(0.01f, t);
    m.SetTrigger("Flip");
    m.Update(0.01f, t);
    EXPECT_EQ(m.CurrentStateName(), "B");
    EXPECT_FALSE(m.IsTriggerSet("Flip"));
    // Had the trigger stayed set, B -> A would fire now.
    m.Update(0.01f, t);
    m.Update(0.01f, t);
    EXPECT_EQ(m.CurrentStateName(), "B");
    EXPECT_EQ(t.sprite->Name(), "b0");
}

TEST(AnimatorStateMachine, TriggerWaitsForAStateThatListensToIt) {
    AnimatorStateMachine m(HitController());
    RecordingTarget t;
    // Run has no transition on Hit, and Speed 0.5 keeps its only way out closed, so the trigger
    // has to stay pending.
    m.Play("Run");
    m.SetTrigger("Hit");
    m.SetFloat("Speed", 0.5f);
    m.Update(0.05f, t);
    EXPECT_EQ(m.CurrentStateName(), "Run");
    EXPECT_TRUE(m.IsTriggerSet("Hit"));
    m.SetFloat("Speed", 0);
    m.Update(0.05f, t); // Run -> Idle
    m.Update(0.05f, t); // Idle -> Hit, using the trigger set long before
    EXPECT_EQ(m.CurrentStateName(), "Hit");
    EXPECT_FALSE(m.IsTriggerSet("Hit"));
}

TEST(AnimatorStateMachine, OneShotClipHoldsItsLastFrameUntilItsExitTransition) {
    auto c = HitController();
    c->AddTransition("Dead", "Idle").When("Hit"); // never set below
    AnimatorStateMachine m(c);
    RecordingTarget t;
    m.Update(0, t);
    m.SetBool("Dead", true);
    // One second passes on a 0.2 s clip while the Dead condition stays true, so the state must
    // neither loop nor restart.
    for (int i = 0; i < 10; ++i) m.Update(0.1f, t);
    EXPECT_EQ(m.CurrentStateName(), "Dead");
    EXPECT_EQ(t.sprite->Name(), "dead1");
    EXPECT_GT(m.NormalizedTime(), 1);
}

TEST(AnimatorStateMachine, ExitTimeTransitionWaitsForTheEndOfTheClip) {
    AnimatorStateMachine m(HitController());
    RecordingTarget t;
    m.Update(0, t);
    m.SetTrigger("Hit");
    std::vector<std::string> seen;
    // Transitions are taken before time advances, and the new state receives the whole step: the
    // first pass already shows hit1, not hit0. The third reaches 0.3 s, the end of Hit, and still
    // holds hit2; the fourth leaves and puts Idle at 0.1 s, hence idle1.
    for (int i = 0; i < 6; ++i) {
        m.Update(0.1f, t);
        seen.push_back(m.CurrentStateName() + ":" + t.sprite->Name());
    }
    std::vector<std::string> expected{"Hit:hit1", "Hit:hit2", "Hit:hit2", "Idle:idle1", "Idle:idle2", "Idle:idle3"};
    EXPECT_EQ(seen, expected);
}

TEST(AnimatorStateMachine, ConditionsOnNumbers) {
    struct Case {
        float speed;
        int mode;
        bool runs;
    };
    // Speed 0.1 sits exactly on the limit and must not run, because Greater is strict.
    const Case cases[] = {{0.5f, 2, true}, {0.1f, 2, false}, {0.5f, 1, false}, {0.0f, 2, false}, {3.0f, 2, true}};
    for (const Case& c : cases) {
        AnimatorStateMachine m(HitController());
        RecordingTarget t;
        m.SetFloat("Speed", c.speed);
        m.SetInteger("Mode", c.mode);
        m.Update(0.02f, t);
        EXPECT_EQ(m.IsInState("Run"), c.runs) << "speed " << c.speed << " mode " << c.mode;
    }
}

TEST(AnimatorStateMachine, AnyStateTransitionDoesNotRestartItsOwnTarget) {
    AnimatorStateMachine m(HitController());
    RecordingTarget t;
    m.SetBool("Dead", true);
    m.Update(0.05f, t);
    m.Update(0.1f, t);
    EXPECT_EQ(m.CurrentStateName(), "Dead");
    // The condition is still true in the second update; a restart there would leave 0.1 instead of
    // 0.05 + 0.1.
    EXPECT_NEAR(m.StateTime(), 0.15f, 1e-5);
}

TEST(AnimatorStateMachine, EventsFireOnceAtTheirTime) {
    AnimationClip clip = AnimationClip::FromFrames("Pop", Frames(4, "p"), 10, false); // 0.4 s
    // The outer two events sit on the very edges of the clip, at 0 and at its full length, and
    // must fire as well.
    clip.AddEvent(0, "Start").AddEvent(0.25f, "Middle").AddEvent(0.4f, "FinishAnimation");
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Pop", std::move(clip));
    AnimatorStateMachine m(c);
    RecordingTarget t;
    struct Step {
        float dt;
        std::vector<std::string> fired;
    };
    // The clock reads 0.1, 0.2, 0.24, 0.26, 0.41 and 0.91 after the steps. Middle at 0.25 falls
    // between the third and fourth, and the last step shows that a finished clip fires nothing
    // again.
    const Step steps[] = {{0.1f, {"Start"}}, {0.1f, {}}, {0.04f, {}}, {0.02f, {"Middle"}}, {0.15f, {"FinishAnimation"}},
                          {0.5f, {}}};
    for (const Step& s : steps) {
        t.events.clear();
        m.Update(s.dt, t);
        EXPECT_EQ(t.events, s.fired) << "at " << m.StateTime();
    }
}

TEST(AnimatorStateMachine, LoopingClipFiresItsEventsEveryLapEvenWithLongFrames) {
    AnimationClip clip = AnimationClip::FromFrames("Spin", Frames(2, "s"), 10); // 0.2 s
    clip.AddEvent(0.1f, "Tick").AddEvent(0.2f, "Lap");
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Spin", std::move(clip));
    AnimatorStateMachine m(c);
    RecordingTarget t;
    m.Update(0.05f, t);
    EXPECT_TRUE(t.events.empty());
    m.Update(0.5f, t); // t: 0.05 -> 0.55 passes 0.1, 0.2, 0.3, 0.4, 0.5
    std::vector<std::string> expected{"Tick", "Lap", "Tick", "Lap", "Tick"};
    EXPECT_EQ(t.events, expected);
}

TEST(AnimatorStateMachine, PropertyTracksInterpolateAndActiveSteps) {
    AnimationClip clip;
    clip.Name = "Move";
    clip.Loop = false;
    clip.AddTrack(AnimatedProperty::PositionX, {{0, 0}, {1, 10}});
    // Active switches at its keys instead of blending: at 0.25 s it is still 1, where a straight
    // line would give 0.5.
    clip.AddTrack(AnimatedProperty::Active, {{0, 1}, {0.5f, 0}});
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Move", std::move(clip));
    AnimatorStateMachine m(c);
    RecordingTarget t;
    struct Case {
        float dt, x, active;
    };
    // The steps add up to 0.25, 0.75 and 2.75 s; past the last key PositionX stays at 10.
    for (Case s : {Case{0.25f, 2.5f, 1}, Case{0.5f, 7.5f, 0}, Case{2, 10, 0}}) {
        t.properties.clear();
        m.Update(s.dt, t);
        // Fatal on a mismatch because the lines below index the list, which follows the order the
        // tracks were added in.
        ASSERT_EQ(t.properties.size(), 2u);
        EXPECT_FLOAT_EQ(t.properties[0].second, s.x);
        EXPECT_FLOAT_EQ(t.properties[1].second, s.active);
    }
}

TEST(AnimatorStateMachine, UnknownOrMistypedParametersAreLoggedAndIgnored) {
    LogCapture log;
    AnimatorStateMachine m(HitController());
    m.SetTrigger("Jump");
    m.SetFloat("Mode", 3);
    m.SetInteger("Mode", 2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no parameter \"Jump\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Mode\" is a int, not a float"));
    EXPECT_EQ(m.GetInteger("Mode"), 2);
}

} // namespace
} // namespace Engine
