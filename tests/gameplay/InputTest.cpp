// The stick and the buttons: touches, pointer enter and exit, desktop keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GameplayWorld.h"
#include "gameplay/BixInputSystem.h"
#include "gameplay/BixInputSystemButton.h"
#include "gameplay/MobileStick.h"
#include "gameplay/content/GameplayContent.h"
#include "platform/anim/Animator.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Graphic.h"
#include "platform/picture/Image.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/Text.h"

using namespace Pups;
using namespace Pups::Testing;
using Phase = Engine::TouchPhase;

namespace {
// The point fills both position fields of the touch, and the field between them stays zero.
Engine::Touch At(int finger, Phase phase, Engine::Vector2 p) { return {finger, phase, p, {}, p}; }

// A stick outside any scene: its math does not need one.
struct Stick {
    Engine::Runtime runtime;
    MobileStick* stick = nullptr;
    // By default the whole screen, which scales by 1.
    explicit Stick(Engine::Rect area = {0, 0, Engine::REFERENCE_WIDTH, Engine::REFERENCE_HEIGHT}) {
        runtime.SetHeadless(true);
        // The callback runs inside LoadScene and fills in the stick pointer through this, so the
        // pointer is ready once the constructor returns.
        Engine::SceneManager::Register("Stick", [this, area](Engine::Scene& scene) {
            stick = scene.CreateObject("Stick")->AddComponent<MobileStick>();
            stick->Area = area;
            stick->Extension = {64, 64};
        });
        Engine::SceneManager::LoadScene("Stick");
    }
    void Frame(std::vector<Engine::Touch> touches, float dt = 1 / 60.0f) { stick->CollectInput(touches, {}, dt); }
};
} // namespace

TEST(Stick, AnyTravelOnOneAxisGivesFullDeflection) {
    struct Case {
        Engine::Vector2 move;
        Engine::Vector2 expect;
    };
    // About 0.7071, each component of a unit vector along a diagonal.
    const float d = std::sqrt(0.5f);
    // The expected vectors are normalized before comparing. For a move of (30, 2) the pair (1,
    // 2/64) has length 1.0005, so the stick should read about (0.9995, 0.0312); the 1e-4 tolerance
    // is tight enough to tell that from a plain 1.
    for (const Case c :
         {Case{{1, 0}, {1, 0}}, Case{{-3, 0}, {-1, 0}}, Case{{0, 40}, {0, 1}}, Case{{500, 0}, {1, 0}},
          Case{{20, -20}, {d, -d}}, Case{{-64, 64}, {-d, d}}, Case{{30, 2}, {1, 2 / 64.0f}}, Case{{0, 0}, {0, 0}}}) {
        Stick s;
        // The touch's first frame fixes the origin, and the next one measures the travel from
        // there. Each case has its own stick, so no input is left over from the one before.
        s.Frame({At(0, Phase::Began, {300, 300})});
        s.Frame({At(0, Phase::Moved, Engine::Vector2{300, 300} + c.move)});
        const Engine::Vector2 expect = c.expect.Normalized();
        EXPECT_NEAR(s.stick->currentInput.x, expect.x, 1e-4) << c.move.x << "," << c.move.y;
        EXPECT_NEAR(s.stick->currentInput.y, expect.y, 1e-4) << c.move.x << "," << c.move.y;
        EXPECT_TRUE(s.stick->IsTouching());
    }
}

TEST(Stick, ASecondFingerInTheAreaTakesOver) {
    Stick s;
    s.Frame({At(0, Phase::Began, {100, 100})});
    // Finger 1 lands while finger 0 is still down and moving in the same frame, and it takes over
    // at once.
    s.Frame({At(0, Phase::Moved, {160, 100}), At(1, Phase::Began, {400, 400})});
    EXPECT_EQ(s.stick->TouchIndex, 1);
    // The two fingers pull different ways: finger 0 is 100 to the right of its start, finger 1 is
    // 50 below its own. Input of (0, -1) can come only from finger 1.
    s.Frame({At(0, Phase::Moved, {200, 100}), At(1, Phase::Moved, {400, 350})});
    EXPECT_NEAR(s.stick->currentInput.y, -1, 1e-5) << "the new finger steers";
    EXPECT_NEAR(s.stick->currentInput.x, 0, 1e-5);
}

