// The puppy on the real controller and physics, steered through the desktop
// keys that feed the on-screen stick and buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "GameplayWorld.h"
#include "gameplay/BixAnimator.h"
#include "gameplay/BixInputSystem.h"
#include "gameplay/MobileStick.h"
#include "gameplay/Platforms.h"
#include "gameplay/content/GameplayContent.h"

using namespace Pups;
using namespace Pups::Testing;
using T = PlayerTunables;

namespace {
// Highest feet height over the next frames.
float PeakOver(GameplayWorld& w, int frames) {
    // Starting from the current height means a puppy that is already falling returns the height it
    // began at. Heights are sampled once per step, so the true peak can lie slightly above the
    // result.
    float peak = w.FeetY();
    for (int i = 0; i < frames; ++i) {
        w.Frames(1);
        peak = std::max(peak, w.FeetY());
    }
    return peak;
}

// The press reaches the puppy in the first step after this returns, which is why callers run at
// least one more frame before looking at the jump. The key's release is seen in that same frame.
void Tap(GameplayWorld& w, const char* key) {
    w.Key(key, true);
    w.Frames(1);
    w.Key(key, false);
}

// The magnitude of the downward pull, so speeds and heights can be worked out with positive
// numbers.
float Gravity() { return std::fabs(Engine::Physics::Gravity().y); }

// A 10-unit one-way platform over x = 0 whose top face is at `top`.
void AddOneWayPlatform(Engine::Scene& scene, float top, bool enableEffect) {
    Engine::GameObject* p = scene.CreateObject("OneWay");
    // The object sits at the middle of the solid slab. With top at 4 it is placed at 3.7, and the
    // slab, 0.6 thick, covers 3.4 to 4.0.
    p->transform.SetPosition({0, top - 0.3f, 0});
    auto* solid = p->AddComponent<Engine::BoxCollider>();
    solid->SetSize({10, 0.6f, 5});
    auto* trigger = p->AddComponent<Engine::BoxCollider>();
    // From the top face down to below the head of a puppy under it.
    trigger->SetCenter({0, -2.7f, 0});
    // Measured from the same object: with top at 4 the trigger's centre is at 1.0 and it reaches
    // from -1.7 to 3.7, so a puppy standing on the floor is already inside it.
    trigger->SetSize({10, 5.4f, 5});
    auto* effector = p->AddComponent<PlatformEffector3D>();
    effector->EnableEffect = enableEffect;
    effector->PlatformCollider = solid;
    effector->TriggerCollider = trigger;
}
} // namespace

TEST(Motion, RunsAtSpeedFacesTheWayAndStopsWhenReleased) {
    GameplayWorld w;
    const float x0 = w.Position().x;
    w.Key("Left", true);
    w.Frames(30);
    EXPECT_NEAR(w.player->CharacterController->Velocity().x, -T::Speed, 0.01f);
    EXPECT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::OnTheGround);
    EXPECT_TRUE(w.player->FacingLeft());
    w.Key("Left", false);
    w.Frames(30);
    EXPECT_NEAR(w.player->CharacterController->Velocity().x, 0, 0.05f);
    // 30 steps of 0.02 s at full speed would cover 0.6 of Speed; asking for 0.5 leaves room for
    // the first frames, before the key reaches the puppy.
    EXPECT_LT(w.Position().x, x0 - T::Speed * 0.5f);
    // Facing follows the last direction steered and does not fall back when the stick is centred.
    EXPECT_TRUE(w.player->FacingLeft());
}

TEST(Motion, JumpReachesItsHeightThenFallsAndLands) {
    GameplayWorld w;
    const float ground = w.FeetY();
    Tap(w, "Space");
    w.Frames(1);
    EXPECT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::Rising);
    const float g = T::GravityMul * Gravity();
    // The jump starts with v0^2 = 2 * JumpHeight * gravity and is slowed by gravity times
    // GravityMul, so the peak comes down to JumpHeight / GravityMul. Moving in whole steps shifts
    // it a little, hence the wide tolerance below.
    const float expected = 2 * T::JumpHeight * Gravity() / (2 * g); // v0^2 / 2g
    const float peak = PeakOver(w, 40);
    EXPECT_NEAR(peak - ground, expected, 0.4f);
    EXPECT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::Falling);
    w.UntilGrounded();
    EXPECT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::OnTheGround);
    EXPECT_NEAR(w.FeetY(), ground, 0.05f);
}

