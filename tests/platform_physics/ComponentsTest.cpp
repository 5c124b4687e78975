// The physics components on real scene objects, stepped by a headless runtime.

#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace Engine {
namespace {

// Edge length of a square tile. Most positions below are multiples of it, so tile row 0 has its
// top at y = 5.12.
constexpr float kTile = 5.12f;
// Seconds per frame. The distance checks count on one physics step per frame, so a speed of 5
// moves 0.1 units in one step.
constexpr float kStep = 0.02f;

// Writes every callback it hears as "<hook>:<other object's name>".
class Recorder : public Component, public PhysicsListener {
public:
    // Borrowed from the fixture and shared by its listeners, so the order between objects can be
    // checked. While null, nothing is written, but hits and collisions are still collected.
    std::vector<std::string>* log = nullptr;
    std::vector<ControllerColliderHit> hits;
    std::vector<Collision> collisions;

    void OnTriggerEnter(Collider& other) override { Write("enter", other); }
    void OnTriggerStay(Collider& other) override { Write("stay", other); }
    void OnTriggerExit(Collider& other) override { Write("exit", other); }
    // Keeps the whole contact as well as the log line, so that a test can look at its normal and
    // relative velocity.
    void OnCollisionEnter(const Collision& c) override {
        collisions.push_back(c);
        Write("hit", *c.collider);
    }
    // Kept out of the log: a walking controller touches the floor again and again, which would
    // bury the trigger events.
    void OnControllerColliderHit(const ControllerColliderHit& hit) override { hits.push_back(hit); }

private:
    // Puts the listener's own name first, as in "Volume enter:Actor", because both sides of a pair
    // write to the same log.
    void Write(const char* what, Collider& other) {
        if (log) { log->push_back(Name() + " " + what + ":" + other.Name()); }
    }
};

// Gravity, walking and jumping as an actor would, every physics step.
class Walker : public Component {
public:
    // Not owned. Tests set it to null to make the actor stand still, without even gravity.
    CharacterController* controller = nullptr;
    // Carried from step to step, so falling speed builds up in y while x is replaced by walk each
    // time.
    Vector3 speed;
    float walk = 0.0f;
    // A request that waits until the controller is grounded and is then cleared, so one setting
    // gives one jump.
    bool jump = false;
    CollisionFlags last = CollisionFlags::None;

protected:
    // IsGrounded still reports the outcome of the previous Move here. On the ground the fall speed
    // is reset before gravity is added, so a standing actor keeps pressing down slightly and each
    // Move finds the floor again. Without the reset, the speed would keep growing while standing.
    void FixedUpdate() override {
        if (!controller) { return; }
        if (controller->IsGrounded()) {
            speed.y = jump ? 30.0f : 0.0f;
            jump = false;
        }
        speed.x = walk;
        speed.y += 4.0f * Physics::Gravity().y * Time::DeltaTime();
        last = controller->Move(speed * Time::DeltaTime());
        // Drops the remaining upward speed at a ceiling; otherwise the actor would hang there
        // until gravity had used it up.
        if (Any(last, CollisionFlags::Above) && speed.y > 0) { speed.y = 0; }
    }
};

// Gives each test a headless runtime, a new scene and an empty log. Tests build their objects with
// Tile, Actor and Listen, then advance time with Steps.
class PhysicsScene : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.SetHeadless(true);
        scene = &SceneManager::CreateScene("PhysicsTest");
    }

    // Column and row count in tiles, but y is raised by half the given height, so the box stands
    // on the row line whatever its size. Row 2 with height 0.5 covers y 10.24 to 10.74. The width
    // stays centred on the column, so a wider box reaches out on both sides.
    GameObject* Tile(float col, float row, Vector3 size = {kTile, kTile, 1.0f}, std::string name = "Tile") {
        GameObject* o = scene->CreateObject(std::move(name));
        o->transform.SetPosition({col * kTile + kTile / 2, row * kTile + size.y / 2, 0.0f});
        o->AddComponent<BoxCollider>()->SetSize(size);
        return o;
    }
    Walker* Actor(Vector3 at, std::string name = "Actor") {
        GameObject* o = scene->CreateObject(std::move(name));
        o->transform.SetPosition(at);
        auto* cc = o->AddComponent<CharacterController>();
        cc->SetRadius(1.0f);
        cc->SetHeight(4.0f);
        // Half the height upwards, which puts the object's position at the soles: an actor at y =
        // 5.12 has its head at 9.12.
        cc->SetCenter({0.0f, 2.0f, 0.0f});
        auto* w = o->AddComponent<Walker>();
        w->controller = cc;
        return w;
    }
    Recorder* Listen(GameObject* o) {
        auto* r = o->AddComponent<Recorder>();
        r->log = &log;
        return r;
    }
    void Steps(int n) { runtime.RunFrames(n, kStep); }

    Runtime runtime;
    Scene* scene = nullptr;
    std::vector<std::string> log;
};

