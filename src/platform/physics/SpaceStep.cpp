/*
 * Advances the bodies by one time step and records what began or stopped touching. Velocities are
 * updated first, contacts are found within the distance the bodies could cover, and the solver
 * then changes velocities so that the position update does not carry bodies through each other.
 * Jointed bodies are placed after that, from where their anchors ended up. Touching pairs are kept
 * as key-sorted lists from step to step, and comparing the old list with the new one yields the
 * enter, stay and exit events, which wait in a queue until TakeEvents collects them.
 */
#include "platform/physics/SpaceInternal.h"

#include <algorithm>
#include <cmath>
#include <optional>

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
// Caps the speed used to push overlapping bodies apart, so a deep overlap does not fling them. At
// dt 0.02 the cap takes over once penetration passes 0.505.
constexpr double kMaxPushSpeed = 5.0;

// Walks two key-sorted pair lists together: pairs only in before ended,
// pairs only in now began, pairs in both went on.
template <class Pair, class Ended, class Began, class Kept>
void MergePairs(const std::vector<Pair>& before, const std::vector<Pair>& now, Ended ended, Began began, Kept kept) {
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

// Two bodies can touch through the same collider pair only once, so one record per key is left.
// std::sort is not stable, so which of several equal keys stays is not fixed.
template <class Pair> void SortUnique(std::vector<Pair>& pairs) {
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                pairs.end());
}

} // namespace

