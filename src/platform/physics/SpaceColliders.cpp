/*
 * Stores colliders and keeps their derived data in step: the world hull, its bounds, the grid
 * entry, the list of trigger slots and the ignored pairs. Changes to shape or pose go through
 * Refresh, which recomputes hull and bounds from whatever currently drives the collider. Changes
 * that alter what a collider may touch, such as disabling it or switching its trigger flag, call
 * EndPairs before the record changes. Two filters, the layer matrix and the ignored pairs, are
 * kept here for collision queries to consult.
 */
#include "platform/physics/SpaceInternal.h"

#include <algorithm>

namespace Engine::Solver {

Space::Space(double cellSize) : grid(cellSize) { layerMatrix.fill(kAllLayers); }

void Space::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= Layers::COUNT || b >= Layers::COUNT) { return; }
    if (collide) {
        // The matrix is kept symmetric, so LayersCollide may read either row: layers 2 and 5 set
        // bit 5 in row 2 and bit 2 in row 5. The shift needs Layers::COUNT to be no more than 32.
        layerMatrix[a] |= 1u << b;
        layerMatrix[b] |= 1u << a;
    } else {
        layerMatrix[a] &= ~(1u << b);
        layerMatrix[b] &= ~(1u << a);
    }
}

bool Space::LayersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= Layers::COUNT || b >= Layers::COUNT) { return false; }
    return (layerMatrix[a] >> b) & 1u;
}

Space::ColliderRec* Space::Rec(ColliderId id) { return Lookup(colliders, id); }
const Space::ColliderRec* Space::Rec(ColliderId id) const { return Lookup(colliders, id); }

// The pose comes from the body if there is one, then from the controller, and otherwise from the
// collider itself, so c.position is local to the body in the first case and in world space in the
// last. Call this after changing any of these. Hull and bounds are renewed for disabled colliders
// too, so ColliderBounds stays current.
void Space::Refresh(uint32_t slot) {
    ColliderRec& c = colliders[slot];
    if (c.body != kNone) {
        const Body& b = bodies[c.body].body;
        c.hull = MakeHull(c.shape, b.position + Rotate(c.position, b.angle), b.angle + c.angle);
    } else if (c.controller != kNone) {
        const Controller& ctrl = controllers[c.controller].controller;
        c.hull = ControllerHull(ctrl, ctrl.desc.position);
    } else {
        c.hull = MakeHull(c.shape, c.position, c.angle);
    }
    c.bounds = c.hull.Bounds();
    // Only enabled colliders live in the grid: the rooms of a dungeon all
    // stand at the same place, and the inactive ones must cost nothing.
    if (c.enabled) { grid.Update(slot, c.bounds); }
}

ColliderId Space::AddCollider(const ColliderDesc& desc) {
    const uint32_t slot = Allocate(colliders, freeColliders);
    ColliderRec& c = colliders[slot];
    c.shape = desc.shape;
    c.layer = std::clamp(desc.layer, 0, Layers::COUNT - 1);
    c.trigger = desc.trigger;
    c.enabled = desc.enabled;
    c.position = desc.position;
    c.angle = desc.angle;
    c.user = desc.user;
    if (c.trigger) { triggerSlots.push_back(slot); }
    Refresh(slot);
    return IdOf(slot);
}

void Space::RemoveCollider(ColliderId id) {
    ColliderRec* c = Rec(id);
    if (!c) { return; }
    const uint32_t slot = id.slot;
    EndPairs(slot);
    // The partners' lists must lose this slot as well, or a later collider reusing it would
    // inherit stale entries. Erasing there cannot disturb this loop, because IgnoreCollision
    // refuses to pair a collider with itself.
    for (uint32_t other : c->ignored) {
        ignoredPairs.erase(PairKey(slot, other));
        EraseValue(colliders[other].ignored, slot);
    }
    if (c->body != kNone) { EraseValue(bodies[c->body].colliders, slot); }
    grid.Remove(slot);
    if (c->trigger) { EraseValue(triggerSlots, slot); }
    colliders[slot].alive = false;
    colliders[slot].ignored.clear();
    freeColliders.push_back(slot);
}

bool Space::IsValid(ColliderId id) const { return Rec(id) != nullptr; }

void Space::SetColliderEnabled(ColliderId id, bool enabled) {
    if (ColliderRec* c = Rec(id)) {
        if (c->enabled && !enabled) {
            EndPairs(id.slot);
            grid.Remove(id.slot);
        }
        const bool wasEnabled = c->enabled;
        c->enabled = enabled;
        // Refresh enters a collider into the grid only when its flag is set, so it has to run
        // after the assignment. It also picks up the present pose of the body or controller.
        if (!wasEnabled && enabled) { Refresh(id.slot); }
    }
}

bool Space::ColliderEnabled(ColliderId id) const {
    const ColliderRec* c = Rec(id);
    return c && c->enabled;
}

void Space::SetColliderTrigger(ColliderId id, bool trigger) {
    if (ColliderRec* c = Rec(id); c && c->trigger != trigger) {
        // Pairs are ended while the old flag still holds. The check for a real change above also
        // keeps a slot from entering triggerSlots twice.
        EndPairs(id.slot);
        c->trigger = trigger;
        if (trigger) {
            triggerSlots.push_back(id.slot);
        } else {
            EraseValue(triggerSlots, id.slot);
        }
    }
}

bool Space::ColliderTrigger(ColliderId id) const {
    const ColliderRec* c = Rec(id);
    return c && c->trigger;
}

void Space::SetColliderLayer(ColliderId id, int layer) {
    // No Refresh is needed, since the layer is not part of the hull or the grid entry;
    // MoveCandidates reads it at query time.
    if (ColliderRec* c = Rec(id)) { c->layer = std::clamp(layer, 0, Layers::COUNT - 1); }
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
    return c ? &c->shape : nullptr;
}

void Space::SetColliderPose(ColliderId id, Vec2 position, double angle) {
    ColliderRec* c = Rec(id);
    // A controller's collider takes its position from the controller, so SetControllerPosition is
    // the way to move it. For an attached collider the pose given here is local to the body.
    if (!c || c->controller != kNone) { return; }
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
    return {c->body, bodies[c->body].generation};
}

ControllerId Space::ColliderController(ColliderId id) const {
    const ColliderRec* c = Rec(id);
    if (!c || c->controller == kNone) { return {}; }
    return {c->controller, controllers[c->controller].generation};
}

// Slots on the free list are the dead ones, so disabled colliders still count.
size_t Space::ColliderCount() const { return colliders.size() - freeColliders.size(); }

void Space::IgnoreCollision(ColliderId a, ColliderId b, bool ignore) {
    ColliderRec* ca = Rec(a);
    ColliderRec* cb = Rec(b);
    if (!ca || !cb || a == b) { return; }
    const uint64_t key = PairKey(a.slot, b.slot);
    if (ignore) {
        // The set answers lookups, while the two lists let RemoveCollider find a collider's pairs
        // without searching the set. Repeating a request inserts nothing, so the lists gain no
        // duplicates.
        if (ignoredPairs.insert(key).second) {
            ca->ignored.push_back(b.slot);
            cb->ignored.push_back(a.slot);
        }
    } else if (ignoredPairs.erase(key) != 0) {
        EraseValue(ca->ignored, b.slot);
        EraseValue(cb->ignored, a.slot);
    }
}

bool Space::IsIgnored(ColliderId a, ColliderId b) const { return Rec(a) && Rec(b) && IgnoredSlots(a.slot, b.slot); }

} // namespace Engine::Solver