TEST(Stick, ATouchStartingOutsideTheAreaNeverDrives) {
    // Scaled by its own proportions: 1288 wide becomes 1288 * 1288 / 1920.
    Stick s({0, 0, 1288, Engine::REFERENCE_HEIGHT});
    EXPECT_NEAR(s.stick->ScaledArea.width, 864, 1);
    EXPECT_NEAR(s.stick->ScaledArea.height, Engine::REFERENCE_HEIGHT, 1e-3);
    // 1000 lies inside the unscaled width of 1288 but outside the scaled 864, so this also proves
    // that the scaled area is the one tested.
    s.Frame({At(0, Phase::Began, {1000, 300})});
    // Sliding into the area later does not help, because what counts is where the touch began.
    s.Frame({At(0, Phase::Moved, {500, 300})});
    EXPECT_FALSE(s.stick->IsTouching());
    EXPECT_EQ(s.stick->currentInput, Engine::Vector2{});
    // A different finger starting at 800, inside the 864, is accepted even though the first touch
    // was refused.
    s.Frame({At(1, Phase::Began, {800, 300})});
    EXPECT_TRUE(s.stick->IsTouching());
}

TEST(Stick, LiftingLetsTheInputDecayOverATenthOfASecond) {
    Stick s;
    s.Frame({At(0, Phase::Began, {100, 100})});
    s.Frame({At(0, Phase::Moved, {200, 100})});
    // The lifted finger still counts as travel of 100, and the same call then takes off the first
    // share of the decay: 10 per second times 1/60 s leaves about 0.833.
    s.Frame({At(0, Phase::Ended, {200, 100})});
    EXPECT_FALSE(s.stick->IsTouching());
    // The touch's last frame sets full input, then the decay starts at once.
    EXPECT_NEAR(s.stick->currentInput.x, 1 - 10 / 60.0f, 1e-5);
    s.Frame({}, 1 / 60.0f);
    EXPECT_GT(s.stick->currentInput.x, 0.5f) << "not dropped at once";
    // Together with the frame above this makes 12 frames, 0.2 s, since the lift.
    for (int i = 0; i < 11; ++i) s.Frame({}, 1 / 60.0f);
    EXPECT_LT(s.stick->currentInput.x, 0.15f) << "mostly gone after ~0.2 s";
    for (int i = 0; i < 20; ++i) s.Frame({}, 1 / 60.0f);
    // The comparison is exact on purpose: a decay that merely shrinks by a ratio would leave a
    // tiny remainder that still moves the player.
    EXPECT_EQ(s.stick->currentInput, Engine::Vector2{}) << "and at rest, not creeping, after half a second";
}

TEST(Stick, ACancelledTouchLetsGoWhenItsFingerIsGone) {
    Stick s;
    s.Frame({At(0, Phase::Began, {100, 100})});
    // A cancelled touch keeps hold of the stick as long as its finger is in the list. The empty
    // list of the next frame is what releases it.
    s.Frame({At(0, Phase::Canceled, {150, 100})});
    EXPECT_TRUE(s.stick->IsTouching()) << "cancelled is not ended";
    s.Frame({});
    EXPECT_FALSE(s.stick->IsTouching());
}

