// Bodies, joints, trigger tracking, queries and filtering of the solver.

#include "platform/physics/Space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace Engine::Solver {
namespace {

// Fifty steps make one second, which the expected speeds and distances below rely on.
constexpr double kStep = 0.02;

// Builds a scene from short calls and turns events into text that can be compared. Shapes carry a
// user number, and events and query results are matched by that number instead of by id.
class SpaceFixture : public ::testing::Test {
protected:
    ColliderId Add(ShapeDesc shape, Vec2 center, int layer, bool trigger, uint64_t user) {
        ColliderDesc d;
        d.shape = shape;
        d.position = center;
        d.layer = layer;
        d.trigger = trigger;
        d.user = user;
        return space.AddCollider(d);
    }
    ColliderId Box(Vec2 center, Vec2 half, int layer = 0, bool trigger = false, uint64_t user = 0) {
        ShapeDesc s;
        s.kind = ShapeKind::Box;
        s.halfExtents = half;
        return Add(s, center, layer, trigger, user);
    }
    ColliderId Ball(Vec2 center, double r, int layer = 0, bool trigger = false, uint64_t user = 0) {
        ShapeDesc s;
        s.kind = ShapeKind::Sphere;
        s.radius = r;
        return Add(s, center, layer, trigger, user);
    }
    // The collider is made without a position, since attaching it with a zero offset centres it on
    // the body. Its user number stays 0, so events show the body as 0. The id is handed out only
    // when the caller passes a pointer.
    BodyId DynamicBox(Vec2 at, Vec2 half, ColliderId* collider = nullptr) {
        Body b;
        b.position = at;
        const BodyId body = space.AddBody(b);
        const ColliderId c = Box({}, half);
        space.AttachCollider(c, body, {}, 0.0);
        if (collider) { *collider = c; }
        return body;
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) { space.Step(kStep); }
    }
    // Events of the last steps as "kind:userA-userB" words.
    std::vector<std::string> Drain() {
        std::vector<std::string> out;
        // Taking the events also empties the queue, so each call returns what has happened since
        // the previous one.
        for (const Event& e : space.TakeEvents()) {
            // Indexed by the number of the event kind, so the words must stay in the order of the
            // EventKind values.
            static const char* names[] = {"enter", "stay", "exit", "hit", "part"};
            out.push_back(std::string(names[static_cast<int>(e.kind)]) + ":" + std::to_string(e.userA) + "-" +
                          std::to_string(e.userB));
        }
        return out;
    }

    Space space;
};

TEST_F(SpaceFixture, BodyFallsUnderGravityAndRestsOnTheFloor) {
    Box({0.0, -0.5}, {10.0, 0.5});
    const BodyId body = DynamicBox({0.0, 3.0}, {0.5, 0.5});
    // Ten steps drop the box only about 0.22 of the 2.5 it has to fall, so this speed is pure
    // gravity: -9.81 * 0.2 = -1.962.
    Run(10);
    const double v10 = space.GetBody(body)->velocity.y;
    EXPECT_NEAR(v10, -9.81 * 10 * kStep, 1e-9);
    Run(200);
    const Body& b = *space.GetBody(body);
    // The floor's top is at 0, so a resting centre sits at the half height 0.5; the tolerance
    // leaves room for a slight sinking at the contact.
    EXPECT_NEAR(b.position.y, 0.5, 0.02);
    EXPECT_NEAR(b.velocity.y, 0.0, 0.05);
    EXPECT_NEAR(b.angle, 0.0, 1e-3);
}

TEST_F(SpaceFixture, TiltedCrateTopplesOntoAFaceAndComesToRest) {
    Box({0.0, -0.5}, {10.0, 0.5});
    const BodyId crate = DynamicBox({0.0, 2.0}, {0.5, 0.5});
    // Tilts the crate before the first step, so it lands on a corner and has to turn onto a face.
    space.GetBody(crate)->angle = 0.6;
    Run(300);
    const Body& b = *space.GetBody(crate);
    const double quarter = std::numbers::pi / 2;
    // The remainder to the nearest quarter turn is 0 for whichever face is down. An angle of 1.58,
    // for example, gives about 0.009.
    const double offFace = std::abs(std::remainder(b.angle, quarter));
    EXPECT_LT(offFace, 0.02) << b.angle;
    EXPECT_NEAR(b.position.y, 0.5, 0.02);
    EXPECT_LT(b.velocity.Length(), 0.05);
    EXPECT_LT(std::abs(b.angularVelocity), 0.05);
}

