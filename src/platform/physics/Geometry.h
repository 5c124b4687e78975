#pragma once

// Plane geometry of the physics layer. Every body lives at z = 0, so the
// solver works in x-y; the scene-facing API converts at its edge.
//
// Every shape is a "rounded hull": up to four core points (a point, a segment
// or a convex quad, counter-clockwise) inflated by a radius. A sphere is a
// point with a radius, a capsule a segment with a radius, a box a quad with
// radius zero, so one distance routine serves every pair of shapes.

#include <array>
#include <cmath>
#include <optional>

namespace Engine::Solver {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    constexpr Vec2() = default;
    constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(double s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;

    double Length() const { return std::sqrt(x * x + y * y); }
    constexpr double LengthSquared() const { return x * x + y * y; }
    Vec2 Normalized() const {
        const double l = Length();
        return l > 0.0 ? Vec2{x / l, y / l} : Vec2{};
    }
};

constexpr Vec2 operator*(double s, Vec2 v) { return v * s; }
constexpr double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
constexpr double Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
/// The vector turned a quarter clockwise: the outward normal of a
/// counter-clockwise edge direction.
constexpr Vec2 RightPerp(Vec2 v) { return {v.y, -v.x}; }
/// Angular velocity w about z crossed with r.
constexpr Vec2 CrossZ(double w, Vec2 r) { return {-w * r.y, w * r.x}; }
Vec2 Rotate(Vec2 v, double angle);

struct Aabb {
    Vec2 min;
    Vec2 max;

    constexpr bool Overlaps(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
    }
    constexpr Aabb Expanded(double m) const { return {{min.x - m, min.y - m}, {max.x + m, max.y + m}}; }
    /// The box covering this one and the same box moved by d.
    constexpr Aabb Swept(Vec2 d) const {
        Aabb r = *this;
        (d.x < 0 ? r.min.x : r.max.x) += d.x;
        (d.y < 0 ? r.min.y : r.max.y) += d.y;
        return r;
    }
    constexpr Vec2 Center() const { return (min + max) * 0.5; }
    constexpr Vec2 HalfSize() const { return (max - min) * 0.5; }
};

enum class ShapeKind { Box, Sphere, Capsule };

/// A shape in its owner's frame. Capsules stand along the local y axis.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    Vec2 center;
    /// Box half-extents.
    Vec2 halfExtents{0.5, 0.5};
    /// Sphere and capsule radius.
    double radius = 0.5;
    /// Capsule full height, end caps included.
    double height = 2.0;
};

struct Hull {
    std::array<Vec2, 4> points{};
    int count = 1;
    double radius = 0.0;

    Vec2 Centroid() const;
    Hull Moved(Vec2 d) const;
    Aabb Bounds() const;
};

/// The shape placed at pos, turned by angle (radians about z).
Hull MakeHull(const ShapeDesc& shape, Vec2 pos, double angle);
Hull PointHull(Vec2 p, double radius = 0.0);
Hull BoxHull(Vec2 center, Vec2 halfExtents, double angle = 0.0);

/// How two hulls' cores lie to each other.
struct Proximity {
    /// Distance between the cores; negative (the overlap depth) when they
    /// intersect.
    double separation = 0.0;
    /// Unit vector pointing from b toward a.
    Vec2 normal{0.0, 1.0};
    /// Closest core points (their midpoint when the cores overlap).
    Vec2 pointA;
    Vec2 pointB;
};

/// Core proximity. Where a whole stretch of a is equally close to b (a capsule
/// flat against a wall), the point chosen is the end that leads along hint, or
/// the middle of the stretch when hint runs across it.
Proximity Closest(const Hull& a, const Hull& b, Vec2 hint = {});

/// Gap between the rounded surfaces; negative when they overlap.
inline double Gap(const Proximity& p, const Hull& a, const Hull& b) { return p.separation - a.radius - b.radius; }

bool Overlaps(const Hull& a, const Hull& b);

struct SweepHit {
    /// Fraction of the motion travelled before the contact.
    double fraction = 0.0;
    /// Surface normal of b at the contact, pointing toward a.
    Vec2 normal;
    /// Contact point on b's surface.
    Vec2 point;
    /// The gap was already below the target at the start of the motion.
    bool startedInside = false;
};

/// Moves a by delta until its surface comes within skin of b's. Conservative
/// advancement on a convex distance never overshoots, so nothing is ever
/// tunnelled through. Returns nothing when a never gets that close, or when it
/// starts closer but moves away.
std::optional<SweepHit> Sweep(const Hull& a, Vec2 delta, const Hull& b, double skin);

/// Contact points between two hulls for the body solver.
struct Manifold {
    /// From b toward a.
    Vec2 normal;
    std::array<Vec2, 2> points{};
    /// Gap at each point (negative = penetration).
    std::array<double, 2> separations{};
    int count = 0;
};

/// Contacts whose gap is at most margin.
Manifold Collide(const Hull& a, const Hull& b, double margin);

} // namespace Engine::Solver