TEST_F(PhysicsScene, ControllerLandsReportsGroundAndCallsTheContactHook) {
    for (int c = 0; c < 4; ++c) { Tile(c, 0); }
    Walker* actor = Actor({2.0f * kTile, kTile + 2.0f, 0.0f});
    Recorder* rec = Listen(&actor->Object());
    Steps(40);
    CharacterController& cc = *actor->controller;
    EXPECT_TRUE(cc.IsGrounded());
    EXPECT_EQ(cc.Flags(), CollisionFlags::Below);
    // The controller rests a skin width above the surface and does not touch it exactly, though
    // the reported contact point lies on the tile itself.
    EXPECT_NEAR(actor->GetTransform().Position().y, kTile + cc.SkinWidth(), 1e-3);
    ASSERT_FALSE(rec->hits.empty());
    const ControllerColliderHit& hit = rec->hits.back();
    EXPECT_EQ(hit.controller, &cc);
    EXPECT_NE(dynamic_cast<BoxCollider*>(hit.collider), nullptr);
    EXPECT_EQ(hit.gameObject->Name(), "Tile");
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-6);
    EXPECT_NEAR(hit.point.y, kTile, 1e-3);

    // Walking: velocity is the last move over the step.
    actor->walk = 5.0f;
    const float x0 = actor->GetTransform().Position().x;
    Steps(1);
    EXPECT_NEAR(actor->GetTransform().Position().x - x0, 5.0f * kStep, 1e-4);
    EXPECT_NEAR(cc.Velocity().x, 5.0f, 1e-3);
    EXPECT_NEAR(cc.Velocity().y, 0.0f, 1e-3);
}

TEST_F(PhysicsScene, RunningOverTileSeamsStaysGroundedWithFlatNormals) {
    // Tiles under a room object away from the origin: float transforms all the way.
    GameObject* room = scene->CreateObject("Room");
    // An offset that is no multiple of the tile size, so tile edges land on rounded values and
    // neighbouring tops may differ in the last bits.
    room->transform.SetPosition({37.3f, -11.9f, 0.0f});
    for (int c = 0; c < 30; ++c) {
        GameObject* t = room->CreateChild("Tile");
        t->transform.SetLocalPosition({c * kTile + kTile / 2, kTile / 2, 0.0f});
        t->AddComponent<BoxCollider>()->SetSize({kTile, kTile, 1.0f});
    }
    Walker* actor = Actor({37.3f + kTile, -11.9f + kTile + 0.3f, 0.0f});
    Recorder* rec = Listen(&actor->Object());
    Steps(10);
    actor->walk = 7.3f;
    // Forgets the contacts of the landing, so that just those made while running are judged.
    rec->hits.clear();
    const float x0 = actor->GetTransform().Position().x;
    for (int i = 0; i < 250; ++i) {
        Steps(1);
        // Compares for equality instead of testing one bit: an extra flag from catching on a tile
        // edge fails as surely as a lost floor. At 0.146 units per step, 250 steps cover 36.5
        // units and so cross about seven seams.
        ASSERT_EQ(actor->last, CollisionFlags::Below) << "step " << i;
    }
    EXPECT_NEAR(actor->GetTransform().Position().x - x0, 250 * 7.3f * kStep, 1e-2);
    ASSERT_FALSE(rec->hits.empty());
    for (const ControllerColliderHit& h : rec->hits) {
        // Rounding can leave the normal's y a little above 1, for which acos returns NaN; the min
        // prevents that.
        const float degrees = std::acos(std::min(1.0f, h.normal.y)) * 180.0f / 3.14159265f;
        ASSERT_LE(degrees, 0.3f);
    }
}

// The floor's top is at 5.12 and the ceiling's underside at 10.24, so an actor 4 units tall has
// about 1.1 units to rise before its head hits.
TEST_F(PhysicsScene, JumpBumpsTheCeilingAndFallsBack) {
    for (int c = 0; c < 4; ++c) {
        Tile(c, 0);
        Tile(c, 2);
    }
    Walker* actor = Actor({1.5f * kTile, kTile + 0.02f, 0.0f});
    Steps(3);
    actor->jump = true;
    bool bumped = false;
    // Stops in the very step of the bump. One step later gravity would have changed the speed that
    // is compared with zero below.
    for (int i = 0; i < 30 && !bumped; ++i) {
        Steps(1);
        bumped = Any(actor->last, CollisionFlags::Above);
    }
    ASSERT_TRUE(bumped);
    // The head, 4 units above the position, must not have entered the ceiling.
    EXPECT_LE(actor->GetTransform().Position().y + 4.0f, 2.0f * kTile);
    EXPECT_EQ(actor->speed.y, 0.0f);
    Steps(60);
    EXPECT_TRUE(actor->controller->IsGrounded());
}