TEST(Motion, TwoJumpsBeforeGroundAndNoneWithinTheLock) {
    GameplayWorld w;
    Tap(w, "Space");
    w.Frames(1); // early in the 0.2 s lock: the press is dropped before the lock ends
    const float vyBefore = w.player->PhyMovement.y;
    Tap(w, "Space");
    w.Frames(1);
    EXPECT_EQ(w.player->JumpCounter, 1) << "a press within 0.2 s of a jump does nothing";
    // A jump would have set the speed back up, so a lower value means gravity alone acted on it.
    EXPECT_LT(w.player->PhyMovement.y, vyBefore);
    // These frames go past the end of the lock's ten steps, so a press that was kept too long
    // would show up here as a second jump.
    w.Frames(10);
    EXPECT_EQ(w.player->JumpCounter, 1) << "nor later";

    Tap(w, "Space");
    w.Frames(1);
    EXPECT_EQ(w.player->JumpCounter, 2);
    const float v0 = std::sqrt(2 * T::JumpHeight * Gravity());
    // The press may have lost some speed to gravity by now, so 80 percent of the starting speed is
    // asked for. Adding to the fall instead of replacing it would give less.
    EXPECT_GT(w.player->PhyMovement.y, v0 * 0.8f) << "the air jump starts a full rise";

    // 0.3 s is longer than the lock, so the next press is refused because of the jump count and
    // not because of the time.
    w.Frames(15);
    const float vy = w.player->PhyMovement.y;
    Tap(w, "Space");
    w.Frames(1);
    EXPECT_EQ(w.player->JumpCounter, 2) << "a third press waits for the ground";
    EXPECT_LT(w.player->PhyMovement.y, vy);

    w.UntilGrounded();
    // The landing step itself may still show the old count, so the reset gets two more frames.
    w.Frames(2);
    EXPECT_EQ(w.player->JumpCounter, 0);
    Tap(w, "Space");
    w.Frames(1);
    EXPECT_EQ(w.player->JumpCounter, 1);
}

namespace {
// Steps until the puppy stands again, in a copy of the run: the worlds are deterministic.
int StepsToLanding(const std::function<void(GameplayWorld&)>& setUp) {
    GameplayWorld w;
    setUp(w);
    int steps = 0;
    while (!w.player->CharacterController->IsGrounded() && steps < 400) {
        w.Frames(1);
        ++steps;
    }
    return steps;
}

void DoubleJump(GameplayWorld& w) {
    Tap(w, "Space");
    // The first of these frames takes the jump and the others outlast its ten-step lock, so the
    // second press is accepted in the air.
    w.Frames(12);
    Tap(w, "Space");
    w.Frames(1);
}
} // namespace

TEST(Motion, AnEarlyJumpPressIsKeptForATenthOfASecond) {
    struct Case {
        const char* what;
        // Steps between the press reaching the puppy and the moment a jump
        // becomes possible; whether it then jumps.
        int early;
        bool jumps;
    };
    for (const Case c :
         {Case{"the last steps of the lock after a jump", 3, true},
          Case{"a tenth of a second before the lock ends", 5, true}, Case{"earlier in the lock", 7, false}}) {
        GameplayWorld w;
        Tap(w, "Space");
        w.Frames(1);
        ASSERT_EQ(w.player->JumpCounter, 1);
        // The lock runs out after the tenth step of the jump.
        w.Frames(10 - c.early - 2);
        Tap(w, "Space");
        w.Frames(c.early);
        EXPECT_EQ(w.player->JumpCounter, 1) << c.what << ": not while the lock lasts";
        // A press up to five steps old, 0.1 s, is still honoured here, while one seven steps old
        // has expired.
        w.Frames(2);
        EXPECT_EQ(w.player->JumpCounter, c.jumps ? 2 : 1) << c.what;
    }
    for (const Case c : {Case{"three steps before landing", 3, true}, Case{"five steps before landing", 5, true},
                         Case{"eight steps before landing", 8, false}}) {
        // Measured before w is built, so the two worlds do not exist at the same time. The count
        // starts where DoubleJump returns, which is also where the wait below begins.
        const int landing = StepsToLanding(DoubleJump);
        GameplayWorld w;
        DoubleJump(w);
        ASSERT_EQ(w.player->JumpCounter, 2);
        // The wait, the tap and the early steps add up to the landing count, so the check below
        // falls on the step that first touches the ground, before the counter reacts.
        w.Frames(landing - c.early - 1);
        Tap(w, "Space");
        w.Frames(c.early);
        EXPECT_EQ(w.player->JumpCounter, 2) << c.what << ": still in the air";
        w.Frames(2);
        if (c.jumps) {
            // The count goes from 2 back to 0 on landing and then to 1 for the kept press, so 1
            // means a new jump and not an old one.
            EXPECT_EQ(w.player->JumpCounter, 1) << c.what << ": jumps again as it lands";
            EXPECT_GT(w.player->PhyMovement.y, 0) << c.what;
        } else {
            EXPECT_EQ(w.player->JumpCounter, 0) << c.what << ": stands";
        }
    }
}

