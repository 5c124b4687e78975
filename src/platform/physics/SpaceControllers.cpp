/*
 * Moves upright capsule characters through the world by sweeping and sliding instead of by forces.
 * Move first pushes the capsule out of overlaps, then Slide repeatedly asks FirstHit for the
 * nearest obstacle, advances to it and turns the rest of the motion along its surface. Each
 * controller owns a collider whose hull is built from the controller's description, so changes to
 * that description must be followed by Refresh. The candidate searches share one scratch list, so
 * a result has to be used up before the next search.
 */
#include "platform/physics/SpaceInternal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace Engine::Solver {

namespace {

// After a controller hit, the capsule backs off to this gap beyond its skin:
// flush edges of neighbouring tiles then stay out of reach of its sweep, so
// it glides over the seam instead of catching on the next tile's corner.
constexpr double kBackoff = 4e-6;
// Caps the sweeps per move and sizes the planes array, which gains at most one entry per sweep.
// Motion left after the last sweep is dropped.
constexpr int kMaxSlides = 6;

uint8_t SurfaceKind(Vec2 normal, double cosLimit) {
    // With a slope limit of 45 degrees cosLimit is 0.707: ground tilted by 30 degrees has normal.y
    // 0.866 and counts as below, while 60 degrees gives 0.5 and counts as sides. The tolerance
    // lets a slope exactly at the limit pass.
    if (normal.y >= cosLimit - 1e-9) { return CollidedBelow; }
    if (normal.y <= -cosLimit + 1e-9) { return CollidedAbove; }
    return CollidedSides;
}

} // namespace

Hull Space::ControllerHull(const Controller& c, Vec2 position) const {
    ShapeDesc capsule;
    capsule.kind = ShapeKind::Capsule;
    capsule.center = c.desc.center;
    capsule.radius = c.desc.radius;
    capsule.height = c.desc.height;
    return MakeHull(capsule, position, 0.0);
}

ControllerId Space::AddController(const ControllerDesc& desc) {
    const uint32_t slot = Allocate(controllers, freeControllers);
    controllers[slot].controller.desc = desc;
    ColliderDesc cd;
    cd.shape.kind = ShapeKind::Capsule;
    cd.shape.center = desc.center;
    cd.shape.radius = desc.radius;
    cd.shape.height = desc.height;
    cd.layer = desc.layer;
    cd.position = desc.position;
    cd.user = desc.user;
    const ColliderId collider = AddCollider(cd);
    colliders[collider.slot].controller = slot;
    controllers[slot].controller.collider = collider;
    // AddCollider built the hull before the link existed; this second Refresh takes it from the
    // controller.
    Refresh(collider.slot);
    return {slot, controllers[slot].generation};
}

void Space::RemoveController(ControllerId id) {
    ControllerRec* c = Lookup(controllers, id);
    if (!c) { return; }
    RemoveCollider(c->controller.collider);
    c->alive = false;
    freeControllers.push_back(id.slot);
}

bool Space::IsValid(ControllerId id) const { return Lookup(controllers, id) != nullptr; }
Controller* Space::GetController(ControllerId id) {
    ControllerRec* c = Lookup(controllers, id);
    return c ? &c->controller : nullptr;
}
const Controller* Space::GetController(ControllerId id) const {
    const ControllerRec* c = Lookup(controllers, id);
    return c ? &c->controller : nullptr;
}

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
        ColliderRec& rec = colliders[c->collider.slot];
        // The shape is held twice: Refresh builds the hull from the controller's description,
        // while ColliderShape returns the collider's copy.
        rec.shape.center = center;
        rec.shape.radius = radius;
        rec.shape.height = height;
        Refresh(c->collider.slot);
    }
}

void Space::SetControllerEnabled(ControllerId id, bool enabled) {
    if (Controller* c = GetController(id)) {
        // Disabling makes Move return an empty result, but the collider itself stays enabled and
        // in the grid.
        if (c->enabled && !enabled) { EndPairs(c->collider.slot); }
        c->enabled = enabled;
    }
}

void Space::SetControllerDetectCollisions(ControllerId id, bool detect) {
    if (Controller* c = GetController(id)) {
        if (c->detectCollisions && !detect) { EndPairs(c->collider.slot); }
        c->detectCollisions = detect;
    }
}

void Space::SetControllerLayer(ControllerId id, int layer) {
    if (Controller* c = GetController(id)) {
        c->desc.layer = std::clamp(layer, 0, Layers::COUNT - 1);
        colliders[c->collider.slot].layer = c->desc.layer;
    }
}

MoveResult Space::Move(ControllerId id, Vec2 delta, double dt) {
    MoveResult result;
    Controller* c = GetController(id);
    if (!c || !c->enabled) { return result; }
    const Vec2 start = c->desc.position;
    const Vec2 pos = Slide(*c, Depenetrate(*c, start), delta, result);
    c->desc.position = pos;
    // Velocity is the distance really covered, including any push out of an overlap: a move of (1,
    // 0) stopped after 0.25 with dt 0.5 gives 0.5, not 2.
    c->velocity = dt > 0.0 ? (pos - start) / dt : Vec2{};
    c->flags = result.flags;
    c->grounded = (result.flags & CollidedBelow) != 0;
    Refresh(c->collider.slot);
    return result;
}