// Both crates start with small gaps, and the upper one is shifted by 0.1. At rest the centres must
// be one crate height apart, at 0.5 and 1.5.
TEST_F(SpaceFixture, CratesStackWithoutSinkingIntoEachOther) {
    Box({0.0, -0.5}, {10.0, 0.5});
    const BodyId lower = DynamicBox({0.0, 0.6}, {0.5, 0.5});
    const BodyId upper = DynamicBox({0.1, 1.8}, {0.5, 0.5});
    Run(200);
    EXPECT_NEAR(space.GetBody(lower)->position.y, 0.5, 0.03);
    EXPECT_NEAR(space.GetBody(upper)->position.y, 1.5, 0.05);
}

// Joins the fixture's helpers with a speed parameter, so the same test runs once per speed listed
// below.
class FastBody : public SpaceFixture, public ::testing::WithParamInterface<double> {};

TEST_P(FastBody, StopsAtAThinWallInsteadOfPassingIt) {
    space.gravity = {};
    Box({10.0, 0.0}, {0.1, 5.0});
    Body b;
    b.velocity = {GetParam(), 0.0};
    const BodyId shot = space.AddBody(b);
    ColliderDesc d;
    d.shape.kind = ShapeKind::Sphere;
    d.shape.radius = 0.25;
    space.AttachCollider(space.AddCollider(d), shot, {}, 0.0);
    // Four seconds, enough for the slowest shot: 5 * 4 = 20 units against a wall about 10 away.
    Run(200);
    // The wall's near face is at 9.9, so the ball's centre may reach 9.65, plus 0.02 of slack.
    EXPECT_LT(space.GetBody(shot)->position.x, 9.9 - 0.25 + 0.02) << GetParam();
}

// Per step the ball covers 0.1, 0.72, 4 and 40 units against a wall 0.2 thick, so all but the
// slowest could jump across it within one step.
INSTANTIATE_TEST_SUITE_P(Speeds, FastBody, ::testing::Values(5.0, 36.0, 200.0, 2000.0));

// Gravity acts sideways here, and one second at 2 gives a speed of 2. The boxes start 10 apart and
// the pulled one moves about 1, so they do not meet and the floating one must keep a velocity of
// exactly zero.
TEST_F(SpaceFixture, GravityVectorAndUseGravityDriveTheFall) {
    space.gravity = {2.0, 0.0};
    const BodyId pulled = DynamicBox({0.0, 0.0}, {0.5, 0.5});
    const BodyId floating = DynamicBox({10.0, 0.0}, {0.5, 0.5});
    space.GetBody(floating)->useGravity = false;
    Run(50);
    EXPECT_NEAR(space.GetBody(pulled)->velocity.x, 2.0, 1e-9);
    EXPECT_EQ(space.GetBody(floating)->velocity, Vec2{});
}

TEST_F(SpaceFixture, ForceModesChangeVelocityByMassAsExpected) {
    struct Case {
        ForceMode mode;
        double expectedVelocity; // after one step, mass 4, push 8
    };
    // With mass 4 and push 8, Force and Acceleration are spread over the step, giving 0.04 and
    // 0.16. Impulse and VelocityChange act at once, giving 2 and 8. The two force kinds use the
    // time and the two mass-dependent kinds divide by 4.
    for (const Case c : {Case{ForceMode::Force, 8.0 / 4.0 * kStep}, Case{ForceMode::Acceleration, 8.0 * kStep},
                         Case{ForceMode::Impulse, 8.0 / 4.0}, Case{ForceMode::VelocityChange, 8.0}}) {
        // A space of its own per case, so no push or body carries over from the previous mode.
        Space s;
        s.gravity = {};
        Body b;
        b.mass = 4.0;
        const BodyId id = s.AddBody(b);
        s.AddForce(id, {8.0, 0.0}, c.mode);
        s.Step(kStep);
        EXPECT_NEAR(s.GetBody(id)->velocity.x, c.expectedVelocity, 1e-12) << static_cast<int>(c.mode);
        s.Step(kStep);
        EXPECT_NEAR(s.GetBody(id)->velocity.x, c.expectedVelocity, 1e-12) << "a force lasts one step only";
    }
}

