/*
 * Simulates rigid bodies in a plane, moves character capsules and answers casts and overlap
 * queries. Records sit in slot arrays and are reached through ids with a generation; each collider
 * caches its hull and bounds, which Refresh must renew after a change of pose or shape, and a grid
 * finds the enabled ones by area. Step updates velocities, collects and solves contacts, moves
 * bodies, places jointed ones and then compares touching pairs with those of the step before. The
 * differences queue up as events until TakeEvents collects them. Controllers move outside Step,
 * through Move, by sweeping and sliding.
 */
#include "platform/physics/Space.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine::Solver {

namespace {

// Contacts further apart than this before a step are not "touching" for the
// enter/exit tracking, though the solver already sees them coming.
constexpr double kTouchDistance = 0.01;
// Extra reach of the body contact search beyond what the body moves.
constexpr double kSpeculative = 0.02;
// Penetration the solver tolerates before it pushes bodies apart, and how
// much of the rest it removes per step.
constexpr double kSlop = 0.005;
constexpr double kBaumgarte = 0.2;
constexpr double kMaxPushSpeed = 5.0;
// After a controller hit, the capsule backs off to this gap beyond its skin:
// flush edges of neighbouring tiles then stay out of reach of its sweep, so
// it glides over the seam instead of catching on the next tile's corner.
constexpr double kBackoff = 4e-6;
// Limits the slides of one Move and sizes its array of touched planes, which gains at most one
// entry per slide.
constexpr int kMaxSlides = 6;

// Reuses the most recently freed slot or appends a new one. Raising the generation makes old ids
// to the slot fail in Lookup, and on wrap-around 0 is skipped, so a live record has a nonzero
// generation. Appending can move the whole array, so references into it must be taken after this
// call.
template <class Rec> uint32_t Allocate(std::vector<Rec>& recs, std::vector<uint32_t>& freeList) {
    uint32_t slot;
    if (!freeList.empty()) {
        slot = freeList.back();
        freeList.pop_back();
    } else {
        slot = static_cast<uint32_t>(recs.size());
        recs.emplace_back();
    }
    const uint32_t generation = recs[slot].generation + 1;
    recs[slot] = Rec{};
    recs[slot].generation = generation == 0 ? 1 : generation;
    recs[slot].alive = true;
    return slot;
}

// Returns null for a null id, a slot out of range, a freed record or an id from an earlier use of
// the slot. The pointer holds until the array next grows.
template <class Rec, class Id> Rec* Lookup(std::vector<Rec>& recs, Id id) {
    if (id.IsNull() || id.slot >= recs.size()) { return nullptr; }
    Rec& r = recs[id.slot];
    return r.alive && r.generation == id.generation ? &r : nullptr;
}

template <class Rec, class Id> const Rec* Lookup(const std::vector<Rec>& recs, Id id) {
    if (id.IsNull() || id.slot >= recs.size()) { return nullptr; }
    const Rec& r = recs[id.slot];
    return r.alive && r.generation == id.generation ? &r : nullptr;
}

double ShapeArea(const ShapeDesc& s) {
    switch (s.kind) {
    case ShapeKind::Box: return 4.0 * std::abs(s.halfExtents.x * s.halfExtents.y);
    case ShapeKind::Sphere: return std::numbers::pi * s.radius * s.radius;
    case ShapeKind::Capsule: {
        // Height includes both round ends. Radius 0.5 and height 2 leave a straight part of 1, so
        // the area is 1 + 0.785 = 1.785. A height below the diameter counts as a plain circle.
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
        // The capsule is approximated by the box around it: radius 0.5 and height 2 give (1 + 4) /
        // 12, about 0.417.
        const double w = 2.0 * s.radius;
        const double h = std::max(std::abs(s.height), w);
        return (w * w + h * h) / 12.0;
    }
    }
    return 1.0;
}

// Walks two key-sorted pair lists together: pairs only in before ended,
// pairs only in now began, pairs in both went on.
template <class Pair, class Ended, class Began, class Kept>
void MergePairs(const std::vector<Pair>& before, const std::vector<Pair>& now, Ended ended, Began began, Kept kept) {
    // Both lists must be sorted by key without duplicates, as SortUnique leaves them. With keys 3
    // and 7 before and 7 and 9 now, 3 ended, 7 was kept and 9 began. Kept pairs are reported with
    // their new record, ended ones with their old.
    size_t i = 0, j = 0;
    while (i < before.size() || j < now.size()) {
        if (j == now.size() || (i < before.size() && before[i].key < now[j].key)) {
            ended(before[i++]);
        } else if (i == before.size() || now[j].key < before[i].key) {
            began(now[j++]);
        } else {
            kept(now[j]);
            ++i;
            ++j;
        }
    }
}

template <class Pair> void SortUnique(std::vector<Pair>& pairs) {
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                pairs.end());
}

// Removes every occurrence and keeps the order of the rest, so a body's sorted collider list stays
// sorted.
template <class Container> void EraseValue(Container& c, uint32_t v) {
    c.erase(std::remove(c.begin(), c.end(), v), c.end());
}

} // namespace

// Every layer starts out colliding with every other and with itself.
Space::Space(double cellSize) : grid_(cellSize) { layerMatrix_.fill(kAllLayers); }

// Gives the same key for either order of arguments, with the lower slot in the upper 32 bits.
// Slots 5 and 2 give (2 << 32) | 5 both ways. Emit and EndPairs unpack keys by this layout.
uint64_t Space::PairKey(uint32_t a, uint32_t b) {
    if (a > b) { std::swap(a, b); }
    return (static_cast<uint64_t>(a) << 32) | b;
}

void Space::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) { return; }
    // Both rows change together to keep the matrix symmetric: for layers 2 and 5, bit 5 of row 2
    // and bit 2 of row 5. LayersCollide can then read just one row.
    if (collide) {
        layerMatrix_[a] |= 1u << b;
        layerMatrix_[b] |= 1u << a;
    } else {
        layerMatrix_[a] &= ~(1u << b);
        layerMatrix_[b] &= ~(1u << a);
    }
}

bool Space::LayersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) { return false; }
    return (layerMatrix_[a] >> b) & 1u;
}

Space::ColliderRec* Space::Rec(ColliderId id) { return Lookup(colliders_, id); }
const Space::ColliderRec* Space::Rec(ColliderId id) const { return Lookup(colliders_, id); }

bool Space::Active(uint32_t slot) const {
    const ColliderRec& c = colliders_[slot];
    if (!c.alive || !c.enabled) { return false; }
    // A controller's switches live in its own record, and its collider stays in the grid while
    // they are off. This check is what hides it from queries and trigger tracking.
    if (c.controller != kNone) {
        const Controller& ctrl = controllers_[c.controller].controller;
        return ctrl.enabled && ctrl.detectCollisions;
    }
    return true;
}

bool Space::Mobile(uint32_t slot) const {
    const ColliderRec& c = colliders_[slot];
    return c.body != kNone || c.controller != kNone;
}