TEST_F(PhysicsScene, TriggerCallbacksReachBothObjectsInOrder) {
    Tile(0, 0);
    Tile(1, 0);
    GameObject* volume = scene->CreateObject("Volume");
    volume->transform.SetPosition({kTile, kTile + 3.0f, 0.0f});
    auto* box = volume->AddComponent<BoxCollider>();
    box->SetSize({2.0f, 2.0f, 1.0f});
    box->SetTrigger(true);
    Listen(volume);
    // The volume covers x 4.12 to 6.12, so with radius 1 the actor overlaps it from x = 3.12 to
    // 7.12. Starting at 1.02, it is at 3.02 after 10 steps and 3.22 after 11, then at 7.02 after
    // 30 and 7.22 after 31. Both borders fall midway between two steps, so rounding cannot shift
    // the count.
    Walker* actor = Actor({kTile - 4.1f, kTile + 0.02f, 0.0f});
    Listen(&actor->Object());

    actor->walk = 10.0f; // 0.2 units per step: inside for 20 steps
    Steps(40);
    ASSERT_GE(log.size(), 4u);
    // For each event the volume hears first and the actor second, and the exit keeps that order.
    EXPECT_EQ(log[0], "Volume enter:Actor");
    EXPECT_EQ(log[1], "Actor enter:Volume");
    EXPECT_EQ(log[2], "Volume stay:Actor");
    EXPECT_EQ(log[3], "Actor stay:Volume");
    EXPECT_EQ(log[log.size() - 2], "Volume exit:Actor");
    EXPECT_EQ(log.back(), "Actor exit:Volume");
    int stays = 0;
    for (const std::string& l : log) { stays += l == "Volume stay:Actor"; }
    EXPECT_EQ(stays, 19); // every step inside but the enter step
}

// One way of ending an overlap, given both objects so that it can act on either side.
struct ExitCase {
    // More than a label: the test reads its beginning to learn which side goes away.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*end)(GameObject* volume, GameObject* actor);
};
// Printed by name: the default byte dump holds pointers, so the registered test
// names would change with every build.
void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

// Joins the scene fixture with the parameter interface, since PhysicsScene itself takes no
// parameter.
class TriggerExitOnRemoval : public PhysicsScene, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(TriggerExitOnRemoval, BothSidesHearTheExit) {
    GameObject* volume = scene->CreateObject("Volume");
    auto* box = volume->AddComponent<BoxCollider>();
    box->SetSize({4.0f, 4.0f, 1.0f});
    box->SetTrigger(true);
    Listen(volume);
    // Stands from y = -1 to 3 inside a volume reaching from -2 to 2, so the pair overlaps from the
    // first step.
    Walker* actor = Actor({0.0f, -1.0f, 0.0f});
    actor->controller = nullptr; // stands still
    Listen(&actor->Object());
    Steps(2);
    ASSERT_EQ(log.size(), 4u); // enter, enter, stay, stay
    // Drops the lines from entering, so that an enter found later means the pair wrongly began
    // anew.
    log.clear();

    GetParam().end(volume, &actor->Object());
    Steps(3);
    // Destroying waits for the end of the frame, so one more stay may come
    // first; then the pair ends for good.
    const bool volumeGone = std::string(GetParam().name).find("Volume") == 0;
    const std::string expected = volumeGone ? "Actor exit:Volume" : "Volume exit:Actor";
    const auto at = std::find(log.begin(), log.end(), expected);
    ASSERT_NE(at, log.end());
    // After that line, nothing but further exits may follow, such as the one heard by the other
    // side. A stay or enter here would mean that the pair lives on.
    for (auto it = at + 1; it != log.end(); ++it) {
        EXPECT_NE(it->find(" exit:"), std::string::npos) << "after the exit: " << *it;
    }
    for (auto it = log.begin(); it != at; ++it) { EXPECT_EQ(it->find(" enter:"), std::string::npos) << *it; }
}

