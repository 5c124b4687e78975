/*
 * Small value types for vectors, rotations and rectangles, plus the scalar helpers they build on.
 * Operators return new values and only the compound assignments change their object. The vectors'
 * Normalized and the interpolation functions rely on Mathf for the zero-length threshold and for
 * clamping. Quaternions are kept at unit length by convention, not by the type, and their products
 * and vector rotations assume it.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace Engine {

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float DEG_TO_RAD = PI / 180.0f;
inline constexpr float RAD_TO_DEG = 180.0f / PI;
// Doubles as the default tolerance of Approximately and as the length below which a vector counts
// as zero.
inline constexpr float EPSILON = 1e-5f;

// The upper bound is applied last, so if lo is above hi the result is hi.
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
/// t clamped to [0, 1].
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
/// Moves current toward target by at most maxDelta, never past it.
inline float MoveTowards(float current, float target, float maxDelta) {
    // Landing on the target exactly avoids overshoot: with a maxDelta of 3, 0 moves toward 10 as
    // 3, 6, 9, 10. maxDelta must not be negative, or the value moves away.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// The tolerance is absolute, not relative. Near 1000 neighbouring floats are about 0.00006 apart,
// so the default there accepts only equal values; pass a larger one for large numbers.
inline bool Approximately(float a, float b, float tolerance = EPSILON) { return std::fabs(a - b) <= tolerance; }
// Zero counts as positive, so the result is 1 or -1 and can be used directly as a facing factor.
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
} // namespace Mathf

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : x(x), y(y) {}

    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }
    static constexpr Vector2 Up() { return {0, 1}; }
    static constexpr Vector2 Right() { return {1, 0}; }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Division has no zero check; a zero divisor gives infinities or NaN, which is why Normalized
    // tests the length first.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    Vector2& operator*=(float s) { return *this = *this * s; }
    // Exact comparison of each component, so results of different calculations may differ by
    // rounding and compare unequal.
    constexpr bool operator==(const Vector2&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y); }
    // Skips the square root; compare it with a squared distance, for example 25 for a range of 5.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    Vector2 Normalized() const {
        float m = Magnitude();
        // A vector too short to have a usable direction gives Zero, so callers can't count on a
        // result of length 1.
        return m > Mathf::EPSILON ? *this / m : Zero();
    }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = Mathf::Clamp01(t);
        return a + (b - a) * t;
    }
};
inline constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z = 0) : x(x), y(y), z(z) {}
    // Implicit on purpose of use: a Vector2 can be passed wherever a Vector3 is expected and lands
    // on the z = 0 plane. XY goes back and drops z.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }

    constexpr Vector2 XY() const { return {x, y}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vector3&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 Normalized() const {
        float m = Magnitude();
        return m > Mathf::EPSILON ? *this / m : Zero();
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, since swapping the arguments flips the sign. Cross(Right, Up) is Forward.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = Mathf::Clamp01(t);
        return a + (b - a) * t;
    }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
        Vector3 d = target - current;
        float m = d.Magnitude();
        // The second test covers a maxDelta below zero with no distance left, where d / m would
        // divide by zero. Otherwise the step follows the unit direction: from the origin toward
        // (3, 4, 0) with maxDelta 1 gives (0.6, 0.8, 0).
        if (m <= maxDelta || m < Mathf::EPSILON) return target;
        return current + d / m * maxDelta;
    }
};
inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

/// A rotation. Euler angles are in degrees, applied z, then x, then y (roll,
/// pitch, yaw), which for a side view game means a plain z angle is a turn in
/// the screen plane.
struct Quaternion {
    // The defaults are the identity rotation, so a default-constructed value turns nothing.
    float x = 0, y = 0, z = 0, w = 1;

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
    static Quaternion AngleAxis(float deg, Vector3 axis);

    /// Degrees, each in [0, 360).
    Vector3 EulerAngles() const;
    // Flipping the vector part gives the inverse only at unit length; normalize first if the value
    // may have drifted.
    Quaternion Inverse() const { return {-x, -y, -z, w}; }
    Quaternion Normalized() const;

    // The right operand acts first: (a * b) * v equals a * (b * v). Swapping the operands
    // generally gives another rotation.
    Quaternion operator*(const Quaternion& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    // Rotates without building a matrix, for unit quaternions only. For 90 degrees about z and v =
    // (1, 0, 0), t is (0, 1.414, 0), t * w adds (0, 1, 0) and the last cross product adds (-1, 0,
    // 0), which leaves (0, 1, 0).
    Vector3 operator*(Vector3 v) const {
        Vector3 u{x, y, z};
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    // Compares components, not rotations: q and its negation turn vectors the same way but are
    // unequal here.
    constexpr bool operator==(const Quaternion&) const = default;
};

/// An axis-aligned rectangle: position is its lower-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr float XMin() const { return x; }
    constexpr float YMin() const { return y; }
    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    constexpr Vector2 Center() const { return {x + width / 2, y + height / 2}; }
    // All four edges count as inside, so a point on the shared edge of two adjoining rectangles is
    // in both. A negative width or height contains nothing.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x <= XMax() && p.y >= y && p.y <= YMax(); }
    constexpr bool operator==(const Rect&) const = default;
};

} // namespace Engine