TEST(Motion, APressIsNotKeptAcrossTheLockOnEnteringARoom) {
    GameplayWorld w;
    w.player->DisableJumpForABit();
    // 46 steps are 0.92 s. The press falls within the last tenth of a second, where an ordinary
    // jump lock would have kept it, so this shows that the room lock drops it.
    w.Frames(46); // the last 0.08 s of the one-second lock
    Tap(w, "Space");
    w.Frames(10);
    EXPECT_EQ(w.player->JumpCounter, 0);
    EXPECT_TRUE(w.player->CharacterController->IsGrounded());
    // Pressed before a room is entered: dropped too.
    Tap(w, "Space");
    // Tap has run just the frame of the press, so no physics step has taken it yet when the lock
    // begins.
    w.player->DisableJumpForABit();
    w.Frames(60);
    EXPECT_EQ(w.player->JumpCounter, 0);
    Tap(w, "Space");
    w.Frames(1);
    EXPECT_EQ(w.player->JumpCounter, 1) << "once the lock is over a press jumps at once";
}

TEST(Motion, GripsTheWallSlidesAtConstantSpeedAndJumpsOff) {
    GameplayWorld w;
    // Starting in mid-air gives the puppy time to gather falling speed on its way to the wall,
    // without which it would not grip.
    w.player->WarpTo({RIGHT_WALL_FACE - 6, 20, 0});
    w.Key("Right", true);
    for (int i = 0; i < 100 && w.player->CurrentPlayerState != PlayerStateEnum::Gripped; ++i) w.Frames(1);
    ASSERT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::Gripped);
    EXPECT_TRUE(w.player->FacingLeft()) << "a wall on the right turns the puppy away from it";
    // Gripping gives both jumps back.
    EXPECT_EQ(w.player->JumpCounter, 0);

    w.Frames(10);
    const float y0 = w.Position().y;
    w.Frames(25);
    EXPECT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::Gripped);
    // The average speed over 25 steps, half a second. A slide that gathered gravity would come out
    // well above the fixed 0.4 of it.
    const float slide = (y0 - w.Position().y) / (25 * Engine::Time::FixedDeltaTime());
    EXPECT_NEAR(slide, 0.4f * Gravity(), 0.05f) << "no gravity is gathered while gripped";

    Tap(w, "Space");
    w.Frames(1);
    EXPECT_NE(w.player->CurrentPlayerState, PlayerStateEnum::Gripped);
    EXPECT_EQ(w.player->JumpCounter, 1) << "the wall jump is a fresh first jump";
    // Full run speed away from the wall (plus the slide off the wall's normal),
    // and the push of the stick still held toward the wall.
    EXPECT_NEAR(w.player->PhyMovement.x, -T::Speed, 1);
    // The push away from a right wall starts at -40, as the release push test below shows, so -30
    // leaves some room for the step that has passed.
    EXPECT_LT(w.player->ExternalForce.x, -30);
    EXPECT_GT(w.player->PhyMovement.y, 0);
}

TEST(Motion, LettingGoOfTheStickDropsFromTheWall) {
    GameplayWorld w;
    w.player->WarpTo({LEFT_WALL_FACE + 6, 20, 0});
    w.Key("Left", true);
    for (int i = 0; i < 100 && w.player->CurrentPlayerState != PlayerStateEnum::Gripped; ++i) w.Frames(1);
    ASSERT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::Gripped);
    EXPECT_FALSE(w.player->FacingLeft());
    w.Key("Left", false);
    // A few frames are allowed because the lifted key has to pass through the stick before the
    // player sees it.
    w.Frames(3);
    EXPECT_NE(w.player->CurrentPlayerState, PlayerStateEnum::Gripped);
    EXPECT_FALSE(w.player->GripPosition.has_value());
}