TEST(Stick, FloatingBackgroundJumpsToTheTouchAndReturns) {
    GameplayWorld w;
    auto* stick = Engine::FindObjectOfType<MobileStick>();
    const Engine::Vector3 rest = stick->BackgroundPosition();
    // The stick is fed directly instead of through the world's frames, so its touches and time
    // steps are exactly those given here.
    stick->CollectInput({At(3, Phase::Began, {500, 400})}, {}, 1 / 60.0f);
    // The background's position is offset by 128 from the touch on both axes, so a touch at (500,
    // 400) puts it at (372, 272).
    EXPECT_EQ(stick->BackgroundPosition(), (Engine::Vector3{500 - 128, 400 - 128, 0}));
    // The first empty list lets go of finger 3, and the rest of the 60 frames, one second in all,
    // give UpdateUI time to bring the background back. The check allows a distance of 1 from the
    // resting place.
    for (int i = 0; i < 60; ++i) {
        stick->CollectInput({}, {}, 1 / 60.0f);
        stick->UpdateUI(1 / 60.0f);
    }
    EXPECT_NEAR(stick->BackgroundPosition().x, rest.x, 1);
    EXPECT_NEAR(stick->BackgroundPosition().y, rest.y, 1);
}

namespace {
// Gives the button one pointer event per frame before its tick and records the state after it.
// Entry i of the result is therefore the state that event i produced; a value other than 0 or 1
// leaves the pointer where it is.
std::vector<BixInputSystemButton::ButtonState> StatesOver(BixInputSystemButton& b, const std::vector<int>& downPerFrame,
                                                          float dt) {
    std::vector<BixInputSystemButton::ButtonState> out;
    for (int d : downPerFrame) {
        if (d == 1) b.PointerEnter();
        if (d == 0) b.PointerExit();
        b.Tick(dt);
        out.push_back(b.CurrentButtonState);
    }
    return out;
}
} // namespace

TEST(Buttons, StatesCycleAndCooldownBlocksRepresses) {
    using S = BixInputSystemButton::ButtonState;
    GameplayWorld w;
    auto* input = Engine::FindObjectOfType<BixInputSystem>();
    auto* button = input->UIActionButton.Get();
    int events = 0;
    button->OnButtonState.AddListener([&](S) { ++events; });

    // One second outlasts the seven frames of 0.1 s, so the cooldown begun by the first press is
    // still running at the second touch.
    button->Cooldown = 1;
    // 1 = finger enters, 0 = leaves, -1 = nothing.
    auto states = StatesOver(*button, {1, -1, 0, -1, 1, -1, 0}, 0.1f);
    EXPECT_EQ(states, (std::vector<S>{S::Pressed, S::Pressing, S::Releasing, S::Released, S::Released, S::Released,
                                      S::Released}))
        << "the second touch falls in the cooldown";
    // The first touch passes through four states, and each change raises one event. Staying
    // Released during the refused touch raises none.
    EXPECT_EQ(events, 4);
    EXPECT_TRUE(button->IsCoolingDown());

    // Both values are cleared: Cooldown is the length set for the button, while internalCooldown
    // still holds what is left from the first half of the test.
    button->Cooldown = 0;
    button->internalCooldown = 0;
    // Leaving right after the press skips Pressing, and entering again during Releasing goes
    // straight to Pressed without a frame of Released.
    states = StatesOver(*button, {1, 0, 1, 0, 1}, 0.1f);
    EXPECT_EQ(states, (std::vector<S>{S::Pressed, S::Releasing, S::Pressed, S::Releasing, S::Pressed}))
        << "without a cooldown it presses every other frame it is touched";
}

TEST(Buttons, ActionCooldownFollowsThePowerUp) {
    GameplayWorld w;
    auto* input = Engine::FindObjectOfType<BixInputSystem>();
    w.Frames(1);
    EXPECT_EQ(input->UIActionButton.Get()->Cooldown, 0) << "no power-up: no cooldown";
    // The power-up does nothing when triggered, so the cooldown can only come from the player
    // having one.
    class Bone : public AbstractPowerUp {
    public:
        void TryTriggerPower(LocalBunnyPlayer&) override {}
    };
    w.player->SetPowerUp(w.player->Object().AddComponent<Bone>());
    // The button gets a frame to pick up the new power-up before its cooldown is read.
    w.Frames(1);
    EXPECT_EQ(input->UIActionButton.Get()->Cooldown, 1);
}

