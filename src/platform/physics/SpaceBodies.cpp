/*
 * Keeps rigid bodies, their mass properties and the fixed joints that tie them to each other or to
 * the world. Methods that take an id look it up first and do nothing, or return an empty value,
 * when that fails. A body lists its colliders by slot and their poses are in its frame, so moving
 * it means rebuilding their hulls, and attaching or detaching one means recomputing mass. Forces
 * and torques add up in the record, while impulses and velocity changes act on the velocities at
 * once.
 */
#include "platform/physics/SpaceInternal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine::Solver {

namespace {

double ShapeArea(const ShapeDesc& s) {
    switch (s.kind) {
    case ShapeKind::Box: return 4.0 * std::abs(s.halfExtents.x * s.halfExtents.y);
    case ShapeKind::Sphere: return std::numbers::pi * s.radius * s.radius;
    case ShapeKind::Capsule: {
        // The height spans the whole capsule, caps included: radius 0.5 and height 2 leave a
        // straight part of 1, so the area is 1 + 0.785. A height below the diameter gives 0, which
        // leaves a plain circle.
        const double straight = std::max(0.0, std::abs(s.height) - 2.0 * std::abs(s.radius));
        return 2.0 * std::abs(s.radius) * straight + std::numbers::pi * s.radius * s.radius;
    }
    }
    return 0.0;
}

// Moment of inertia per unit mass about the shape's own centre.
double ShapeInertia(const ShapeDesc& s) {
    switch (s.kind) {
    case ShapeKind::Box: {
        const double w = 2.0 * s.halfExtents.x;
        const double h = 2.0 * s.halfExtents.y;
        return (w * w + h * h) / 12.0;
    }
    case ShapeKind::Sphere: return 0.5 * s.radius * s.radius;
    case ShapeKind::Capsule: {
        const double w = 2.0 * s.radius;
        const double h = std::max(std::abs(s.height), w);
        return (w * w + h * h) / 12.0;
    }
    }
    return 1.0;
}

} // namespace

void Space::RefreshBody(uint32_t bodySlot) {
    for (uint32_t slot : bodies[bodySlot].colliders) { Refresh(slot); }
}

BodyId Space::AddBody(const Body& body) {
    const uint32_t slot = Allocate(bodies, freeBodies);
    bodies[slot].body = body;
    UpdateMass(slot);
    return {slot, bodies[slot].generation};
}

void Space::RemoveBody(BodyId id) {
    BodyRec* b = Lookup(bodies, id);
    if (!b) { return; }
    // BodyRec::joint names just the joint this body owns, so joints that hold it as the connected
    // side are found by scanning. Left alive, they would point at a freed slot.
    for (size_t j = 0; j < joints.size(); ++j) {
        if (joints[j].alive && (joints[j].body == id.slot || joints[j].connected == id.slot)) {
            RemoveJoint({static_cast<uint32_t>(j), joints[j].generation});
        }
    }
    // DetachCollider erases from b->colliders, so the loop has to walk a copy.
    const std::vector<uint32_t> attached = b->colliders;
    for (uint32_t slot : attached) { DetachCollider(IdOf(slot)); }
    b->alive = false;
    freeBodies.push_back(id.slot);
}

bool Space::IsValid(BodyId id) const { return Lookup(bodies, id) != nullptr; }
Body* Space::GetBody(BodyId id) {
    BodyRec* b = Lookup(bodies, id);
    return b ? &b->body : nullptr;
}
const Body* Space::GetBody(BodyId id) const {
    const BodyRec* b = Lookup(bodies, id);
    return b ? &b->body : nullptr;
}

void Space::SetBodyPose(BodyId id, Vec2 position, double angle) {
    if (BodyRec* b = Lookup(bodies, id)) {
        b->body.position = position;
        b->body.angle = angle;
        b->hasTarget = false;
        RefreshBody(id.slot);
    }
}

void Space::AttachCollider(ColliderId collider, BodyId body, Vec2 localPosition, double localAngle) {
    ColliderRec* c = Rec(collider);
    BodyRec* b = Lookup(bodies, body);
    if (!c || !b || c->controller != kNone) { return; }
    // This also covers attaching again to the same body, which would otherwise list the slot twice
    // and count its area twice in UpdateMass.
    if (c->body != kNone) { EraseValue(bodies[c->body].colliders, collider.slot); }
    c->body = body.slot;
    c->position = localPosition;
    c->angle = localAngle;
    b->colliders.push_back(collider.slot);
    std::sort(b->colliders.begin(), b->colliders.end());
    UpdateMass(body.slot);
    Refresh(collider.slot);
}

void Space::DetachCollider(ColliderId collider) {
    ColliderRec* c = Rec(collider);
    if (!c || c->body == kNone) { return; }
    const uint32_t bodySlot = c->body;
    const Body& b = bodies[bodySlot].body;
    // The local pose becomes a world pose, so the collider stays where it was: local (1, 0) on a
    // body at (10, 0) turned by half a turn becomes (9, 0). Refresh reads it as world coordinates
    // once body is kNone.
    c->position = b.position + Rotate(c->position, b.angle);
    c->angle += b.angle;
    c->body = kNone;
    EraseValue(bodies[bodySlot].colliders, collider.slot);
    UpdateMass(bodySlot);
    Refresh(collider.slot);
}

