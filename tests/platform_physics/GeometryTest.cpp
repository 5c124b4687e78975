// Distances, overlaps, sweeps and contact points between rounded hulls.

#include "platform/physics/Geometry.h"

#include <gtest/gtest.h>

#include <numbers>

namespace Engine::Solver {
namespace {

// The height includes both round caps, so the hull's two points lie height / 2 - radius from the
// centre.
Hull Capsule(Vec2 center, double radius, double height, double angle = 0.0) {
    ShapeDesc s;
    s.kind = ShapeKind::Capsule;
    s.radius = radius;
    s.height = height;
    return MakeHull(s, center, angle);
}

// One row of the table below. A negative gap is the depth of an overlap, and name labels a failing
// row.
struct GapCase {
    const char* name;
    Hull a;
    Hull b;
    double gap;  // between the rounded surfaces
    Vec2 normal; // from b toward a
};

TEST(Geometry, GapAndNormalBetweenShapePairs) {
    const double d45 = std::numbers::pi / 4;
    // Worked rows: the sphere at (4, 5) is (3, 4) from the corner (1, 1), so 5 - 1 = 4 and the
    // normal is (0.6, 0.8). The sphere centred 0.25 under the top face needs 0.25 + 0.5 = 0.75 to
    // get out. A box turned 45 degrees reaches sqrt(2) down from its centre, giving 2 - sqrt(2) -
    // 1 = 1 - sqrt(2).
    const GapCase cases[] = {
        {"box beside box", BoxHull({3, 0}, {1, 1}), BoxHull({0, 0}, {1, 1}), 1.0, {1, 0}},
        {"box above box, offset", BoxHull({0.5, 2.5}, {1, 1}), BoxHull({0, 0}, {1, 1}), 0.5, {0, 1}},
        {"sphere off a box corner", PointHull({4, 5}, 1), BoxHull({0, 0}, {1, 1}), 4.0, {0.6, 0.8}},
        {"sphere sunk into a box face", PointHull({0, 1.5}, 1), BoxHull({0, 0}, {1, 1}), -0.5, {0, 1}},
        {"sphere centre inside a box", PointHull({0, 0.75}, 0.5), BoxHull({0, 0}, {1, 1}), -0.75, {0, 1}},
        {"capsule standing on a box", Capsule({0, 3.5}, 0.5, 3), BoxHull({0, 0}, {1, 1}), 1.0, {0, 1}},
        {"capsule lying against a wall", Capsule({-2, 0}, 0.5, 3), BoxHull({0, 0}, {1, 1}), 0.5, {-1, 0}},
        {"capsule against capsule", Capsule({2, 0}, 0.5, 3), Capsule({0, 0}, 0.5, 3), 1.0, {1, 0}},
        {"boxes crossed at 45 degrees",
         BoxHull({0, 2}, {1, 1}, d45),
         BoxHull({0, 0}, {1, 1}),
         1.0 - std::sqrt(2.0),
         {0, 1}},
        {"rotated box above a box",
         BoxHull({0, 3}, {1, 1}, d45),
         BoxHull({0, 0}, {1, 1}),
         2.0 - std::sqrt(2.0),
         {0, 1}},
    };
    for (const GapCase& c : cases) {
        const Proximity p = Closest(c.a, c.b);
        EXPECT_NEAR(Gap(p, c.a, c.b), c.gap, 1e-9) << c.name;
        EXPECT_NEAR(p.normal.x, c.normal.x, 1e-9) << c.name;
        EXPECT_NEAR(p.normal.y, c.normal.y, 1e-9) << c.name;
        // The yes-or-no test must agree with the sign of the gap. No row has a gap of exactly 0,
        // so mere touching is not decided here.
        EXPECT_EQ(Overlaps(c.a, c.b), c.gap < 0) << c.name;
    }
}

TEST(Geometry, CapsuleAlongItsOwnYAxisAndTurningWithTheAngle) {
    const Hull upright = Capsule({0, 0}, 0.5, 3);
    ASSERT_EQ(upright.count, 2);
    EXPECT_NEAR(upright.points[0].y, -1.0, 1e-12);
    EXPECT_NEAR(upright.points[1].y, 1.0, 1e-12);
    const Hull lying = Capsule({0, 0}, 0.5, 3, std::numbers::pi / 2);
    // The absolute value leaves open which of the two points ends up on which side.
    EXPECT_NEAR(std::abs(lying.points[0].x), 1.0, 1e-12);
    EXPECT_NEAR(lying.points[0].y, 0.0, 1e-12);
    // Shorter than two radii: a sphere.
    EXPECT_EQ(Capsule({0, 0}, 1, 1.5).count, 1);
}

TEST(Geometry, SweepStopsAtTheSkinAndNeverOvershoots) {
    const Hull wall = BoxHull({10, 0}, {0.05, 5});
    for (double length : {9.0, 9.4, 10.0, 100.0, 1.0e5}) {
        const Hull ball = PointHull({0, 0}, 0.5);
        // The wall's face is at 9.95, so the ball may travel 9.95 - 0.5 - 0.01 = 9.44. Lengths 9.0
        // and 9.4 therefore miss, 10 stops near fraction 0.944, and 1.0e5 near 0.0000944.
        const auto hit = Sweep(ball, {length, 0}, wall, 0.01);
        if (length < 9.44) {
            EXPECT_FALSE(hit.has_value()) << length;
            continue;
        }
        ASSERT_TRUE(hit.has_value()) << length;
        const Hull moved = ball.Moved(Vec2{length, 0} * hit->fraction);
        // Measures the real gap after moving by the fraction. Its lower limit is far stricter than
        // the upper one: stopping slightly early is tolerated, entering the skin is not.
        const double gap = Gap(Closest(moved, wall), moved, wall);
        EXPECT_GE(gap, 0.01 - 1e-9) << length;
        EXPECT_LE(gap, 0.01 + 1e-5) << length;
        EXPECT_NEAR(hit->normal.x, -1.0, 1e-9);
        EXPECT_NEAR(hit->point.x, 9.95, 1e-6);
    }
}

TEST(Geometry, SweepIgnoresShapesItMovesAwayFromOrAlong) {
    const Hull floor = BoxHull({0, -1}, {10, 1});
    // Touches the floor exactly, gap 0. Only motion into the surface counts as a hit, and then at
    // fraction 0.
    const Hull resting = PointHull({0, 0.5}, 0.5);
    EXPECT_FALSE(Sweep(resting, {5, 0}, floor, 0.0).has_value()) << "sliding along";
    EXPECT_FALSE(Sweep(resting, {0, 3}, floor, 0.0).has_value()) << "leaving";
    const auto down = Sweep(resting, {0, -3}, floor, 0.0);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->fraction, 0.0);
    // Sunk 0.3 into the floor. Motion outward must stay free, or an overlapping shape could not
    // leave.
    const Hull sunk = PointHull({0, 0.2}, 0.5);
    EXPECT_FALSE(Sweep(sunk, {0, 1}, floor, 0.0).has_value()) << "climbing out of an overlap";
    const auto deeper = Sweep(sunk, {0, -1}, floor, 0.0);
    ASSERT_TRUE(deeper.has_value());
    EXPECT_TRUE(deeper->startedInside);
}

TEST(Geometry, ManifoldOfABoxRestingFlatHasBothCorners) {
    const Hull floor = BoxHull({0, -1}, {10, 1});
    // The box's bottom is at -0.01, within the margin of 0.02, and its corners are at x = 2.5 and
    // 3.5. Their order is not fixed, hence the min and max below.
    const Manifold m = Collide(BoxHull({3, 0.49}, {0.5, 0.5}), floor, 0.02);
    ASSERT_EQ(m.count, 2);
    EXPECT_NEAR(m.normal.y, 1.0, 1e-9);
    EXPECT_NEAR(std::min(m.points[0].x, m.points[1].x), 2.5, 1e-9);
    EXPECT_NEAR(std::max(m.points[0].x, m.points[1].x), 3.5, 1e-9);
    EXPECT_NEAR(m.separations[0], -0.01, 1e-9);
    EXPECT_NEAR(m.separations[1], -0.01, 1e-9);
    EXPECT_EQ(Collide(BoxHull({3, 0.6}, {0.5, 0.5}), floor, 0.02).count, 0) << "beyond the margin";
    // Turned by 0.5 radians, one lower corner is at about -0.08 and the other at about 0.40, so
    // one point falls within the margin.
    const Manifold tilted = Collide(BoxHull({0, 0.6}, {0.5, 0.5}, 0.5), floor, 0.02);
    EXPECT_EQ(tilted.count, 1) << "standing on a corner";
}

} // namespace
} // namespace Engine::Solver