// A new entry needs a name starting with "Volume" if the volume's side ends the overlap; other
// names are taken as the actor's side.
INSTANTIATE_TEST_SUITE_P(
    Ways, TriggerExitOnRemoval,
    ::testing::Values(ExitCase{"VolumeColliderDisabled",
                               [](GameObject* v, GameObject*) { v->GetComponent<BoxCollider>()->SetEnabled(false); }},
                      ExitCase{"VolumeDeactivated", [](GameObject* v, GameObject*) { v->SetActive(false); }},
                      ExitCase{"VolumeDestroyed", [](GameObject* v, GameObject*) { Destroy(v); }},
                      ExitCase{"ActorControllerDisabled",
                               [](GameObject*, GameObject* a) {
                                   a->GetComponent<CharacterController>()->SetEnabled(false);
                               }},
                      ExitCase{"ActorStopsDetecting",
                               [](GameObject*, GameObject* a) {
                                   a->GetComponent<CharacterController>()->SetDetectCollisions(false);
                               }},
                      ExitCase{"ActorDestroyed", [](GameObject*, GameObject* a) { Destroy(a); }}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

TEST_F(PhysicsScene, OneWayPlatformThroughRunTimeIgnoring) {
    // The platform effector pattern: a volume under the platform, up to its
    // top, lets the actor pass through it from below; leaving the volume
    // above the platform restores it, so the actor lands on it.
    class Effector : public Component, public PhysicsListener {
    public:
        // The solid collider to open and close, not the zone that this component sits on.
        Collider* platform = nullptr;
        void OnTriggerEnter(Collider& other) override {
            // The cast limits the free pass to controllers; for other colliders entering the zone,
            // the platform stays solid.
            if (dynamic_cast<CharacterController*>(&other)) Physics::IgnoreCollision(&other, platform, true);
        }
        void OnTriggerExit(Collider& other) override {
            if (dynamic_cast<CharacterController*>(&other)) Physics::IgnoreCollision(&other, platform, false);
        }
    };
    for (int c = 0; c < 3; ++c) { Tile(c, 0); }
    GameObject* platform = Tile(1, 2.0f, {kTile, 0.5f, 1.0f}, "Platform"); // 1 unit above the actor's head
    GameObject* zone = scene->CreateObject("Zone");
    const float platformTop = 2.0f * kTile + 0.5f;
    // Centred 3 below the platform's top with a height of 6, so it covers y 4.74 to 10.74 and ends
    // level with the top. If it reached higher, an actor standing on the platform would still be
    // inside and the platform would stay ignored.
    zone->transform.SetPosition({1.5f * kTile, platformTop - 3.0f, 0.0f});
    auto* vol = zone->AddComponent<BoxCollider>();
    vol->SetSize({kTile, 6.0f, 1.0f});
    vol->SetTrigger(true);
    zone->AddComponent<Effector>()->platform = platform->GetComponent<BoxCollider>();

    Walker* actor = Actor({1.5f * kTile, kTile + 0.02f, 0.0f});
    // The actor starts inside the zone, so these steps deliver the enter event and switch the
    // platform off before the jump.
    Steps(2);
    actor->jump = true;
    // The peak is tracked because the final position alone could not show how far above the
    // platform the actor rose before landing.
    float highest = 0.0f;
    for (int i = 0; i < 80; ++i) {
        Steps(1);
        highest = std::max(highest, actor->GetTransform().Position().y);
    }
    EXPECT_GT(highest, platformTop + 1.0f) << "went up through the platform";
    EXPECT_TRUE(actor->controller->IsGrounded());
    EXPECT_NEAR(actor->GetTransform().Position().y, platformTop + actor->controller->SkinWidth(), 1e-3)
        << "landed on top of the platform";
    // Leaving through the top has turned the pair back on, which is also what let the actor land.
    EXPECT_FALSE(Physics::GetIgnoreCollision(actor->controller, platform->GetComponent<BoxCollider>()));
}

TEST_F(PhysicsScene, IgnoringAskedBeforeTheCollidersWakeAppliesWhenTheyDo) {
    // An actor template wires its ignores in Awake, possibly before its own
    // child colliders have woken.
    Tile(0, 0, {20.0f, 1.0f, 1.0f}, "Floor");
    Walker* actor = Actor({2.56f, 6.0f, 0.0f});
    GameObject& root = actor->Object();
    // Deactivated before the foot is created, so the foot's collider has not woken when the ignore
    // is asked for.
    root.SetActive(false);
    GameObject* foot = root.CreateChild("Foot");
    // Overlaps the actor's own capsule, so without the ignore the controller would collide with
    // its own child.
    foot->transform.SetLocalPosition({0.0f, 0.5f, 0.0f}); // inside the capsule
    auto* footBox = foot->AddComponent<BoxCollider>();
    Physics::IgnoreCollision(actor->controller, footBox, true);
    // The pair is already remembered while the objects are inactive, and activation must keep it.
    EXPECT_TRUE(Physics::GetIgnoreCollision(actor->controller, footBox));
    root.SetActive(true);
    EXPECT_TRUE(Physics::GetIgnoreCollision(actor->controller, footBox));
    Steps(60);
    EXPECT_TRUE(actor->controller->IsGrounded());
    // The floor's top is at y = 1. Resting one skin width above it shows that the foot neither
    // held the actor up nor pushed it away.
    EXPECT_NEAR(root.transform.Position().y, 1.0f + actor->controller->SkinWidth(), 1e-3);

    Physics::IgnoreCollision(actor->controller, footBox, false);
    EXPECT_FALSE(Physics::GetIgnoreCollision(actor->controller, footBox));
}

TEST_F(PhysicsScene, BodyFallsOntoTheFloorWithCollisionCallbacksOnBothSides) {
    for (int c = 0; c < 3; ++c) { Tile(c, 0); }
    GameObject* crate = scene->CreateObject("Crate");
    // The crate has the default box, 1 unit on each edge, so its underside falls 2.5 units and its
    // centre comes to rest 0.5 above the tiles.
    crate->transform.SetPosition({1.5f * kTile, kTile + 3.0f, 0.0f});
    crate->AddComponent<BoxCollider>();
    Rigidbody* rb = crate->AddComponent<Rigidbody>();
    Recorder* crateRec = Listen(crate);
    Steps(100);
    EXPECT_NEAR(crate->transform.Position().y, kTile + 0.5f, 0.02f);
    EXPECT_NEAR(rb->Velocity().y, 0.0f, 0.05f);
    ASSERT_FALSE(crateRec->collisions.empty());
    EXPECT_EQ(log.front(), "Crate hit:Tile");
    // Seen from the crate, the normal points away from the tile and towards the crate, hence
    // upwards.
    EXPECT_GT(crateRec->collisions.front().normal.y, 0.99f);
    // Still the speed of the impact, not the near zero left after the contact has been resolved.
    EXPECT_LT(crateRec->collisions.front().relativeVelocity.y, -1.0f);
    // The tile has a collider but no body, so there is none to report.
    EXPECT_EQ(crateRec->collisions.front().rigidbody, nullptr);
}

TEST_F(PhysicsScene, ImpulseAtAPointThrowsAndSpinsTheSkull) {
    // Without gravity, the velocities below come from the two impulses alone.
    Physics::SetGravity({0.0f, 0.0f, 0.0f});
    GameObject* skull = scene->CreateObject("Skull");
    skull->AddComponent<SphereCollider>()->SetRadius(0.5f);
    Rigidbody* rb = skull->AddComponent<Rigidbody>();
    // The mass is 1, so the change in velocity equals the impulse and applies at once, before a
    // step has run.
    rb->AddForceAtPosition({-15.0f, 15.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, ForceMode::Impulse);
    EXPECT_NEAR(rb->Velocity().x, -15.0f, 1e-4);
    EXPECT_NEAR(rb->Velocity().y, 15.0f, 1e-4);
    // r x J = 1 * 15 - (-1) * (-15) = 0: aimed through the centre, no spin.
    EXPECT_NEAR(rb->AngularVelocity().z, 0.0f, 1e-4);
    // Here r x J = 1 * 1 - 0 * 0 = 1, a positive turn about z.
    rb->AddForceAtPosition({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, ForceMode::Impulse);
    EXPECT_GT(rb->AngularVelocity().z, 0.0f);
    Steps(10);
    // Ten steps are 0.2 seconds, so a speed of -15 covers about 3 units; the bound leaves a little
    // room.
    EXPECT_LT(skull->transform.Position().x, -2.9f);
    EXPECT_GT(skull->transform.EulerAngles().z, 1.0f);
}

TEST_F(PhysicsScene, FixedJointHoldsUntilDestroyedAndTheDropStartsThatStep) {
    GameObject* weight = scene->CreateObject("Weight");
    weight->transform.SetPosition({0.0f, 20.0f, 0.0f});
    weight->AddComponent<BoxCollider>();
    Rigidbody* rb = weight->AddComponent<Rigidbody>();
    auto* joint = weight->AddComponent<FixedJoint>();
    auto* push = weight->AddComponent<ConstantForce>();
    // Pulls sideways while gravity pulls down, so the joint has to withstand both.
    push->force = {30.0f, 0.0f, 0.0f};
    Steps(20);
    // Exact equality: a held body must not creep even by a rounding error.
    EXPECT_EQ(weight->transform.Position(), (Vector3{0.0f, 20.0f, 0.0f}));
    EXPECT_TRUE(joint->IsHolding());

    // Sprung: joint destroyed, push turned into a drop, velocity set at once.
    class Spring : public Component {
    public:
        Rigidbody* body = nullptr;
        FixedJoint* joint = nullptr;
        ConstantForce* push = nullptr;
        bool done = false;

    protected:
        // Runs before the bodies are moved in the same step, so the release and the new velocity
        // count at once. The flag is needed because the joint is gone after this step and must not
        // be destroyed again.
        void FixedUpdate() override {
            if (done) return;
            done = true;
            Destroy(joint);
            push->force = {};
            push->relativeForce = {0.0f, -30.0f, 0.0f};
            body->SetMass(1000.0f);
            // VelocityChange leaves mass out of account, so the speed changes by 30 even though
            // the mass has just been set to 1000.
            body->AddForce({0.0f, -30.0f, 0.0f}, ForceMode::VelocityChange);
        }
    };
    auto* spring = weight->AddComponent<Spring>();
    spring->body = rb;
    spring->joint = joint;
    spring->push = push;
    Steps(1);
    // Strictly below -30, because forces already act in this step on top of the set speed. The
    // fall is then at least 30 * 0.02 = 0.6 units.
    EXPECT_LT(rb->Velocity().y, -30.0f);
    EXPECT_LT(weight->transform.Position().y, 20.0f - 30.0f * kStep + 1e-3);
    EXPECT_EQ(weight->GetComponent<FixedJoint>(), nullptr);
}

// Along the ray stand a trigger at x = 2.56, the player at 7.68 and a wall whose near face is at
// 10.24. Each query changes the mask, trigger rule or range, and so which of them is found.
TEST_F(PhysicsScene, QueriesUseObjectLayersMasksAndTriggers) {
    Layers::SetName(8, "World");
    Layers::SetName(9, "Players");
    GameObject* wall = Tile(2, 0, {kTile, kTile, 1.0f}, "Wall");
    wall->SetLayer(8);
    GameObject* marker = scene->CreateObject("TrapSpawn");
    marker->transform.SetPosition({0.5f * kTile, kTile / 2, 0.0f});
    auto* m = marker->AddComponent<SphereCollider>();
    m->SetTrigger(true);
    Walker* actor = Actor({1.5f * kTile, 0.0f, 0.0f}, "Player");
    actor->Object().SetLayer(9);
    // There is no floor under the player, so the walker is switched off to keep it from falling
    // out of the ray's path.
    actor->controller = nullptr;
    Steps(1);

    const Vector3 origin{-kTile, kTile / 2, 0.0f};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(origin, Vector3::Right(), &hit, 100.0f, Layers::GetMask({"World"})));
    EXPECT_EQ(hit.GetGameObject()->Name(), "Wall");
    // From x = -5.12 to the wall's face at 10.24 is 15.36, or three tiles; the two nearer objects
    // are skipped by the mask.
    EXPECT_NEAR(hit.distance, 3.0f * kTile, 1e-3);
    // With default arguments the query reports triggers too, so the marker comes first.
    ASSERT_TRUE(Physics::Raycast(origin, Vector3::Right(), &hit));
    EXPECT_EQ(hit.GetGameObject()->Name(), "TrapSpawn");
    ASSERT_TRUE(Physics::Raycast(origin, Vector3::Right(), &hit, 100.0f, ALL_LAYERS, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.GetGameObject()->Name(), "Player");
    // The ray ends at x = 0, short of both masked objects. It also shows that the hit pointer may
    // be null.
    EXPECT_FALSE(Physics::Raycast(origin, Vector3::Right(), nullptr, kTile, Layers::GetMask({"World", "Players"})));

    const auto all = Physics::SphereCastAll(origin, 0.5f, Vector3::Right(), 100.0f);
    // Results must come sorted from near to far, as the next lines check them by index.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].GetGameObject()->Name(), "TrapSpawn");
    EXPECT_EQ(all[1].GetGameObject()->Name(), "Player");
    EXPECT_EQ(all[2].GetGameObject()->Name(), "Wall");

    // The sphere reaches to x = 11.68 and so touches the wall as well; the mask is what leaves the
    // player alone in the result.
    const auto near = Physics::OverlapSphere({1.5f * kTile, kTile / 2, 0.0f}, 4.0f, Layers::GetMask({"Players"}));
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0], actor->GetComponent<CharacterController>());
    EXPECT_TRUE(Physics::OverlapBox({1.5f * kTile, 30.0f, 0.0f}, {1.0f, 1.0f, 1.0f}).empty());

    // Hides the controller from queries while the component itself stays enabled.
    actor->GetComponent<CharacterController>()->SetDetectCollisions(false);
    EXPECT_TRUE(Physics::OverlapSphere({1.5f * kTile, kTile / 2, 0.0f}, 4.0f, Layers::GetMask({"Players"})).empty());
}

TEST_F(PhysicsScene, InactiveRoomsStayOutOfTheWayAndComeBackWhereTheyStand) {
    // Rooms share one place; only the active one may block or be found.
    GameObject* roomA = scene->CreateObject("RoomA");
    GameObject* roomB = scene->CreateObject("RoomB");
    GameObject* floorA = roomA->CreateChild("FloorA");
    floorA->AddComponent<BoxCollider>()->SetSize({10.0f, 1.0f, 1.0f});
    GameObject* floorB = roomB->CreateChild("FloorB");
    floorB->transform.SetLocalPosition({0.0f, -3.0f, 0.0f});
    floorB->AddComponent<BoxCollider>()->SetSize({10.0f, 1.0f, 1.0f});
    roomB->SetActive(false);
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.0f, 10.0f, 0.0f}, Vector3::Down(), &hit));
    EXPECT_EQ(hit.GetGameObject()->Name(), "FloorA");

    roomA->SetActive(false);
    floorB->transform.SetLocalPosition({0.0f, -6.0f, 0.0f}); // moved while switched off
    roomB->SetActive(true);
    // No step runs between the switch and this ray, so activation alone must put the collider at
    // its new place and remove the other floor.
    ASSERT_TRUE(Physics::Raycast({0.0f, 10.0f, 0.0f}, Vector3::Down(), &hit));
    EXPECT_EQ(hit.GetGameObject()->Name(), "FloorB");
    // Centre at -6 plus half the height of 1.
    EXPECT_NEAR(hit.point.y, -5.5f, 1e-4);
}