TEST_F(SpaceFixture, ImpulseAtAPointSpinsTheBodyTheRightWay) {
    space.gravity = {};
    const BodyId body = DynamicBox({0.0, 0.0}, {0.5, 0.5});
    // An impulse acts at once: the velocities are read below without a step in between. The point
    // of attack may lie outside the box, whose half width is 0.5.
    space.AddForceAtPosition(body, {0.0, 10.0}, {1.0, 0.0}, ForceMode::Impulse);
    const Body& b = *space.GetBody(body);
    EXPECT_NEAR(b.velocity.y, 10.0, 1e-12);
    // Inertia of a unit box of mass 1 is 1/6: w = r x J / I = 10 * 6.
    EXPECT_NEAR(b.angularVelocity, 60.0, 1e-9);
    // The same push on the mirrored side adds a spin of -60 and cancels the first. This works out
    // exactly because no step has moved the body in the meantime.
    space.AddForceAtPosition(body, {0.0, 10.0}, {-1.0, 0.0}, ForceMode::Impulse);
    EXPECT_NEAR(space.GetBody(body)->angularVelocity, 0.0, 1e-9);
}

TEST_F(SpaceFixture, DampingSlowsLinearAndAngularMotion) {
    space.gravity = {};
    const BodyId body = DynamicBox({0.0, 0.0}, {0.5, 0.5});
    Body& b = *space.GetBody(body);
    b.velocity = {10.0, 0.0};
    b.angularVelocity = 5.0;
    b.linearDamping = 2.0;
    b.angularDamping = 1.0;
    Run(50);
    // Each step divides the speed by 1 + damping * step. For 2.0 that is 1.04, so 50 steps leave
    // 10 / 1.04^50, about 1.41; the spin is divided by 1.02 each time and ends near 1.86. A plain
    // exponential decay would not match at this tolerance.
    EXPECT_NEAR(space.GetBody(body)->velocity.x, 10.0 * std::pow(1.0 / (1.0 + 2.0 * kStep), 50), 1e-9);
    EXPECT_NEAR(space.GetBody(body)->angularVelocity, 5.0 * std::pow(1.0 / (1.0 + kStep), 50), 1e-9);
}

TEST_F(SpaceFixture, KinematicBodyFollowsMovesAndPushesDynamicOnes) {
    space.gravity = {};
    Body k;
    k.kinematic = true;
    const BodyId pusher = space.AddBody(k);
    space.AttachCollider(Box({}, {0.5, 0.5}), pusher, {}, 0.0);
    const BodyId crate = DynamicBox({1.5, 0.0}, {0.5, 0.5});
    for (int i = 1; i <= 50; ++i) {
        // Sets the target for the coming step, which then carries the body there. It is called
        // before each step, and 0.05 per step amounts to a speed of 2.5.
        space.MoveBody(pusher, {0.05 * i, 0.0}, 0.0);
        space.Step(kStep);
    }
    EXPECT_NEAR(space.GetBody(pusher)->position.x, 2.5, 1e-12);
    // The pusher ends at 2.5 and two unit boxes that just touch are 1 apart, so 0.9 allows the
    // crate to be pressed in by up to 0.1.
    EXPECT_GT(space.GetBody(crate)->position.x, 2.5 + 0.9);
    space.AddForce(pusher, {100.0, 0.0}, ForceMode::Impulse);
    // The speed is still 0.05 / 0.02 = 2.5, taken from the last move; the impulse of 100 leaves no
    // trace.
    EXPECT_NEAR(space.GetBody(pusher)->velocity.x, 0.05 / kStep, 1e-9) << "forces do not move kinematic bodies";
}

TEST_F(SpaceFixture, FixedJointHoldsTheBodyUntilRemoved) {
    const BodyId weight = DynamicBox({0.0, 10.0}, {0.5, 0.5});
    // Without a second body the joint holds the weight to its place in the world.
    const JointId joint = space.AddFixedJoint(weight);
    ASSERT_TRUE(space.IsValid(joint));
    space.AddForce(weight, {30.0, 0.0}, ForceMode::Force);
    Run(50);
    // Exact equality: neither gravity nor the sideways force may shift the held body by even a
    // rounding error.
    EXPECT_EQ(space.GetBody(weight)->position, (Vec2{0.0, 10.0}));
    space.RemoveJoint(joint);
    EXPECT_FALSE(space.IsValid(joint));
    space.AddForce(weight, {0.0, -30.0}, ForceMode::VelocityChange);
    Run(5);
    // Five steps at -30 cover 3 units, so the freed body must be below about 7; gravity takes it a
    // little further down.
    EXPECT_LT(space.GetBody(weight)->position.y, 10.0 - 30.0 * 5 * kStep + 0.01);
}