// One combination of wall and actor. A grip needs a tile of type Wall, a tile that is grippable
// and an actor that can grip; each refusing case takes away exactly one of the three.
struct GripCase {
    const char* name;
    const char* tileType;
    bool grippable;
    bool canGrip;
    bool expectGrip;
};

class GripConditions : public ::testing::TestWithParam<GripCase> {};

TEST_P(GripConditions, OnlyGrippableWallsHoldTheActor) {
    const GripCase c = GetParam();
    GameplayWorld w([&](Engine::Scene&) {});
    // Retype the right wall for this case.
    Engine::GameObject* wall = Engine::GameObject::Find("RightWall");
    wall->GetComponent<TestTile>()->Type = c.tileType;
    wall->GetComponent<TestTile>()->Grippable = c.grippable;
    w.player->CanGrip = c.canGrip;
    w.player->WarpTo({RIGHT_WALL_FACE - 6, 20, 0});
    w.Key("Right", true);
    bool gripped = false;
    for (int i = 0; i < 80; ++i) {
        w.Frames(1);
        // Remembered across frames, so a grip that began and ended within the 80 frames still
        // counts.
        gripped = gripped || w.player->CurrentPlayerState == PlayerStateEnum::Gripped;
    }
    EXPECT_EQ(gripped, c.expectGrip);
}

// The last argument names each instance after its case. Test names there may not hold spaces,
// which is why the names are single words.
INSTANTIATE_TEST_SUITE_P(Walls, GripConditions,
                         ::testing::Values(GripCase{"grippable", "Wall", true, true, true},
                                           GripCase{"door", "Wall", false, true, false},
                                           GripCase{"floorTyped", "Floor", true, true, false},
                                           GripCase{"enemy", "Wall", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Motion, NoGripWhenSlowVerticallyOrRightAfterTheLastGrip) {
    GameplayWorld w;
    // Running into the wall along the floor: vertical speed is below 1.
    w.player->WarpTo({RIGHT_WALL_FACE - 6, T::ControllerHeight / 2 + 0.05f, 0});
    w.Key("Right", true);
    w.Frames(40);
    EXPECT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::OnTheGround);
    w.Key("Right", false);

    // In the air, but within 0.2 s of the last grip.
    w.player->WarpTo({RIGHT_WALL_FACE - 6, 20, 0});
    // Ten seconds ahead is far longer than the 60 frames below, so the cooldown cannot run out
    // while the puppy is beside the wall.
    w.player->GripCooldownUntil = Engine::Time::GameTime() + 10;
    w.Key("Right", true);
    bool gripped = false;
    for (int i = 0; i < 60; ++i) {
        w.Frames(1);
        gripped = gripped || w.player->CurrentPlayerState == PlayerStateEnum::Gripped;
    }
    EXPECT_FALSE(gripped);
}

TEST(Motion, CeilingStopsTheRiseAndWallsHalveTheRun) {
    GameplayWorld w([](Engine::Scene& scene) {
        Engine::GameObject* ceiling = scene.CreateObject("Ceiling");
        // The box is 1 thick, so its underside is 2 above the head of a puppy standing on the
        // floor. The feet can therefore rise about 2, and the check allows 2.6.
        ceiling->transform.SetPosition({0, T::ControllerHeight + 2.5f, 0});
        ceiling->AddComponent<Engine::BoxCollider>()->SetSize({8, 1, 5});
    });
    Tap(w, "Space");
    bool stopped = false;
    for (int i = 0; i < 15 && !stopped; ++i) {
        w.Frames(1);
        // The ground state is ruled out because a puppy that has not left the floor also has no
        // upward speed.
        stopped = w.player->PhyMovement.y <= 0 && w.player->CurrentPlayerState != PlayerStateEnum::OnTheGround;
    }
    EXPECT_TRUE(stopped) << "the ceiling zeroes the rise at once";
    EXPECT_LT(w.FeetY(), 2.6f);

    // Straight into a wall: the move that touches it halves the run speed.
    w.UntilGrounded();
    // The capsule starts 0.1 short of the wall, so a single move at full speed reaches it.
    // Gripping is switched off so that the contact is handled as a plain bump.
    w.player->WarpTo({RIGHT_WALL_FACE - T::ControllerRadius - 0.1f, T::ControllerHeight / 2 + 0.05f, 0});
    w.player->CanGrip = false;
    w.player->PhyMovement = {T::Speed, 0};
    // Called directly, without a frame, so that exactly one move happens and the speed is halved
    // once.
    w.player->ApplyGravity();
    EXPECT_FLOAT_EQ(w.player->PhyMovement.x, T::Speed / 2);
}

TEST(Motion, OneWayPlatformLetsThePuppyUpAndHoldsItOnTop) {
    constexpr float top = 4.0f;
    GameplayWorld w([&](Engine::Scene& scene) { AddOneWayPlatform(scene, top, true); });
    w.player->WarpTo({0, T::ControllerHeight / 2 + 0.05f, 0});
    w.UntilGrounded();
    Tap(w, "Space");
    // Takes the puppy off the floor first; otherwise the wait for the ground could end where it
    // began.
    w.Frames(10);
    w.UntilGrounded();
    EXPECT_NEAR(w.FeetY(), top, 0.1f) << "jumped through from below and landed on top";
    // One more second on top shows that the platform does not open again under a puppy standing on
    // it.
    w.Frames(50);
    EXPECT_NEAR(w.FeetY(), top, 0.1f) << "and stays there";
    EXPECT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::OnTheGround);
}