TEST_F(PhysicsScene, ColliderBoundsFollowTheTransformAndScale) {
    GameObject* o = scene->CreateObject("Box");
    o->transform.SetPosition({3.0f, 4.0f, 0.0f});
    o->transform.SetLocalScale({2.0f, 1.0f, 1.0f});
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize({1.0f, 2.0f, 4.0f});
    box->SetCenter({0.5f, 0.0f, 0.0f});
    const Bounds b = box->GetBounds();
    // The centre offset is scaled with the object: 3 + 0.5 * 2 = 4. The half width is 1 * 2 / 2 =
    // 1, so the box covers x 3 to 5.
    EXPECT_NEAR(b.center.x, 4.0f, 1e-5);
    EXPECT_NEAR(b.center.y, 4.0f, 1e-5);
    EXPECT_NEAR(b.extents.x, 1.0f, 1e-5);
    EXPECT_NEAR(b.extents.y, 1.0f, 1e-5);
    EXPECT_NEAR(b.extents.z, 2.0f, 1e-5);
    // The world sees the scaled, shifted box too.
    Steps(1);
    EXPECT_FALSE(Physics::OverlapSphere({4.9f, 4.0f, 0.0f}, 0.05f).empty());
    // This probe ends at x = 2.95, just outside the box. A box with the scale or the offset left
    // out would still cover it.
    EXPECT_TRUE(Physics::OverlapSphere({2.9f, 4.0f, 0.0f}, 0.05f).empty());
}

