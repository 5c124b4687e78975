/*
 * Checks the vector and rotation maths, then how transforms combine through parents, and last the
 * counter that reports a changed world pose. Expected values are worked out by hand and compared
 * within a small tolerance, since rotations leave rounding errors. The fixture tests build small
 * hierarchies, write local or world values and read the other side back. The counter test runs a
 * table of writes on a fresh parent, child and unrelated object, and looks only at the child.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Probe.h"

using namespace Engine;
using CoreTest::CoreFixture;

namespace {

// Compares each component on its own with an absolute tolerance; the text names the case when one
// of them fails.
void ExpectNear(Vector3 a, Vector3 b, const std::string& what, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST(MathTest, EulerAnglesRoundTrip) {
    // The list includes a 90 degree turn about x, where different angle triples describe the same
    // rotation. The angles themselves could differ after the round trip, so the loop compares a
    // rotated vector.
    const Vector3 cases[] = {{0, 0, 0}, {0, 0, 90}, {0, 0, 270}, {0, 180, 0}, {30, 45, 60}, {10, 200, 350}, {90, 0, 0}};
    for (Vector3 e : cases) {
        Quaternion q = Quaternion::Euler(e);
        Quaternion back = Quaternion::Euler(q.EulerAngles());
        // Same rotation: both turn a test vector the same way.
        Vector3 v{0.3f, -1.2f, 2.0f};
        ExpectNear(q * v, back * v,
                   "euler " + std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(e.z));
    }
    ExpectNear(Quaternion::Euler(0, 0, 37).EulerAngles(), {0, 0, 37}, "plain z angle");
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up(), "z turns x toward y");
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right(), "y turns z toward x");
    ExpectNear(Quaternion::Euler(0, 0, -90).EulerAngles(), {0, 0, 270}, "angles wrap into [0, 360)");
}

TEST(MathTest, VectorHelpers) {
    EXPECT_EQ(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
    EXPECT_FLOAT_EQ((Vector3{3, 4, 0}).Magnitude(), 5);
    // A zero vector has no direction; it stays zero rather than being divided by its length.
    EXPECT_EQ(Vector3::Zero().Normalized(), Vector3::Zero());
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), Vector3(3, 0, 0));
    // The distance is 1 and the step 3, so the move stops at the target and does not overshoot.
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), Vector3(1, 0, 0));
    // The factor 2 is limited to 1, which gives the end point and not (20, 20, 0).
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {10, 10, 0}, 2), Vector3(10, 10, 0));
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(1, -1, 0.5f), 0.5f);
    Rect r{1, 2, 3, 4};
    // The rectangle starts at (1, 2) and is 3 wide and 4 high, so (4, 6) is its far corner, and
    // the edge counts as inside. Its centre is (1 + 1.5, 2 + 2).
    EXPECT_TRUE(r.Contains({4, 6}));
    EXPECT_FALSE(r.Contains({0.5f, 3}));
    EXPECT_EQ(r.Center(), Vector2(2.5f, 4));
}

class TransformTest : public CoreFixture {};

TEST_F(TransformTest, WorldValuesComposeThroughParents) {
    GameObject* a = scene().CreateObject("A");
    GameObject* b = a->CreateChild("B");
    GameObject* c = b->CreateChild("C");
    a->transform.SetLocalPosition({10, 0, 0});
    a->transform.SetLocalEulerAngles({0, 0, 90});
    a->transform.SetLocalScale({2, 2, 2});
    b->transform.SetLocalPosition({1, 0, 0}); // 2 units along A's rotated x: +y
    c->transform.SetLocalPosition({0, 1, 0});

    // Scale comes first, then rotation, then position: (1, 0, 0) becomes (2, 0, 0), turns to (0,
    // 2, 0) and lands at (10, 2, 0). For C the local (0, 1, 0) becomes (-2, 0, 0), giving (8, 2,
    // 0).
    ExpectNear(b->transform.Position(), {10, 2, 0}, "b");
    ExpectNear(c->transform.Position(), {8, 2, 0}, "c");
    ExpectNear(c->transform.LossyScale(), {2, 2, 2}, "scale");
    ExpectNear(c->transform.EulerAngles(), {0, 0, 90}, "rotation");
    ExpectNear(c->transform.Up(), Vector3::Left(), "up of c");

    c->transform.SetPosition({0, 0, 0});
    ExpectNear(c->transform.Position(), {0, 0, 0}, "set world position");
    ExpectNear(b->transform.InverseTransformPoint(b->transform.TransformPoint({3, -2, 1})), {3, -2, 1}, "inverse");
    c->transform.SetRotation(Quaternion::Identity());
    ExpectNear(c->transform.EulerAngles(), {0, 0, 0}, "set world rotation");
    // The world rotation is now zero under a parent turned by 90, so the local angle has to be
    // -90, which reads as 270.
    ExpectNear(c->transform.LocalEulerAngles(), {0, 0, 270}, "local undoes the parent");

    // In B's own axes this step would go along world -x, because B is turned by 90; in world space
    // y goes from 2 to 7.
    b->transform.Translate({0, 5, 0});
    ExpectNear(b->transform.Position(), {10, 7, 0}, "translate is in world space");
}

TEST_F(TransformTest, ReparentingKeepsWorldOrLocalAsAsked) {
    GameObject* from = scene().CreateObject("From");
    GameObject* to = scene().CreateObject("To");
    from->transform.SetPosition({5, 5, 0});
    to->transform.SetPosition({-3, 1, 0});
    to->transform.SetLocalScale({2, 1, 1});
    GameObject* kid = from->CreateChild("Kid");
    kid->transform.SetLocalPosition({1, 1, 0});

    // The kid is at world (6, 6, 0). Under the new parent at (-3, 1, 0) with x scale 2, its local
    // position has to become ((6 + 3) / 2, 6 - 1, 0) = (4.5, 5, 0).
    kid->SetParent(to);
    ExpectNear(kid->transform.Position(), {6, 6, 0}, "world kept");
    ExpectNear(kid->transform.LossyScale(), {1, 1, 1}, "world scale kept");
    // With false the local (4.5, 5, 0) is carried over unchanged, and the parent at (5, 5, 0) puts
    // the kid at (9.5, 10, 0).
    kid->SetParent(from, false);
    ExpectNear(kid->transform.LocalPosition(), {4.5f, 5, 0}, "local kept");
    ExpectNear(kid->transform.Position(), {9.5f, 10, 0}, "so the world moved");
}

} // namespace

namespace {

// The change count is what keepers of a world pose (the physics world) trust
// to tell them nothing moved; a write it misses leaves a collider behind.
TEST(TransformChangesTest, EveryWriteThatMovesTheWorldPoseIsCounted) {
    // Comes before the runtime so that it outlives it and also captures messages from its
    // teardown.
    Engine::LogCapture log;
    Engine::Runtime runtime;
    Engine::Scene& scene = Engine::SceneManager::GetActiveScene();
    struct Case {
        const char* name;
        std::function<void(Engine::GameObject& parent, Engine::GameObject& child, Engine::GameObject& other)> write;
        // Whether the write has to change the child's count, whichever object was written to.
        bool childMoves;
    };
    using Engine::GameObject;
    // Writes to the parent have to reach the child's count too. Writing back an equal value, or
    // moving an unrelated tree, has to leave it alone, or keepers of the pose would update for
    // nothing.
    const std::vector<Case> cases{
        {"child position",
         [](GameObject&, GameObject& c, GameObject&) {
             c.transform.SetPosition({1, 2, 0});
         },
         true},
        {"parent position",
         [](GameObject& p, GameObject&, GameObject&) {
             p.transform.SetLocalPosition({3, 0, 0});
         },
         true},
        {"parent rotation",
         [](GameObject& p, GameObject&, GameObject&) {
             p.transform.SetEulerAngles({0, 0, 30});
         },
         true},
        {"parent scale",
         [](GameObject& p, GameObject&, GameObject&) {
             p.transform.SetLocalScale({2, 2, 1});
         },
         true},
        {"new parent", [](GameObject&, GameObject& c, GameObject& o) { c.SetParent(&o, false); }, true},
        {"same position again",
         [](GameObject&, GameObject& c, GameObject&) { c.transform.SetLocalPosition(c.transform.LocalPosition()); },
         false},
        {"a sibling tree",
         [](GameObject&, GameObject&, GameObject& o) {
             o.transform.SetPosition({5, 5, 0});
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GameObject* parent = scene.CreateObject("parent");
        GameObject* child = parent->CreateChild("child");
        GameObject* other = scene.CreateObject("other");
        // Puts the other root away from the parent, so that the "new parent" case, which keeps
        // local values, really moves the child.
        other->transform.SetPosition({-4, 1, 0});
        const uint32_t before = child->transform.Changes();
        k.write(*parent, *child, *other);
        // Only a difference is checked, so one write may raise the count by more than one.
        EXPECT_EQ(child->transform.Changes() != before, k.childMoves);
        Engine::Destroy(parent);
        Engine::Destroy(other);
        // Lets the frame finish the deferred destruction, so a case does not start with the
        // objects of the one before it.
        runtime.RunFrame(0.02f);
    }
}

} // namespace
