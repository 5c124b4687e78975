#pragma once

// Conversions between the scene's 3D values and the solver's plane.

#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/physics/Geometry.h"

#include <cmath>

namespace Engine::PhysicsDetail {

inline Solver::Vec2 ToPlane(Vector3 v) { return {v.x, v.y}; }
inline Vector3 ToScene(Solver::Vec2 v, float z = 0.0f) { return {static_cast<float>(v.x), static_cast<float>(v.y), z}; }

/// Turn about z in radians, in (-pi, pi].
inline double AngleOf(const Quaternion& q) {
    double deg = q.EulerAngles().z;
    if (deg > 180.0) { deg -= 360.0; }
    return deg * 3.14159265358979323846 / 180.0;
}
inline double AngleOf(const Transform& t) { return AngleOf(t.Rotation()); }
inline float Degrees(double radians) { return static_cast<float>(radians * 180.0 / 3.14159265358979323846); }

/// Whether a transform value moved away from what the world last wrote:
/// float round trips through parent frames must not read as a teleport.
inline bool Moved(Vector3 now, Vector3 written) {
    constexpr float kTolerance = 1e-4f;
    return std::fabs(now.x - written.x) > kTolerance || std::fabs(now.y - written.y) > kTolerance;
}

} // namespace Engine::PhysicsDetail
