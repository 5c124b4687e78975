/*
 * Measures convex shapes in the plane: how far apart they are, whether and when a moving one hits
 * another, and where they touch. MakeHull turns a shape into a core (a point, a segment or four
 * box corners) with a radius around it. Closest works on the cores alone, and Overlaps, Sweep and
 * Collide then take the radii into account. Normals point from b towards a throughout, and polygon
 * corners must run counter-clockwise.
 */
#include "platform/physics/Geometry.h"

#include <algorithm>
#include <limits>

namespace Engine::Solver {

namespace {

// Distances below this are "touching"; it is far below anything the game can
// see (a tile is 5.12 units) and far above double rounding at room scale.
constexpr double kTolerance = 1e-6;

Vec2 ClosestOnSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double l2 = ab.LengthSquared();
    // A segment of no length would divide 0 by 0 below.
    if (l2 <= 0.0) { return a; }
    // The clamp holds the result between the ends: for p (3, 1) and a segment from (0, 0) to (2,
    // 0), 6 / 4 = 1.5 becomes 1, which gives (2, 0).
    const double t = std::clamp(Dot(p - a, ab) / l2, 0.0, 1.0);
    return a + ab * t;
}

// A segment counts as one edge, or it would be walked there and back. A point counts as one edge
// with equal ends, so the edge loops need no special case.
int EdgeCount(const Hull& h) { return h.count <= 2 ? 1 : h.count; }

void EdgeAt(const Hull& h, int i, Vec2& a, Vec2& b) {
    a = h.points[i];
    b = h.count == 1 ? a : h.points[(i + 1) % h.count];
}

// Each segment's ends must lie strictly on opposite sides of the other. Segments that merely touch
// or lie in one line are not caught here; Closest finds their distance near zero and goes to
// Penetration itself.
bool SegmentsCross(Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1) {
    const double d1 = Cross(b1 - b0, a0 - b0);
    const double d2 = Cross(b1 - b0, a1 - b0);
    const double d3 = Cross(a1 - a0, b0 - a0);
    const double d4 = Cross(a1 - a0, b1 - a0);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// A point is inside when it is on or to the left of each edge, which holds only for
// counter-clockwise corners. Points and segments have no inside.
bool Contains(const Hull& poly, Vec2 p) {
    if (poly.count < 3) { return false; }
    for (int i = 0; i < poly.count; ++i) {
        const Vec2 a = poly.points[i];
        const Vec2 b = poly.points[(i + 1) % poly.count];
        if (Cross(b - a, p - a) < 0.0) { return false; }
    }
    return true;
}

// Both kinds of test are needed: a core wholly inside the other crosses no edge, and two long
// boxes forming a plus sign have no corner inside each other.
bool CoresIntersect(const Hull& a, const Hull& b) {
    for (int i = 0; i < a.count; ++i) {
        if (Contains(b, a.points[i])) { return true; }
    }
    for (int i = 0; i < b.count; ++i) {
        if (Contains(a, b.points[i])) { return true; }
    }
    if (a.count < 2 || b.count < 2) { return false; }
    for (int i = 0; i < EdgeCount(a); ++i) {
        Vec2 a0, a1;
        EdgeAt(a, i, a0, a1);
        for (int j = 0; j < EdgeCount(b); ++j) {
            Vec2 b0, b1;
            EdgeAt(b, j, b0, b1);
            if (SegmentsCross(a0, a1, b0, b1)) { return true; }
        }
    }
    return false;
}

void Project(const Hull& h, Vec2 axis, double& lo, double& hi) {
    lo = std::numeric_limits<double>::max();
    hi = std::numeric_limits<double>::lowest();
    for (int i = 0; i < h.count; ++i) {
        const double d = Dot(h.points[i], axis);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

// Separating-axis depth for intersecting cores. In the plane the edge normals
// of both hulls are the only axes needed.
Proximity Penetration(const Hull& a, const Hull& b) {
    Proximity best;
    best.separation = std::numeric_limits<double>::lowest();
    bool any = false;
    auto tryAxes = [&](const Hull& h) {
        if (h.count < 2) { return; }
        for (int i = 0; i < EdgeCount(h); ++i) {
            Vec2 e0, e1;
            EdgeAt(h, i, e0, e1);
            const Vec2 n = RightPerp(e1 - e0).Normalized();
            double aLo, aHi, bLo, bHi;
            Project(a, n, aLo, aHi);
            Project(b, n, bLo, bHi);
            // If a spans 0 to 2 and b spans 1.5 to 4, pushing a along +n takes 4 and along -n
            // takes 0.5, so the depth is 0.5 and the normal is -n. Trying both ways makes it
            // irrelevant which side n points to.
            const double overPlus = bHi - aLo;  // a pushed along +n
            const double overMinus = aHi - bLo; // a pushed along -n
            const double depth = std::min(overPlus, overMinus);
            // Separation is the negative depth, so the largest value is the shallowest way out. On
            // a tie the earlier axis stays.
            if (!any || -depth > best.separation) {
                any = true;
                best.separation = -depth;
                best.normal = overPlus <= overMinus ? n : -n;
            }
        }
    };
    tryAxes(a);
    tryAxes(b);
    // Two single points offer no axis, so up is chosen to give callers a usable normal.
    if (!any) {
        best.separation = 0.0;
        best.normal = {0.0, 1.0};
    }
    // Deepest point of a along the push, and where it lands on b.
    double lowest = std::numeric_limits<double>::max();
    Vec2 deepest = a.points[0];
    for (int i = 0; i < a.count; ++i) {
        const double d = Dot(a.points[i], best.normal);
        if (d < lowest) {
            lowest = d;
            deepest = a.points[i];
        }
    }
    best.pointA = deepest;
    // Separation is zero or negative here, so this moves along the normal: at -0.5 with normal (0,
    // 1), (3, 0) lands on (3, 0.5).
    best.pointB = deepest - best.normal * best.separation;
    return best;
}

struct Candidate {
    /// Squared.
    double distance;
    Vec2 pa;
    Vec2 pb;
};

} // namespace

Vec2 Rotate(Vec2 v, double angle) {
    if (angle == 0.0) { return v; }
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

Vec2 Hull::Centroid() const {
    Vec2 sum;
    for (int i = 0; i < count; ++i) { sum += points[i]; }
    return sum / static_cast<double>(count);
}

Hull Hull::Moved(Vec2 d) const {
    Hull h = *this;
    for (int i = 0; i < count; ++i) { h.points[i] += d; }
    return h;
}

// Starts from the first point, so the hull must have at least one. Growing by the radius at the
// end covers round caps as well.
Aabb Hull::Bounds() const {
    Aabb box{points[0], points[0]};
    for (int i = 1; i < count; ++i) {
        box.min.x = std::min(box.min.x, points[i].x);
        box.min.y = std::min(box.min.y, points[i].y);
        box.max.x = std::max(box.max.x, points[i].x);
        box.max.y = std::max(box.max.y, points[i].y);
    }
    return box.Expanded(radius);
}

Hull PointHull(Vec2 p, double radius) {
    Hull h;
    h.points[0] = p;
    h.count = 1;
    h.radius = radius;
    return h;
}

Hull BoxHull(Vec2 center, Vec2 halfExtents, double angle) {
    Hull h;
    h.count = 4;
    // Counter-clockwise from the lower left, as Contains requires. One negative half extent would
    // reverse the order, which is why MakeHull passes absolute values.
    const Vec2 corners[4] = {{-halfExtents.x, -halfExtents.y},
                             {halfExtents.x, -halfExtents.y},
                             {halfExtents.x, halfExtents.y},
                             {-halfExtents.x, halfExtents.y}};
    for (int i = 0; i < 4; ++i) { h.points[i] = center + Rotate(corners[i], angle); }
    return h;
}

Hull MakeHull(const ShapeDesc& shape, Vec2 pos, double angle) {
    const Vec2 center = pos + Rotate(shape.center, angle);
    switch (shape.kind) {
    case ShapeKind::Box: return BoxHull(center, {std::abs(shape.halfExtents.x), std::abs(shape.halfExtents.y)}, angle);
    case ShapeKind::Sphere: return PointHull(center, std::abs(shape.radius));
    case ShapeKind::Capsule: {
        const double r = std::abs(shape.radius);
        // Half the distance between the cap centres: height 2 and radius 0.5 give 0.5. With height
        // 0.8 the result would be negative, so it becomes 0 and the capsule shrinks to a circle.
        const double half = std::max(0.0, std::abs(shape.height) * 0.5 - r);
        if (half <= 0.0) { return PointHull(center, r); }
        Hull h;
        h.count = 2;
        h.radius = r;
        const Vec2 axis = Rotate({0.0, half}, angle);
        h.points[0] = center - axis;
        h.points[1] = center + axis;
        return h;
    }
    }
    return PointHull(center, 0.0);
}

// The shortest line between two separate convex cores can be found with a corner at one end, so
// testing corners against edges in both directions is enough. The hint does not change the
// distance; it only chooses among equally near pairs.
Proximity Closest(const Hull& a, const Hull& b, Vec2 hint) {
    if (CoresIntersect(a, b)) { return Penetration(a, b); }
    // Two boxes need 4 x 4 tests in each direction, which fills all 32 places; hulls with more
    // corners need a larger array.
    std::array<Candidate, 32> cands{};
    int n = 0;
    double best2 = std::numeric_limits<double>::max();
    auto add = [&](Vec2 pa, Vec2 pb) {
        const double d2 = (pa - pb).LengthSquared();
        cands[n++] = {d2, pa, pb};
        best2 = std::min(best2, d2);
    };
    for (int i = 0; i < a.count; ++i) {
        for (int j = 0; j < EdgeCount(b); ++j) {
            Vec2 b0, b1;
            EdgeAt(b, j, b0, b1);
            add(a.points[i], ClosestOnSegment(a.points[i], b0, b1));
        }
    }
    for (int i = 0; i < b.count; ++i) {
        for (int j = 0; j < EdgeCount(a); ++j) {
            Vec2 a0, a1;
            EdgeAt(a, j, a0, a1);
            add(ClosestOnSegment(b.points[i], a0, a1), b.points[i]);
        }
    }
    const double best = std::sqrt(best2);
    // Points this close give no reliable direction, so the normal has to come from the edges.
    if (best <= 1e-12) { return Penetration(a, b); }

    // Several candidates tie when two edges lie parallel; pick the leading
    // end, or the middle when the motion is square to the stretch.
    const double tie = best + 1e-9 * (1.0 + best);
    const double tie2 = tie * tie;
    const Vec2 dir = hint.Normalized();
    double bestScore = std::numeric_limits<double>::lowest();
    Vec2 firstNormal;
    bool haveNormal = false;
    for (int i = 0; i < n; ++i) {
        if (cands[i].distance <= tie2) {
            bestScore = std::max(bestScore, Dot(cands[i].pb, dir));
            if (!haveNormal) {
                // Tied pairs between separate convex cores share one direction, so the first is
                // enough.
                firstNormal = (cands[i].pa - cands[i].pb).Normalized();
                haveNormal = true;
            }
        }
    }
    Vec2 sumA, sumB;
    int picked = 0;
    for (int i = 0; i < n; ++i) {
        // With tied points on b at x = 1 and x = 3 on a level edge, a hint of (1, 0) keeps only x
        // = 3, while (0, -1) scores both alike and their average is x = 2.
        if (cands[i].distance <= tie2 && Dot(cands[i].pb, dir) >= bestScore - 1e-9) {
            sumA += cands[i].pa;
            sumB += cands[i].pb;
            ++picked;
        }
    }
    Proximity p;
    p.separation = best;
    p.normal = firstNormal;
    p.pointA = sumA / static_cast<double>(picked);
    p.pointB = sumB / static_cast<double>(picked);
    return p;
}

// Shapes that just touch have a gap of 0 and do not overlap.
bool Overlaps(const Hull& a, const Hull& b) { return Gap(Closest(a, b), a, b) < 0.0; }

// Moves a forward in steps, each as long as the present gap allows at the speed of approach along
// the normal. Between convex shapes such a step cannot jump past the contact. The result t is a
// fraction of delta: a gap of 3 with delta (0, -10) and normal (0, 1) advances t by 0.3. If the
// rounds run out, the t reached so far is reported as a hit.
std::optional<SweepHit> Sweep(const Hull& a, Vec2 delta, const Hull& b, double skin) {
    const double length = delta.Length();
    const double target = a.radius + b.radius + skin;
    // Motion along or away from the surface is no hit. Scaling by the length makes this depend on
    // direction alone, and a zero delta always ends without a hit.
    const double minRate = 1e-7 * length;
    double t = 0.0;
    Proximity p;
    for (int iter = 0; iter < 48; ++iter) {
        const Hull moved = iter == 0 ? a : a.Moved(delta * t);
        p = Closest(moved, b, delta);
        const double gap = p.separation - target;
        const double rate = -Dot(delta, p.normal);
        // Already closer than the skin allows at the start: only motion going deeper is reported,
        // at t = 0, so a shape that is stuck can still move out.
        if (iter == 0 && gap < -kTolerance) {
            if (rate <= minRate) { return std::nullopt; }
            return SweepHit{0.0, p.normal, p.pointB + p.normal * b.radius, true};
        }
        if (gap <= kTolerance) {
            if (rate <= minRate) { return std::nullopt; }
            break;
        }
        if (rate <= minRate) { return std::nullopt; }
        t += gap / rate;
        if (t > 1.0) { return std::nullopt; }
    }
    // The point lies on b's real surface; the skin is left out of it.
    return SweepHit{t, p.normal, p.pointB + p.normal * b.radius, false};
}

Manifold Collide(const Hull& a, const Hull& b, double margin) {
    Manifold m;
    const Proximity p = Closest(a, b);
    const double gap = Gap(p, a, b);
    if (gap > margin) { return m; }
    const Vec2 n = p.normal;
    m.normal = n;

    // The features of each hull facing the other: one vertex or one edge.
    auto feature = [](const Hull& h, Vec2 dir, Vec2& f0, Vec2& f1) {
        double top = std::numeric_limits<double>::lowest();
        for (int i = 0; i < h.count; ++i) { top = std::max(top, Dot(h.points[i], dir)); }
        int found = 0;
        for (int i = 0; i < h.count && found < 2; ++i) {
            // The slack lets a slightly tilted edge still count as a face: one unit of edge at
            // half a degree rises about 0.009, so both ends are kept.
            if (Dot(h.points[i], dir) >= top - 0.01) {
                (found == 0 ? f0 : f1) = h.points[i];
                ++found;
            }
        }
        return found;
    };
    Vec2 a0, a1, b0, b1;
    // The normal points from b to a, so a's facing side is found along -n.
    const int fa = feature(a, -n, a0, a1);
    const int fb = feature(b, n, b0, b1);
    if (fa == 2 && fb == 2) {
        const Vec2 tangent{-n.y, n.x};
        auto interval = [&](Vec2 p0, Vec2 p1, double& lo, double& hi) {
            lo = std::min(Dot(p0, tangent), Dot(p1, tangent));
            hi = std::max(Dot(p0, tangent), Dot(p1, tangent));
        };
        double aLo, aHi, bLo, bHi;
        interval(a0, a1, aLo, aHi);
        interval(b0, b1, bLo, bHi);
        const double lo = std::max(aLo, bLo);
        const double hi = std::min(aHi, bHi);
        // If a covers 0 to 2 along the tangent and b covers 1 to 5, they share 1 to 2, and each
        // end of that stretch becomes a contact. A stretch of almost no length falls through to
        // the single contact below.
        if (hi - lo > 1e-6) {
            auto at = [&](Vec2 p0, Vec2 p1, double s) {
                const double s0 = Dot(p0, tangent);
                const double s1 = Dot(p1, tangent);
                const double u = std::abs(s1 - s0) > 1e-12 ? (s - s0) / (s1 - s0) : 0.0;
                return p0 + (p1 - p0) * u;
            };
            for (double s : {lo, hi}) {
                const Vec2 pa = at(a0, a1, s);
                const Vec2 pb = at(b0, b1, s);
                // Each end gets its own gap, so a tilted box reports two different separations,
                // and an end beyond the margin is left out.
                const double sep = Dot(pa - pb, n) - a.radius - b.radius;
                if (sep <= margin) {
                    const Vec2 sa = pa - n * a.radius;
                    const Vec2 sb = pb + n * b.radius;
                    m.points[m.count] = (sa + sb) * 0.5;
                    m.separations[m.count] = sep;
                    ++m.count;
                }
            }
            if (m.count > 0) { return m; }
        }
    }
    // Corners, circles and faces without a shared stretch get one contact, midway between the two
    // surfaces at their closest points.
    const Vec2 sa = p.pointA - n * a.radius;
    const Vec2 sb = p.pointB + n * b.radius;
    m.points[0] = (sa + sb) * 0.5;
    m.separations[0] = gap;
    m.count = 1;
    return m;
}

} // namespace Engine::Solver