TEST(Motion, MultiPlatformLaysOutItsPieces) {
    struct Case {
        int length;
        int singles, doubles;
        float endX;
    };
    // A length of n has n - 1 inner units, filled with doubles of two units and a single for an
    // odd one left over: length 4 has 3, so one of each. The end piece sits at 2.56 + 5.12 * (n -
    // 1), which gives 17.92.
    for (const Case c : {Case{1, 0, 0, 2.56f}, Case{2, 1, 0, 7.68f}, Case{3, 0, 1, 12.8f}, Case{4, 1, 1, 17.92f}}) {
        GameplayWorld w([&](Engine::Scene& scene) {
            // The templates build nothing, since the test looks only at how many of each name were
            // created.
            Engine::Templates::Register("TestSingle", [](Engine::GameObject&) {});
            Engine::Templates::Register("TestDouble", [](Engine::GameObject&) {});
            Engine::GameObject* root = scene.CreateObject("Platform7");
            auto* mp = root->AddComponent<MultiPlatform>();
            mp->StartPiece = root->CreateChild("Start");
            mp->EndPiece = root->CreateChild("End");
            // The order counts: the single piece comes first, the double second.
            mp->InternalPrefabs = {Engine::Prefab{"TestSingle"}, Engine::Prefab{"TestDouble"}};
            mp->SetPlatformSize(c.length);
        });
        Engine::GameObject* root = Engine::GameObject::Find("Platform7");
        int singles = 0, doubles = 0;
        for (auto* child : root->Children()) {
            // The comparison adds 1 for a match and 0 otherwise.
            singles += child->Name() == "TestSingle";
            doubles += child->Name() == "TestDouble";
        }
        EXPECT_EQ(singles, c.singles) << c.length;
        EXPECT_EQ(doubles, c.doubles) << c.length;
        EXPECT_FLOAT_EQ(root->FindChild("Start")->transform.LocalPosition().x, -2.56f);
        EXPECT_NEAR(root->FindChild("End")->transform.LocalPosition().x, c.endX, 1e-4) << c.length;
    }
}

TEST(Motion, AStandingPuppyShowsTheStandingPoseAndARunningOneRuns) {
    GameplayWorld w;
    w.Frames(20);
    EXPECT_EQ(w.player->BixAnimator->CurrentAnimation, AnimationEnum::Stand)
        << "resting on the floor reads as no speed at all";
    w.Key("Right", true);
    w.Frames(5);
    EXPECT_EQ(w.player->BixAnimator->CurrentAnimation, AnimationEnum::Run);
    w.Key("Right", false);
    // The run has to die away before the pose can change back.
    w.Frames(30);
    EXPECT_EQ(w.player->BixAnimator->CurrentAnimation, AnimationEnum::Stand);
}