TEST_F(SpaceFixture, FixedJointToAMovingBodyCarriesItAlong) {
    space.gravity = {};
    Body k;
    k.kinematic = true;
    const BodyId carrier = space.AddBody(k);
    const BodyId held = DynamicBox({2.0, 1.0}, {0.25, 0.25});
    // The joint keeps the offset the two bodies have when it is made. The carrier's move of (3,
    // -1) therefore takes the held body from (2, 1) to (5, 0) in the same step.
    space.AddFixedJoint(held, carrier);
    space.MoveBody(carrier, {3.0, -1.0}, 0.0);
    space.Step(kStep);
    EXPECT_NEAR(space.GetBody(held)->position.x, 5.0, 1e-12);
    EXPECT_NEAR(space.GetBody(held)->position.y, 0.0, 1e-12);
    // Removing the carrier also releases the body joined to it.
    space.RemoveBody(carrier);
    // Freed, it keeps the carrier's last velocity (150, -50) and takes pushes.
    space.AddForce(held, {1.0, 0.0}, ForceMode::VelocityChange);
    space.Step(kStep);
    // The carrier covered (3, -1) in 0.02, hence the speed (150, -50). The push adds 1 to x, and
    // one step at 151 moves the body by 3.02.
    EXPECT_NEAR(space.GetBody(held)->position.x, 5.0 + 151.0 * kStep, 1e-9);
    EXPECT_NEAR(space.GetBody(held)->position.y, -50.0 * kStep, 1e-9);
}

TEST_F(SpaceFixture, CollisionEnterOnceWhenABodyLandsAndExitWhenItLeaves) {
    Box({0.0, -0.5}, {10.0, 0.5}, 0, false, 1);
    ColliderId crateCollider;
    const BodyId crate = DynamicBox({0.0, 2.0}, {0.5, 0.5}, &crateCollider);
    space.SetColliderPose(crateCollider, {}, 0.0);
    // Attached colliders take the body's user tag from their own desc.
    Run(100);
    std::vector<std::string> events = Drain();
    // The crate lands well within the 100 steps and stays down, yet a single event is expected:
    // lasting contact between solid shapes does not repeat.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "hit:1-0");
    space.AddForce(crate, {0.0, 20.0}, ForceMode::VelocityChange);
    Run(3);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    // The crate leaves at 20 units per second, so three steps lift it about 1.2 clear of the floor
    // and the end of contact is reported once.
    EXPECT_EQ(events[0], "part:1-0");
}

TEST_F(SpaceFixture, TriggerEnterStayExitInOrderForABodyPassingThrough) {
    space.gravity = {};
    Box({5.0, 0.0}, {1.0, 1.0}, 0, true, 7);
    Body b;
    b.position = {0.0, 0.0};
    b.velocity = {10.0, 0.0};
    const BodyId body = space.AddBody(b);
    ColliderDesc d;
    d.shape.kind = ShapeKind::Sphere;
    d.shape.radius = 0.25;
    d.user = 9;
    space.AttachCollider(space.AddCollider(d), body, {}, 0.0);

    std::vector<std::string> seen;
    for (int i = 0; i < 60; ++i) {
        space.Step(kStep);
        // Draining after each step keeps the events in step order across the whole flight.
        for (auto& e : Drain()) { seen.push_back(e); }
    }
    // Inside while 3.75 < x < 6.25: 13 steps at 0.2 units per step.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), "enter:7-9");
    EXPECT_EQ(seen.back(), "exit:7-9");
    for (size_t i = 1; i + 1 < seen.size(); ++i) { EXPECT_EQ(seen[i], "stay:7-9"); }
    // The centre is inside at x = 3.8, 4.0 and so on up to 6.2, which is 13 steps: one enter and
    // 12 stays. The exit on the next step makes 14.
    EXPECT_EQ(seen.size(), 14u);
}

