/*
 * Gives each scene collider a counterpart in the solver's space and turns its size and world scale
 * into a solver shape. Awake registers it switched off, OnEnable and OnDisable switch it, and
 * OnDestroy takes it out again. A null id means there is no counterpart; setters then just store
 * their field, which Register reads later.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/Convert.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace Engine {

using namespace PhysicsDetail;

// Faces count as inside: with centre 0 and extents 1, a point at x = 1 is contained.
bool Bounds::Contains(Vector3 p) const {
    const Vector3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Two boxes meet only if their ranges meet on all three axes. Touching counts, so 0 to 2 and 2 to
// 3 meet.
bool Bounds::Intersects(const Bounds& o) const {
    const Vector3 a0 = Min(), a1 = Max(), b0 = o.Min(), b1 = o.Max();
    return a0.x <= b1.x && b0.x <= a1.x && a0.y <= b1.y && b0.y <= a1.y && a0.z <= b1.z && b0.z <= a1.z;
}

// A virtual call made here reaches Collider::Unregister and no override, so a subclass with its
// own removal must do it in its own destructor and leave id null.
Collider::~Collider() {
    // OnDestroy normally unregisters; this covers a collider torn down
    // without it (its object never finished waking).
    if (world && !id.IsNull()) { Unregister(*world); }
    if (pendingWorld) { pendingWorld->DropPending(*this); }
}

void Collider::SetTrigger(bool trigger) {
    isTrigger = trigger;
    if (world && !id.IsNull()) {
        world->GetSpace().SetColliderTrigger(id, trigger);
        world->Deliver();
    }
}

void Collider::SetCenter(Vector3 c) {
    center = c;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (world && !id.IsNull()) {
        world->SyncCollider(*this);
        world->GetSpace().SetColliderShape(id, MakeShape(lastScale));
    }
}

// The hull is built afresh from the current transform, so this works for an unregistered collider
// too. A unit box turned 45 degrees about z gets x and y extents of about 0.707, while z stays
// 0.5.
Bounds Collider::GetBounds() const {
    const Transform& t = GetTransform();
    const Vector3 scale = t.LossyScale();
    const Vector3 pos = t.Position();
    const Solver::Hull hull = Solver::MakeHull(MakeShape(scale), ToPlane(pos), AngleOf(t));
    const Solver::Aabb box = hull.Bounds();
    Bounds b;
    b.center = ToScene(box.Center(), pos.z + center.z * scale.z);
    b.extents = ToScene(box.HalfSize(), DepthExtent(scale));
    return b;
}

Rigidbody* Collider::AttachedRigidbody() const { return body; }

bool Collider::IsLive() const {
    return world && !id.IsNull() && world->GetSpace().ColliderEnabled(id) && IsActiveAndEnabled();
}

void Collider::Awake() {
    world = &PhysicsWorld::Get();
    Register(*world);
}

void Collider::Register(PhysicsWorld& w) {
    Solver::ColliderDesc desc;
    lastScale = GetTransform().LossyScale();
    desc.shape = MakeShape(lastScale);
    desc.layer = Object().Layer();
    desc.trigger = isTrigger;
    desc.enabled = false; // OnEnable switches it on
    desc.position = ToPlane(GetTransform().Position());
    desc.angle = AngleOf(GetTransform());
    desc.user = reinterpret_cast<uint64_t>(this);
    id = w.GetSpace().AddCollider(desc);
    posed = false;
    w.Add(*this);
    w.AttachToBody(*this);
}

void Collider::Unregister(PhysicsWorld& w) {
    w.GetSpace().RemoveCollider(id);
    // RemoveCollider needs the id, so it is cleared after that call but before Remove and Deliver,
    // from where IsLive must already answer false.
    id = {};
    body = nullptr;
    w.Remove(*this);
    w.Deliver();
}

void Collider::OnEnable() {
    if (world && !id.IsNull()) {
        world->SyncCollider(*this);
        world->GetSpace().SetColliderEnabled(id, true);
        world->SwitchedOn(*this);
    }
}

void Collider::OnDisable() {
    if (world && !id.IsNull()) {
        world->GetSpace().SetColliderEnabled(id, false);
        world->SwitchedOff(*this);
        world->Deliver();
    }
}

void Collider::OnDestroy() {
    if (world && !id.IsNull()) { Unregister(*world); }
    // With no world left, later setter calls and the destructor skip the solver.
    world = nullptr;
}

void BoxCollider::SetSize(Vector3 s) {
    size = s;
    ShapeChanged();
}

Solver::ShapeDesc BoxCollider::MakeShape(Vector3 scale) const {
    Solver::ShapeDesc s;
    s.kind = Solver::ShapeKind::Box;
    s.center = {Center().x * scale.x, Center().y * scale.y};
    // A size of 2 at scale -3 gives a half extent of 3: mirroring flips the centre offset but must
    // not make a size negative.
    s.halfExtents = {std::abs(size.x * scale.x) * 0.5, std::abs(size.y * scale.y) * 0.5};
    return s;
}

float BoxCollider::DepthExtent(Vector3 scale) const { return std::abs(size.z * scale.z) * 0.5f; }

void SphereCollider::SetRadius(float r) {
    radius = r;
    ShapeChanged();
}

Solver::ShapeDesc SphereCollider::MakeShape(Vector3 scale) const {
    Solver::ShapeDesc s;
    s.kind = Solver::ShapeKind::Sphere;
    s.center = {Center().x * scale.x, Center().y * scale.y};
    // A sphere cannot turn into an ellipse, so the largest axis decides: radius 0.5 at scale (1,
    // 2, 3) becomes 1.5. The z scale counts although the solver works in x and y.
    s.radius = std::abs(radius) * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    return s;
}

float SphereCollider::DepthExtent(Vector3 scale) const {
    return std::abs(radius) * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
}

void CapsuleCollider::SetRadius(float r) {
    radius = r;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
    height = h;
    ShapeChanged();
}

Solver::ShapeDesc CapsuleCollider::MakeShape(Vector3 scale) const {
    Solver::ShapeDesc s;
    s.kind = Solver::ShapeKind::Capsule;
    s.center = {Center().x * scale.x, Center().y * scale.y};
    s.radius = std::abs(radius) * std::max(std::abs(scale.x), std::abs(scale.z));
    // A height below twice the radius is passed on as it is; MakeHull then yields a circle of the
    // full radius.
    s.height = std::abs(height * scale.y);
    return s;
}

float CapsuleCollider::DepthExtent(Vector3 scale) const {
    return std::abs(radius) * std::max(std::abs(scale.x), std::abs(scale.z));
}

} // namespace Engine