// Spreads the mass over the non-trigger colliders by area. The first pass finds the centre of
// mass; the second adds each collider's own inertia plus its share times the squared distance to
// that centre (parallel axis theorem). Mass 2 on two 1 by 1 boxes at x = -1 and x = 1 gives shares
// of 1 and an inertia of 2 * (1/6 + 1) = 2.33.
void Space::UpdateMass(uint32_t bodySlot) {
    BodyRec& b = bodies[bodySlot];
    const double mass = b.body.mass;
    b.invMass = mass > 0.0 ? 1.0 / mass : 0.0;
    double area = 0.0;
    Vec2 weighted;
    for (uint32_t slot : b.colliders) {
        const ColliderRec& c = colliders[slot];
        if (c.trigger) { continue; }
        const double a = ShapeArea(c.shape);
        area += a;
        weighted += (c.position + Rotate(c.shape.center, c.angle)) * a;
    }
    b.comLocal = area > 0.0 ? weighted / area : Vec2{};
    double inertia = 0.0;
    for (uint32_t slot : b.colliders) {
        const ColliderRec& c = colliders[slot];
        if (c.trigger || area <= 0.0) { continue; }
        const double share = mass * ShapeArea(c.shape) / area;
        const Vec2 offset = c.position + Rotate(c.shape.center, c.angle) - b.comLocal;
        inertia += share * (ShapeInertia(c.shape) + offset.LengthSquared());
    }
    // Without solid area a positive mass gets the inertia of a disc of radius 1, so the body can
    // still turn. A mass of 0 or less stays at or below 0 here and ends with an inverse of 0.
    if (inertia <= 0.0) { inertia = mass * 0.5; }
    b.invInertia = (b.body.freezeRotation || inertia <= 0.0) ? 0.0 : 1.0 / inertia;
}

Vec2 Space::CenterOfMass(BodyId id) const {
    const BodyRec* b = Lookup(bodies, id);
    return b ? WorldCom(*b) : Vec2{};
}

void Space::AddForce(BodyId id, Vec2 force, ForceMode mode) {
    BodyRec* b = Lookup(bodies, id);
    if (!b || b->body.kinematic) { return; }
    switch (mode) {
    case ForceMode::Force: b->force += force; break;
    case ForceMode::Acceleration: b->force += force * b->body.mass; break;
    case ForceMode::Impulse: b->body.velocity += force * b->invMass; break;
    case ForceMode::VelocityChange: b->body.velocity += force; break;
    }
}

void Space::AddForceAtPosition(BodyId id, Vec2 force, Vec2 point, ForceMode mode) {
    BodyRec* b = Lookup(bodies, id);
    if (!b || b->body.kinematic) { return; }
    // SetColliderShape and writes through GetBody leave the stored mass values as they were, and
    // the lever arm below needs the current centre.
    UpdateMass(id.slot);
    const double torque = Cross(point - WorldCom(*b), force);
    AddForce(id, force, mode);
    AddTorque(id, torque, mode);
}

void Space::AddTorque(BodyId id, double torque, ForceMode mode) {
    BodyRec* b = Lookup(bodies, id);
    if (!b || b->body.kinematic || b->body.freezeRotation) { return; }
    const double inertia = b->invInertia > 0.0 ? 1.0 / b->invInertia : 0.0;
    switch (mode) {
    case ForceMode::Force: b->torque += torque; break;
    case ForceMode::Acceleration: b->torque += torque * inertia; break;
    case ForceMode::Impulse: b->body.angularVelocity += torque * b->invInertia; break;
    case ForceMode::VelocityChange: b->body.angularVelocity += torque; break;
    }
}

void Space::MoveBody(BodyId id, Vec2 position, double angle) {
    if (BodyRec* b = Lookup(bodies, id)) {
        b->hasTarget = true;
        b->targetPosition = position;
        b->targetAngle = angle;
    }
}

JointId Space::AddFixedJoint(BodyId body, BodyId connected) {
    BodyRec* b = Lookup(bodies, body);
    if (!b || (!connected.IsNull() && (!IsValid(connected) || connected == body))) { return {}; }
    // A body owns at most one joint, so the new one replaces the old. Doing this after the checks
    // lets a rejected request keep the existing joint.
    if (b->joint != kNone) { RemoveJoint({b->joint, joints[b->joint].generation}); }
    const uint32_t slot = Allocate(joints, freeJoints);
    JointRec& j = joints[slot];
    j.body = body.slot;
    // Without a partner the present pose is kept in world coordinates, otherwise in the partner's
    // frame: a partner at (5, 0) turned by half a turn and a body at (7, 0) give (-2, 0).
    if (connected.IsNull()) {
        j.connected = kNone;
        j.localPosition = b->body.position;
        j.localAngle = b->body.angle;
    } else {
        const Body& c = bodies[connected.slot].body;
        j.connected = connected.slot;
        j.localPosition = Rotate(b->body.position - c.position, -c.angle);
        j.localAngle = b->body.angle - c.angle;
    }
    bodies[body.slot].joint = slot;
    return {slot, j.generation};
}

void Space::RemoveJoint(JointId id) {
    JointRec* j = Lookup(joints, id);
    if (!j) { return; }
    if (bodies[j->body].joint == id.slot) { bodies[j->body].joint = kNone; }
    j->alive = false;
    freeJoints.push_back(id.slot);
}

bool Space::IsValid(JointId id) const { return Lookup(joints, id) != nullptr; }

} // namespace Engine::Solver