TEST(Buttons, DesktopKeysPressTheSameButtonsAsFingers) {
    GameplayWorld w;
    auto* input = Engine::FindObjectOfType<BixInputSystem>();
    using S = BixInputSystemButton::ButtonState;
    // Each case ties a key to the button it should press and to the flag on the input object that
    // the physics step reads.
    struct Case {
        const char* key;
        BixInputSystemButton* button;
        bool* output;
    };
    for (const Case c : {Case{"Space", input->UIJumpButton.Get(), &input->JumpButton},
                         Case{"X", input->UIActionButton.Get(), &input->ActionButton}}) {
        w.Key(c.key, true);
        w.Frames(1);
        EXPECT_EQ(c.button->CurrentButtonState, S::Pressed) << c.key;
        // The flag is still set after the frame of the press, since the step that takes it belongs
        // to the next frame.
        EXPECT_TRUE(*c.output) << c.key;
        w.Frames(1);
        EXPECT_EQ(c.button->CurrentButtonState, S::Pressing) << c.key;
        EXPECT_FALSE(*c.output) << "the next physics step took the press";
        w.Key(c.key, false);
        w.Frames(1);
        EXPECT_EQ(c.button->CurrentButtonState, S::Releasing) << c.key;
        w.Frames(1);
        EXPECT_EQ(c.button->CurrentButtonState, S::Released) << c.key;
        w.Frames(60); // let any cooldown run out
    }
}

TEST(Buttons, AFingerOnTheJumpButtonJumpsThroughTheRealInputPath) {
    GameplayWorld w;
    auto* jump = Engine::FindObjectOfType<BixInputSystem>()->UIJumpButton.Get();
    const Engine::RectF r = jump->Object().GetComponent<Engine::RectTransform>()->ScreenRect();
    // Touches count y up from the bottom; the canvas counts it down.
    const Engine::Vector2 centre{r.x + r.w / 2, float(Engine::REFERENCE_HEIGHT) - (r.y + r.h / 2)};
    Engine::InputScript script;
    // The finger goes down on frame 0 and lifts on frame 3, so it is still on the button after the
    // two frames below and gone well before the height is checked.
    script.At(0).Press(0, centre).At(3).Release(0);
    w.input->Input().SetScript(script);
    const float y0 = w.Position().y;
    w.Frames(2);
    EXPECT_TRUE(jump->IsDown());
    w.Frames(8);
    EXPECT_GT(w.Position().y, y0 + 1) << "the puppy jumped";
    // A finger held for several frames counts as one jump.
    EXPECT_EQ(w.player->JumpCounter, 1);
}

TEST(Stick, AFingerOnTheLeftOfTheScreenRunsThePuppy) {
    GameplayWorld w;
    Engine::InputScript script;
    // A travel of 40 to the right is enough for full deflection. The finger is never lifted, so
    // the puppy runs for the rest of the 30 frames.
    script.At(0).Press(0, {300, 300}).At(2).Move(0, {340, 300});
    w.input->Input().SetScript(script);
    const float x0 = w.Position().x;
    w.Frames(30);
    EXPECT_GT(w.Position().x, x0 + 5);
    EXPECT_FALSE(w.player->FacingLeft());
}

TEST(Stick, DisableMoveFreezesTheInput) {
    GameplayWorld w;
    w.player->DisableMove = true;
    w.Key("Right", true);
    const float x0 = w.Position().x;
    w.Frames(20);
    EXPECT_NEAR(w.Position().x, x0, 0.01f);
    // The player's own input has to stay zero while the key is held. Checking the position alone
    // would also pass if something merely blocked the way.
    EXPECT_EQ(w.player->CurrentInput.InputHorizontal, 0);
}