// True for bodies that contacts may push. Kinematic and jointed bodies are excluded, so the
// contact solver treats them as immovable, and kNone, meaning no body, is accepted and gives
// false.
bool Space::Dynamic(uint32_t bodySlot) const {
    if (bodySlot == kNone) { return false; }
    const BodyRec& b = bodies_[bodySlot];
    return b.alive && b.body.simulated && !b.body.kinematic && b.joint == kNone;
}

bool Space::IgnoredSlots(uint32_t a, uint32_t b) const {
    return !ignoredPairs_.empty() && ignoredPairs_.count(PairKey(a, b)) != 0;
}

bool Space::CanCollide(uint32_t a, uint32_t b) const {
    if (a == b || !Solid(a) || !Solid(b)) { return false; }
    const ColliderRec& ca = colliders_[a];
    const ColliderRec& cb = colliders_[b];
    // Colliders that share a body are parts of one rigid shape and must not push each other.
    if (ca.body != kNone && ca.body == cb.body) { return false; }
    return LayersCollide(ca.layer, cb.layer) && !IgnoredSlots(a, b);
}

Hull Space::ControllerHull(const Controller& c, Vec2 position) const {
    ShapeDesc capsule;
    capsule.kind = ShapeKind::Capsule;
    capsule.center = c.desc.center;
    capsule.radius = c.desc.radius;
    capsule.height = c.desc.height;
    // The angle is fixed at 0, so controller capsules stay upright.
    return MakeHull(capsule, position, 0.0);
}

// Rebuilds the cached hull, bounds and grid entry. The stored position is relative to the body for
// an attached collider and in world space for a free one. A local position of (1, 0) on a body at
// (10, 0) turned by 90 degrees lands at (10, 1). For controllers the controller's own position
// counts instead.
void Space::Refresh(uint32_t slot) {
    ColliderRec& c = colliders_[slot];
    if (c.body != kNone) {
        const Body& b = bodies_[c.body].body;
        c.hull = MakeHull(c.shape, b.position + Rotate(c.position, b.angle), b.angle + c.angle);
    } else if (c.controller != kNone) {
        const Controller& ctrl = controllers_[c.controller].controller;
        c.hull = ControllerHull(ctrl, ctrl.desc.position);
    } else {
        c.hull = MakeHull(c.shape, c.position, c.angle);
    }
    c.bounds = c.hull.Bounds();
    // Only enabled colliders live in the grid: the rooms of a dungeon all
    // stand at the same place, and the inactive ones must cost nothing.
    if (c.enabled) { grid_.Update(slot, c.bounds); }
}

void Space::RefreshBody(uint32_t bodySlot) {
    for (uint32_t slot : bodies_[bodySlot].colliders) { Refresh(slot); }
}

ColliderId Space::AddCollider(const ColliderDesc& desc) {
    const uint32_t slot = Allocate(colliders_, freeColliders_);
    ColliderRec& c = colliders_[slot];
    c.shape = desc.shape;
    // The clamp keeps the layer usable as a matrix index and as a shift count in the mask tests.
    c.layer = std::clamp(desc.layer, 0, kLayerCount - 1);
    c.trigger = desc.trigger;
    c.enabled = desc.enabled;
    c.position = desc.position;
    c.angle = desc.angle;
    c.user = desc.user;
    Refresh(slot);
    return IdOf(slot);
}

