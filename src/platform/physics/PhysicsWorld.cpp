/*
 * Ties scene objects to the planar solver. Transforms flow into the solver through SyncTransforms,
 * FixedStep runs the solver and writes the body poses back, and Deliver then turns the solver's
 * events into listener hooks. The last pose exchanged is remembered for bodies and controllers, so
 * a transform moved by game code can be told from one the solver moved. Solver ids and collider
 * addresses are checked before use, because a hook may remove a collider that a later event still
 * names. The Physics functions at the end convert scene vectors to the plane, query the solver and
 * map its ids back to colliders.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Convert.h"

#include <cmath>
#include <numbers>
#include <string>

namespace Engine {

using namespace PhysicsDetail;

namespace {

// PhysicsListener is not a Component, so the cast goes sideways through the concrete class and
// gives null for components that do not listen.
template <class F> void ForEachListener(GameObject& object, const char* hook, F&& call) {
    for (Component* c : object.Components()) {
        if (auto* listener = dynamic_cast<PhysicsListener*>(c)) {
            CallHook(*c, hook, [&] { call(*listener); });
        }
    }
}

// The object of a collider and, when different, the object of its body.
template <class F> void ForEachReceiver(Collider& c, const char* hook, F&& call) {
    // A collider on a child of the body's object reaches two objects; one on the body's own object
    // reaches it once. The body is looked up after the first object's hooks have run, so a change
    // they make to it counts.
    GameObject& own = c.Object();
    ForEachListener(own, hook, call);
    if (Rigidbody* rb = c.AttachedRigidbody(); rb && &rb->Object() != &own) {
        ForEachListener(rb->Object(), hook, call);
    }
}

// The signed turn from b to a, wrapped to between -pi and pi. For a = 3.1 and b = -3.1 the plain
// difference is 6.2, but the result is about -0.083, so crossing the half turn does not look like
// a full spin.
double AngleDifference(double a, double b) { return std::remainder(a - b, 2.0 * std::numbers::pi); }

// Values other than Collide and Ignore leave the choice to the solver's queriesHitTriggers
// setting.
Solver::QueryFilter Filter(uint32_t mask, QueryTriggerInteraction triggers) {
    Solver::QueryFilter f;
    f.layerMask = mask;
    f.triggers = triggers == QueryTriggerInteraction::Collide  ? Solver::TriggerQuery::Collide
                 : triggers == QueryTriggerInteraction::Ignore ? Solver::TriggerQuery::Ignore
                                                               : Solver::TriggerQuery::UseGlobal;
    return f;
}

// An infinite or NaN length becomes a long finite one, so the solver never has to multiply a
// direction by infinity. Finite lengths pass through unchanged, negative ones too.
double Distance(float d) { return std::isfinite(d) ? static_cast<double>(d) : 1.0e6; }

} // namespace

Rigidbody* RaycastHit::GetRigidbody() const { return collider ? collider->AttachedRigidbody() : nullptr; }
GameObject* RaycastHit::GetGameObject() const { return collider ? &collider->Object() : nullptr; }
Transform* RaycastHit::GetTransform() const { return collider ? &collider->GetTransform() : nullptr; }

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld::~PhysicsWorld() {
    // Normally every object is gone first; anything left must not call back.
    for (Collider* c : colliders) {
        c->world = nullptr;
        c->id = {};
    }
    for (Rigidbody* b : bodies) {
        b->world = nullptr;
        b->id = {};
    }
    for (FixedJoint* j : joints) {
        j->world = nullptr;
        j->joint = {};
    }
    // The pendingWorld pointers are separate from world and are set on both colliders of a waiting
    // pair, so they need clearing on their own.
    for (PendingIgnore& p : pending) {
        p.a->pendingWorld = nullptr;
        p.b->pendingWorld = nullptr;
    }
}

PhysicsWorld& PhysicsWorld::Get() { return SceneManager::PersistentScene().Service<PhysicsWorld>(); }

PhysicsWorld* PhysicsWorld::TryGet() { return Runtime::TryCurrent() ? &Get() : nullptr; }

// The user value is a collider's address. It serves only as a key until the set confirms it, so
// the address of a removed collider yields null without being dereferenced.
Collider* PhysicsWorld::Live(uint64_t user) const {
    auto* c = reinterpret_cast<const Collider*>(user);
    return live.count(c) ? const_cast<Collider*>(c) : nullptr;
}

Collider* PhysicsWorld::ColliderOf(Solver::ColliderId id) const {
    return space.IsValid(id) ? Live(space.ColliderUser(id)) : nullptr;
}

// Waiting ignore pairs take effect here only if c already has its solver id; otherwise they stay
// queued.
void PhysicsWorld::Add(Collider& c) {
    c.registryIndex = colliders.size();
    colliders.push_back(&c);
    live.insert(&c);
    ApplyPending(c);
}

// Drops whatever was queued for the pair, in either order, so the latest call wins. With two
// solver ids the setting goes straight to the solver; otherwise it waits in pending until
// ApplyPending sees both. A request to stop ignoring is queued in the same way.
void PhysicsWorld::SetIgnore(Collider& a, Collider& b, bool ignore) {
    std::erase_if(pending,
                  [&](const PendingIgnore& p) { return (p.a == &a && p.b == &b) || (p.a == &b && p.b == &a); });
    if (!a.SolverId().IsNull() && !b.SolverId().IsNull()) {
        space.IgnoreCollision(a.SolverId(), b.SolverId(), ignore);
        return;
    }
    pending.push_back({&a, &b, ignore});
    a.pendingWorld = this;
    b.pendingWorld = this;
}

void PhysicsWorld::ApplyPending(Collider& woke) {
    for (size_t i = 0; i < pending.size();) {
        const PendingIgnore p = pending[i];
        const bool involved = p.a == &woke || p.b == &woke;
        if (involved && !p.a->SolverId().IsNull() && !p.b->SolverId().IsNull()) {
            space.IgnoreCollision(p.a->SolverId(), p.b->SolverId(), p.ignore);
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            // Move on only when nothing was erased, since erasing slides the next entry into slot
            // i.
            ++i;
        }
    }
}

// Pending entries hold raw pointers, so those naming a departing collider must go before it does.
void PhysicsWorld::DropPending(const Collider& gone) {
    std::erase_if(pending, [&](const PendingIgnore& p) { return p.a == &gone || p.b == &gone; });
}

// Calling this twice is harmless: a collider that already has an index is not listed again.
void PhysicsWorld::SwitchedOn(Collider& c) {
    if (c.switchedOnIndex != Collider::NOT_SWITCHED_ON) return;
    c.switchedOnIndex = switchedOn.size();
    switchedOn.push_back(&c);
}

// Fills the gap with the last entry, so removal takes constant time but changes the order: taking
// A out of A, B, C leaves C, B, with C's index now 0. A collider that is not in the list is left
// alone.
void PhysicsWorld::SwitchedOff(Collider& c) {
    const size_t i = c.switchedOnIndex;
    if (i >= switchedOn.size() || switchedOn[i] != &c) return;
    switchedOn[i] = switchedOn.back();
    switchedOn[i]->switchedOnIndex = i;
    switchedOn.pop_back();
    // Must come after the swap: when c is itself the last entry, the swap has just written i back
    // into its index.
    c.switchedOnIndex = Collider::NOT_SWITCHED_ON;
}

// Takes the collider out of the registries only; its solver id is not touched here. Once it has
// left live, events and query hits that still name it resolve to null.
void PhysicsWorld::Remove(Collider& c) {
    SwitchedOff(c);
    DropPending(c);
    const size_t i = c.registryIndex;
    if (i < colliders.size() && colliders[i] == &c) {
        colliders[i] = colliders.back();
        colliders[i]->registryIndex = i;
        colliders.pop_back();
    }
    live.erase(&c);
}

// Builds the solver body from the settings held in pending, but takes the pose from the transform.
// Recording that pose as written keeps the next SyncBody from treating it as a move by game code.
void PhysicsWorld::Add(Rigidbody& b) {
    Transform& t = b.GetTransform();
    Solver::Body data = b.pending;
    data.position = ToPlane(t.Position());
    data.angle = AngleOf(t);
    b.id = space.AddBody(data);
    b.writtenPosition = t.Position();
    b.writtenAngle = data.angle;
    b.registryIndex = bodies.size();
    bodies.push_back(&b);
    // b.id has to be set by now, because AttachToBody passes over bodies without one. Each
    // collider searches upward for its nearest body, so one below a nested live body stays with
    // that body.
    for (Collider* c : b.Object().GetComponentsInChildren<Collider>(true)) {
        if (!c->id.IsNull()) { AttachToBody(*c); }
    }
}

void PhysicsWorld::Remove(Rigidbody& b) {
    // Saved before the solver body goes, since a later Add starts again from pending.
    b.pending = b.Data();
    space.RemoveBody(b.id);
    // Cleared before the colliders search again, or they would find this same body.
    b.id = {};
    const size_t i = b.registryIndex;
    if (i < bodies.size() && bodies[i] == &b) {
        bodies[i] = bodies.back();
        bodies[i]->registryIndex = i;
        bodies.pop_back();
    }
    for (Collider* c : colliders) {
        if (c->body == &b) {
            // With body already null, AttachToBody either finds another live body on the object or
            // above it, or leaves the collider on none without calling DetachCollider.
            c->body = nullptr;
            AttachToBody(*c);
        }
    }
}

void PhysicsWorld::Add(FixedJoint& j) { joints.push_back(&j); }

// Keeps the order of the remaining joints, unlike the swapping removal used for colliders and
// bodies.
void PhysicsWorld::Remove(FixedJoint& j) { std::erase(joints, &j); }

// Binds the collider to the nearest live body on its own object or an ancestor, or detaches it
// when there is none. Controllers and colliders without a solver id are skipped.
void PhysicsWorld::AttachToBody(Collider& c) {
    if (c.isController || c.id.IsNull()) { return; }
    // Forces the next SyncCollider to write the pose even if the transform has not changed since,
    // as the collider may now be on no body.
    c.posed = false;
    Rigidbody* rb = nullptr;
    for (GameObject* o = &c.Object(); o && !rb; o = o->Parent()) {
        if (auto* r = o->GetComponent<Rigidbody>(); r && !r->id.IsNull()) { rb = r; }
    }
    if (!rb) {
        if (c.body) { space.DetachCollider(c.id); }
        c.body = nullptr;
        return;
    }
    c.body = rb;
    const Transform& bt = rb->GetTransform();
    const Transform& ct = c.GetTransform();
    const double bodyAngle = AngleOf(bt);
    // The offset is turned back by the body's angle to land in the body's frame. With the body at
    // the origin turned 90 degrees, a collider at (0, 2) gets the local offset (2, 0). Sharing one
    // transform gives an exact zero without rounding.
    const Solver::Vec2 local =
        &ct == &bt ? Solver::Vec2{} : Solver::Rotate(ToPlane(ct.Position() - bt.Position()), -bodyAngle);
    const double angle = &ct == &bt ? 0.0 : AngleOf(ct) - bodyAngle;
    space.AttachCollider(c.id, rb->id, local, angle);
}

// Carries scale, layer and pose from the transform to the solver. Colliders on no body may leave
// early, controllers push only a changed position, and colliders on a body are posed relative to
// it.
void PhysicsWorld::SyncCollider(Collider& c) {
    if (c.id.IsNull()) { return; }
    Transform& t = c.GetTransform();
    const bool fixedInPlace = !c.isController && !c.body;
    if (fixedInPlace) {
        // Tiles and other colliders on no body stay where they were posed
        // until their transform (or one above it) or their layer changes.
        const uint32_t changes = t.Changes();
        const int layer = c.Object().Layer();
        if (c.posed && changes == c.posedChanges && layer == c.posedLayer) { return; }
        c.posed = true;
        c.posedChanges = changes;
        c.posedLayer = layer;
    }
    const Vector3 scale = t.LossyScale();
    auto* cc = c.isController ? static_cast<CharacterController*>(&c) : nullptr;
    // The solver shape has the scale built in, so it is made again only when the scale differs
    // from the last one used.
    if (scale != c.lastScale) {
        c.lastScale = scale;
        if (cc) {
            cc->PushShape();
        } else {
            space.SetColliderShape(c.id, c.MakeShape(scale));
        }
    }
    const int layer = c.Object().Layer();
    if (space.ColliderLayer(c.id) != layer) {
        if (cc) {
            space.SetControllerLayer(cc->controller, layer);
        } else {
            space.SetColliderLayer(c.id, layer);
        }
    }
    if (cc) {
        const Vector3 pos = t.Position();
        // Compared with the last position exchanged, so that only a move made elsewhere, such as a
        // teleport by game code, overrides the solver's own position.
        if (Moved(pos, cc->lastWritten)) {
            space.SetControllerPosition(cc->controller, ToPlane(pos));
            cc->lastWritten = pos;
        }
        return;
    }
    // Written on each sync, so a child moved relative to its body carries its collider along.
    if (c.body) {
        if (&c.body->Object() == &c.Object()) {
            space.SetColliderPose(c.id, {}, 0.0);
        } else {
            const Transform& bt = c.body->GetTransform();
            const double bodyAngle = AngleOf(bt);
            space.SetColliderPose(c.id, Solver::Rotate(ToPlane(t.Position() - bt.Position()), -bodyAngle),
                                  AngleOf(t) - bodyAngle);
        }
        return;
    }
    space.SetColliderPose(c.id, ToPlane(t.Position()), AngleOf(t));
}

// Pushes the transform's pose only when it differs from the one last written. Otherwise the solver
// keeps its own double-precision pose instead of a copy rounded by the trip through the transform;
// the angle tolerance absorbs that same rounding.
void PhysicsWorld::SyncBody(Rigidbody& b) {
    Solver::Body* d = space.GetBody(b.id);
    if (!d) { return; }
    d->simulated = b.Object().ActiveInHierarchy();
    const Transform& t = b.GetTransform();
    const Vector3 pos = t.Position();
    const double angle = AngleOf(t);
    if (Moved(pos, b.writtenPosition) || std::abs(AngleDifference(angle, b.writtenAngle)) > 1e-5) {
        space.SetBodyPose(b.id, ToPlane(pos), angle);
        b.writtenPosition = pos;
        b.writtenAngle = angle;
    }
}

void PhysicsWorld::SyncTransforms() {
    for (Rigidbody* b : bodies) { SyncBody(*b); }
    // Switched-off ones are read again when they are switched back on.
    for (Collider* c : switchedOn) { SyncCollider(*c); }
}

// One physics step: settle the joints, read the transforms, advance the solver, write the body
// poses back, then deliver events. Hooks run last so that they see the transforms of the finished
// step.
void PhysicsWorld::FixedStep(float dt) {
    // A copy, because attaching or releasing a joint may add to or remove from joints during the
    // loop.
    const std::vector<FixedJoint*> held = joints;
    for (FixedJoint* j : held) {
        if (j->IsDestroying()) {
            j->Release();
        } else if (!j->IsHolding() && j->IsActiveAndEnabled()) {
            j->Attach();
        }
    }
    SyncTransforms();
    space.Step(dt);
    for (Rigidbody* b : bodies) {
        // Cleared before the simulated check, so a target lasts for one step at most, even on a
        // body that did not take part.
        b->hasTargetPosition = false;
        b->hasTargetAngle = false;
        const Solver::Body* d = space.GetBody(b->id);
        if (!d || !d->simulated) { continue; }
        Transform& t = b->GetTransform();
        const Vector3 cur = t.Position();
        // The solver knows no depth, so the transform's own z is carried over.
        const Vector3 next = ToScene(d->position, cur.z);
        if (next != cur) { t.SetPosition(next); }
        // Read back from the transform rather than taken from next, so that any rounding it
        // applied is not mistaken for a move at the next sync.
        b->writtenPosition = t.Position();
        if (std::abs(AngleDifference(d->angle, b->writtenAngle)) > 1e-7) {
            t.SetRotation(Quaternion::Euler(0.0f, 0.0f, Degrees(d->angle)));
        }
        b->writtenAngle = d->angle;
    }
    Deliver();
}

// A call made from inside a hook returns at once; the outer loop keeps going until the solver has
// no events left, and so picks up what the hooks caused. Both colliders are looked up afresh for
// each event, since an earlier hook may have removed one.
void PhysicsWorld::Deliver() {
    if (delivering) { return; }
    delivering = true;
    while (space.HasEvents()) {
        for (const Solver::Event& e : space.TakeEvents()) {
            Collider* a = Live(e.userA);
            Collider* b = Live(e.userB);
            if (!a || !b) { continue; }
            switch (e.kind) {
            case Solver::EventKind::TriggerEnter:
            case Solver::EventKind::TriggerStay:
            case Solver::EventKind::TriggerExit:
                DeliverTrigger(e, *a, *b);
                // The first side's hooks may have removed either collider, so both are checked
                // again before the other side hears of it.
                if (Live(e.userA) && Live(e.userB)) { DeliverTrigger(e, *b, *a); }
                break;
            case Solver::EventKind::CollisionEnter:
            case Solver::EventKind::CollisionExit:
                DeliverCollision(e, *a, *b, false);
                if (Live(e.userA) && Live(e.userB)) { DeliverCollision(e, *b, *a, true); }
                break;
            }
        }
    }
    delivering = false;
}

void PhysicsWorld::DeliverTrigger(const Solver::Event& e, Collider& self, Collider& other) {
    const char* hook = e.kind == Solver::EventKind::TriggerEnter  ? "OnTriggerEnter"
                       : e.kind == Solver::EventKind::TriggerStay ? "OnTriggerStay"
                                                                  : "OnTriggerExit";
    ForEachReceiver(self, hook, [&](PhysicsListener& l) {
        switch (e.kind) {
        case Solver::EventKind::TriggerEnter: l.OnTriggerEnter(other); break;
        case Solver::EventKind::TriggerStay: l.OnTriggerStay(other); break;
        default: l.OnTriggerExit(other); break;
        }
    });
}

// The event's normal and relative velocity are given from a's side, so b receives them negated: a
// normal of (0, 1) for a becomes (0, -1) for b. The point is the same for both.
void PhysicsWorld::DeliverCollision(const Solver::Event& e, Collider& self, Collider& other, bool flip) {
    Collision c;
    c.collider = &other;
    c.rigidbody = other.AttachedRigidbody();
    c.gameObject = &other.Object();
    c.point = ToScene(e.point);
    c.normal = ToScene(flip ? -e.normal : e.normal);
    c.relativeVelocity = ToScene(flip ? -e.relativeVelocity : e.relativeVelocity);
    const bool enter = e.kind == Solver::EventKind::CollisionEnter;
    ForEachReceiver(self, enter ? "OnCollisionEnter" : "OnCollisionExit", [&](PhysicsListener& l) {
        if (enter) {
            l.OnCollisionEnter(c);
        } else {
            l.OnCollisionExit(c);
        }
    });
}

void PhysicsWorld::DeliverControllerHits(CharacterController& cc, const std::vector<Solver::ControllerHit>& hits) {
    for (const Solver::ControllerHit& h : hits) {
        Collider* other = Live(h.user);
        // A hook for an earlier hit may have removed the controller too. Its address is only
        // looked up in the set here, before anything reads from it.
        if (!other || !live.count(&cc)) { continue; }
        ControllerColliderHit hit;
        hit.controller = &cc;
        hit.collider = other;
        hit.gameObject = &other->Object();
        hit.point = ToScene(h.point);
        hit.normal = ToScene(h.normal);
        hit.moveDirection = ToScene(h.moveDirection);
        hit.moveLength = static_cast<float>(h.moveLength);
        // Only the controller's own object is told, not the object touched.
        ForEachListener(cc.Object(), "OnControllerColliderHit",
                        [&](PhysicsListener& l) { l.OnControllerColliderHit(hit); });
    }
}

Vector3 Physics::Gravity() { return ToScene(PhysicsWorld::Get().space.gravity); }
// Only x and y are kept; the z part is dropped.
void Physics::SetGravity(Vector3 g) { PhysicsWorld::Get().space.gravity = ToPlane(g); }
bool Physics::QueriesHitTriggers() { return PhysicsWorld::Get().space.queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool hit) { PhysicsWorld::Get().space.queriesHitTriggers = hit; }

// A layer outside the range is logged and changes nothing. The solver stores whether layers
// collide, hence the inverted flag.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || b < 0 || a >= Layers::COUNT || b >= Layers::COUNT) {
        Log::Error("IgnoreLayerCollision: layers must be between 0 and " + std::to_string(Layers::COUNT - 1));
        return;
    }
    PhysicsWorld::Get().space.SetLayerCollision(a, b, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) { return !PhysicsWorld::Get().space.LayersCollide(a, b); }

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b || a == b) {
        Log::Warning("IgnoreCollision needs two different colliders");
        return;
    }
    PhysicsWorld::Get().SetIgnore(*a, *b, ignore);
}

// The queue is asked first, because a waiting pair has not reached the solver yet. Null colliders
// count as not ignored.
bool Physics::GetIgnoreCollision(Collider* a, Collider* b) {
    if (!a || !b) { return false; }
    const PhysicsWorld& w = PhysicsWorld::Get();
    for (const PhysicsWorld::PendingIgnore& p : w.pending) {
        if ((p.a == a && p.b == b) || (p.a == b && p.b == a)) { return p.ignore; }
    }
    return w.space.IsIgnored(a->SolverId(), b->SolverId());
}

namespace {
// Keeps the solver's order but skips hits whose collider is no longer registered, so the result
// can be shorter than the input.
std::vector<RaycastHit> Convert(const PhysicsWorld& w, const std::vector<Solver::QueryHit>& hits) {
    std::vector<RaycastHit> out;
    out.reserve(hits.size());
    for (const Solver::QueryHit& h : hits) {
        if (Collider* c = w.ColliderOf(h.collider)) {
            out.push_back(RaycastHit{c, ToScene(h.point), ToScene(h.normal), static_cast<float>(h.distance)});
        }
    }
    return out;
}

// Also reports a miss when the one hit is dropped in conversion. On a miss out keeps its old
// contents, and it may be null when only the answer matters.
bool First(const PhysicsWorld& w, const std::optional<Solver::QueryHit>& hit, RaycastHit* out) {
    if (!hit) { return false; }
    const std::vector<RaycastHit> converted = Convert(w, {*hit});
    if (converted.empty()) { return false; }
    if (out) { *out = converted.front(); }
    return true;
}

std::vector<Collider*> Colliders(const PhysicsWorld& w, const std::vector<Solver::ColliderId>& ids) {
    std::vector<Collider*> out;
    out.reserve(ids.size());
    for (Solver::ColliderId id : ids) {
        if (Collider* c = w.ColliderOf(id)) { out.push_back(c); }
    }
    return out;
}
} // namespace

// Sees the poses of the last sync or step, as do the other queries below. A transform moved since
// then counts only after SyncTransforms. The z parts of origin and direction are ignored.
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
    const PhysicsWorld& w = PhysicsWorld::Get();
    return First(
        w, w.space.Raycast(ToPlane(origin), ToPlane(direction), Distance(maxDistance), Filter(layerMask, triggers)),
        hit);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                                            QueryTriggerInteraction triggers) {
    const PhysicsWorld& w = PhysicsWorld::Get();
    return Convert(
        w, w.space.RaycastAll(ToPlane(origin), ToPlane(direction), Distance(maxDistance), Filter(layerMask, triggers)));
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit* hit, float maxDistance,
                         uint32_t layerMask, QueryTriggerInteraction triggers) {
    const PhysicsWorld& w = PhysicsWorld::Get();
    return First(w,
                 w.space.SphereCast(ToPlane(origin), radius, ToPlane(direction), Distance(maxDistance),
                                    Filter(layerMask, triggers)),
                 hit);
}

std::vector<RaycastHit> Physics::SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                               uint32_t layerMask, QueryTriggerInteraction triggers) {
    const PhysicsWorld& w = PhysicsWorld::Get();
    return Convert(w, w.space.SphereCastAll(ToPlane(origin), radius, ToPlane(direction), Distance(maxDistance),
                                            Filter(layerMask, triggers)));
}

// The box is a rectangle in the plane: the z half-extent is dropped and the orientation is reduced
// to a single angle.
bool Physics::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit* hit, Quaternion orientation,
                      float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
    const PhysicsWorld& w = PhysicsWorld::Get();
    return First(w,
                 w.space.BoxCast(ToPlane(center), ToPlane(halfExtents), AngleOf(orientation), ToPlane(direction),
                                 Distance(maxDistance), Filter(layerMask, triggers)),
                 hit);
}

std::vector<RaycastHit> Physics::BoxCastAll(Vector3 center, Vector3 halfExtents, Vector3 direction,
                                            Quaternion orientation, float maxDistance, uint32_t layerMask,
                                            QueryTriggerInteraction triggers) {
    const PhysicsWorld& w = PhysicsWorld::Get();
    return Convert(w, w.space.BoxCastAll(ToPlane(center), ToPlane(halfExtents), AngleOf(orientation),
                                         ToPlane(direction), Distance(maxDistance), Filter(layerMask, triggers)));
}

// Returns just the colliders, without contact points or normals; an empty list means nothing was
// found.
std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
    const PhysicsWorld& w = PhysicsWorld::Get();
    return Colliders(w, w.space.OverlapSphere(ToPlane(position), radius, Filter(layerMask, triggers)));
}

std::vector<Collider*> Physics::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation,
                                           uint32_t layerMask, QueryTriggerInteraction triggers) {
    const PhysicsWorld& w = PhysicsWorld::Get();
    return Colliders(w, w.space.OverlapBox(ToPlane(center), ToPlane(halfExtents), AngleOf(orientation),
                                           Filter(layerMask, triggers)));
}

// Lets queries see transforms changed since the last step. It neither advances the simulation nor
// delivers events.
void Physics::SyncTransforms() { PhysicsWorld::Get().SyncTransforms(); }

} // namespace Engine