// Returns the shared scratch list, which the next call overwrites. Filtering happens in place;
// keep never passes the read position, so no unread slot is lost.
const std::vector<uint32_t>& Space::MoveCandidates(const Controller& c, const Aabb& box) const {
    const uint32_t own = c.collider.slot;
    scratch.clear();
    grid.Query(box, scratch);
    size_t keep = 0;
    for (uint32_t s : scratch) {
        if (s != own && Solid(s) && LayersCollide(c.desc.layer, colliders[s].layer) && !IgnoredSlots(own, s)) {
            scratch[keep++] = s;
        }
    }
    scratch.resize(keep);
    return scratch;
}

// Recovers from overlaps left by teleports, moved platforms or collisions
// switched back on: pushes out along the shallowest way.
Vec2 Space::Depenetrate(const Controller& c, Vec2 pos) const {
    const double skin = std::max(0.0, c.desc.skinWidth);
    for (int pass = 0; pass < 4; ++pass) {
        const Hull hull = ControllerHull(c, pos);
        const Aabb reach = hull.Bounds();
        const std::vector<uint32_t>& near = MoveCandidates(c, reach);
        // Overlaps of up to 1e-4 are tolerated. Each pass resolves just the deepest one, and as
        // that push may lead into a neighbour, the search is repeated from the new position, at
        // most four times.
        double deepest = -1e-4;
        Vec2 push;
        for (uint32_t s : near) {
            if (!reach.Overlaps(colliders[s].bounds)) { continue; }
            const Hull& other = colliders[s].hull;
            const Proximity p = Closest(hull, other);
            const double gap = Gap(p, hull, other);
            if (gap < deepest) {
                deepest = gap;
                // The gap is negative here, so subtracting it adds the depth: skin 0.01 and gap
                // -0.1 push by 0.11 plus the backoff, restoring the full skin distance.
                push = p.normal * (skin - gap + kBackoff);
            }
        }
        if (deepest >= -1e-4) { break; }
        pos += push;
    }
    return pos;
}

Vec2 Space::Slide(const Controller& c, Vec2 pos, Vec2 delta, MoveResult& result) const {
    const double cosLimit = std::cos(c.desc.slopeLimit * std::numbers::pi / 180.0);
    Vec2 remaining = delta;
    std::array<Vec2, kMaxSlides> planes{};
    int planeCount = 0;
    for (int iter = 0; iter < kMaxSlides; ++iter) {
        if (remaining.LengthSquared() < 1e-18) { break; }
        uint32_t slot = kNone;
        const std::optional<SweepHit> best = FirstHit(c, pos, remaining, slot);
        if (!best) {
            pos += remaining;
            break;
        }
        pos += remaining * best->fraction + best->normal * kBackoff;
        const Vec2 n = best->normal;
        result.flags |= SurfaceKind(n, cosLimit);
        result.hits.push_back(ControllerHit{IdOf(slot), colliders[slot].user, best->point, n, remaining.Normalized(),
                                            remaining.Length()});
        // Only the unused part of the motion is redirected. Moving (1, -1) onto a floor with
        // normal (0, 1) at fraction 0.5 leaves (0.5, -0.5); removing the part into the floor
        // leaves (0.5, 0).
        remaining *= 1.0 - best->fraction;
        const double into = Dot(remaining, n);
        if (into < 0.0) { remaining -= n * into; }
        // In the plane two surfaces meeting at a crease leave no way on.
        for (int i = 0; i < planeCount; ++i) {
            // Sliding off the new surface must not lead back into an earlier one. After a floor
            // (0, 1), motion (1, 0) along an overhang (-0.6, -0.8) would become (0.64, -0.48),
            // which points into the floor, so the move ends.
            if (Dot(remaining, planes[i]) < -1e-12) { remaining = {}; }
        }
        planes[planeCount++] = n;
    }
    return pos;
}

std::optional<SweepHit> Space::FirstHit(const Controller& c, Vec2 pos, Vec2 motion, uint32_t& slot) const {
    const double skin = std::max(0.0, c.desc.skinWidth);
    const Hull hull = ControllerHull(c, pos);
    // The sweep stops a skin's width short of surfaces, so obstacles just outside the swept box
    // matter too.
    const Aabb reach = hull.Bounds().Swept(motion).Expanded(skin + kBackoff);
    const std::vector<uint32_t>& near = MoveCandidates(c, reach);
    std::optional<SweepHit> best;
    for (uint32_t s : near) {
        if (!reach.Overlaps(colliders[s].bounds)) { continue; }
        const auto hit = Sweep(hull, motion, colliders[s].hull, skin);
        if (!hit) { continue; }
        // Of surfaces met at the same moment the most head-on comes
        // first, so sliding along it then meets the others in turn.
        const bool sooner = !best || hit->fraction < best->fraction - 1e-9;
        // For motion (1, -0.1) meeting a wall (-1, 0) and a floor (0, 1) together, the dot
        // products are -1 and -0.1, so the wall is chosen in whichever order the grid lists them.
        const bool tie = best && !sooner && hit->fraction <= best->fraction + 1e-9;
        if (sooner || (tie && Dot(motion, hit->normal) < Dot(motion, best->normal) - 1e-12)) {
            best = hit;
            slot = s;
        }
    }
    return best;
}

} // namespace Engine::Solver