// Reports an exit for every pair the collider is in and forgets those pairs, so the next merge
// does not report them again. Call it before the collider is freed or changes kind. A pair that
// still touches at the next step begins anew with an enter event.
void Space::EndPairs(uint32_t slot) {
    auto involves = [slot](uint64_t key) {
        return static_cast<uint32_t>(key >> 32) == slot || static_cast<uint32_t>(key) == slot;
    };
    auto end = [&](std::vector<PairRecord>& pairs, EventKind kind) {
        for (auto it = pairs.begin(); it != pairs.end();) {
            if (involves(it->key)) {
                Emit(kind, *it);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
    };
    end(triggerPairs_, EventKind::TriggerExit);
    end(contactPairs_, EventKind::CollisionExit);
}

// The first collider of an event is the one with the lower slot. User values are copied in, so an
// event can still be matched to its owner after the collider is gone.
void Space::Emit(EventKind kind, const PairRecord& r) {
    const uint32_t a = static_cast<uint32_t>(r.key >> 32);
    const uint32_t b = static_cast<uint32_t>(r.key);
    events_.push_back(
        Event{kind, IdOf(a), IdOf(b), colliders_[a].user, colliders_[b].user, r.point, r.normal, r.relativeVelocity});
}

void Space::RemoveCollider(ColliderId id) {
    ColliderRec* c = Rec(id);
    if (!c) { return; }
    const uint32_t slot = id.slot;
    // Exits go out first, while the record is still intact.
    EndPairs(slot);
    // Ignored pairs are keyed by slot without a generation. Left behind, they would apply to the
    // next collider that gets this slot. A collider cannot ignore itself, so the list being walked
    // is not the one being changed.
    for (uint32_t other : c->ignored) {
        ignoredPairs_.erase(PairKey(slot, other));
        EraseValue(colliders_[other].ignored, slot);
    }
    if (c->body != kNone) { EraseValue(bodies_[c->body].colliders, slot); }
    grid_.Remove(slot);
    colliders_[slot].alive = false;
    colliders_[slot].ignored.clear();
    freeColliders_.push_back(slot);
}

bool Space::IsValid(ColliderId id) const { return Rec(id) != nullptr; }

// Switching off ends the pairs and leaves the grid at once. Setting the state it already has
// changes nothing.
void Space::SetColliderEnabled(ColliderId id, bool enabled) {
    if (ColliderRec* c = Rec(id)) {
        if (c->enabled && !enabled) {
            EndPairs(id.slot);
            grid_.Remove(id.slot);
        }
        const bool wasEnabled = c->enabled;
        c->enabled = enabled;
        // The flag must be set before this call, because Refresh puts only enabled colliders into
        // the grid. It also picks up pose changes made while the collider was off.
        if (!wasEnabled && enabled) { Refresh(id.slot); }
    }
}

bool Space::ColliderEnabled(ColliderId id) const {
    const ColliderRec* c = Rec(id);
    return c && c->enabled;
}

void Space::SetColliderTrigger(ColliderId id, bool trigger) {
    if (ColliderRec* c = Rec(id); c && c->trigger != trigger) {
        // Trigger and contact pairs are tracked in separate lists, so the pairs of the old kind
        // end before the flag flips.
        EndPairs(id.slot);
        c->trigger = trigger;
    }
}

bool Space::ColliderTrigger(ColliderId id) const {
    const ColliderRec* c = Rec(id);
    return c && c->trigger;
}

void Space::SetColliderLayer(ColliderId id, int layer) {
    // Pairs are left alone here. If the new layers no longer collide, the next Step does not find
    // the pair and reports its exit.
    if (ColliderRec* c = Rec(id)) { c->layer = std::clamp(layer, 0, kLayerCount - 1); }
}

int Space::ColliderLayer(ColliderId id) const {
    const ColliderRec* c = Rec(id);
    return c ? c->layer : 0;
}

void Space::SetColliderShape(ColliderId id, const ShapeDesc& shape) {
    if (ColliderRec* c = Rec(id)) {
        c->shape = shape;
        Refresh(id.slot);
    }
}

const ShapeDesc* Space::ColliderShape(ColliderId id) const {
    const ColliderRec* c = Rec(id);
    // Points into the collider array, so it may dangle once another collider is added.
    return c ? &c->shape : nullptr;
}

void Space::SetColliderPose(ColliderId id, Vec2 position, double angle) {
    ColliderRec* c = Rec(id);
    // A controller's collider takes its place from the controller, so use SetControllerPosition
    // for it.
    if (!c || c->controller != kNone) { return; }
    // An unchanged pose returns early and saves rebuilding the hull and grid entry. For an
    // attached collider the pose is relative to its body.
    if (c->position == position && c->angle == angle) { return; }
    c->position = position;
    c->angle = angle;
    Refresh(id.slot);
}

Aabb Space::ColliderBounds(ColliderId id) const {
    const ColliderRec* c = Rec(id);
    return c ? c->bounds : Aabb{};
}

const Hull* Space::ColliderHull(ColliderId id) const {
    const ColliderRec* c = Rec(id);
    return c ? &c->hull : nullptr;
}

uint64_t Space::ColliderUser(ColliderId id) const {
    const ColliderRec* c = Rec(id);
    return c ? c->user : 0;
}

BodyId Space::ColliderBody(ColliderId id) const {
    const ColliderRec* c = Rec(id);
    if (!c || c->body == kNone) { return {}; }
    return {c->body, bodies_[c->body].generation};
}

ControllerId Space::ColliderController(ColliderId id) const {
    const ColliderRec* c = Rec(id);
    if (!c || c->controller == kNone) { return {}; }
    return {c->controller, controllers_[c->controller].generation};
}

// Freed slots stay in the array and are listed once in the free list, so the difference is the
// number of live colliders.
size_t Space::ColliderCount() const { return colliders_.size() - freeColliders_.size(); }

BodyId Space::AddBody(const Body& body) {
    const uint32_t slot = Allocate(bodies_, freeBodies_);
    bodies_[slot].body = body;
    UpdateMass(slot);
    return {slot, bodies_[slot].generation};
}

void Space::RemoveBody(BodyId id) {
    BodyRec* b = Lookup(bodies_, id);
    if (!b) { return; }
    // Joints go first, whether the body is held or serves as the anchor. Otherwise one could later
    // drive, or follow, whichever body reuses the slot.
    for (size_t j = 0; j < joints_.size(); ++j) {
        if (joints_[j].alive && (joints_[j].body == id.slot || joints_[j].connected == id.slot)) {
            RemoveJoint({static_cast<uint32_t>(j), joints_[j].generation});
        }
    }
    // DetachCollider edits the body's list, so the loop walks a copy. The colliders outlive the
    // body and stay where they stand as free ones.
    const std::vector<uint32_t> attached = b->colliders;
    for (uint32_t slot : attached) { DetachCollider(IdOf(slot)); }
    b->alive = false;
    freeBodies_.push_back(id.slot);
}

bool Space::IsValid(BodyId id) const { return Lookup(bodies_, id) != nullptr; }
Body* Space::GetBody(BodyId id) {
    BodyRec* b = Lookup(bodies_, id);
    return b ? &b->body : nullptr;
}
const Body* Space::GetBody(BodyId id) const {
    const BodyRec* b = Lookup(bodies_, id);
    return b ? &b->body : nullptr;
}

void Space::SetBodyPose(BodyId id, Vec2 position, double angle) {
    if (BodyRec* b = Lookup(bodies_, id)) {
        b->body.position = position;
        b->body.angle = angle;
        // A teleport cancels a pending kinematic target, which would otherwise pull the body away
        // again in the next step. Velocities are kept.
        b->hasTarget = false;
        RefreshBody(id.slot);
    }
}

void Space::AttachCollider(ColliderId collider, BodyId body, Vec2 localPosition, double localAngle) {
    ColliderRec* c = Rec(collider);
    BodyRec* b = Lookup(bodies_, body);
    if (!c || !b || c->controller != kNone) { return; }
    // Also runs when the collider is already on this body, so that it is not listed twice.
    if (c->body != kNone) { EraseValue(bodies_[c->body].colliders, collider.slot); }
    c->body = body.slot;
    c->position = localPosition;
    c->angle = localAngle;
    b->colliders.push_back(collider.slot);
    // Slot order makes the mass sums and the contact order independent of the order in which
    // colliders were attached.
    std::sort(b->colliders.begin(), b->colliders.end());
    UpdateMass(body.slot);
    Refresh(collider.slot);
}

void Space::DetachCollider(ColliderId collider) {
    ColliderRec* c = Rec(collider);
    if (!c || c->body == kNone) { return; }
    const uint32_t bodySlot = c->body;
    const Body& b = bodies_[bodySlot].body;
    // Turns the body-relative pose into a world pose so the collider stays in place. The body link
    // has to be cleared before Refresh, which would otherwise apply the body's pose a second time.
    c->position = b.position + Rotate(c->position, b.angle);
    c->angle += b.angle;
    c->body = kNone;
    EraseValue(bodies_[bodySlot].colliders, collider.slot);
    UpdateMass(bodySlot);
    Refresh(collider.slot);
}

// Spreads the mass over the non-trigger shapes by area, then derives the centre of mass and the
// inertia about it. Mass 2 on two 1 by 1 boxes at x = 0 and x = 2 gives a centre at x = 1 and, per
// box, 1 * (1/6 + 1), so about 2.33 in total.
void Space::UpdateMass(uint32_t bodySlot) {
    BodyRec& b = bodies_[bodySlot];
    const double mass = b.body.mass;
    b.invMass = mass > 0.0 ? 1.0 / mass : 0.0;
    double area = 0.0;
    Vec2 weighted;
    for (uint32_t slot : b.colliders) {
        const ColliderRec& c = colliders_[slot];
        if (c.trigger) { continue; }
        const double a = ShapeArea(c.shape);
        area += a;
        weighted += (c.position + Rotate(c.shape.center, c.angle)) * a;
    }
    b.comLocal = area > 0.0 ? weighted / area : Vec2{};
    double inertia = 0.0;
    for (uint32_t slot : b.colliders) {
        const ColliderRec& c = colliders_[slot];
        if (c.trigger || area <= 0.0) { continue; }
        const double share = mass * ShapeArea(c.shape) / area;
        const Vec2 offset = c.position + Rotate(c.shape.center, c.angle) - b.comLocal;
        inertia += share * (ShapeInertia(c.shape) + offset.LengthSquared());
    }
    // Without a solid shape there is no area to derive inertia from, so half the mass is used and
    // torque can still turn the body.
    if (inertia <= 0.0) { inertia = mass * 0.5; }
    // An inverse of 0 means contacts and torques cannot turn the body, which is how frozen
    // rotation takes effect.
    b.invInertia = (b.body.freezeRotation || inertia <= 0.0) ? 0.0 : 1.0 / inertia;
}

Vec2 Space::WorldCom(const BodyRec& b) const { return b.body.position + Rotate(b.comLocal, b.body.angle); }

Vec2 Space::CenterOfMass(BodyId id) const {
    const BodyRec* b = Lookup(bodies_, id);
    return b ? WorldCom(*b) : Vec2{};
}

// Adds the share of the spin at this point, which grows with the distance from the centre of mass.
// Without a body the result is zero, as for fixed scenery.
Vec2 Space::VelocityAt(uint32_t bodySlot, Vec2 point) const {
    if (bodySlot == kNone) { return {}; }
    const BodyRec& b = bodies_[bodySlot];
    return b.body.velocity + CrossZ(b.body.angularVelocity, point - WorldCom(b));
}

// Continuous modes collect in force until Step applies them over its step length; instant modes
// change velocity at once. On mass 2 with a step of 0.02, Force 10 adds 0.1 to the velocity, while
// Acceleration 10 adds 0.2, because its factor of mass cancels the later division.
void Space::AddForce(BodyId id, Vec2 force, ForceMode mode) {
    BodyRec* b = Lookup(bodies_, id);
    if (!b || b->body.kinematic) { return; }
    switch (mode) {
    case ForceMode::Force: b->force += force; break;
    case ForceMode::Acceleration: b->force += force * b->body.mass; break;
    case ForceMode::Impulse: b->body.velocity += force * b->invMass; break;
    case ForceMode::VelocityChange: b->body.velocity += force; break;
    }
}

void Space::AddForceAtPosition(BodyId id, Vec2 force, Vec2 point, ForceMode mode) {
    BodyRec* b = Lookup(bodies_, id);
    if (!b || b->body.kinematic) { return; }
    // Mass, shapes and colliders may have changed since the last step, and the lever arm and the
    // inertia used below depend on them.
    UpdateMass(id.slot);
    const double torque = Cross(point - WorldCom(*b), force);
    AddForce(id, force, mode);
    AddTorque(id, torque, mode);
}

void Space::AddTorque(BodyId id, double torque, ForceMode mode) {
    BodyRec* b = Lookup(bodies_, id);
    if (!b || b->body.kinematic || b->body.freezeRotation) { return; }
    // Zero inverse inertia is mapped to 0 to avoid dividing by zero. Acceleration multiplies by
    // the inertia so that the inverse applied in Step cancels out.
    const double inertia = b->invInertia > 0.0 ? 1.0 / b->invInertia : 0.0;
    switch (mode) {
    case ForceMode::Force: b->torque += torque; break;
    case ForceMode::Acceleration: b->torque += torque * inertia; break;
    case ForceMode::Impulse: b->body.angularVelocity += torque * b->invInertia; break;
    case ForceMode::VelocityChange: b->body.angularVelocity += torque; break;
    }
}

// Only records the target. Step moves a kinematic body there, and a second call before then
// replaces the first.
void Space::MoveBody(BodyId id, Vec2 position, double angle) {
    if (BodyRec* b = Lookup(bodies_, id)) {
        b->hasTarget = true;
        b->targetPosition = position;
        b->targetAngle = angle;
    }
}

// Holds the body at its present pose relative to the connected body, or to the world when that id
// is null. Dead ids and a body joined to itself return a null id. A body is held by one joint at a
// time, so a new joint replaces the old.
JointId Space::AddFixedJoint(BodyId body, BodyId connected) {
    BodyRec* b = Lookup(bodies_, body);
    if (!b || (!connected.IsNull() && (!IsValid(connected) || connected == body))) { return {}; }
    if (b->joint != kNone) { RemoveJoint({b->joint, joints_[b->joint].generation}); }
    const uint32_t slot = Allocate(joints_, freeJoints_);
    JointRec& j = joints_[slot];
    j.body = body.slot;
    if (connected.IsNull()) {
        j.connected = kNone;
        j.localPosition = b->body.position;
        j.localAngle = b->body.angle;
    } else {
        const Body& c = bodies_[connected.slot].body;
        j.connected = connected.slot;
        // The offset is stored in the anchor's frame so it turns with the anchor. With the anchor
        // at (5, 0) turned by 90 degrees and the body at (5, 2), it is (2, 0). Once the anchor
        // turns back to 0, the body belongs at (7, 0).
        j.localPosition = Rotate(b->body.position - c.position, -c.angle);
        j.localAngle = b->body.angle - c.angle;
    }
    bodies_[body.slot].joint = slot;
    return {slot, j.generation};
}

void Space::RemoveJoint(JointId id) {
    JointRec* j = Lookup(joints_, id);
    if (!j) { return; }
    // Clearing the link hands the body back to normal simulation, starting from the velocity the
    // joint last gave it.
    if (bodies_[j->body].joint == id.slot) { bodies_[j->body].joint = kNone; }
    j->alive = false;
    freeJoints_.push_back(id.slot);
}

bool Space::IsValid(JointId id) const { return Lookup(joints_, id) != nullptr; }

ControllerId Space::AddController(const ControllerDesc& desc) {
    const uint32_t slot = Allocate(controllers_, freeControllers_);
    controllers_[slot].controller.desc = desc;
    ColliderDesc cd;
    cd.shape.kind = ShapeKind::Capsule;
    cd.shape.center = desc.center;
    cd.shape.radius = desc.radius;
    cd.shape.height = desc.height;
    cd.layer = desc.layer;
    cd.position = desc.position;
    cd.user = desc.user;
    const ColliderId collider = AddCollider(cd);
    // AddCollider has already refreshed once, but before this link existed. The second Refresh
    // takes the hull from the controller.
    colliders_[collider.slot].controller = slot;
    controllers_[slot].controller.collider = collider;
    Refresh(collider.slot);
    return {slot, controllers_[slot].generation};
}

void Space::RemoveController(ControllerId id) {
    ControllerRec* c = Lookup(controllers_, id);
    if (!c) { return; }
    // This also ends the capsule's pairs and clears its ignore entries.
    RemoveCollider(c->controller.collider);
    c->alive = false;
    freeControllers_.push_back(id.slot);
}

bool Space::IsValid(ControllerId id) const { return Lookup(controllers_, id) != nullptr; }
Controller* Space::GetController(ControllerId id) {
    ControllerRec* c = Lookup(controllers_, id);
    return c ? &c->controller : nullptr;
}
const Controller* Space::GetController(ControllerId id) const {
    const ControllerRec* c = Lookup(controllers_, id);
    return c ? &c->controller : nullptr;
}

// Teleports without sweeping. An overlap at the new place is resolved by the next Move.
void Space::SetControllerPosition(ControllerId id, Vec2 position) {
    if (Controller* c = GetController(id)) {
        if (c->desc.position == position) { return; }
        c->desc.position = position;
        Refresh(c->collider.slot);
    }
}

void Space::SetControllerShape(ControllerId id, Vec2 center, double radius, double height) {
    if (Controller* c = GetController(id)) {
        c->desc.center = center;
        c->desc.radius = radius;
        c->desc.height = height;
        // The shape is held twice: Move builds its hull from the controller's copy, while
        // ColliderShape reports the collider's. Both must change together.
        ColliderRec& rec = colliders_[c->collider.slot];
        rec.shape.center = center;
        rec.shape.radius = radius;
        rec.shape.height = height;
        Refresh(c->collider.slot);
    }
}

void Space::SetControllerEnabled(ControllerId id, bool enabled) {
    if (Controller* c = GetController(id)) {
        // Unlike a plain collider, the capsule stays in the grid, and Active filters it out from
        // here on. Move returns an empty result while the controller is disabled.
        if (c->enabled && !enabled) { EndPairs(c->collider.slot); }
        c->enabled = enabled;
    }
}

void Space::SetControllerDetectCollisions(ControllerId id, bool detect) {
    if (Controller* c = GetController(id)) {
        // With detection off the controller can still Move and is still stopped by obstacles, but
        // queries and triggers no longer find it.
        if (c->detectCollisions && !detect) { EndPairs(c->collider.slot); }
        c->detectCollisions = detect;
    }
}

void Space::SetControllerLayer(ControllerId id, int layer) {
    if (Controller* c = GetController(id)) {
        c->desc.layer = std::clamp(layer, 0, kLayerCount - 1);
        // Move filters by the controller's layer and everything else by the collider's, so both
        // are kept equal.
        colliders_[c->collider.slot].layer = c->desc.layer;
    }
}

// First pushes the capsule out of overlaps, then sweeps it along delta, sliding along what it
// hits, and finally stores the new position and state. The step length is used only to derive the
// velocity. Hits are returned in the order they were met, for the caller to report.
MoveResult Space::Move(ControllerId id, Vec2 delta, double dt) {
    MoveResult result;
    Controller* c = GetController(id);
    if (!c || !c->enabled) { return result; }
    const uint32_t own = c->collider.slot;
    const int layer = c->desc.layer;
    const double skin = std::max(0.0, c->desc.skinWidth);
    // Surfaces are sorted by the y part of their normal. At a limit of 45 degrees this is about
    // 0.707, so flat ground with 1 counts as floor and a 60 degree slope with 0.5 as a side.
    const double cosLimit = std::cos(c->desc.slopeLimit * std::numbers::pi / 180.0);
    const Vec2 start = c->desc.position;
    Vec2 pos = start;

    // Collects the solid colliders near a box that this capsule may hit. The result is the shared
    // scratch buffer, filtered in place, so the next call overwrites it.
    auto candidates = [&](const Aabb& box) -> const std::vector<uint32_t>& {
        scratch_.clear();
        grid_.Query(box, scratch_);
        size_t keep = 0;
        for (uint32_t s : scratch_) {
            if (s != own && Solid(s) && LayersCollide(layer, colliders_[s].layer) && !IgnoredSlots(own, s)) {
                scratch_[keep++] = s;
            }
        }
        scratch_.resize(keep);
        return scratch_;
    };

    // Recover from overlaps left by teleports, moved platforms or collisions
    // switched back on: push out along the shallowest way.
    for (int pass = 0; pass < 4; ++pass) {
        const Hull hull = ControllerHull(*c, pos);
        const Aabb reach = hull.Bounds();
        const std::vector<uint32_t>& near = candidates(reach);
        // Overlaps shallower than this tolerance are left alone and end the recovery.
        double deepest = -1e-4;
        Vec2 push;
        for (uint32_t s : near) {
            if (!reach.Overlaps(colliders_[s].bounds)) { continue; }
            const Hull& other = colliders_[s].hull;
            const Proximity p = Closest(hull, other);
            const double gap = Gap(p, hull, other);
            if (gap < deepest) {
                deepest = gap;
                // Moves past the surface to the full skin distance: a gap of -0.1 with a skin of
                // 0.08 gives a push of 0.180004. Only the deepest overlap is resolved per pass,
                // since one push often changes the others.
                push = p.normal * (skin - gap + kBackoff);
            }
        }
        if (deepest >= -1e-4) { break; }
        pos += push;
    }

    Vec2 remaining = delta;
    std::array<Vec2, kMaxSlides> planes{};
    int planeCount = 0;
    for (int iter = 0; iter < kMaxSlides; ++iter) {
        if (remaining.LengthSquared() < 1e-18) { break; }
        const Hull hull = ControllerHull(*c, pos);
        // The search box covers the whole path plus the skin, since the sweep already stops at
        // skin distance.
        const Aabb reach = hull.Bounds().Swept(remaining).Expanded(skin + kBackoff);
        const std::vector<uint32_t>& near = candidates(reach);
        std::optional<SweepHit> best;
        uint32_t bestSlot = kNone;
        for (uint32_t s : near) {
            if (!reach.Overlaps(colliders_[s].bounds)) { continue; }
            const auto hit = Sweep(hull, remaining, colliders_[s].hull, skin);
            if (!hit) { continue; }
            // Of surfaces met at the same moment the most head-on comes
            // first, so sliding along it then meets the others in turn.
            const bool sooner = !best || hit->fraction < best->fraction - 1e-9;
            const bool tie = best && !sooner && hit->fraction <= best->fraction + 1e-9;
            if (sooner || (tie && Dot(remaining, hit->normal) < Dot(remaining, best->normal) - 1e-12)) {
                best = hit;
                bestSlot = s;
            }
        }
        if (!best) {
            pos += remaining;
            break;
        }
        // Advances to the hit and then backs off a little along the normal.
        pos += remaining * best->fraction + best->normal * kBackoff;
        const Vec2 n = best->normal;
        // The small tolerance lets a slope of exactly the limit count as ground despite rounding.
        if (n.y >= cosLimit - 1e-9) {
            result.flags |= CollidedBelow;
        } else if (n.y <= -cosLimit + 1e-9) {
            result.flags |= CollidedAbove;
        } else {
            result.flags |= CollidedSides;
        }
        result.hits.push_back(ControllerHit{IdOf(bestSlot), colliders_[bestSlot].user, best->point, n,
                                            remaining.Normalized(), remaining.Length()});
        // Keeps the unused part of the motion and removes what points into the surface. For (1,
        // -1) hitting a floor at fraction 0.25, (0.75, -0.75) is left and becomes (0.75, 0).
        remaining *= 1.0 - best->fraction;
        const double into = Dot(remaining, n);
        if (into < 0.0) { remaining -= n * into; }
        // In the plane two surfaces meeting at a crease leave no way on.
        for (int i = 0; i < planeCount; ++i) {
            // If sliding along the new surface would lead back into one met earlier in this Move,
            // the motion ends instead of bouncing between the two.
            if (Dot(remaining, planes[i]) < -1e-12) { remaining = {}; }
        }
        // Added after the test, so a surface is not compared with itself.
        planes[planeCount++] = n;
    }

    c = GetController(id);
    c->desc.position = pos;
    // Velocity is the distance actually covered, including overlap recovery, not the one asked
    // for. A capsule stopped by a wall therefore reports no speed towards it.
    c->velocity = dt > 0.0 ? (pos - start) / dt : Vec2{};
    c->flags = result.flags;
    // Reflects this move alone: without a hit on ground during it, the controller counts as
    // airborne.
    c->grounded = (result.flags & CollidedBelow) != 0;
    Refresh(own);
    return result;
}

void Space::IgnoreCollision(ColliderId a, ColliderId b, bool ignore) {
    ColliderRec* ca = Rec(a);
    ColliderRec* cb = Rec(b);
    if (!ca || !cb || a == b) { return; }
    const uint64_t key = PairKey(a.slot, b.slot);
    if (ignore) {
        // The set answers lookups and the two lists let RemoveCollider find a collider's entries.
        // They must agree, so the lists change only when the set did.
        if (ignoredPairs_.insert(key).second) {
            ca->ignored.push_back(b.slot);
            cb->ignored.push_back(a.slot);
        }
    } else if (ignoredPairs_.erase(key) != 0) {
        EraseValue(ca->ignored, b.slot);
        EraseValue(cb->ignored, a.slot);
    }
}

bool Space::IsIgnored(ColliderId a, ColliderId b) const { return Rec(a) && Rec(b) && IgnoredSlots(a.slot, b.slot); }

// Contacts are found at the old positions with the new velocities, so the solver can act before
// bodies meet. Positions follow from the solved velocities, joints follow the moved anchors, and
// pair tracking comes last. A step length of zero or less does nothing.
void Space::Step(double dt) {
    if (dt <= 0.0) { return; }
    for (uint32_t s = 0; s < bodies_.size(); ++s) {
        BodyRec& b = bodies_[s];
        if (!b.alive || b.joint != kNone || !b.body.simulated) { continue; }
        if (b.body.kinematic) {
            if (b.hasTarget) {
                // The velocity that would reach the target in this step lets contacts push other
                // bodies along: 0.1 in a step of 0.02 gives 5. Without a target the body counts as
                // still.
                b.body.velocity = (b.targetPosition - b.body.position) / dt;
                b.body.angularVelocity = (b.targetAngle - b.body.angle) / dt;
            } else {
                b.body.velocity = {};
                b.body.angularVelocity = 0.0;
            }
            continue;
        }
        // Callers can change mass and frozen rotation directly through GetBody, so derived values
        // are renewed before use.
        UpdateMass(s);
        if (b.body.useGravity) { b.body.velocity += gravity * dt; }
        b.body.velocity += b.force * (b.invMass * dt);
        b.body.angularVelocity += b.torque * b.invInertia * dt;
        // This form of damping stays between 0 and 1 for any strength, so it cannot reverse the
        // motion. Damping 2 with a step of 0.02 keeps about 0.96 of the speed.
        b.body.velocity *= 1.0 / (1.0 + dt * std::max(0.0, b.body.linearDamping));
        b.body.angularVelocity *= 1.0 / (1.0 + dt * std::max(0.0, b.body.angularDamping));
        if (b.body.freezeRotation) { b.body.angularVelocity = 0.0; }
        // Continuous forces last for one step and must be added again for the next.
        b.force = {};
        b.torque = 0.0;
    }

    std::vector<Contact> contacts;
    std::vector<uint64_t> seen;
    std::vector<uint32_t> near;
    for (uint32_t s = 0; s < bodies_.size(); ++s) {
        if (!Dynamic(s)) { continue; }
        // How far the body may travel this step plus a margin. Speed 10 with a step of 0.02 gives
        // 0.22, so a fast body sees obstacles it has not reached.
        const double reachA = bodies_[s].body.velocity.Length() * dt + kSpeculative;
        for (uint32_t ca : bodies_[s].colliders) {
            if (!Solid(ca)) { continue; }
            near.clear();
            const Aabb reach = colliders_[ca].bounds.Expanded(reachA);
            grid_.Query(reach, near);
            for (uint32_t cb : near) {
                if (!CanCollide(ca, cb)) { continue; }
                const uint32_t otherBody = colliders_[cb].body;
                const double otherReach = otherBody != kNone ? bodies_[otherBody].body.velocity.Length() * dt : 0.0;
                if (!reach.Overlaps(colliders_[cb].bounds.Expanded(otherReach))) { continue; }
                const uint32_t other = colliders_[cb].body;
                const bool otherDynamic = Dynamic(other);
                // Two dynamic bodies find each other from both sides, and solving the pair twice
                // would double the push. Against anything else, just the dynamic side searches.
                if (otherDynamic) {
                    const uint64_t key = PairKey(ca, cb);
                    if (std::find(seen.begin(), seen.end(), key) != seen.end()) { continue; }
                    seen.push_back(key);
                }
                const double reachB = other != kNone ? bodies_[other].body.velocity.Length() * dt : 0.0;
                Contact contact;
                contact.manifold = Collide(colliders_[ca].hull, colliders_[cb].hull, reachA + reachB);
                if (contact.manifold.count == 0) { continue; }
                contact.colliderA = ca;
                contact.colliderB = cb;
                contact.bodyA = s;
                contact.bodyB = other;
                // Taken before solving, so collision events carry the speed of impact and not what
                // is left of it.
                contact.approach =
                    VelocityAt(s, contact.manifold.points[0]) - VelocityAt(other, contact.manifold.points[0]);
                // Geometric mean of both frictions, with 0.4 for a collider without a body. A body
                // with 0.9 on such a surface gets sqrt(0.36) = 0.6.
                contact.friction =
                    std::sqrt(bodies_[s].body.friction * (other != kNone ? bodies_[other].body.friction : 0.4));
                contacts.push_back(contact);
            }
        }
    }

    SolveContacts(contacts, dt);

    for (uint32_t s = 0; s < bodies_.size(); ++s) {
        BodyRec& b = bodies_[s];
        if (!b.alive || b.joint != kNone || !b.body.simulated) { continue; }
        if (b.body.kinematic) {
            if (b.hasTarget) {
                // Sets the target itself instead of integrating the velocity, so the body arrives
                // without rounding drift.
                b.body.position = b.targetPosition;
                b.body.angle = b.targetAngle;
                b.hasTarget = false;
                RefreshBody(s);
            }
            continue;
        }
        // The body turns about its centre of mass, which may differ from its position. The centre
        // is moved first, using the old angle, and the position is then derived from it with the
        // new one.
        const Vec2 com = WorldCom(b) + b.body.velocity * dt;
        b.body.angle += b.body.angularVelocity * dt;
        b.body.position = com - Rotate(b.comLocal, b.body.angle);
        RefreshBody(s);
    }

    // Runs after the bodies have moved so that a held body follows its anchor's new pose. It also
    // takes over the anchor's motion, so contacts in the next step see it moving.
    for (uint32_t j = 0; j < joints_.size(); ++j) {
        const JointRec& joint = joints_[j];
        if (!joint.alive) { continue; }
        Body& held = bodies_[joint.body].body;
        if (joint.connected == kNone) {
            held.position = joint.localPosition;
            held.angle = joint.localAngle;
            held.velocity = {};
            held.angularVelocity = 0.0;
        } else {
            const Body& anchor = bodies_[joint.connected].body;
            held.position = anchor.position + Rotate(joint.localPosition, anchor.angle);
            held.angle = anchor.angle + joint.localAngle;
            held.velocity = VelocityAt(joint.connected, held.position);
            held.angularVelocity = anchor.angularVelocity;
        }
        RefreshBody(joint.body);
    }

    // Collision tracking uses the impulses just solved, while trigger tracking tests the hulls at
    // their new places.
    TrackCollisions(contacts);
    TrackTriggers();
}

// Solves all contacts by repeated small impulses. Each pass corrects one point at a time using the
// velocities left by the previous corrections, so stacked bodies settle over several passes.
// Anything not dynamic gets an inverse mass of 0 and does not move.
void Space::SolveContacts(std::vector<Contact>& contacts, double dt) {
    auto invMass = [&](uint32_t b) { return Dynamic(b) ? bodies_[b].invMass : 0.0; };
    auto invInertia = [&](uint32_t b) { return Dynamic(b) ? bodies_[b].invInertia : 0.0; };
    for (Contact& c : contacts) {
        const Vec2 n = c.manifold.normal;
        const Vec2 t{-n.y, n.x};
        const double mA = invMass(c.bodyA), iA = invInertia(c.bodyA);
        const double mB = invMass(c.bodyB), iB = invInertia(c.bodyB);
        const Vec2 comA = WorldCom(bodies_[c.bodyA]);
        const Vec2 comB = c.bodyB != kNone ? WorldCom(bodies_[c.bodyB]) : Vec2{};
        for (int i = 0; i < c.manifold.count; ++i) {
            ContactPoint& p = c.points[i];
            const Vec2 point = c.manifold.points[i];
            p.rA = point - comA;
            p.rB = c.bodyB != kNone ? point - comB : Vec2{};
            p.separation = c.manifold.separations[i];
            const double rnA = Cross(p.rA, n), rnB = Cross(p.rB, n);
            const double rtA = Cross(p.rA, t), rtB = Cross(p.rB, t);
            // How readily the two bodies give way at this point along the normal. Two bodies of
            // mass 1 hit through their centres give 2, so an impulse of half the speed difference
            // evens it out.
            const double kN = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            const double kT = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            p.normalMass = kN > 0.0 ? 1.0 / kN : 0.0;
            p.tangentMass = kT > 0.0 ? 1.0 / kT : 0.0;
        }
    }
    for (int iter = 0; iter < velocityIterations; ++iter) {
        for (Contact& c : contacts) {
            Body& a = bodies_[c.bodyA].body;
            const bool moveB = Dynamic(c.bodyB);
            const double mA = invMass(c.bodyA), iA = invInertia(c.bodyA);
            const double mB = invMass(c.bodyB), iB = invInertia(c.bodyB);
            const Vec2 n = c.manifold.normal;
            const Vec2 t{-n.y, n.x};
            for (int i = 0; i < c.manifold.count; ++i) {
                ContactPoint& p = c.points[i];
                // Velocity of A as seen from B at the contact. It is read again before each
                // impulse because the one before has changed it.
                auto relative = [&]() {
                    Vec2 v = a.velocity + CrossZ(a.angularVelocity, p.rA);
                    if (c.bodyB != kNone) {
                        const Body& b = bodies_[c.bodyB].body;
                        v -= b.velocity + CrossZ(b.angularVelocity, p.rB);
                    }
                    return v;
                };
                auto apply = [&](Vec2 impulse) {
                    a.velocity += impulse * mA;
                    a.angularVelocity += iA * Cross(p.rA, impulse);
                    if (moveB) {
                        Body& b = bodies_[c.bodyB].body;
                        b.velocity -= impulse * mB;
                        b.angularVelocity -= iB * Cross(p.rB, impulse);
                    }
                };
                {
                    // Friction is limited by the normal impulse gathered so far, so it has no
                    // effect in the first pass. The limit applies to the running total, and just
                    // the change is applied.
                    const double vt = Dot(relative(), t);
                    const double maxFriction = c.friction * p.normalImpulse;
                    const double next = std::clamp(p.tangentImpulse - vt * p.tangentMass, -maxFriction, maxFriction);
                    const double lambda = next - p.tangentImpulse;
                    p.tangentImpulse = next;
                    apply(t * lambda);
                }
                {
                    const double vn = Dot(relative(), n);
                    // The wanted speed along the normal. A gap of 0.01 with a step of 0.02 allows
                    // an approach of 0.5, which just closes it. A penetration of 0.055 asks for
                    // 0.2 * 0.05 / 0.02 = 0.5 outwards.
                    const double target =
                        p.separation > 0.0
                            ? -p.separation / dt
                            : std::min(kBaumgarte * std::max(0.0, -p.separation - kSlop) / dt, kMaxPushSpeed);
                    // Clamping the total and not the single change lets a later pass take back
                    // part of an earlier push, while the contact as a whole still cannot pull.
                    const double next = std::max(0.0, p.normalImpulse + (target - vn) * p.normalMass);
                    const double lambda = next - p.normalImpulse;
                    p.normalImpulse = next;
                    apply(n * lambda);
                }
            }
        }
    }
}

// Reduces the solved contacts to one record per touching pair and reports enters and exits against
// the last step. A pair at a gap of 0.015 counts only if the solver had to push it. Lasting
// contacts produce no event.
void Space::TrackCollisions(const std::vector<Contact>& contacts) {
    std::vector<PairRecord> now;
    for (const Contact& c : contacts) {
        // Touching: close already, or about to be, as the solver had to push.
        double closest = c.manifold.separations[0];
        bool pushed = false;
        for (int i = 0; i < c.manifold.count; ++i) {
            closest = std::min(closest, c.manifold.separations[i]);
            pushed = pushed || c.points[i].normalImpulse > 0.0;
        }
        if (closest > kTouchDistance && !pushed) { continue; }
        PairRecord r;
        r.key = PairKey(c.colliderA, c.colliderB);
        r.point = c.manifold.points[0];
        // Stored from the lower slot's side so a record reads the same way
        // whichever body found the contact.
        const bool flip = c.colliderA > c.colliderB;
        r.normal = flip ? -c.manifold.normal : c.manifold.normal;
        r.relativeVelocity = flip ? -c.approach : c.approach;
        now.push_back(r);
    }
    SortUnique(now);
    MergePairs(
        contactPairs_, now, [&](const PairRecord& r) { Emit(EventKind::CollisionExit, r); },
        [&](const PairRecord& r) { Emit(EventKind::CollisionEnter, r); }, [](const PairRecord&) {});
    // Replaces the old list only after the merge has read it.
    contactPairs_ = std::move(now);
}

// Tests every active trigger volume against its neighbours on each step. A pair that lasts gives a
// stay event each time, and these records carry no point, normal or velocity.
void Space::TrackTriggers() {
    std::vector<PairRecord> now;
    std::vector<uint32_t> near;
    for (uint32_t t = 0; t < colliders_.size(); ++t) {
        const ColliderRec& trig = colliders_[t];
        if (!trig.trigger || !Active(t)) { continue; }
        near.clear();
        grid_.Query(trig.bounds, near);
        for (uint32_t o : near) {
            if (o == t || !Active(o)) { continue; }
            const ColliderRec& other = colliders_[o];
            if (other.trigger && o < t) {
                continue; // already met from the other volume's side
            }
            // A volume does not react to other parts of the body or controller it belongs to.
            if ((trig.body != kNone && trig.body == other.body) ||
                (trig.controller != kNone && trig.controller == other.controller)) {
                continue;
            }
            // At least one side must belong to a body or controller, so fixed triggers do not
            // report fixed scenery.
            if (!Mobile(t) && !Mobile(o)) { continue; }
            if (!LayersCollide(trig.layer, other.layer) || IgnoredSlots(t, o)) { continue; }
            if (!trig.bounds.Overlaps(other.bounds) || !Overlaps(trig.hull, other.hull)) { continue; }
            PairRecord r;
            r.key = PairKey(t, o);
            now.push_back(r);
        }
    }
    SortUnique(now);
    MergePairs(
        triggerPairs_, now, [&](const PairRecord& r) { Emit(EventKind::TriggerExit, r); },
        [&](const PairRecord& r) { Emit(EventKind::TriggerEnter, r); },
        [&](const PairRecord& r) { Emit(EventKind::TriggerStay, r); });
    triggerPairs_ = std::move(now);
}

std::vector<Event> Space::TakeEvents() {
    std::vector<Event> out;
    // The swap empties the queue before the caller handles the events, so whatever is emitted
    // meanwhile waits for the next call.
    out.swap(events_);
    return out;
}

// Decides whether a query may see a collider: it must be active, its layer bit must be set in the
// mask, and a trigger needs the filter's permission or, under UseGlobal, that of the space.
bool Space::QueryWants(uint32_t slot, const QueryFilter& filter) const {
    if (!Active(slot)) { return false; }
    const ColliderRec& c = colliders_[slot];
    if (((filter.layerMask >> c.layer) & 1u) == 0) { return false; }
    if (c.trigger) {
        const bool hit =
            filter.triggers == TriggerQuery::UseGlobal ? queriesHitTriggers : filter.triggers == TriggerQuery::Collide;
        return hit;
    }
    return true;
}

// Shared by all ray, sphere and box casts. Distances are measured along the normalized direction,
// so the length of the given direction does not matter.
std::vector<QueryHit> Space::Cast(const Hull& shape, Vec2 direction, double maxDistance, QueryFilter filter,
                                  bool all) const {
    std::vector<QueryHit> hits;
    const Vec2 dir = direction.Normalized();
    // Written as a negated comparison so that a NaN distance is rejected along with negative ones.
    if (dir.LengthSquared() == 0.0 || !(maxDistance >= 0.0)) { return hits; }
    // An endless ray must become finite here: infinity times a zero direction component would give
    // NaN.
    maxDistance = std::min(maxDistance, 1.0e6);
    const Vec2 delta = dir * maxDistance;
    std::vector<uint32_t> near;
    const Aabb reach = shape.Bounds().Swept(delta).Expanded(1e-6);
    grid_.Query(reach, near);
    for (uint32_t s : near) {
        if (!QueryWants(s, filter) || !reach.Overlaps(colliders_[s].bounds)) { continue; }
        const Hull& other = colliders_[s].hull;
        if (Gap(Closest(shape, other), shape, other) < 0.0) {
            // Starting inside a shape: only the "all" casts report it, at 0.
            if (all) { hits.push_back(QueryHit{IdOf(s), colliders_[s].user, shape.Centroid(), -dir, 0.0}); }
            continue;
        }
        // A cast of zero length can report only the overlaps handled above.
        if (maxDistance == 0.0) { continue; }
        if (const auto hit = Sweep(shape, delta, other, 0.0)) {
            hits.push_back(QueryHit{IdOf(s), colliders_[s].user, hit->point, hit->normal, hit->fraction * maxDistance});
        }
    }
    std::sort(hits.begin(), hits.end(), [](const QueryHit& x, const QueryHit& y) {
        // Equal distances are ordered by slot, so repeated queries give the same result.
        return x.distance != y.distance ? x.distance < y.distance : x.collider.slot < y.collider.slot;
    });
    if (!all && hits.size() > 1) { hits.resize(1); }
    return hits;
}

// A ray is the cast of a single point, so it shares its rules with the other shapes. A nearest-hit
// cast skips shapes it starts in, and the result is empty when nothing is hit.
std::optional<QueryHit> Space::Raycast(Vec2 origin, Vec2 direction, double maxDistance, QueryFilter filter) const {
    auto hits = Cast(PointHull(origin), direction, maxDistance, filter, false);
    return hits.empty() ? std::nullopt : std::optional<QueryHit>(hits.front());
}

std::vector<QueryHit> Space::RaycastAll(Vec2 origin, Vec2 direction, double maxDistance, QueryFilter filter) const {
    return Cast(PointHull(origin), direction, maxDistance, filter, true);
}

std::optional<QueryHit> Space::SphereCast(Vec2 origin, double radius, Vec2 direction, double maxDistance,
                                          QueryFilter filter) const {
    // A sphere is a point hull with a radius, and a negative radius counts as its absolute value.
    auto hits = Cast(PointHull(origin, std::abs(radius)), direction, maxDistance, filter, false);
    return hits.empty() ? std::nullopt : std::optional<QueryHit>(hits.front());
}

std::vector<QueryHit> Space::SphereCastAll(Vec2 origin, double radius, Vec2 direction, double maxDistance,
                                           QueryFilter filter) const {
    return Cast(PointHull(origin, std::abs(radius)), direction, maxDistance, filter, true);
}

std::optional<QueryHit> Space::BoxCast(Vec2 center, Vec2 halfExtents, double angle, Vec2 direction, double maxDistance,
                                       QueryFilter filter) const {
    // Negative half extents, as a mirrored scale could give, are made positive before the hull is
    // built.
    auto hits = Cast(BoxHull(center, {std::abs(halfExtents.x), std::abs(halfExtents.y)}, angle), direction, maxDistance,
                     filter, false);
    return hits.empty() ? std::nullopt : std::optional<QueryHit>(hits.front());
}

std::vector<QueryHit> Space::BoxCastAll(Vec2 center, Vec2 halfExtents, double angle, Vec2 direction, double maxDistance,
                                        QueryFilter filter) const {
    return Cast(BoxHull(center, {std::abs(halfExtents.x), std::abs(halfExtents.y)}, angle), direction, maxDistance,
                filter, true);
}

std::vector<ColliderId> Space::Overlap(const Hull& shape, QueryFilter filter) const {
    std::vector<ColliderId> out;
    std::vector<uint32_t> near;
    const Aabb reach = shape.Bounds();
    grid_.Query(reach, near);
    for (uint32_t s : near) {
        // The cheap filter and bounds tests run first, so the exact hull test is left for close
        // candidates.
        if (QueryWants(s, filter) && reach.Overlaps(colliders_[s].bounds) && Overlaps(shape, colliders_[s].hull)) {
            out.push_back(IdOf(s));
        }
    }
    return out;
}

std::vector<ColliderId> Space::OverlapSphere(Vec2 center, double radius, QueryFilter filter) const {
    return Overlap(PointHull(center, std::abs(radius)), filter);
}

std::vector<ColliderId> Space::OverlapBox(Vec2 center, Vec2 halfExtents, double angle, QueryFilter filter) const {
    return Overlap(BoxHull(center, {std::abs(halfExtents.x), std::abs(halfExtents.y)}, angle), filter);
}

} // namespace Engine::Solver
