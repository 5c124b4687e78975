#pragma once

// Simulated bodies. A Rigidbody drives its object's transform; the colliders
// on that object and below it (down to another Rigidbody) give it its shape.
// Bodies move in x-y and turn about z only.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/physics/Space.h"

namespace Engine {

class PhysicsWorld;

enum class ForceMode {
    /// Continuous, scaled by mass and the step length.
    Force,
    /// Continuous, ignores mass.
    Acceleration,
    /// Instant, scaled by mass.
    Impulse,
    /// Instant, ignores mass.
    VelocityChange,
};

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float Mass() const;
    void SetMass(float mass);
    /// Linear damping.
    float Drag() const;
    void SetDrag(float drag);
    float AngularDrag() const;
    void SetAngularDrag(float drag);
    bool UseGravity() const;
    void SetUseGravity(bool use);
    /// Kinematic bodies move only where MovePosition, MoveRotation or the
    /// transform put them, and push dynamic bodies out of the way.
    bool IsKinematic() const;
    void SetKinematic(bool kinematic);
    bool FreezeRotation() const;
    void SetFreezeRotation(bool freeze);

    Vector3 Velocity() const;
    void SetVelocity(Vector3 v);
    /// Radians per second about z.
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(Vector3 w);

    Vector3 Position() const;
    /// Teleports the body (and its transform).
    void SetPosition(Vector3 p);
    Vector3 WorldCenterOfMass() const;
    /// For kinematic bodies: reach this pose by the end of the next step.
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    /// A force in the body's own frame.
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
    /// Only the z part turns a body.
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    Solver::BodyId SolverId() const { return id; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class Collider;

    Solver::Body& Data();
    const Solver::Body& Data() const;

    Solver::BodyId id;
    PhysicsWorld* world = nullptr;
    // Settings kept until the body is registered.
    Solver::Body pending;
    // What the world last wrote into the transform: a different value there
    // means game code moved the object.
    Vector3 writtenPosition;
    double writtenAngle = 0.0;
    // This step's kinematic target, so MovePosition and MoveRotation combine.
    Solver::Vec2 targetPosition;
    double targetAngle = 0.0;
    bool hasTargetPosition = false;
    bool hasTargetAngle = false;
    size_t registryIndex = 0;
};

/// Pushes its object's Rigidbody every physics step.
class ConstantForce : public Component {
public:
    Vector3 force;
    /// In the body's own frame.
    Vector3 relativeForce;
    Vector3 torque;
    Vector3 relativeTorque;

protected:
    void FixedUpdate() override;
};

/// Holds its object's Rigidbody to the connected body (or, without one, to
/// where it stands in the world) until the joint is disabled or destroyed.
/// A destroyed joint lets go at once, not at the end of the frame.
class FixedJoint : public Component {
public:
    ~FixedJoint() override;

    Rigidbody* ConnectedBody() const { return connected.Get(); }
    /// Re-anchors at the current poses.
    void SetConnectedBody(Rigidbody* body);
    bool IsHolding() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;

    void Attach();
    void Release();

    Handle<Rigidbody> connected;
    Solver::JointId joint;
    PhysicsWorld* world = nullptr;
};

} // namespace Engine