TEST_F(PhysicsScene, ChildCollidersMoveWithTheBodyAddedAfterThem) {
    GameObject* crate = scene->CreateObject("Crate");
    crate->transform.SetPosition({0.0f, 10.0f, 0.0f});
    GameObject* part = crate->CreateChild("Part");
    part->transform.SetLocalPosition({2.0f, 0.0f, 0.0f});
    auto* box = part->AddComponent<BoxCollider>();
    Rigidbody* rb = crate->AddComponent<Rigidbody>();
    // Adding a body claims the colliders already present on child objects at once, without waiting
    // for a step.
    EXPECT_EQ(box->AttachedRigidbody(), rb);
    rb->SetUseGravity(false);
    rb->SetVelocity({0.0f, -5.0f, 0.0f});
    Steps(10);
    // Ten steps of 0.02 seconds at speed 5 move the body, and the child with it, from 10 down to
    // 9.
    EXPECT_NEAR(part->transform.Position().y, 9.0f, 1e-3);
    EXPECT_FALSE(Physics::OverlapSphere({2.0f, 9.0f, 0.0f}, 0.1f).empty());
    // Destruction takes effect during the next step, after which the collider must go on without a
    // body instead of vanishing from queries.
    Destroy(rb);
    Steps(1);
    EXPECT_EQ(box->AttachedRigidbody(), nullptr);
    EXPECT_FALSE(Physics::OverlapSphere({2.0f, 9.0f, 0.0f}, 0.1f).empty()) << "the collider stays where it was";
}

