/*
 * Passes body settings, poses and forces to the record the solver keeps for a registered body, and
 * to a local pending record before that. Data picks between the two, so most accessors work the
 * same way in both states. Calls that need a solver body, such as torque and kinematic targets, do
 * nothing without one. The constant force reapplies its push on every physics step, and the fixed
 * joint ties the solver ids of two bodies together, which works only once both are registered.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/physics/Convert.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

namespace Engine {

using namespace PhysicsDetail;

namespace {
Solver::ForceMode ToSolver(ForceMode m) {
    switch (m) {
    case ForceMode::Force: return Solver::ForceMode::Force;
    case ForceMode::Acceleration: return Solver::ForceMode::Acceleration;
    case ForceMode::Impulse: return Solver::ForceMode::Impulse;
    case ForceMode::VelocityChange: return Solver::ForceMode::VelocityChange;
    }
    return Solver::ForceMode::Force;
}
} // namespace

// OnDestroy clears world, so this removal runs only for a registered component that is destroyed
// without it.
Rigidbody::~Rigidbody() {
    if (world && !id.IsNull()) { world->Remove(*this); }
}

// The reference points into the solver's body list or at pending. Adding a body can move that
// list, so fetch the reference again for each use instead of keeping it.
Solver::Body& Rigidbody::Data() {
    if (world && !id.IsNull()) {
        if (Solver::Body* b = world->GetSpace().GetBody(id)) { return *b; }
    }
    return pending;
}

const Solver::Body& Rigidbody::Data() const { return const_cast<Rigidbody*>(this)->Data(); }

float Rigidbody::Mass() const { return static_cast<float>(Data().mass); }
// The floor keeps the mass above zero, which the division in AddForce relies on: SetMass(0) stores
// 1e-7.
void Rigidbody::SetMass(float mass) { Data().mass = std::max(1e-7f, mass); }
float Rigidbody::Drag() const { return static_cast<float>(Data().linearDamping); }
void Rigidbody::SetDrag(float drag) { Data().linearDamping = std::max(0.0f, drag); }
float Rigidbody::AngularDrag() const { return static_cast<float>(Data().angularDamping); }
void Rigidbody::SetAngularDrag(float drag) { Data().angularDamping = std::max(0.0f, drag); }
bool Rigidbody::UseGravity() const { return Data().useGravity; }
void Rigidbody::SetUseGravity(bool use) { Data().useGravity = use; }
bool Rigidbody::IsKinematic() const { return Data().kinematic; }
void Rigidbody::SetKinematic(bool kinematic) { Data().kinematic = kinematic; }
bool Rigidbody::FreezeRotation() const { return Data().freezeRotation; }
void Rigidbody::SetFreezeRotation(bool freeze) {
    Data().freezeRotation = freeze;
    if (freeze) { Data().angularVelocity = 0.0; }
}

Vector3 Rigidbody::Velocity() const { return ToScene(Data().velocity); }
void Rigidbody::SetVelocity(Vector3 v) { Data().velocity = ToPlane(v); }
Vector3 Rigidbody::AngularVelocity() const { return {0.0f, 0.0f, static_cast<float>(Data().angularVelocity)}; }
void Rigidbody::SetAngularVelocity(Vector3 w) { Data().angularVelocity = Data().freezeRotation ? 0.0 : w.z; }

// The solver knows only x and y, so depth comes from the transform.
Vector3 Rigidbody::Position() const { return ToScene(Data().position, GetTransform().Position().z); }

void Rigidbody::SetPosition(Vector3 p) {
    Transform& t = GetTransform();
    t.SetPosition(p);
    // Recording what the transform now reports keeps this teleport from looking like a move made
    // by game code.
    writtenPosition = t.Position();
    if (world && !id.IsNull()) {
        world->GetSpace().SetBodyPose(id, ToPlane(p), Data().angle);
    } else {
        pending.position = ToPlane(p);
    }
}

Vector3 Rigidbody::WorldCenterOfMass() const {
    if (world && !id.IsNull()) { return ToScene(world->GetSpace().CenterOfMass(id), GetTransform().Position().z); }
    return GetTransform().Position();
}

void Rigidbody::MovePosition(Vector3 p) {
    if (world && !id.IsNull()) {
        // A rotation target already set for this step is kept, so calling MoveRotation and then
        // MovePosition reaches both. MoveRotation does the same for the position.
        const double angle = hasTargetAngle ? targetAngle : Data().angle;
        targetPosition = ToPlane(p);
        hasTargetPosition = true;
        world->GetSpace().MoveBody(id, targetPosition, angle);
    }
}

void Rigidbody::MoveRotation(Quaternion q) {
    if (world && !id.IsNull()) {
        targetAngle = AngleOf(q);
        hasTargetAngle = true;
        world->GetSpace().MoveBody(id, hasTargetPosition ? targetPosition : Data().position, targetAngle);
    }
}

// Before registration there is no step to spread a continuous push over, so Force and Acceleration
// are dropped. Instant modes go into the pending velocity: an impulse of 10 on mass 2 adds 5.
void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (world && !id.IsNull()) {
        world->GetSpace().AddForce(id, ToPlane(force), ToSolver(mode));
    } else if (mode == ForceMode::VelocityChange) {
        pending.velocity += ToPlane(force);
    } else if (mode == ForceMode::Impulse) {
        pending.velocity += ToPlane(force) / pending.mass;
    }
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) {
    // AddForce expects world axes, so the force is turned by the body's current angle first.
    AddForce(ToScene(Solver::Rotate(ToPlane(force), Data().angle)), mode);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
    if (world && !id.IsNull()) {
        world->GetSpace().AddForceAtPosition(id, ToPlane(force), ToPlane(position), ToSolver(mode));
    } else {
        // Without a solver body there is no centre of mass to turn about, so the point of attack
        // is ignored.
        AddForce(force, mode);
    }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (world && !id.IsNull()) { world->GetSpace().AddTorque(id, torque.z, ToSolver(mode)); }
}

void Rigidbody::Awake() {
    world = &PhysicsWorld::Get();
    world->Add(*this);
}

void Rigidbody::OnDestroy() {
    if (world && !id.IsNull()) { world->Remove(*this); }
    world = nullptr;
}

void ConstantForce::FixedUpdate() {
    Rigidbody* rb = GetComponent<Rigidbody>();
    if (!rb) { return; }
    // The solver clears accumulated forces after using them, so the push has to be added again on
    // every step.
    if (force != Vector3{}) { rb->AddForce(force); }
    if (relativeForce != Vector3{}) { rb->AddRelativeForce(relativeForce); }
    // About z the body's own frame and the world agree.
    if (torque.z != 0.0f || relativeTorque.z != 0.0f) { rb->AddTorque({0.0f, 0.0f, torque.z + relativeTorque.z}); }
}

FixedJoint::~FixedJoint() {
    if (world) {
        Release();
        world->Remove(*this);
    }
}

void FixedJoint::SetConnectedBody(Rigidbody* body) {
    connected = body;
    // Attach does nothing while a joint holds, so the old one must be released first for the new
    // poses to be captured.
    if (world && IsActiveAndEnabled()) {
        Release();
        Attach();
    }
}

// Also turns false when the solver drops the joint itself, as it does when either body is removed.
bool FixedJoint::IsHolding() const { return world && world->GetSpace().IsValid(joint); }

void FixedJoint::Attach() {
    if (!world || IsHolding() || IsDestroying()) { return; }
    Rigidbody* rb = GetComponent<Rigidbody>();
    if (!rb || rb->SolverId().IsNull()) {
        return; // the world retries once the body is there
    }
    Rigidbody* other = connected.Get();
    const Solver::BodyId anchor = other ? other->SolverId() : Solver::BodyId{};
    // A connected body that is not registered yet must not be passed on as a null id, because that
    // would pin this body to the world instead.
    if (other && anchor.IsNull()) { return; }
    joint = world->GetSpace().AddFixedJoint(rb->SolverId(), anchor);
}

void FixedJoint::Release() {
    if (world) { world->GetSpace().RemoveJoint(joint); }
    joint = {};
}

void FixedJoint::OnEnable() {
    // Registration happens once and survives disabling, which only releases the joint. OnDestroy
    // ends it.
    if (!world) {
        world = &PhysicsWorld::Get();
        world->Add(*this);
    }
    Attach();
}

void FixedJoint::OnDisable() { Release(); }

void FixedJoint::OnDestroy() {
    if (world) {
        Release();
        world->Remove(*this);
    }
    world = nullptr;
}

} // namespace Engine
