/*
 * Answers casts and overlap tests against the colliders as they stand, changing nothing in the
 * space. The public calls build a hull (a point, a point with a radius, or a box) and pass it to
 * Cast or Overlap. Both ask the grid for nearby slots, drop those QueryWants rejects or whose
 * bounds miss, and run the exact shape test last because it costs the most.
 */
#include "platform/physics/SpaceInternal.h"

#include <algorithm>
#include <cmath>

namespace Engine::Solver {

// The collider must be active and its layer's bit set in the mask; layer 3 needs bit 3, value 8.
// For triggers, UseGlobal defers to queriesHitTriggers, Collide accepts them, and other settings
// leave them out.
bool Space::QueryWants(uint32_t slot, const QueryFilter& filter) const {
    if (!Active(slot)) { return false; }
    const ColliderRec& c = colliders[slot];
    if (((filter.layerMask >> c.layer) & 1u) == 0) { return false; }
    if (c.trigger) {
        const bool hit =
            filter.triggers == TriggerQuery::UseGlobal ? queriesHitTriggers : filter.triggers == TriggerQuery::Collide;
        return hit;
    }
    return true;
}

// Sweeps the hull along the direction and returns hits nearest first. With all false the list
// holds at most one hit.
std::vector<QueryHit> Space::Cast(const Hull& shape, Vec2 direction, double maxDistance, QueryFilter filter,
                                  bool all) const {
    std::vector<QueryHit> hits;
    const Vec2 dir = direction.Normalized();
    // Written as a negated comparison so that a NaN distance is turned away along with negative
    // ones.
    if (dir.LengthSquared() == 0.0 || !(maxDistance >= 0.0)) { return hits; }
    // An infinite distance would make delta infinite or NaN; the cap keeps the swept box finite.
    maxDistance = std::min(maxDistance, 1.0e6);
    const Vec2 delta = dir * maxDistance;
    std::vector<uint32_t> near;
    const Aabb reach = shape.Bounds().Swept(delta).Expanded(1e-6);
    grid.Query(reach, near);
    for (uint32_t s : near) {
        if (!QueryWants(s, filter) || !reach.Overlaps(colliders[s].bounds)) { continue; }
        const Hull& other = colliders[s].hull;
        // A negative gap means the shapes overlap before moving, so there is no entry point to
        // sweep for. The reported normal just opposes the cast.
        if (Gap(Closest(shape, other), shape, other) < 0.0) {
            // Starting inside a shape: only the "all" casts report it, at 0.
            if (all) { hits.push_back(QueryHit{IdOf(s), colliders[s].user, shape.Centroid(), -dir, 0.0}); }
            continue;
        }
        // With no movement only the overlap at the start can count, and that was handled above.
        if (maxDistance == 0.0) { continue; }
        if (const auto hit = Sweep(shape, delta, other, 0.0)) {
            // The sweep gives a fraction of delta; 0.25 of a cast of length 8 is a distance of 2.
            hits.push_back(QueryHit{IdOf(s), colliders[s].user, hit->point, hit->normal, hit->fraction * maxDistance});
        }
    }
    // Equal distances fall back to the slot number, so the result does not depend on the order the
    // grid returned.
    std::sort(hits.begin(), hits.end(), [](const QueryHit& x, const QueryHit& y) {
        return x.distance != y.distance ? x.distance < y.distance : x.collider.slot < y.collider.slot;
    });
    if (!all && hits.size() > 1) { hits.resize(1); }
    return hits;
}

std::optional<QueryHit> Space::Raycast(Vec2 origin, Vec2 direction, double maxDistance, QueryFilter filter) const {
    auto hits = Cast(PointHull(origin), direction, maxDistance, filter, false);
    return hits.empty() ? std::nullopt : std::optional<QueryHit>(hits.front());
}

std::vector<QueryHit> Space::RaycastAll(Vec2 origin, Vec2 direction, double maxDistance, QueryFilter filter) const {
    return Cast(PointHull(origin), direction, maxDistance, filter, true);
}

// A negative radius is taken by its size, as are negative half extents in the box calls.
std::optional<QueryHit> Space::SphereCast(Vec2 origin, double radius, Vec2 direction, double maxDistance,
                                          QueryFilter filter) const {
    auto hits = Cast(PointHull(origin, std::abs(radius)), direction, maxDistance, filter, false);
    return hits.empty() ? std::nullopt : std::optional<QueryHit>(hits.front());
}

std::vector<QueryHit> Space::SphereCastAll(Vec2 origin, double radius, Vec2 direction, double maxDistance,
                                           QueryFilter filter) const {
    return Cast(PointHull(origin, std::abs(radius)), direction, maxDistance, filter, true);
}

std::optional<QueryHit> Space::BoxCast(Vec2 center, Vec2 halfExtents, double angle, Vec2 direction, double maxDistance,
                                       QueryFilter filter) const {
    auto hits = Cast(BoxHull(center, {std::abs(halfExtents.x), std::abs(halfExtents.y)}, angle), direction, maxDistance,
                     filter, false);
    return hits.empty() ? std::nullopt : std::optional<QueryHit>(hits.front());
}

std::vector<QueryHit> Space::BoxCastAll(Vec2 center, Vec2 halfExtents, double angle, Vec2 direction, double maxDistance,
                                        QueryFilter filter) const {
    return Cast(BoxHull(center, {std::abs(halfExtents.x), std::abs(halfExtents.y)}, angle), direction, maxDistance,
                filter, true);
}

// Results keep the grid's order; unlike Cast, nothing is sorted here.
std::vector<ColliderId> Space::Overlap(const Hull& shape, QueryFilter filter) const {
    std::vector<ColliderId> out;
    std::vector<uint32_t> near;
    const Aabb reach = shape.Bounds();
    grid.Query(reach, near);
    for (uint32_t s : near) {
        if (QueryWants(s, filter) && reach.Overlaps(colliders[s].bounds) && Overlaps(shape, colliders[s].hull)) {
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