namespace {
// Holds a key toward a wall from mid-air until the puppy grips it.
bool GripWall(GameplayWorld& w, bool rightWall) {
    w.player->WarpTo({rightWall ? RIGHT_WALL_FACE - 6 : LEFT_WALL_FACE + 6, 20, 0});
    // The key is still held when this returns, because lifting it would end the grip. A caller
    // that wants to go elsewhere has to lift it first.
    w.Key(rightWall ? "Right" : "Left", true);
    for (int i = 0; i < 100 && w.player->CurrentPlayerState != PlayerStateEnum::Gripped; ++i) w.Frames(1);
    return w.player->CurrentPlayerState == PlayerStateEnum::Gripped;
}
} // namespace

TEST(Motion, TheReleasePushFollowsTheStickAndTheFacing) {
    struct Case {
        const char* what;
        float h;
        bool wallOnRight; // the puppy faces away from it
        bool touching;
        float expectPush;
    };
    // The push is 40 away from the wall and is dropped when the stick already points away from it
    // or is not touched. A puppy facing left has the wall on its right, so its push is negative.
    for (const Case c :
         {Case{"stick centred, wall right", 0, true, true, -40}, Case{"stick centred, wall left", 0, false, true, 40},
          Case{"half way counts as centred", 0.5f, false, true, 40},
          Case{"toward the right wall", 0.9f, true, true, -40}, Case{"toward the left wall", -0.9f, false, true, 40},
          Case{"away from the right wall", -0.9f, true, true, 0}, Case{"away from the left wall", 0.9f, false, true, 0},
          Case{"stick not touched", 0, true, false, 0}}) {
        GameplayWorld w;
        auto* stick = Engine::FindObjectOfType<MobileStick>();
        const Engine::Touch finger{0, Engine::TouchPhase::Began, {100, 100}, {}, {100, 100}};
        // This call only decides whether the stick counts as touched; the deflection is written to
        // the player by hand below.
        stick->CollectInput(c.touching ? std::vector<Engine::Touch>{finger} : std::vector<Engine::Touch>{}, {}, 0.02f);
        ASSERT_EQ(stick->IsTouching(), c.touching) << c.what;
        // 1 stands for a wall on the right and turns the puppy left, 0 for one on the left.
        w.player->GripToPoint(w.Position(), c.wallOnRight ? 1 : 0, false);
        ASSERT_EQ(w.player->FacingLeft(), c.wallOnRight) << c.what;
        // No frame runs between this and StopGrip, so the real input cannot overwrite the value.
        w.player->CurrentInput.InputHorizontal = c.h;
        w.player->StopGrip();
        EXPECT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::Falling) << c.what;
        EXPECT_FLOAT_EQ(w.player->ExternalForce.x, c.expectPush) << c.what;
        EXPECT_FLOAT_EQ(w.player->ExternalForce.y, 0) << c.what;
    }
}

TEST(Motion, TheTimeLimitOrAWarpEndsAGripOnAWallThatGoesOn) {
    GameplayWorld w;
    ASSERT_TRUE(GripWall(w, true));
    w.Frames(20);
    ASSERT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::Gripped);
    // High above the floor, so reaching the ground cannot be what ends the grip below.
    ASSERT_GT(w.FeetY(), FLOOR_TOP + 5) << "still mid-wall";
    EXPECT_EQ(w.player->BixAnimator->CurrentAnimation, AnimationEnum::Wall);

    // The time limit lets go even with the stick held, and drops the push.
    w.player->GripStartsAt = Engine::Time::GameTime() - GameBunny::GRIP_TIME_IN_SEC;
    w.player->GripCooldownUntil = Engine::Time::GameTime() + 10; // no fresh grip in the same move
    w.Frames(1);
    EXPECT_NE(w.player->CurrentPlayerState, PlayerStateEnum::Gripped);
    EXPECT_FALSE(w.player->GripPosition.has_value());
    EXPECT_EQ(w.player->ExternalForce, Engine::Vector2{});

    // A warp ends a grip too.
    w.player->GripCooldownUntil = 0;
    w.Key("Right", false);
    ASSERT_TRUE(GripWall(w, false));
    w.player->WarpTo({0, 10, 0});
    // Checked without running a frame: the warp itself has to end the grip and clear the speed.
    EXPECT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::Falling);
    EXPECT_FALSE(w.player->GripPosition.has_value());
    EXPECT_EQ(w.player->PhyMovement, Engine::Vector2{});
}