TEST_F(SpaceFixture, TriggerExitFiresWhenEitherSideIsDisabledOrRemoved) {
    // Four ways to end the same overlap: disable or remove the volume, then disable or remove the
    // controller. Each runs in a fresh space.
    for (int which = 0; which < 4; ++which) {
        Space s;
        s.gravity = {};
        ColliderDesc vol;
        vol.shape.halfExtents = {2.0, 2.0};
        vol.trigger = true;
        vol.user = 1;
        const ColliderId volume = s.AddCollider(vol);
        ControllerDesc cd;
        cd.user = 2;
        const ControllerId actor = s.AddController(cd);
        s.Step(kStep);
        // Takes the enter event out of the queue, so that what is read after the change is the
        // exit alone.
        ASSERT_EQ(s.TakeEvents().size(), 1u);
        switch (which) {
        case 0: s.SetColliderEnabled(volume, false); break;
        case 1: s.RemoveCollider(volume); break;
        case 2: s.SetControllerEnabled(actor, false); break;
        case 3: s.RemoveController(actor); break;
        }
        // Read without another step: the exit must be queued by the disabling or removing call
        // itself.
        const std::vector<Event> events = s.TakeEvents();
        ASSERT_EQ(events.size(), 1u) << which;
        EXPECT_EQ(events[0].kind, EventKind::TriggerExit) << which;
        // The users are 1 and 2, so a sum of 3 shows that both sides are named, whichever of them
        // comes first.
        EXPECT_EQ(events[0].userA + events[0].userB, 3u) << which;
        s.Step(kStep);
        EXPECT_TRUE(s.TakeEvents().empty()) << "no second exit, no re-enter: case " << which;
    }
}

// Turning detection off counts as leaving the volume, although the controller has not moved. Two
// steps must yield one exit, not one per step, and turning detection on again must yield a new
// enter rather than a stay.
TEST_F(SpaceFixture, ControllerWithoutCollisionDetectionLeavesTriggers) {
    Box({0.0, 1.0}, {2.0, 2.0}, 0, true, 1);
    ControllerDesc cd;
    cd.user = 2;
    const ControllerId actor = space.AddController(cd);
    Run(1);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"enter:1-2"}));
    space.SetControllerDetectCollisions(actor, false);
    Run(2);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"exit:1-2"}));
    space.SetControllerDetectCollisions(actor, true);
    Run(1);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"enter:1-2"}));
}

TEST_F(SpaceFixture, VolumesPairOnlyWhenOneSideHasABodyOrController) {
    // A trap volume does not hear the tiles around it, nor a child volume of
    // an actor moved along with it; a body or a controller it does.
    Box({0.0, 0.0}, {1.0, 1.0}, 0, false, 1);
    const ColliderId volume = Box({0.5, 0.0}, {1.0, 1.0}, 0, true, 2);
    Run(2);
    // Moves the volume while it still overlaps the tile. Moving it must not make the pair count
    // either, since neither side has a body or a controller.
    space.SetColliderPose(volume, {0.6, 0.0}, 0.0);
    Run(2);
    EXPECT_TRUE(Drain().empty());
    Body b;
    b.position = {0.6, 0.5};
    b.useGravity = false;
    const BodyId body = space.AddBody(b);
    ColliderDesc d;
    d.shape.kind = ShapeKind::Sphere;
    d.shape.radius = 0.2;
    d.user = 3;
    space.AttachCollider(space.AddCollider(d), body, {}, 0.0);
    Run(1);
    // The body's sphere is solid against the tile (a contact, not a trigger
    // pair) and inside the volume.
    const std::vector<std::string> events = Drain();
    // Searches the list instead of comparing it whole, because the sphere's solid contact with the
    // tile may add events of its own.
    EXPECT_NE(std::find(events.begin(), events.end(), "enter:2-3"), events.end());
    // Searching backwards from position 0 tests whether the word starts with "enter". The count of
    // 1 rules out a second pair, such as the volume with the tile.
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("enter", 0) == 0; }), 1);
}

TEST_F(SpaceFixture, LayerMatrixAndIgnoredPairsFilterTriggersAndContacts) {
    const ColliderId volume = Box({0.0, 0.0}, {2.0, 2.0}, 4, true, 1);
    ControllerDesc cd;
    cd.layer = 5;
    cd.user = 2;
    const ControllerId actor = space.AddController(cd);
    // The controller stays inside the volume for the whole test. First the layer matrix blocks the
    // pair, then the ignore entry blocks it with the layers allowed again. The enter at the end
    // therefore comes from lifting the filters, not from movement.
    space.SetLayerCollision(4, 5, false);
    Run(1);
    EXPECT_TRUE(Drain().empty());
    space.SetLayerCollision(4, 5, true);
    space.IgnoreCollision(volume, space.GetController(actor)->collider, true);
    Run(1);
    EXPECT_TRUE(Drain().empty());
    space.IgnoreCollision(volume, space.GetController(actor)->collider, false);
    Run(1);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"enter:1-2"}));
}

