/*
 * Ties a capsule on a scene object to a controller in the solver's space. Register creates it from
 * the transform and the stored settings, Move sends a motion through the space and copies the
 * resulting position back to the transform, and Unregister removes it. The setters store their
 * value first and pass it on only while a controller exists, so values set earlier are picked up
 * by Register.
 */
#include "platform/physics/CharacterController.h"

#include "platform/core/Time.h"
#include "platform/physics/Convert.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace Engine {

using namespace PhysicsDetail;

CharacterController::~CharacterController() {
    // The base destructor can no longer reach the controller's own removal.
    if (world && !controller.IsNull()) { Unregister(*world); }
}

CollisionFlags CharacterController::Move(Vector3 motion) {
    if (!world || controller.IsNull() || !IsActiveAndEnabled()) { return CollisionFlags::None; }
    Solver::Space& space = world->GetSpace();
    Transform& t = GetTransform();
    const Vector3 before = t.Position();
    world->SyncCollider(*this);
    const float dt = Time::DeltaTime();
    Solver::MoveResult result = space.Move(controller, ToPlane(motion), dt);
    const Solver::Controller& c = *space.GetController(controller);
    const Vector3 after = ToScene(c.desc.position, before.z + motion.z);
    t.SetPosition(after);
    // Read back instead of copied from after, since a trip through a parent frame can round the
    // value.
    lastWritten = t.Position();
    // Flags and velocity are set before the hits go out, so a hit handler that asks for them sees
    // this move's result.
    flags = static_cast<CollisionFlags>(result.flags);
    // The solver knows nothing of z, so that part is worked out here: 0.5 units in 0.02 s gives
    // 25. A zero time step gives 0 instead of a division by zero.
    velocity = ToScene(c.velocity, dt > 0.0f ? motion.z / dt : 0.0f);
    world->DeliverControllerHits(*this, result.hits);
    return flags;
}

bool CharacterController::IsGrounded() const { return Any(flags, CollisionFlags::Below); }

Vector3 CharacterController::Velocity() const { return velocity; }

void CharacterController::SetDetectCollisions(bool detect) {
    detectCollisions = detect;
    if (world && !controller.IsNull()) {
        world->GetSpace().SetControllerDetectCollisions(controller, detect);
        world->Deliver();
    }
}

void CharacterController::SetRadius(float r) {
    radius = std::max(0.0f, r);
    PushShape();
}

void CharacterController::SetHeight(float h) {
    height = std::max(0.0f, h);
    PushShape();
}

void CharacterController::SetSkinWidth(float w) {
    skinWidth = std::max(0.0f, w);
    if (world && !controller.IsNull()) { world->GetSpace().GetController(controller)->desc.skinWidth = skinWidth; }
}

void CharacterController::SetSlopeLimit(float degrees) {
    slopeLimit = std::clamp(degrees, 0.0f, 180.0f);
    if (world && !controller.IsNull()) { world->GetSpace().GetController(controller)->desc.slopeLimit = slopeLimit; }
}

// ShapeChanged leads here too, so SetCenter on a controller updates the controller's shape instead
// of taking the base class path through SetColliderShape.
void CharacterController::PushShape() {
    if (world && !controller.IsNull()) {
        const Solver::ShapeDesc s = MakeShape(lastScale);
        world->GetSpace().SetControllerShape(controller, s.center, s.radius, s.height);
    }
}

// The centre keeps the sign of the scale, so a mirrored object mirrors the offset, while sizes use
// its absolute value. With radius 0.5 and height 2, a scale of (2, 3, 1) gives radius 1 and height
// 6.
Solver::ShapeDesc CharacterController::MakeShape(Vector3 scale) const {
    Solver::ShapeDesc s;
    s.kind = Solver::ShapeKind::Capsule;
    s.center = {Center().x * scale.x, Center().y * scale.y};
    s.radius = radius * std::max(std::abs(scale.x), std::abs(scale.z));
    s.height = height * std::abs(scale.y);
    return s;
}

float CharacterController::DepthExtent(Vector3 scale) const {
    return radius * std::max(std::abs(scale.x), std::abs(scale.z));
}

void CharacterController::Register(PhysicsWorld& w) {
    lastScale = GetTransform().LossyScale();
    const Solver::ShapeDesc s = MakeShape(lastScale);
    Solver::ControllerDesc desc;
    desc.position = ToPlane(GetTransform().Position());
    desc.center = s.center;
    desc.radius = s.radius;
    desc.height = s.height;
    desc.skinWidth = skinWidth;
    desc.slopeLimit = slopeLimit;
    desc.layer = Object().Layer();
    desc.user = reinterpret_cast<uint64_t>(this);
    Solver::Space& space = w.GetSpace();
    controller = space.AddController(desc);
    space.SetControllerEnabled(controller, false); // OnEnable switches it on
    space.SetControllerDetectCollisions(controller, detectCollisions);
    // Taking over the collider the solver made for the controller lets base class methods that
    // check id, such as IsLive and SetTrigger, work here as well.
    id = space.GetController(controller)->collider;
    isController = true;
    lastWritten = GetTransform().Position();
    w.Add(*this);
}

void CharacterController::Unregister(PhysicsWorld& w) {
    w.GetSpace().RemoveController(controller);
    // Both handles are cleared before Remove and Deliver, so a setter called from there only
    // stores its value.
    controller = {};
    id = {};
    w.Remove(*this);
    w.Deliver();
}

void CharacterController::OnEnable() {
    if (world && !controller.IsNull()) {
        world->SyncCollider(*this);
        world->GetSpace().SetControllerEnabled(controller, true);
        world->SwitchedOn(*this);
    }
}

void CharacterController::OnDisable() {
    if (world && !controller.IsNull()) {
        world->GetSpace().SetControllerEnabled(controller, false);
        world->SwitchedOff(*this);
        // Without this reset, IsGrounded would go on reporting the ground of the last Move while
        // the controller is off.
        flags = CollisionFlags::None;
        velocity = {};
        world->Deliver();
    }
}

} // namespace Engine