TEST(Stick, APadStickInsideItsDeadZoneLeavesThePuppyStanding) {
    struct Case {
        float x;
        bool moves;
    };
    // The dead zone ends at 0.25, so -0.24 lies just inside it. The first two cases must give
    // exactly zero speed, not a slow creep.
    for (const Case c : {Case{0.2f, false}, Case{-0.24f, false}, Case{0.625f, true}, Case{-1.0f, true}}) {
        GameplayWorld w;
        Engine::PadState pad;
        pad.StickX = c.x;
        // The world is built with gamepads turned off, so this pad state is the one the stick
        // sees.
        w.input->Input().Desktop().SetPad(0, pad);
        w.Frames(10);
        const float vx = w.player->CharacterController->Velocity().x;
        if (!c.moves) {
            EXPECT_EQ(vx, 0) << c.x;
            continue;
        }
        // Past the zone the deflection is rescaled from its edge: 0.625 -> 0.5.
        const float expect = (std::fabs(c.x) - 0.25f) / 0.75f * (c.x < 0 ? -1.0f : 1.0f);
        EXPECT_NEAR(vx, expect * PlayerTunables::Speed, 0.05f) << c.x;
    }
}

TEST(Stick, TheDebugTextListsTheDrivingFingerAndEveryTouch) {
    Stick s;
    auto* label = Engine::SceneManager::GetActiveScene().CreateObject("Debug")->AddComponent<Engine::Text>();
    s.stick->DebugLabel = label;
    // With no touch given, the driving finger is shown as a question mark.
    s.stick->UpdateDebug({});
    EXPECT_EQ(label->GetText(), "Mobilestick ?\nInputs: 0\n");
    // Finger 5 is already moving when it first appears, so it is listed but does not take the
    // stick. Finger 2, which begins here, drives and is named in the first line.
    const std::vector<Engine::Touch> touches{At(2, Phase::Began, {300, 200}), At(5, Phase::Moved, {1500.5f, 80})};
    s.Frame(touches);
    s.stick->UpdateDebug(touches);
    EXPECT_EQ(label->GetText(),
              "Mobilestick 2\nInputs: 2\n2 P=Began COORD:(300.0, 200.0)\n5 P=Moved COORD:(1500.5, 80.0)\n");
}

TEST(Buttons, HidingAButtonBlanksItsPicturesAndShowingBringsThemBack) {
    GameplayWorld w;
    auto* button = Engine::FindObjectOfType<BixInputSystem>()->UIJumpButton.Get();
    // Everything used through a pointer below is required first, so a missing part ends the test
    // instead of crashing it.
    ASSERT_TRUE(button->Icon.Get() && button->CooldownImage.Get() && button->animator);
    button->SetVisibile(false);
    EXPECT_FALSE(button->IsVisibile);
    EXPECT_FALSE(button->animator->Enabled());
    // Hiding swaps in a transparent sprite as an override and leaves the original sprite alone,
    // which is why showing the button again only has to clear the override.
    EXPECT_EQ(button->Icon.Get()->ShownSprite(), button->TransparentImage);
    EXPECT_EQ(button->CooldownImage.Get()->ShownSprite(), button->TransparentImage);
    button->SetVisibile(true);
    EXPECT_TRUE(button->animator->Enabled());
    EXPECT_EQ(button->Icon.Get()->OverrideSprite, nullptr);
    EXPECT_EQ(button->CooldownImage.Get()->OverrideSprite, nullptr);

    // The in-game screen's bop plays the press animation without pressing it.
    button->BopAnimation();
    // No frame has run since the bop, so the animator has not used up the trigger yet.
    EXPECT_TRUE(button->animator->Machine().IsTriggerSet("Pressed"));
    EXPECT_EQ(button->CurrentButtonState, BixInputSystemButton::ButtonState::Released);

    // A debug label names the state once the frame's updates are done.
    auto* label = Engine::SceneManager::GetActiveScene().CreateObject("State")->AddComponent<Engine::Text>();
    button->UIDebug = label;
    button->PointerEnter();
    w.Frames(1);
    EXPECT_EQ(label->GetText(), "Pressed");
    w.Frames(1);
    EXPECT_EQ(label->GetText(), "Pressing");
}