TEST_F(PhysicsScene, ObjectsKeptAcrossLoadsStillCollideWithTheNewScene) {
    Walker* actor = Actor({2.0f, 3.0f, 0.0f}, "Player");
    // The actor is marked to outlive scene loads while the floor belongs to another scene, yet the
    // two must still meet in the same physics world.
    DontDestroyOnLoad(&actor->Object());
    Scene& next = SceneManager::CreateScene("NextRoom");
    GameObject* floor = next.CreateObject("Floor");
    floor->transform.SetPosition({2.0f, -0.5f, 0.0f});
    floor->AddComponent<BoxCollider>()->SetSize({10.0f, 1.0f, 1.0f});
    Steps(40);
    EXPECT_TRUE(actor->controller->IsGrounded());
    // The floor's centre is at -0.5 with height 1, so its top is at y = 0.
    EXPECT_NEAR(actor->GetTransform().Position().y, actor->controller->SkinWidth(), 1e-3);
}

TEST_F(PhysicsScene, TeleportedControllerStartsFromTheNewPlace) {
    for (int c = 0; c < 6; ++c) { Tile(c, 0); }
    Walker* actor = Actor({kTile, kTile + 0.02f, 0.0f});
    Steps(5);
    // Written straight to the transform, bypassing Move. The controller must take up this position
    // and not return to the one it reached by itself.
    actor->GetTransform().SetPosition({4.0f * kTile, kTile + 6.0f, 0.0f});
    Steps(1);
    EXPECT_NEAR(actor->GetTransform().Position().x, 4.0f * kTile, 1e-4);
    EXPECT_LT(actor->GetTransform().Position().y, kTile + 6.0f);
    // A single step of falling loses far less than one unit, so a larger drop would mean the old
    // place still had some influence.
    EXPECT_GT(actor->GetTransform().Position().y, kTile + 5.0f);
}

} // namespace
} // namespace Engine

