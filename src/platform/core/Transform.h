#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace Engine {

class GameObject;

/// Position, rotation and scale of a GameObject, local to its parent. World
/// values are composed through the parents on demand (scale is composed per
/// axis, ignoring the shear a rotated non-uniform parent would add).
class Transform {
public:
    explicit Transform(GameObject& owner) : owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& Object() const { return *owner; }
    Transform* Parent() const;

    Vector3 LocalPosition() const { return localPosition; }
    void SetLocalPosition(Vector3 p);
    Quaternion LocalRotation() const { return localRotation; }
    void SetLocalRotation(Quaternion q);
    Vector3 LocalEulerAngles() const { return localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 deg) { SetLocalRotation(Quaternion::Euler(deg)); }
    Vector3 LocalScale() const { return localScale; }
    void SetLocalScale(Vector3 s);

    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 deg) { SetRotation(Quaternion::Euler(deg)); }
    /// World scale.
    Vector3 LossyScale() const;

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    /// Rotation only.
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Rotation().Inverse() * world; }
    /// Moves by a world-space offset.
    void Translate(Vector3 worldDelta) { SetPosition(Position() + worldDelta); }

    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }

    /// Moves on whenever the world pose may have changed: a write to this
    /// transform or to one above it, or a new parent. Keepers of a world
    /// pose compare it with the count they saw instead of recomposing it.
    uint32_t Changes() const { return changes; }

private:
    friend class GameObject;
    /// This transform and everything below it moved.
    void Touch();

    GameObject* owner;
    uint32_t changes = 0;
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::One();
};

} // namespace Engine