TEST_F(SpaceFixture, TheLastLayerFiltersLikeAnyOtherAndLayersOutsideTheRangeClampOrAreRefused) {
    const int last = Layers::COUNT - 1;
    // Set for one order of the layers and checked in both. The neighbouring entries must keep
    // their default of colliding.
    space.SetLayerCollision(last, 0, false);
    EXPECT_FALSE(space.LayersCollide(last, 0));
    EXPECT_FALSE(space.LayersCollide(0, last));
    EXPECT_TRUE(space.LayersCollide(last, last));
    EXPECT_TRUE(space.LayersCollide(last - 1, 0));

    // Out of range: the matrix is left alone and nothing collides there.
    space.SetLayerCollision(Layers::COUNT, 0, false);
    space.SetLayerCollision(-1, 1, false);
    EXPECT_TRUE(space.LayersCollide(0, 0));
    EXPECT_TRUE(space.LayersCollide(1, 1));
    EXPECT_FALSE(space.LayersCollide(Layers::COUNT, Layers::COUNT));
    EXPECT_FALSE(space.LayersCollide(-1, 0));

    // A collider, unlike the matrix, takes the nearest valid layer: COUNT + 5 becomes the last one
    // and -3 becomes 0. The same holds for later changes and for controllers.
    const ColliderId high = Box({0.0, 0.0}, {1.0, 1.0}, Layers::COUNT + 5);
    const ColliderId low = Box({5.0, 0.0}, {1.0, 1.0}, -3);
    EXPECT_EQ(space.ColliderLayer(high), last);
    EXPECT_EQ(space.ColliderLayer(low), 0);
    space.SetColliderLayer(low, Layers::COUNT);
    EXPECT_EQ(space.ColliderLayer(low), last);

    ControllerDesc cd;
    cd.layer = Layers::COUNT;
    const ControllerId actor = space.AddController(cd);
    EXPECT_EQ(space.ColliderLayer(space.GetController(actor)->collider), last);
    space.SetControllerLayer(actor, -1);
    // The layer is kept both in the controller's description and on its collider, and both must
    // show the clamped value.
    EXPECT_EQ(space.GetController(actor)->desc.layer, 0);
    EXPECT_EQ(space.ColliderLayer(space.GetController(actor)->collider), 0);
}

class Queries : public SpaceFixture {
protected:
    // A ray along y = 0 meets the volume at 4, the near wall at 9 and the far wall at 19. The
    // ball's lowest point is at y = 2, so it needs a thick or raised cast to be hit. The numbers 1
    // to 4 identify the shapes in the results.
    void SetUp() override {
        wall = Box({10.0, 0.0}, {1.0, 5.0}, 1, false, 1); // faces at x = 9 and 11
        far = Box({20.0, 0.0}, {1.0, 5.0}, 2, false, 2);  // faces at x = 19 and 21
        volume = Box({5.0, 0.0}, {1.0, 1.0}, 3, true, 3); // trigger, x from 4 to 6
        ball = Ball({15.0, 3.0}, 1.0, 1, false, 4);       // above the ray line
    }
    ColliderId wall, far, volume, ball;
};

TEST_F(Queries, RaycastFindsTheNearestSurfaceAllowedByTheMask) {
    struct Case {
        uint32_t mask;
        TriggerQuery triggers;
        uint64_t user;
        double distance;
    };
    // Bit n of the mask admits layer n. In turn: everything finds the volume, ignoring triggers
    // finds the near wall, and layer 2 alone looks past that wall to the far one. Layer 3 holds
    // only the trigger, which is ignored, and an empty mask admits nothing; both expect no hit,
    // marked by the distance -1.
    const Case cases[] = {
        {kAllLayers, TriggerQuery::Collide, 3, 4.0}, {kAllLayers, TriggerQuery::Ignore, 1, 9.0},
        {1u << 2, TriggerQuery::UseGlobal, 2, 19.0}, {1u << 3, TriggerQuery::Ignore, 0, -1.0},
        {0u, TriggerQuery::Collide, 0, -1.0},
    };
    for (const Case& c : cases) {
        const auto hit = space.Raycast({0.0, 0.0}, {1.0, 0.0}, 100.0, {c.mask, c.triggers});
        if (c.distance < 0) {
            EXPECT_FALSE(hit.has_value()) << c.mask;
            continue;
        }
        ASSERT_TRUE(hit.has_value()) << c.mask;
        EXPECT_EQ(hit->user, c.user);
        EXPECT_NEAR(hit->distance, c.distance, 1e-5);
        EXPECT_NEAR(hit->normal.x, -1.0, 1e-9);
    }
    space.queriesHitTriggers = false;
    // With no filter given, the query follows the space-wide switch, so the volume at 4 is skipped
    // and the wall is found.
    EXPECT_EQ(space.Raycast({0.0, 0.0}, {1.0, 0.0}, 100.0)->user, 1u);
    EXPECT_FALSE(space.Raycast({0.0, 0.0}, {1.0, 0.0}, 8.0, {kAllLayers, TriggerQuery::Ignore}).has_value())
        << "short of the wall";
}

