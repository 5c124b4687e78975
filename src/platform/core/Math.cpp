/*
 * Turns degree angles into quaternions and back. Euler chains three AngleAxis turns; EulerAngles
 * normalizes first, reads the angles from rotation-matrix terms and wraps each one.
 */
#include "platform/core/Math.h"

namespace Engine {

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // Applied z first, then x, then y: q = qy * qx * qz.
    auto axis = [](float deg, Vector3 a) { return AngleAxis(deg, a); };
    return axis(yDeg, Vector3::Up()) * axis(xDeg, Vector3::Right()) * axis(zDeg, Vector3::Forward());
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
    Vector3 n = axis.Normalized();
    // A quaternion stores half the angle: 90 degrees about Forward gives z = w = 0.7071.
    float half = deg * Mathf::DEG_TO_RAD * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < Mathf::EPSILON) return Identity();
    return {x / m, y / m, z / m, w / m};
}

namespace {
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative remainder can round to 360 itself, so the top sliver becomes
    // 0.
    if (r >= 360.0f - 1e-4f) r = 0;
    return r;
}
} // namespace

Vector3 Quaternion::EulerAngles() const {
    // Inverse of qy * qx * qz, from the rotation matrix.
    Quaternion q = Normalized();
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    sinX = Mathf::Clamp(sinX, -1.0f, 1.0f);
    float ex, ey, ez;
    // Near 90 degrees of pitch, y and z turn about the same axis, so z is folded into y: Euler(90,
    // 30, 10) reads back as (90, 20, 0).
    if (std::fabs(sinX) > 0.99999f) {
        ex = std::copysign(90.0f, sinX);
        ey = std::atan2(2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * Mathf::RAD_TO_DEG;
        ey = -ey;
        ez = 0;
    } else {
        ex = std::asin(sinX) * Mathf::RAD_TO_DEG;
        ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * Mathf::RAD_TO_DEG;
        ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * Mathf::RAD_TO_DEG;
    }
    return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

} // namespace Engine