namespace {
// Remembers which physics steps saw a press of each button.
class StepProbe : public Engine::Component {
public:
    // Must be set before the first frame runs, as each step reads through it without a check.
    BixInputSystem* Input = nullptr;
    int Step = 0;
    std::vector<int> JumpSteps, ActionSteps;

protected:
    // Reads the flags as they stand during a physics step, so a press that lingered into a second
    // step would be recorded twice. Steps are counted from 1.
    void FixedUpdate() override {
        ++Step;
        if (Input->JumpButton) JumpSteps.push_back(Step);
        if (Input->ActionButton) ActionSteps.push_back(Step);
    }
};
} // namespace

TEST(Buttons, EveryPressReachesExactlyOnePhysicsStep) {
    // The game draws 60 frames a second and steps 50: most frames run one
    // step, some none, and a slow frame runs two. A key goes down ('d'), up
    // ('u'), both within one frame ('t'), or nothing happens ('-').
    struct Frame {
        int steps;
        char key;
    };
    struct Row {
        const char* what;
        const char* key;
        std::vector<Frame> frames;
    };
    // If n steps have run before a row, the first row presses during step n+1, then draws a frame
    // without a step, and so expects the press in step n+2. The last row taps twice and expects
    // n+2 and n+5; with no power-up there is no cooldown to refuse the second.
    const Row rows[] = {
        {"a frame without a step after the press", "Space", {{1, 'd'}, {0, '-'}, {1, '-'}, {1, 'u'}}},
        {"two frames without a step", "Space", {{1, 'd'}, {0, 'u'}, {0, '-'}, {1, '-'}, {1, '-'}}},
        {"a frame of two steps after the press", "Space", {{1, 'd'}, {2, '-'}, {1, 'u'}}},
        {"pressed in a frame without a step", "Space", {{0, 'd'}, {1, '-'}, {1, 'u'}}},
        {"pressed in a frame of two steps", "Space", {{2, 'd'}, {2, '-'}, {2, 'u'}}},
        {"a tap shorter than a frame", "Space", {{1, 't'}, {0, '-'}, {2, '-'}}},
        {"held long", "Space", {{1, 'd'}, {1, '-'}, {0, '-'}, {2, '-'}, {1, '-'}, {1, 'u'}, {1, '-'}}},
        {"the action button likewise", "X", {{1, 'd'}, {0, '-'}, {2, 'u'}, {1, 't'}, {0, '-'}, {2, '-'}}},
    };
    const float step = Engine::Time::FixedDeltaTime();
    // The loop models the rule by itself: it works out from the row alone which steps should see a
    // press, then compares that with what the probe saw.
    for (const Row& row : rows) {
        GameplayWorld w;
        auto* probe = w.player->Object().AddComponent<StepProbe>();
        probe->Input = Engine::FindObjectOfType<BixInputSystem>();
        w.Frames(1);
        std::vector<int> expected;
        int steps = probe->Step;
        bool waiting = false;
        for (const Frame& f : row.frames) {
            // A press waits for the first step of a later frame.
            if (waiting && f.steps > 0) {
                // The count does not include this frame's steps yet, so one more is the first of
                // them, even when the frame runs two.
                expected.push_back(steps + 1);
                waiting = false;
            }
            if (f.key == 'd' || f.key == 't') w.Key(row.key, true);
            // Both edges arrive before the frame runs, so the press has to be remembered although
            // the key is already up.
            if (f.key == 't') w.input->Input().Desktop().KeyUp(*Engine::KeyFromName(row.key));
            if (f.key == 'u') w.Key(row.key, false);
            // A whole multiple of the fixed step makes the frame run exactly that many steps; zero
            // gives a frame without any.
            w.runtime.RunFrame(static_cast<float>(f.steps) * step);
            steps += f.steps;
            // Set after the frame has run, so that a press is not expected in a step of its own
            // frame.
            waiting = waiting || f.key == 'd' || f.key == 't';
        }
        // If the step count were off, the expected step numbers would mean nothing, so this ends
        // the test first.
        ASSERT_EQ(probe->Step, steps) << row.what;
        const bool jump = std::string(row.key) == "Space";
        EXPECT_EQ(jump ? probe->JumpSteps : probe->ActionSteps, expected) << row.what;
        EXPECT_TRUE((jump ? probe->ActionSteps : probe->JumpSteps).empty()) << row.what;
        if (jump) { EXPECT_EQ(w.player->JumpCounter, 1) << row.what << ": the puppy jumped once"; }
    }
}

