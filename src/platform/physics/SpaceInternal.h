/*
 * Records sit in vectors and are named by slot plus generation, so an id kept after its slot is
 * reused stops resolving. The collision tests stack: Active checks that a collider is switched on,
 * Solid also drops triggers, and CanCollide adds the body, layer and ignore-list rules for a pair.
 * kNone stands for an absent body, controller or joint and must be tested before it is used as an
 * index.
 */
#pragma once

// What the Space sources share: slot bookkeeping, and the small predicates
// the step, the moves and the queries call for every candidate pair. Those
// are inline so the inner loops pay no call for them.

#include "platform/physics/Space.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Engine::Solver {

// Takes the most recently freed slot before growing the vector. Growth can move the records, so
// references into recs must not be held across a call.
template <class Rec> uint32_t Allocate(std::vector<Rec>& recs, std::vector<uint32_t>& freeList) {
    uint32_t slot;
    if (!freeList.empty()) {
        slot = freeList.back();
        freeList.pop_back();
    } else {
        slot = static_cast<uint32_t>(recs.size());
        recs.emplace_back();
    }
    // Read before the record is wiped, so the count survives reuse. A count that wraps to 0
    // becomes 1, which keeps 0 off live records.
    const uint32_t generation = recs[slot].generation + 1;
    recs[slot] = Rec{};
    recs[slot].generation = generation == 0 ? 1 : generation;
    recs[slot].alive = true;
    return slot;
}

// An id for slot 3, generation 1 yields null once slot 3 is reused at generation 2.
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

template <class Container> void EraseValue(Container& c, uint32_t v) {
    c.erase(std::remove(c.begin(), c.end(), v), c.end());
}

// The lower slot goes in the high half, so (7, 3) and (3, 7) share one key. EndPairs and Emit
// unpack it in that order.
inline uint64_t Space::PairKey(uint32_t a, uint32_t b) {
    if (a > b) { std::swap(a, b); }
    return (static_cast<uint64_t>(a) << 32) | b;
}

inline bool Space::Active(uint32_t slot) const {
    const ColliderRec& c = colliders[slot];
    if (!c.alive || !c.enabled) { return false; }
    if (c.controller != kNone) {
        const Controller& ctrl = controllers[c.controller].controller;
        return ctrl.enabled && ctrl.detectCollisions;
    }
    return true;
}

inline bool Space::Solid(uint32_t slot) const { return Active(slot) && !colliders[slot].trigger; }

inline bool Space::Mobile(uint32_t slot) const {
    const ColliderRec& c = colliders[slot];
    return c.body != kNone || c.controller != kNone;
}

// A body held by a joint does not count as dynamic: HoldJoints places it, and the solver gives it
// no inverse mass.
inline bool Space::Dynamic(uint32_t bodySlot) const {
    if (bodySlot == kNone) { return false; }
    const BodyRec& b = bodies[bodySlot];
    return b.alive && b.body.simulated && !b.body.kinematic && b.joint == kNone;
}

inline bool Space::IgnoredSlots(uint32_t a, uint32_t b) const {
    return !ignoredPairs.empty() && ignoredPairs.count(PairKey(a, b)) != 0;
}

inline bool Space::CanCollide(uint32_t a, uint32_t b) const {
    if (a == b || !Solid(a) || !Solid(b)) { return false; }
    const ColliderRec& ca = colliders[a];
    const ColliderRec& cb = colliders[b];
    // Without the kNone test, two colliders that both lack a body would pass for parts of the same
    // one.
    if (ca.body != kNone && ca.body == cb.body) { return false; }
    return LayersCollide(ca.layer, cb.layer) && !IgnoredSlots(a, b);
}

inline Vec2 Space::WorldCom(const BodyRec& b) const { return b.body.position + Rotate(b.comLocal, b.body.angle); }

// Linear velocity belongs to the centre of mass, so spin adds to it by the offset from there. No
// body means a velocity of zero.
inline Vec2 Space::VelocityAt(uint32_t bodySlot, Vec2 point) const {
    if (bodySlot == kNone) { return {}; }
    const BodyRec& b = bodies[bodySlot];
    return b.body.velocity + CrossZ(b.body.angularVelocity, point - WorldCom(b));
}

} // namespace Engine::Solver