TEST_F(Queries, RayFromInsideAShapeSkipsItButTheAllVariantReportsItAtZero) {
    // The start lies in the middle of the near wall, which spans 9 to 11, so the single ray goes
    // on to the far wall.
    EXPECT_EQ(space.Raycast({10.0, 0.0}, {1.0, 0.0}, 100.0)->user, 2u);
    const auto all = space.RaycastAll({10.0, 0.0}, {1.0, 0.0}, 100.0);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].user, 1u);
    // The enclosing shape is listed first at distance 0, so callers of the all variant must expect
    // such entries.
    EXPECT_EQ(all[0].distance, 0.0);
    EXPECT_EQ(all[1].user, 2u);
}

TEST_F(Queries, SphereCastAllReturnsEveryHitSortedByDistance) {
    // Expected distances: the volume's corner (4, 1) is 0.5 below the line, so it is touched at 4
    // - sqrt(1 - 0.25), about 3.13. The wall follows at 8, the ball at 15 - sqrt(4 - 2.25), about
    // 13.68, and the far wall at 18. This is not the order in which the shapes were added.
    const auto hits = space.SphereCastAll({0.0, 1.5}, 1.0, {1.0, 0.0}, 100.0, {kAllLayers, TriggerQuery::Collide});
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].user, 3u); // volume reached at x = 4 - 1, but its top is y = 1: corner contact
    EXPECT_EQ(hits[1].user, 1u);
    EXPECT_NEAR(hits[1].distance, 8.0, 1e-5);
    EXPECT_EQ(hits[2].user, 4u);
    EXPECT_EQ(hits[3].user, 2u);
    EXPECT_NEAR(hits[3].distance, 18.0, 1e-5);
    for (size_t i = 1; i < hits.size(); ++i) { EXPECT_LE(hits[i - 1].distance, hits[i].distance); }
    // A thinner sphere on the same line misses the ball above it.
    const auto thin = space.SphereCastAll({0.0, 0.0}, 0.5, {1.0, 0.0}, 100.0, {kAllLayers, TriggerQuery::Ignore});
    ASSERT_EQ(thin.size(), 2u);
}

TEST_F(Queries, BoxCastStopsAtTheFirstFace) {
    // The mask joins layers 1 and 2, leaving out the volume on layer 3. The box's front face is
    // 0.5 ahead of its centre, so it meets the wall at 9 - 0.5 = 8.5.
    const auto hit = space.BoxCast({0.0, 0.0}, {0.5, 0.5}, 0.0, {1.0, 0.0}, 50.0, {1u << 1 | 1u << 2});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->user, 1u);
    EXPECT_NEAR(hit->distance, 8.5, 1e-5);
    EXPECT_NEAR(hit->point.x, 9.0, 1e-5);
    const auto down = space.BoxCast({10.0, 20.0}, {2.0, 0.5}, 0.0, {0.0, -1.0}, 10.0);
    EXPECT_FALSE(down.has_value()) << "ends 0.5 above the wall top";
}