namespace Engine {
namespace {

// Two runtimes fed the same scene and steps end in the same state, bit for bit.
TEST(PhysicsSceneDeterminism, SameSceneSameStepsSameResult) {
    // Builds the runtime, scene and objects anew on each call, so that nothing from the first run
    // can leak into the second.
    auto run = [] {
        Runtime runtime;
        runtime.SetHeadless(true);
        Scene& scene = SceneManager::CreateScene("Replay");
        for (int c = 0; c < 12; ++c) {
            GameObject* t = scene.CreateObject("Tile");
            t->transform.SetPosition({c * kTile + kTile / 2, kTile / 2, 0.0f});
            t->AddComponent<BoxCollider>()->SetSize({kTile, kTile, 1.0f});
        }
        std::vector<Transform*> watched;
        for (int i = 0; i < 6; ++i) {
            GameObject* a = scene.CreateObject("Actor");
            a->transform.SetPosition({(1.5f + 1.7f * i) * kTile, kTile + 3.0f + i, 0.0f});
            auto* cc = a->AddComponent<CharacterController>();
            cc->SetRadius(0.9f);
            cc->SetHeight(4.0f);
            auto* w = a->AddComponent<Walker>();
            w->controller = cc;
            // Odd actors walk right and even ones left, and the first and fourth jump on first
            // touching the ground. The mix gives the comparison varied contacts to go through.
            w->walk = i % 2 ? 4.0f : -3.0f;
            w->jump = i % 3 == 0;
            watched.push_back(&a->transform);
            GameObject* crate = scene.CreateObject("Crate");
            crate->transform.SetPosition({(1.2f + 1.9f * i) * kTile, 3.0f * kTile, 0.0f});
            // Tilted by 0 to 85 degrees in steps of 17, so the crates land on edges and tumble,
            // where small differences in the solver would grow.
            crate->transform.SetEulerAngles({0.0f, 0.0f, 17.0f * i});
            crate->AddComponent<BoxCollider>();
            crate->AddComponent<Rigidbody>()->SetVelocity({i - 2.5f, 0.0f, 0.0f});
            watched.push_back(&crate->transform);
        }
        runtime.RunFrames(150, kStep);
        // Copied into plain floats while the runtime still exists, because the watched transforms
        // belong to its scene. Twelve objects with three values each give 36 numbers.
        std::vector<float> state;
        for (Transform* t : watched) {
            state.push_back(t->Position().x);
            state.push_back(t->Position().y);
            state.push_back(t->EulerAngles().z);
        }
        return state;
    };
    const std::vector<float> first = run();
    // Compared exactly and without tolerance, since a replay that is merely close would drift
    // apart over more steps.
    EXPECT_EQ(first, run());
}

} // namespace
} // namespace Engine

namespace Engine {
namespace {

// A collider on no body is posed once and then only when its transform
// moves; every way of moving it must still reach the world.
TEST_F(PhysicsScene, ColliderOnNoBodyFollowsEveryWayItIsMoved) {
    struct Case {
        const char* name;
        std::function<void(GameObject& room, GameObject& tile)> move;
        // Height of the tile's upper face after the move. The tile is 1 unit tall, so it is the
        // centre plus 0.5, or plus 1.5 once the scale is 3.
        float expectedTop;
    };
    const std::vector<Case> cases{
        {"its own position",
         [](GameObject&, GameObject& t) {
             t.transform.SetLocalPosition({0, -2, 0});
         },
         -1.5f},
        {"its parent's position",
         [](GameObject& r, GameObject&) {
             r.transform.SetPosition({0, 3, 0});
         },
         3.5f},
        {"its scale",
         [](GameObject&, GameObject& t) {
             t.transform.SetLocalScale({1, 3, 1});
         },
         1.5f},
        {"a new parent", [](GameObject&, GameObject& t) { t.SetParent(nullptr, false); }, 0.5f},
        {"its layer", [](GameObject&, GameObject& t) { t.SetLayer(5); }, 0.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GameObject* room = scene->CreateObject("Room");
        room->transform.SetPosition({0, 0, 0});
        GameObject* tile = room->CreateChild("Tile");
        tile->AddComponent<BoxCollider>()->SetSize({4, 1, 1});
        // Lifts the room first, so the tile's top starts at 7.5. Unparenting keeps the local
        // position and brings it down to 0.5; with the room at the origin, the change would not be
        // visible.
        if (std::string(k.name) == "a new parent") room->transform.SetPosition({0, 7, 0});
        // Lets the collider be posed and settle, so that the move below is a later change and not
        // part of its first placement.
        Steps(2);
        k.move(*room, *tile);
        Steps(1);
        RaycastHit hit;
        // Searches just the tile's current layer, so in the layer case it succeeds only if the
        // world has learned of layer 5.
        ASSERT_TRUE(Physics::Raycast({0, 20, 0}, Vector3::Down(), &hit, 40, 1u << tile->Layer()));
        EXPECT_EQ(hit.GetGameObject(), tile);
        EXPECT_NEAR(hit.point.y, k.expectedTop, 1e-4);
        if (k.name == std::string("its layer")) {
            // Nothing is left behind on the old layer.
            EXPECT_FALSE(Physics::Raycast({0, 20, 0}, Vector3::Down(), nullptr, 40, 1u));
        }
        Destroy(room);
        // Destroyed separately because in the new parent case the tile is no longer a child of the
        // room. The step afterwards carries out the removal, so the next case's ray cannot hit a
        // leftover tile.
        Destroy(tile);
        Steps(1);
    }
}

} // namespace
} // namespace Engine