// Ends the slot's pairs at once instead of at the next step. Removing them from the stored lists
// also keeps the next comparison from reporting the same exit again. The slot's record must still
// be intact here, since Emit reads its user value.
void Space::EndPairs(uint32_t slot) {
    auto involves = [slot](uint64_t key) {
        // The high half holds the lower slot and the cast to 32 bits keeps the other one.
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
    end(triggerPairs, EventKind::TriggerExit);
    end(contactPairs, EventKind::CollisionExit);
}

// Ids and user values are looked up now, not when the pair was recorded, so both colliders must
// still occupy their slots.
void Space::Emit(EventKind kind, const PairRecord& r) {
    const uint32_t a = static_cast<uint32_t>(r.key >> 32);
    const uint32_t b = static_cast<uint32_t>(r.key);
    events.push_back(
        Event{kind, IdOf(a), IdOf(b), colliders[a].user, colliders[b].user, r.point, r.normal, r.relativeVelocity});
}

// The order matters. Contacts need the new velocities to know how far to search, the solver must
// correct those velocities before positions use them, and joints follow anchors that have already
// moved. Collision tracking reads the impulses the solver left in the contacts, while triggers are
// tested at the final poses. Returning on a zero dt also protects the divisions by dt further
// down.
void Space::Step(double dt) {
    if (dt <= 0.0) { return; }
    IntegrateVelocities(dt);
    std::vector<Contact> contacts = FindContacts(dt);
    SolveContacts(contacts, dt);
    IntegratePositions(dt);
    HoldJoints();
    TrackCollisions(contacts);
    TrackTriggers();
}

void Space::IntegrateVelocities(double dt) {
    for (uint32_t s = 0; s < bodies.size(); ++s) {
        BodyRec& b = bodies[s];
        if (!b.alive || b.joint != kNone || !b.body.simulated) { continue; }
        if (b.body.kinematic) {
            // The velocity is worked out from the target so that contacts feel the body moving: a
            // target 0.1 away with dt 0.02 gives 5 units per second. With no target it is zeroed,
            // so a velocity set on a kinematic body from outside does not last.
            if (b.hasTarget) {
                b.body.velocity = (b.targetPosition - b.body.position) / dt;
                b.body.angularVelocity = (b.targetAngle - b.body.angle) / dt;
            } else {
                b.body.velocity = {};
                b.body.angularVelocity = 0.0;
            }
            continue;
        }
        // Must come before the forces are applied, as they read the inverse mass and inertia.
        UpdateMass(s);
        if (b.body.useGravity) { b.body.velocity += gravity * dt; }
        b.body.velocity += b.force * (b.invMass * dt);
        b.body.angularVelocity += b.torque * b.invInertia * dt;
        // Dividing by 1 + dt * damping slows the body but cannot reverse it, however large the
        // damping. A damping of 50 at dt 0.02 halves the velocity. Negative damping counts as
        // none.
        b.body.velocity *= 1.0 / (1.0 + dt * std::max(0.0, b.body.linearDamping));
        b.body.angularVelocity *= 1.0 / (1.0 + dt * std::max(0.0, b.body.angularDamping));
        if (b.body.freezeRotation) { b.body.angularVelocity = 0.0; }
        // Forces and torques act for one step and have to be added again for the next.
        b.force = {};
        b.torque = 0.0;
    }
}

// Goes through the dynamic bodies only, so a pair without one yields no contact. CanCollide
// filters the grid's candidates before the costlier hull test.
std::vector<Space::Contact> Space::FindContacts(double dt) const {
    std::vector<Contact> contacts;
    // Two dynamic bodies meet from both sides; the pair is solved once.
    std::vector<uint64_t> seen;
    std::vector<uint32_t> near;
    for (uint32_t s = 0; s < bodies.size(); ++s) {
        if (!Dynamic(s)) { continue; }
        // How far the body may travel this step plus a margin: 5 units per second at dt 0.02 gives
        // 0.1 + 0.02 = 0.12.
        const double reachA = bodies[s].body.velocity.Length() * dt + kSpeculative;
        for (uint32_t ca : bodies[s].colliders) {
            if (!Solid(ca)) { continue; }
            near.clear();
            const Aabb reach = colliders[ca].bounds.Expanded(reachA);
            grid.Query(reach, near);
            for (uint32_t cb : near) {
                if (!CanCollide(ca, cb)) { continue; }
                const uint32_t other = colliders[cb].body;
                const double reachB = other != kNone ? bodies[other].body.velocity.Length() * dt : 0.0;
                if (!reach.Overlaps(colliders[cb].bounds.Expanded(reachB))) { continue; }
                // A pair whose other side is not dynamic is met once, from this side, and needs no
                // entry in seen.
                if (Dynamic(other)) {
                    const uint64_t key = PairKey(ca, cb);
                    if (std::find(seen.begin(), seen.end(), key) != seen.end()) { continue; }
                    seen.push_back(key);
                }
                if (const auto contact = ContactBetween(s, ca, cb, reachA + reachB)) { contacts.push_back(*contact); }
            }
        }
    }
    return contacts;
}

// Collides the two hulls, counting points up to reach apart as contacts, and returns nothing when
// there are none. The body passed in becomes side A.
std::optional<Space::Contact> Space::ContactBetween(uint32_t bodySlot, uint32_t ca, uint32_t cb, double reach) const {
    Contact contact;
    contact.manifold = Collide(colliders[ca].hull, colliders[cb].hull, reach);
    if (contact.manifold.count == 0) { return std::nullopt; }
    const uint32_t other = colliders[cb].body;
    contact.colliderA = ca;
    contact.colliderB = cb;
    contact.bodyA = bodySlot;
    contact.bodyB = other;
    // Taken before the solver runs, so events report the speed of the impact and not what was left
    // after it.
    contact.approach = VelocityAt(bodySlot, contact.manifold.points[0]) - VelocityAt(other, contact.manifold.points[0]);
    // The geometric mean of both frictions, with 0.4 for a collider that has no body. A body with
    // 0.9 against such a collider gets sqrt(0.36) = 0.6.
    contact.friction = std::sqrt(bodies[bodySlot].body.friction * (other != kNone ? bodies[other].body.friction : 0.4));
    return contact;
}

void Space::IntegratePositions(double dt) {
    for (uint32_t s = 0; s < bodies.size(); ++s) {
        BodyRec& b = bodies[s];
        if (!b.alive || b.joint != kNone || !b.body.simulated) { continue; }
        if (b.body.kinematic) {
            if (b.hasTarget) {
                // Set straight from the target, not from velocity times dt, so no rounding error
                // builds up. Clearing hasTarget makes the body stand still next step unless a new
                // target arrives.
                b.body.position = b.targetPosition;
                b.body.angle = b.targetAngle;
                b.hasTarget = false;
                RefreshBody(s);
            }
            continue;
        }
        // The body turns about its centre of mass, not its origin. The centre is found with the
        // old angle and moved, then the origin is worked back from it with the new angle; changing
        // the angle first would shift the centre.
        const Vec2 com = WorldCom(b) + b.body.velocity * dt;
        b.body.angle += b.body.angularVelocity * dt;
        b.body.position = com - Rotate(b.comLocal, b.body.angle);
        RefreshBody(s);
    }
}

// Overwrites the pose and velocity of each held body, which the integration steps skip.
// RefreshBody follows because the pose was written directly.
void Space::HoldJoints() {
    for (uint32_t j = 0; j < joints.size(); ++j) {
        const JointRec& joint = joints[j];
        if (!joint.alive) { continue; }
        Body& held = bodies[joint.body].body;
        // With nothing connected, the local pose is used as a world pose and the body is pinned
        // there.
        if (joint.connected == kNone) {
            held.position = joint.localPosition;
            held.angle = joint.localAngle;
            held.velocity = {};
            held.angularVelocity = 0.0;
        } else {
            const Body& anchor = bodies[joint.connected].body;
            held.position = anchor.position + Rotate(joint.localPosition, anchor.angle);
            held.angle = anchor.angle + joint.localAngle;
            // Includes the anchor's spin at the held body's new position, so that position has to
            // be written first.
            held.velocity = VelocityAt(joint.connected, held.position);
            held.angularVelocity = anchor.angularVelocity;
        }
        RefreshBody(joint.body);
    }
}

// Applies impulses contact by contact and repeats, because fixing one contact disturbs others that
// share a body. Each point remembers its total impulse, and the limits apply to that total, so a
// later pass can take back part of what an earlier one gave.
void Space::SolveContacts(std::vector<Contact>& contacts, double dt) {
    // Zero inverse mass and inertia make a body immovable to the solver; this covers missing,
    // kinematic, jointed and unsimulated bodies.
    auto invMass = [&](uint32_t b) { return Dynamic(b) ? bodies[b].invMass : 0.0; };
    auto invInertia = [&](uint32_t b) { return Dynamic(b) ? bodies[b].invInertia : 0.0; };
    for (Contact& c : contacts) {
        const Vec2 n = c.manifold.normal;
        const Vec2 t{-n.y, n.x};
        const double mA = invMass(c.bodyA), iA = invInertia(c.bodyA);
        const double mB = invMass(c.bodyB), iB = invInertia(c.bodyB);
        const Vec2 comA = WorldCom(bodies[c.bodyA]);
        const Vec2 comB = c.bodyB != kNone ? WorldCom(bodies[c.bodyB]) : Vec2{};
        for (int i = 0; i < c.manifold.count; ++i) {
            ContactPoint& p = c.points[i];
            const Vec2 point = c.manifold.points[i];
            // Lever arms and effective masses are computed once, since positions do not change
            // while the solver runs.
            p.rA = point - comA;
            p.rB = c.bodyB != kNone ? point - comB : Vec2{};
            p.separation = c.manifold.separations[i];
            const double rnA = Cross(p.rA, n), rnB = Cross(p.rB, n);
            const double rtA = Cross(p.rA, t), rtB = Cross(p.rB, t);
            const double kN = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            const double kT = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            // Turns a wanted change of relative speed into an impulse. Two bodies of mass 1
            // meeting head on without spin give kN = 2, so removing a closing speed of 4 takes an
            // impulse of 2. It is 0 when neither side can move.
            p.normalMass = kN > 0.0 ? 1.0 / kN : 0.0;
            p.tangentMass = kT > 0.0 ? 1.0 / kT : 0.0;
        }
    }
    for (int iter = 0; iter < velocityIterations; ++iter) {
        for (Contact& c : contacts) {
            Body& a = bodies[c.bodyA].body;
            const bool moveB = Dynamic(c.bodyB);
            const double mA = invMass(c.bodyA), iA = invInertia(c.bodyA);
            const double mB = invMass(c.bodyB), iB = invInertia(c.bodyB);
            const Vec2 n = c.manifold.normal;
            const Vec2 t{-n.y, n.x};
            for (int i = 0; i < c.manifold.count; ++i) {
                ContactPoint& p = c.points[i];
                // Velocity of A relative to B at the point. It is evaluated anew for friction and
                // for the normal part, because apply changes the velocities in between.
                auto relative = [&]() {
                    Vec2 v = a.velocity + CrossZ(a.angularVelocity, p.rA);
                    if (c.bodyB != kNone) {
                        const Body& b = bodies[c.bodyB].body;
                        v -= b.velocity + CrossZ(b.angularVelocity, p.rB);
                    }
                    return v;
                };
                // Gives A the impulse and B its opposite. The normal is therefore taken to point
                // from B towards A.
                auto apply = [&](Vec2 impulse) {
                    a.velocity += impulse * mA;
                    a.angularVelocity += iA * Cross(p.rA, impulse);
                    if (moveB) {
                        Body& b = bodies[c.bodyB].body;
                        b.velocity -= impulse * mB;
                        b.angularVelocity -= iB * Cross(p.rB, impulse);
                    }
                };
                {
                    const double vt = Dot(relative(), t);
                    // Friction cannot exceed the normal impulse times the coefficient. It is
                    // solved before the normal part, so it uses the normal impulse reached by the
                    // previous pass.
                    const double maxFriction = c.friction * p.normalImpulse;
                    const double next = std::clamp(p.tangentImpulse - vt * p.tangentMass, -maxFriction, maxFriction);
                    const double lambda = next - p.tangentImpulse;
                    p.tangentImpulse = next;
                    apply(t * lambda);
                }
                {
                    const double vn = Dot(relative(), n);
                    // While a gap remains, the bodies may close just enough to meet: 0.01 at dt
                    // 0.02 allows -0.5 units per second. Once they overlap, a push is asked for
                    // instead: a depth of 0.025 leaves 0.02 beyond the slop, a fifth of it is
                    // 0.004, and over 0.02 that makes 0.2 units per second.
                    const double target =
                        p.separation > 0.0
                            ? -p.separation / dt
                            : std::min(kBaumgarte * std::max(0.0, -p.separation - kSlop) / dt, kMaxPushSpeed);
                    // The total is kept at zero or above, so a contact can push bodies apart but
                    // not pull them together.
                    const double next = std::max(0.0, p.normalImpulse + (target - vn) * p.normalMass);
                    const double lambda = next - p.normalImpulse;
                    p.normalImpulse = next;
                    apply(n * lambda);
                }
            }
        }
    }
}

// Must run after SolveContacts, whose normal impulses decide whether a pair that is still apart
// counts as touching.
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
        // A pair 0.015 apart is dropped if it was merely near, but kept if the solver had to slow
        // it.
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
    // Pairs that go on touching raise no event. A pair also ends when FindContacts stops finding
    // it, for instance because its only dynamic body became kinematic.
    MergePairs(
        contactPairs, now, [&](const PairRecord& r) { Emit(EventKind::CollisionExit, r); },
        [&](const PairRecord& r) { Emit(EventKind::CollisionEnter, r); }, [](const PairRecord&) {});
    // Replaced only after the comparison, which still reads the old list.
    contactPairs = std::move(now);
}