namespace {
// A column of wall tiles right of the puppy, their left face at x = 10.
constexpr float BLOCK_FACE = 10;

// Stacks tiles upward from bottom, placing each by its centre. With bottom at 10.24 the first
// centre is at (12.56, 12.8), so its left face is at 10 and its lower edge at 10.24.
void AddWallTiles(Engine::Scene& scene, float bottom, int tiles, const char* type, bool grippable) {
    constexpr float tile = 5.12f;
    for (int i = 0; i < tiles; ++i)
        GameplayWorld::AddBox(scene, "Block" + std::to_string(i),
                              {BLOCK_FACE + tile / 2, bottom + tile * (static_cast<float>(i) + 0.5f)}, {tile, tile},
                              type, grippable);
}

// The top of the straight side of the capsule, the part that holds the wall.
float HoldTop(const GameplayWorld& w) { return w.Position().y + T::ControllerHeight / 2 - T::ControllerRadius; }
} // namespace

TEST(Motion, TheGripEndsWhereItsWallEnds) {
    enum class LetGo { InTheAir, OnTheFloor };
    struct Case {
        const char* what;
        std::function<void(Engine::Scene&)> room;
        LetGo letGo;
        float wallBottom; // InTheAir: where the grippable wall ends below
        bool passesUnder; // the held stick runs on under the wall's end
    };
    // 10.24 is two tiles of 5.12, so in the second room the grippable part begins exactly where
    // the door tiles end. The third room has joints all the way down, and none of them may break
    // the grip.
    const Case cases[] = {
        {"a wall ending above open floor", [](Engine::Scene& s) { AddWallTiles(s, 10.24f, 2, "Wall", true); },
         LetGo::InTheAir, 10.24f, true},
        {"a grippable wall above an ungrippable door tile",
         [](Engine::Scene& s) {
             AddWallTiles(s, 0, 2, "Wall", false);
             AddWallTiles(s, 10.24f, 2, "Wall", true);
         },
         LetGo::InTheAir, 10.24f, false},
        {"a wall of stacked tiles meeting the floor", [](Engine::Scene& s) { AddWallTiles(s, 0, 5, "Wall", true); },
         LetGo::OnTheFloor, 0, false},
    };
    for (const Case& c : cases) {
        GameplayWorld w(c.room);
        // Beside the wall's upper tile, running at it while falling.
        w.player->WarpTo({4, 18, 0});
        w.Key("Right", true);
        bool gripped = false;
        for (int i = 0; i < 100 && !gripped; ++i) {
            w.Frames(1);
            gripped = w.player->CurrentPlayerState == PlayerStateEnum::Gripped;
        }
        ASSERT_TRUE(gripped) << c.what;
        // The grip has to begin clearly above the wall's end, or there would be no slide to
        // observe.
        ASSERT_GT(HoldTop(w), c.wallBottom + 1) << c.what;

        // Slide with the stick held toward the wall until the grip ends.
        float heldTop = HoldTop(w);
        for (int i = 0; i < 600 && w.player->CurrentPlayerState == PlayerStateEnum::Gripped; ++i) {
            // Recorded before each frame, so after the loop it holds the height from which the
            // last step let go, not the height after the fall had begun.
            heldTop = HoldTop(w);
            w.Frames(1);
        }
        ASSERT_NE(w.player->CurrentPlayerState, PlayerStateEnum::Gripped) << c.what << ": the grip never ended";
        EXPECT_FALSE(w.player->GripPosition.has_value()) << c.what;
        if (c.letGo == LetGo::InTheAir) {
            // Where it was when the grip was let go: just past the wall's end.
            EXPECT_LE(heldTop, c.wallBottom) << c.what << ": let go while the wall was still beside it";
            EXPECT_GT(heldTop, c.wallBottom - 0.2f) << c.what << ": held on below the wall's end";
            // Well above the floor, so it was the end of the wall and not the ground that ended
            // the grip.
            EXPECT_GT(w.FeetY(), FLOOR_TOP + 2) << c.what;
        } else {
            EXPECT_NEAR(w.FeetY(), FLOOR_TOP, 0.15f) << c.what << ": the grip held all the way down";
        }
        // Nothing to kick off from: no push away from where the wall was.
        EXPECT_GE(w.player->ExternalForce.x, 0) << c.what;

        w.UntilGrounded();
        w.Frames(10);

        EXPECT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::OnTheGround) << c.what;
        EXPECT_NE(w.player->BixAnimator->CurrentAnimation, AnimationEnum::Wall) << c.what;
        if (c.passesUnder) {
            // The tiles reach from 10 to 15.12, so at 18 the puppy has come out on the far side,
            // still short of the room's own wall at 20.
            for (int i = 0; i < 120 && w.Position().x < BLOCK_FACE + 8; ++i) w.Frames(1);
            EXPECT_GT(w.Position().x, BLOCK_FACE + 8) << c.what << ": the held stick runs on under the wall";
        } else {
            // Straight from the wall to the other way, no frame between.
            const float x0 = w.Position().x;
            w.Key("Right", false);
            // Both keys change before the next frame, so the stick goes from one side to the other
            // without being seen at rest.
            w.Key("Left", true);
            w.Frames(20);
            EXPECT_LT(w.Position().x, x0 - 3) << c.what << ": runs away from the wall";
        }
    }
}

