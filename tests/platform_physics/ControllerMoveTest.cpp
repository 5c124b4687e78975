// Collide-and-slide of the character controller against rooms of tiles.

#include "platform/physics/Space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Engine::Solver {
namespace {

// Tile edge length; the expected coordinates below are multiples of it, so the top of row 0 lies
// at y = 5.12.
constexpr double kTile = 5.12;
// Time one Move spans. The vector given to Move is a displacement rather than a velocity, so it is
// not scaled by this.
constexpr double kStep = 0.02;

// Gives 0 for a normal pointing straight up, 90 for a sideways one and 180 for one pointing down.
// The clamp matters because rounding can leave a unit vector's y just above 1, where acos returns
// NaN and the limit checks would fail.
double AngleFromUpDegrees(Vec2 n) {
    return std::acos(std::clamp(n.Normalized().y, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

// GoogleTest builds a new fixture object for every test, so each one starts with its own space and
// the helpers need no cleanup.
class ControllerRoom : public ::testing::Test {
protected:
    // A solid tile whose lower-left corner is at (col, row) in tiles.
    ColliderId Tile(int col, int row, double height = kTile) {
        // The collider is placed by its centre, hence the half sizes added to the corner. A
        // smaller height keeps the bottom edge in place and lowers the top: Tile(2, 2, 0.5) spans
        // x 10.24 to 15.36 and y 10.24 to 10.74.
        ColliderDesc d;
        d.shape.kind = ShapeKind::Box;
        d.shape.halfExtents = {kTile / 2, height / 2};
        d.position = {col * kTile + kTile / 2, row * kTile + height / 2};
        return space.AddCollider(d);
    }
    // Both ends are included, so FloorRow(0, 4) lays five tiles covering x from 0 to 25.6.
    void FloorRow(int from, int to, int row = 0) {
        for (int c = from; c <= to; ++c) { Tile(c, row); }
    }
    // The centre offset of half the height puts position at the feet. The capsule then reaches
    // from position.y to position.y + 4, with its straight sides between +1 and +3.
    ControllerId Actor(Vec2 feet) {
        ControllerDesc d;
        d.radius = 1.0;
        d.height = 4.0;
        d.center = {0.0, 2.0};
        d.position = feet;
        return space.AddController(d);
    }
    // Looks the controller up anew on each call and dereferences the result unchecked, so the id
    // must belong to a live controller.
    Controller& C(ControllerId id) { return *space.GetController(id); }
    double Feet(ControllerId id) { return C(id).desc.position.y; }

    Space space;
};

// The start x lies on the seam between tiles 1 and 2, yet one hit is expected, not one per tile.
// The gap of 3 closes after about 15 steps of 0.2; the remaining steps press on the floor, so the
// last result describes a resting contact.
TEST_F(ControllerRoom, LandsOnTheFloorAndReportsGroundWithAFlatNormal) {
    FloorRow(0, 4);
    const ControllerId actor = Actor({2.0 * kTile, kTile + 3.0});
    MoveResult last;
    for (int i = 0; i < 40; ++i) { last = space.Move(actor, {0.0, -0.2}, kStep); }
    EXPECT_TRUE(C(actor).grounded);
    EXPECT_EQ(last.flags, CollidedBelow);
    ASSERT_EQ(last.hits.size(), 1u);
    EXPECT_LE(AngleFromUpDegrees(last.hits[0].normal), 0.3);
    EXPECT_NEAR(last.hits[0].point.y, kTile, 1e-6);
    EXPECT_NEAR(last.hits[0].point.x, 2.0 * kTile, 1e-6);
    // Resting on the skin, never inside the tile.
    EXPECT_GE(Feet(actor), kTile + C(actor).desc.skinWidth - 1e-9);
    EXPECT_LE(Feet(actor), kTile + C(actor).desc.skinWidth + 1e-4);
    // The request of -0.2 per step would mean a speed of -10. A value near 0 shows that velocity
    // follows the motion achieved, not the one asked for.
    EXPECT_NEAR(C(actor).velocity.y, 0.0, 1e-3);
}

TEST_F(ControllerRoom, WalksAcrossTileSeamsWithoutCatching) {
    FloorRow(0, 30);
    const ControllerId actor = Actor({1.0 * kTile, kTile + 0.5});
    // Closes the gap of 0.5 first, so that the loop below measures walking from a grounded state.
    space.Move(actor, {0.0, -1.0}, kStep);
    ASSERT_TRUE(C(actor).grounded);
    const double dx = 0.37; // crosses a seam every 14 steps, at changing offsets
    const double start = C(actor).desc.position.x;
    for (int i = 0; i < 350; ++i) {
        const double before = C(actor).desc.position.x;
        // The small downward part keeps the capsule pressed on the floor, which is what makes
        // CollidedBelow expected on each step.
        const MoveResult r = space.Move(actor, {dx, -0.0157}, kStep);
        // Catching on the inner corner of a seam would shorten the step, and a contact with that
        // corner would tilt the normal checked below.
        ASSERT_NEAR(C(actor).desc.position.x - before, dx, 1e-5) << "step " << i;
        ASSERT_EQ(r.flags, CollidedBelow) << "step " << i;
        for (const ControllerHit& h : r.hits) { ASSERT_LE(AngleFromUpDegrees(h.normal), 0.3) << "step " << i; }
    }
    // Tighter than the sum of the per-step tolerances (350 * 1e-5 = 0.0035), so small losses may
    // not add up in one direction.
    EXPECT_NEAR(C(actor).desc.position.x - start, 350 * dx, 1e-4);
}

// The capsule drops 200 * 0.21 = 42 from feet height 46.08, passing the tile seams while staying
// beside the wall, whose bottom is at 0. There is no floor, so the side flag has to stand alone.
TEST_F(ControllerRoom, SlidesDownAStackedWallWithoutCatching) {
    for (int row = 0; row < 10; ++row) { Tile(5, row); }
    const ControllerId actor = Actor({5.0 * kTile - 1.5, 9.0 * kTile});
    for (int i = 0; i < 200; ++i) {
        const double before = Feet(actor);
        const MoveResult r = space.Move(actor, {0.3, -0.21}, kStep);
        ASSERT_NEAR(Feet(actor) - before, -0.21, 1e-9) << "step " << i;
        // The gap to the wall is 0.5 and each step asks for 0.3, so contact comes within the first
        // few steps; those are left out of the flag check.
        if (i > 3) { ASSERT_EQ(r.flags, CollidedSides) << "step " << i; }
    }
    EXPECT_LE(C(actor).desc.position.x + 1.0, 5.0 * kTile - C(actor).desc.skinWidth + 1e-9);
}

TEST_F(ControllerRoom, SlidesAlongAWallAndKeepsTheVerticalPart) {
    FloorRow(0, 6);
    for (int row = 1; row < 4; ++row) { Tile(6, row); }
    const ControllerId actor = Actor({5.0 * kTile, kTile + 8.0});
    const double skin = C(actor).desc.skinWidth;
    // The gap to the wall is 5.12 - 1 = 4.12, so the hit comes about 41 percent along the move.
    // What is left of it slides down the wall, and the full drop of 3 must survive while x stops
    // at the skin. The floor is still 5 below.
    const MoveResult r = space.Move(actor, {10.0, -3.0}, kStep);
    EXPECT_TRUE(r.flags & CollidedSides);
    EXPECT_NEAR(Feet(actor), kTile + 5.0, 1e-9);
    EXPECT_NEAR(C(actor).desc.position.x, 6.0 * kTile - 1.0 - C(actor).desc.skinWidth, 1e-4);
    ASSERT_FALSE(r.hits.empty());
    EXPECT_NEAR(r.hits[0].normal.x, -1.0, 1e-9);
    // The capsule's straight side lies flat on the wall; a falling capsule
    // reports the lower end of that stretch, where it was when it hit.
    const double fraction = (kTile - 1.0 - skin) / 10.0;
    // The capsule falls in proportion until the hit: ignoring the skin, 3 * 0.412 = 1.236 below
    // the start. The reported point is one radius above the feet at that moment, not at the end of
    // the move.
    const double feetAtHit = kTile + 8.0 - 3.0 * fraction;
    EXPECT_NEAR(r.hits[0].point.x, 6.0 * kTile, 1e-6);
    EXPECT_NEAR(r.hits[0].point.y, feetAtHit + 1.0, 1e-4);
}

TEST_F(ControllerRoom, BumpsTheCeilingWhileRising) {
    FloorRow(0, 4, 3); // ceiling row, bottom face at 3 tiles
    const ControllerId actor = Actor({2.0 * kTile, kTile});
    // The head starts at 9.12 and the ceiling is at 15.36, so only about 6.24 of the requested 20
    // can be used. The sideways 0.5 must come through whole.
    const MoveResult r = space.Move(actor, {0.5, 20.0}, kStep);
    EXPECT_EQ(r.flags, CollidedAbove);
    EXPECT_NEAR(Feet(actor) + 4.0, 3.0 * kTile - C(actor).desc.skinWidth, 1e-4);
    EXPECT_NEAR(C(actor).desc.position.x, 2.0 * kTile + 0.5, 1e-9);
    // The capsule did rise before it was stopped, so the velocity of this move still points up.
    EXPECT_GT(C(actor).velocity.y, 0.0);
    EXPECT_FALSE(C(actor).grounded);
}

TEST_F(ControllerRoom, LeavesTheGroundAtALedge) {
    FloorRow(0, 2);
    const ControllerId actor = Actor({2.0 * kTile, kTile + 0.005});
    space.Move(actor, {0.0, -0.1}, kStep);
    ASSERT_TRUE(C(actor).grounded);
    int airborneAt = -1;
    // Stops at the first step without ground. The edge is 5.12 away at 0.2 per step, so the centre
    // passes it on the 26th step and the 100 allowed are ample.
    for (int i = 0; i < 100 && airborneAt < 0; ++i) {
        space.Move(actor, {0.2, -0.05}, kStep);
        if (!C(actor).grounded) { airborneAt = i; }
    }
    ASSERT_GE(airborneAt, 0);
    // The capsule rolls over the edge: ground until its centre passes it.
    EXPECT_GE(C(actor).desc.position.x, 3.0 * kTile);
    EXPECT_LE(C(actor).desc.position.x, 3.0 * kTile + 1.0);
}

struct FallCase {
    double thickness;
    double fallPerStep;
};
// Readable in the registered test names instead of a byte dump.
void PrintTo(const FallCase& c, std::ostream* out) {
    *out << "thickness " << c.thickness << ", " << c.fallPerStep << " per step";
}

class FastFall : public ControllerRoom, public ::testing::WithParamInterface<FallCase> {};

// The start height leaves a fall of about two steps plus 1, so the platform is met in the middle
// of a step. With thickness 0.05 and 30 per step the feet go from 71.24 to 11.24 in two steps, and
// the third would end at -18.76, far below the platform; testing end positions alone would miss
// it.
TEST_P(FastFall, NeverTunnelsThroughAThinPlatform) {
    const FallCase c = GetParam();
    Tile(3, 2, c.thickness);
    Tile(4, 2, c.thickness);
    const ControllerId actor = Actor({4.0 * kTile, 2.0 * kTile + 2.0 * c.fallPerStep + 1.0});
    for (int i = 0; i < 5; ++i) { space.Move(actor, {0.0, -c.fallPerStep}, kStep); }
    EXPECT_TRUE(C(actor).grounded);
    EXPECT_NEAR(Feet(actor), 2.0 * kTile + c.thickness + C(actor).desc.skinWidth, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(SpeedsAndThicknesses, FastFall,
                         ::testing::Values(FallCase{0.05, 0.5}, FallCase{0.05, 30.0}, FallCase{0.05, 3000.0},
                                           FallCase{0.5, 12.0}, FallCase{0.5, 700.0}, FallCase{kTile, 25.0}));

TEST_F(ControllerRoom, StopsInAFloorWallCornerWithBothFlags) {
    FloorRow(0, 5);
    for (int row = 1; row < 3; ++row) { Tile(5, row); }
    const ControllerId actor = Actor({3.0 * kTile, kTile + 2.0});
    // The floor is 2 below and the wall 9.24 away, so the floor is met first and the sideways
    // remainder runs on into the wall. Both flags must be gathered within this one call.
    const MoveResult r = space.Move(actor, {30.0, -30.0}, kStep);
    EXPECT_EQ(r.flags, CollidedBelow | CollidedSides);
    EXPECT_GE(Feet(actor), kTile);
    EXPECT_LE(C(actor).desc.position.x + 1.0, 5.0 * kTile);
}

TEST_F(ControllerRoom, IgnoredPairLetsItJumpUpThroughAPlatformAndLandWhenRestored) {
    FloorRow(0, 5);
    const ColliderId platform = Tile(2, 2, 0.5);
    const ControllerId actor = Actor({2.5 * kTile, kTile + 0.02});
    // Ignored pairs are made of collider ids, so the controller takes part through its own capsule
    // collider.
    const ColliderId capsule = C(actor).collider;

    // Blocked while the pair collides.
    space.Move(actor, {0.0, 10.0}, kStep);
    EXPECT_LT(Feet(actor) + 4.0, 2.0 * kTile);

    space.IgnoreCollision(capsule, platform, true);
    // Asked with the ids swapped: the pair has no order.
    EXPECT_TRUE(space.IsIgnored(platform, capsule));
    space.Move(actor, {0.0, 8.0}, kStep);
    EXPECT_GT(Feet(actor), 2.0 * kTile + 0.5);

    // By now the feet are above the platform's top, so restoring the pair creates no overlap and
    // the capsule can land from above.
    space.IgnoreCollision(capsule, platform, false);
    for (int i = 0; i < 20; ++i) { space.Move(actor, {0.0, -0.5}, kStep); }
    EXPECT_TRUE(C(actor).grounded);
    EXPECT_NEAR(Feet(actor), 2.0 * kTile + 0.5 + C(actor).desc.skinWidth, 1e-4);
}

TEST_F(ControllerRoom, ReportsEachTouchedColliderWithItsOwnId) {
    const ColliderId floor = Tile(0, 0);
    const ColliderId wall = Tile(1, 1);
    const ControllerId actor = Actor({0.5 * kTile, kTile + 1.0});
    // The wall is 1.56 away, reached after about 16 percent of the move; the floor is 1 below,
    // reached after a third. That fixes the order of the hits.
    const MoveResult r = space.Move(actor, {10.0, -3.0}, kStep);
    // The wall comes first on this path, then the floor while sliding down it.
    ASSERT_EQ(r.hits.size(), 2u);
    EXPECT_EQ(r.hits[0].collider, wall);
    EXPECT_EQ(r.hits[1].collider, floor);
    EXPECT_LT(r.hits[0].normal.x, -0.99);
    EXPECT_GT(r.hits[1].normal.y, 0.99);
    EXPECT_EQ(r.flags, CollidedBelow | CollidedSides);
}

TEST_F(ControllerRoom, PressedIntoAWallCornerMeetsTheWallFirstAndEndsOnTheFloor) {
    const ColliderId wall = Tile(3, 1); // made first: slot order alone would pick it
    const ColliderId floor = Tile(2, 0);
    Tile(3, 0);
    const ControllerId actor = Actor({3.0 * kTile - 1.5, kTile + 0.5});
    space.Move(actor, {2.0, -2.0}, kStep); // settle into the corner
    for (int i = 0; i < 5; ++i) {
        // After settling, wall and floor are both about one skin away, so distance hardly
        // separates them. The order must still be the same on each of the five steps.
        const MoveResult r = space.Move(actor, {0.1, -0.0157}, kStep);
        ASSERT_EQ(r.hits.size(), 2u) << i;
        EXPECT_EQ(r.hits[0].collider, wall) << i;
        EXPECT_EQ(r.hits[1].collider, floor) << i;
        EXPECT_EQ(r.flags, CollidedBelow | CollidedSides) << i;
    }
}

TEST_F(ControllerRoom, PushedOutWhenACollisionIsRestoredInsideIt) {
    FloorRow(0, 3);
    const ControllerId actor = Actor({1.5 * kTile, kTile - 0.6}); // feet sunk into the floor
    // The move itself is zero, so the rise of 0.6 plus the skin comes from the push-out alone, and
    // that is not reported as a collision.
    const MoveResult r = space.Move(actor, {0.0, 0.0}, kStep);
    EXPECT_EQ(r.flags, CollidedNone);
    EXPECT_NEAR(Feet(actor), kTile + C(actor).desc.skinWidth, 1e-4);
}

TEST_F(ControllerRoom, DisabledControllerDoesNotMove) {
    FloorRow(0, 3);
    const ControllerId actor = Actor({1.5 * kTile, kTile + 1.0});
    space.SetControllerEnabled(actor, false);
    const MoveResult r = space.Move(actor, {1.0, -5.0}, kStep);
    EXPECT_EQ(r.flags, CollidedNone);
    // Compared exactly, since a disabled controller's position must not be recomputed at all.
    EXPECT_EQ(C(actor).desc.position, (Vec2{1.5 * kTile, kTile + 1.0}));
}

TEST_F(ControllerRoom, LayerMatrixDecidesWhatStopsIt) {
    const ColliderId floor = Tile(0, 0);
    space.SetColliderLayer(floor, 9);
    const ControllerId actor = Actor({0.5 * kTile, kTile + 1.0});
    space.SetControllerLayer(actor, 3);
    space.SetLayerCollision(3, 9, false);
    space.Move(actor, {0.0, -2.0}, kStep);
    // The feet end 1 below the floor's top, the full fall of 2, with neither a stop nor a
    // push-out.
    EXPECT_NEAR(Feet(actor), kTile - 1.0, 1e-9);
    // The layers are given in the opposite order to the call above; the matrix is symmetric.
    space.SetLayerCollision(9, 3, true);
    // Puts the capsule back above the floor, because the first fall left it sunk in the tile.
    space.SetControllerPosition(actor, {0.5 * kTile, kTile + 1.0});
    space.Move(actor, {0.0, -2.0}, kStep);
    EXPECT_TRUE(C(actor).grounded);
}

} // namespace
} // namespace Engine::Solver