// Tests overlap at the poses after the move. Unlike collisions, this needs no dynamic body and
// raises an event on each step a pair stays. Trigger records fill in only the key, so point,
// normal and velocity keep their defaults.
void Space::TrackTriggers() {
    std::vector<PairRecord> now;
    std::vector<uint32_t> near;
    for (uint32_t t : triggerSlots) {
        const ColliderRec& trig = colliders[t];
        if (!trig.trigger || !Active(t)) { continue; }
        near.clear();
        grid.Query(trig.bounds, near);
        for (uint32_t o : near) {
            if (o == t || !Active(o)) { continue; }
            const ColliderRec& other = colliders[o];
            if (other.trigger && o < t) {
                continue; // already met from the other volume's side
            }
            // A trigger does not react to other colliders of its own body or controller.
            if ((trig.body != kNone && trig.body == other.body) ||
                (trig.controller != kNone && trig.controller == other.controller)) {
                continue;
            }
            // At least one side must belong to a body or a controller; two fixed colliders raise
            // nothing.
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
        triggerPairs, now, [&](const PairRecord& r) { Emit(EventKind::TriggerExit, r); },
        [&](const PairRecord& r) { Emit(EventKind::TriggerEnter, r); },
        [&](const PairRecord& r) { Emit(EventKind::TriggerStay, r); });
    triggerPairs = std::move(now);
}

// Hands over the queued events and leaves the queue empty. Events from several steps pile up in
// order until this is called.
std::vector<Event> Space::TakeEvents() {
    std::vector<Event> out;
    out.swap(events);
    return out;
}

} // namespace Engine::Solver