// On a desktop the controls would cover the room: keys or a pad fade them
// out, a touch or a click brings them back, and a faded button still takes
// the finger that lands on it.
TEST(Controls, KeysAndPadsHideTheOnScreenControlsAndATouchShowsThem) {
    GameplayWorld w;
    auto* input = Engine::FindObjectOfType<BixInputSystem>();
    auto* jump = input->UIJumpButton.Get();
    const Engine::RectF r = jump->Object().GetComponent<Engine::RectTransform>()->ScreenRect();
    const Engine::Vector2 onJump{r.x + r.w / 2, float(Engine::REFERENCE_HEIGHT) - (r.y + r.h / 2)};
    auto fades = [&] {
        std::vector<float> out;
        for (Engine::Component* c :
             {static_cast<Engine::Component*>(input->MoveStick.Get()->Background.Get()),
              static_cast<Engine::Component*>(jump), static_cast<Engine::Component*>(input->UIActionButton.Get())})
            for (Engine::Graphic* g : c->Object().GetComponentsInChildren<Engine::Graphic>(true))
                out.push_back(g->Fade);
        return out;
    };
    auto all = [&](float value) {
        // all_of holds for an empty list, so finding no graphics at all has to count as a failure.
        const std::vector<float> f = fades();
        return !f.empty() && std::all_of(f.begin(), f.end(), [value](float v) { return v == value; });
    };
    w.Frames(2);
    EXPECT_TRUE(input->ControlsShown()) << "shown at start: the game may be on a touch screen";
    EXPECT_TRUE(all(1));

    struct Switch {
        const char* what;
        std::function<void(int frame)> act; // called at the first of the frames, then released
        bool shown;
    };
    // The order matters: each action starts from what the previous one left and has to flip it,
    // from shown to hidden, to shown, to hidden.
    const Switch switches[] = {
        {"a key", [&](int) { w.Key("Right", true); }, false},
        {"a touch",
         [&](int) {
             Engine::InputScript s;
             s.At(0).Press(0, {300, 300}).At(2).Release(0);
             w.input->Input().SetScript(s);
         },
         true},
        {"a pad's stick",
         [&](int) {
             Engine::PadState pad;
             pad.StickX = 1;
             w.input->Input().Desktop().SetPad(1, pad);
         },
         false},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.what);
        s.act(0);
        w.Frames(30);
        // Letting go of the key and unplugging the pad must not switch the controls back, so the
        // check comes two frames after the release.
        w.Key("Right", false);
        w.input->Input().Desktop().RemovePad(1);
        w.Frames(2);
        EXPECT_EQ(input->ControlsShown(), s.shown);
        EXPECT_TRUE(all(s.shown ? 1.0f : 0.0f));
        w.UntilGrounded();
    }
    // Faded out, the jump button still takes a finger that lands on it.
    w.Key("Left", true);
    w.Frames(30);
    w.Key("Left", false);
    // The rest proves nothing unless the button is really faded out at this point.
    ASSERT_TRUE(all(0));
    Engine::InputScript onTheButton;
    onTheButton.At(0).Press(0, onJump).At(3).Release(0);
    w.input->Input().SetScript(onTheButton);
    // The finger lifts on frame 3, so it is still down for the checks after these two frames.
    w.Frames(2);
    EXPECT_TRUE(jump->IsDown());
    EXPECT_TRUE(input->ControlsShown());
    // Nothing done leaves them as they were.
    w.Frames(60);
    EXPECT_TRUE(all(1));
}