TEST(Motion, SlopesSlideThePuppyUnlessItStandsLevel) {
    struct Case {
        const char* what;
        Engine::Vector3 normal;
        bool groundedBefore;
        Engine::Vector2 slide; // beyond the step's gravity
        bool groundedAfter;
    };
    // slideFriction 0.3 keeps 0.7 of the slope's pull.
    for (const Case c : {Case{"level", {0, 1, 0}, false, {0, 0}, true},
                         Case{"leaning right", {0.6f, 0.8f, 0}, false, {0.6f * 0.2f * 0.7f, 0}, false},
                         Case{"leaning left", {-0.6f, 0.8f, 0}, false, {-0.6f * 0.2f * 0.7f, 0}, false},
                         Case{"leaning in depth", {0, 0.8f, 0.6f}, false, {0, 0.7f * 0.2f * 0.6f}, false},
                         Case{"a wall", {-1, 0, 0}, false, {-0.7f, 0}, false},
                         Case{"grounded last step", {0.6f, 0.8f, 0}, true, {0, 0}, false}}) {
        GameplayWorld w;
        w.player->WarpTo({0, 20, 0}); // in the open: the move touches nothing
        w.player->groundHitNormal = c.normal;
        // The slide depends on the flag left by the step before, while the flag itself is worked
        // out anew from the normal. That is why the last case does not slide and still ends up not
        // grounded.
        w.player->IsGrounded = c.groundedBefore;
        w.player->ApplyGravity();
        // Negative, as it keeps the sign of gravity: the speed one step adds to a puppy that
        // starts at rest.
        const float gravityStep = T::GravityMul * Engine::Physics::Gravity().y * Engine::Time::FixedDeltaTime();
        EXPECT_NEAR(w.player->PhyMovement.x, c.slide.x, 1e-5) << c.what;
        EXPECT_NEAR(w.player->PhyMovement.y, gravityStep + c.slide.y, 1e-5) << c.what;
        EXPECT_EQ(w.player->IsGrounded, c.groundedAfter) << c.what;
    }
}

TEST(Motion, AOneWayPlatformWithoutItsEffectIsSolidFromBelow) {
    constexpr float top = 8.0f;
    for (const bool enabled : {true, false}) {
        GameplayWorld w([&](Engine::Scene& scene) { AddOneWayPlatform(scene, top, enabled); });
        auto* effector = Engine::FindObjectOfType<PlatformEffector3D>();
        EXPECT_TRUE(effector->TriggerCollider->IsTrigger());
        // The box is a trigger in both cases. Without the effect it is disabled, so nothing
        // notices the puppy coming from below and the slab stays solid.
        EXPECT_EQ(effector->TriggerCollider->Enabled(), enabled);
        Tap(w, "Space");
        // By now the puppy has left the floor, so the wait ends at a real landing: on top at 8
        // with the effect, back on the floor at 0 without it.
        w.Frames(10);
        w.UntilGrounded();
        EXPECT_NEAR(w.FeetY(), enabled ? top : FLOOR_TOP, 0.1f)
            << (enabled ? "through and on top" : "bumped back down");
    }
}