TEST_F(Queries, OverlapsHonourMasksTriggersAndDisabledColliders) {
    // Keeps the order of the results, so the comparisons below also pin that order and not just
    // the set of shapes.
    auto users = [&](const std::vector<ColliderId>& ids) {
        std::vector<uint64_t> out;
        for (ColliderId id : ids) { out.push_back(space.ColliderUser(id)); }
        return out;
    };
    // The wall's face at x = 11 is 1.5 from the centre, within the radius 2. The ball's centre is
    // about 2.69 away, less than the two radii together, 3.
    EXPECT_EQ(users(space.OverlapSphere({12.5, 2.0}, 2.0)), (std::vector<uint64_t>{1, 4}));
    EXPECT_EQ(users(space.OverlapSphere({12.5, 2.0}, 2.0, {1u << 1})), (std::vector<uint64_t>{1, 4}));
    EXPECT_EQ(users(space.OverlapSphere({12.5, 2.0}, 2.0, {1u << 2})), (std::vector<uint64_t>{}));
    // The box spans x from -1 to 11 and y from -0.5 to 0.5. That covers the volume and the near
    // wall but passes under the ball.
    EXPECT_EQ(users(space.OverlapBox({5.0, 0.0}, {6.0, 0.5}, 0.0)), (std::vector<uint64_t>{1, 3}));
    EXPECT_EQ(users(space.OverlapBox({5.0, 0.0}, {6.0, 0.5}, 0.0, {kAllLayers, TriggerQuery::Ignore})),
              (std::vector<uint64_t>{1}));
    space.SetColliderEnabled(wall, false);
    EXPECT_EQ(users(space.OverlapBox({5.0, 0.0}, {6.0, 0.5}, 0.0)), (std::vector<uint64_t>{3}));
    // Touching without overlapping is not an overlap.
    EXPECT_TRUE(space.OverlapBox({18.0, 0.0}, {1.0, 1.0}, 0.0).empty());
}

TEST_F(Queries, ControllersAreSeenUnlessTheyStopDetectingCollisions) {
    ControllerDesc cd;
    // Far below the other shapes, so a ray straight down from y = -10 can meet nothing but the
    // controller.
    cd.position = {0.0, -20.0};
    cd.user = 8;
    const ControllerId actor = space.AddController(cd);
    EXPECT_EQ(space.Raycast({0.0, -10.0}, {0.0, -1.0}, 20.0)->user, 8u);
    space.SetControllerDetectCollisions(actor, false);
    EXPECT_FALSE(space.Raycast({0.0, -10.0}, {0.0, -1.0}, 20.0).has_value());
}

TEST(SpaceDeterminism, SameInputsGiveBitIdenticalResults) {
    // Builds the whole scene anew on each call, so the two runs share no state and any difference
    // comes from the solver itself.
    auto run = [] {
        Space s;
        for (int i = 0; i < 20; ++i) {
            ColliderDesc tile;
            tile.shape.halfExtents = {2.56, 2.56};
            // Spaced by exactly one tile width, so the row forms a floor with touching seams.
            tile.position = {i * 5.12, 0.0};
            s.AddCollider(tile);
        }
        std::vector<BodyId> bodies;
        for (int i = 0; i < 10; ++i) {
            Body b;
            b.position = {3.0 + i * 4.0, 6.0 + (i % 3)};
            // Neighbouring bodies head in opposite directions and start at three different
            // heights, which makes them cross paths and collide.
            b.velocity = {(i % 2 ? 1.0 : -1.0) * 3.0, 0.0};
            b.angularVelocity = i * 0.3;
            const BodyId id = s.AddBody(b);
            ColliderDesc d;
            d.shape.kind = i % 2 ? ShapeKind::Box : ShapeKind::Sphere;
            // Boxes take their size from the half extents and spheres from the radius; setting
            // both lets one description serve either kind.
            d.shape.halfExtents = {0.6, 0.4};
            d.shape.radius = 0.5;
            s.AttachCollider(s.AddCollider(d), id, {}, 0.0);
            bodies.push_back(id);
        }
        ControllerDesc cd;
        cd.position = {10.0, 8.0};
        const ControllerId c = s.AddController(cd);
        std::vector<double> trace;
        for (int step = 0; step < 200; ++step) {
            // Move runs before Step in each round. The order affects what the step sees, so it has
            // to be the same in both runs.
            s.Move(c, {0.1, -0.2}, 0.02);
            s.Step(0.02);
            for (BodyId id : bodies) {
                trace.push_back(s.GetBody(id)->position.x);
                trace.push_back(s.GetBody(id)->angle);
            }
            trace.push_back(s.GetController(c)->desc.position.x);
            // Counts the events of this round and empties the queue, so the numbers of events are
            // compared as well as the positions.
            trace.push_back(static_cast<double>(s.TakeEvents().size()));
        }
        return trace;
    };
    // Compares 4400 numbers for equality without a tolerance: 200 rounds with two values for each
    // of ten bodies, plus the controller's x and the event count.
    EXPECT_EQ(run(), run());
}

} // namespace
} // namespace Engine::Solver
