#pragma once

// The solver: colliders, rigid bodies, character controllers, fixed joints,
// trigger and contact tracking, and scene queries, all in the x-y plane and
// free of the scene graph. The components in this folder wrap it; tests and
// benchmarks can drive it directly.
//
// Everything here is deterministic: entries are visited in slot order and no
// result depends on a hash order or the clock.

#include "platform/core/Layers.h"
#include "platform/physics/BroadPhase.h"
#include "platform/physics/Geometry.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

namespace Engine::Solver {

/// A generational reference into the solver; zero means none.
template <class Tag> struct Handle {
    uint32_t slot = 0;
    uint32_t generation = 0;

    constexpr bool IsNull() const { return generation == 0; }
    constexpr explicit operator bool() const { return generation != 0; }
    constexpr bool operator==(const Handle&) const = default;
};

using ColliderId = Handle<struct ColliderTag>;
using BodyId = Handle<struct BodyTag>;
using ControllerId = Handle<struct ControllerTag>;
using JointId = Handle<struct JointTag>;

constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
static_assert(Layers::COUNT == std::numeric_limits<uint32_t>::digits, "a layer mask has one bit per layer");

struct ColliderDesc {
    ShapeDesc shape;
    int layer = 0;
    bool trigger = false;
    bool enabled = true;
    /// World pose when the collider stands alone.
    Vec2 position;
    double angle = 0.0;
    /// Opaque owner tag handed back in hits and events.
    uint64_t user = 0;
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

struct Body {
    Vec2 position;
    /// Radians about z.
    double angle = 0.0;
    Vec2 velocity;
    double angularVelocity = 0.0;
    double mass = 1.0;
    double linearDamping = 0.0;
    double angularDamping = 0.05;
    bool useGravity = true;
    bool kinematic = false;
    bool freezeRotation = false;
    double friction = 0.4;
    /// Off while the owner is inactive: the body neither moves nor pushes.
    bool simulated = true;
};

struct ControllerDesc {
    Vec2 position;
    /// Capsule centre relative to position.
    Vec2 center;
    double radius = 0.5;
    double height = 2.0;
    /// Gap kept between the capsule and whatever it rests against.
    double skinWidth = 0.01;
    /// Degrees; steeper contacts count as sides, not ground or ceiling.
    double slopeLimit = 45.0;
    int layer = 0;
    uint64_t user = 0;
};

enum CollisionFlags : uint8_t {
    CollidedNone = 0,
    CollidedSides = 1,
    CollidedAbove = 2,
    CollidedBelow = 4,
};

struct ControllerHit {
    ColliderId collider;
    uint64_t user = 0;
    Vec2 point;
    /// Surface normal of what was hit, pointing toward the controller.
    Vec2 normal;
    Vec2 moveDirection;
    double moveLength = 0.0;
};

struct Controller {
    ControllerDesc desc;
    bool enabled = true;
    /// When off, bodies, other controllers, triggers and queries stop seeing
    /// this controller; its own moves still collide.
    bool detectCollisions = true;
    Vec2 velocity;
    uint8_t flags = CollidedNone;
    bool grounded = false;
    ColliderId collider;
};

struct MoveResult {
    uint8_t flags = CollidedNone;
    std::vector<ControllerHit> hits;
};

enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionExit };

struct Event {
    EventKind kind = EventKind::TriggerEnter;
    ColliderId a;
    ColliderId b;
    uint64_t userA = 0;
    uint64_t userB = 0;
    /// Contact point and normal (from b toward a) for collision events.
    Vec2 point;
    Vec2 normal;
    /// Velocity of a relative to b at the contact.
    Vec2 relativeVelocity;
};

enum class TriggerQuery { UseGlobal, Ignore, Collide };

struct QueryFilter {
    uint32_t layerMask = kAllLayers;
    TriggerQuery triggers = TriggerQuery::UseGlobal;
};

struct QueryHit {
    ColliderId collider;
    uint64_t user = 0;
    Vec2 point;
    Vec2 normal;
    double distance = 0.0;
};

class Space {
public:
    explicit Space(double cellSize = 5.12);

    Vec2 gravity{0.0, -9.81};
    /// Whether queries see trigger volumes unless a filter says otherwise.
    bool queriesHitTriggers = true;
    int velocityIterations = 8;

    void SetLayerCollision(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;

    ColliderId AddCollider(const ColliderDesc& desc);
    /// Removing or disabling a collider ends its trigger and contact pairs
    /// (exit events are queued at once).
    void RemoveCollider(ColliderId id);
    bool IsValid(ColliderId id) const;
    void SetColliderEnabled(ColliderId id, bool enabled);
    bool ColliderEnabled(ColliderId id) const;
    void SetColliderTrigger(ColliderId id, bool trigger);
    bool ColliderTrigger(ColliderId id) const;
    void SetColliderLayer(ColliderId id, int layer);
    int ColliderLayer(ColliderId id) const;
    void SetColliderShape(ColliderId id, const ShapeDesc& shape);
    const ShapeDesc* ColliderShape(ColliderId id) const;
    /// World pose of a free collider, or the pose relative to its body.
    void SetColliderPose(ColliderId id, Vec2 position, double angle);
    Aabb ColliderBounds(ColliderId id) const;
    const Hull* ColliderHull(ColliderId id) const;
    uint64_t ColliderUser(ColliderId id) const;
    BodyId ColliderBody(ColliderId id) const;
    ControllerId ColliderController(ColliderId id) const;

    BodyId AddBody(const Body& body);
    /// Detaches its colliders (they stay, as free colliders where they were).
    void RemoveBody(BodyId id);
    bool IsValid(BodyId id) const;
    Body* GetBody(BodyId id);
    const Body* GetBody(BodyId id) const;
    /// Teleports; contacts and velocity are left alone.
    void SetBodyPose(BodyId id, Vec2 position, double angle);
    void AttachCollider(ColliderId collider, BodyId body, Vec2 localPosition, double localAngle);
    void DetachCollider(ColliderId collider);
    void AddForce(BodyId id, Vec2 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(BodyId id, Vec2 force, Vec2 point, ForceMode mode = ForceMode::Force);
    void AddTorque(BodyId id, double torque, ForceMode mode = ForceMode::Force);
    /// Kinematic bodies reach this pose at the end of the next step, pushing
    /// dynamic bodies on the way.
    void MoveBody(BodyId id, Vec2 position, double angle);
    Vec2 CenterOfMass(BodyId id) const;

    /// Holds body to connected (or to its place in the world when connected
    /// is null) as it stands now, until the joint is removed.
    JointId AddFixedJoint(BodyId body, BodyId connected = {});
    void RemoveJoint(JointId id);
    bool IsValid(JointId id) const;

    ControllerId AddController(const ControllerDesc& desc);
    void RemoveController(ControllerId id);
    bool IsValid(ControllerId id) const;
    Controller* GetController(ControllerId id);
    const Controller* GetController(ControllerId id) const;
    void SetControllerPosition(ControllerId id, Vec2 position);
    void SetControllerShape(ControllerId id, Vec2 center, double radius, double height);
    void SetControllerEnabled(ControllerId id, bool enabled);
    void SetControllerDetectCollisions(ControllerId id, bool detect);
    void SetControllerLayer(ControllerId id, int layer);
    /// Collide-and-slide. dt turns the travelled distance into the velocity.
    MoveResult Move(ControllerId id, Vec2 delta, double dt);

    void IgnoreCollision(ColliderId a, ColliderId b, bool ignore = true);
    bool IsIgnored(ColliderId a, ColliderId b) const;

    /// One simulation step: forces, contacts, integration, joints, then
    /// contact and trigger tracking.
    void Step(double dt);

    /// Events queued since the last TakeEvents, in the order they happened.
    std::vector<Event> TakeEvents();
    bool HasEvents() const { return !events.empty(); }

    std::optional<QueryHit> Raycast(Vec2 origin, Vec2 direction, double maxDistance, QueryFilter filter = {}) const;
    std::vector<QueryHit> RaycastAll(Vec2 origin, Vec2 direction, double maxDistance, QueryFilter filter = {}) const;
    std::optional<QueryHit> SphereCast(Vec2 origin, double radius, Vec2 direction, double maxDistance,
                                       QueryFilter filter = {}) const;
    std::vector<QueryHit> SphereCastAll(Vec2 origin, double radius, Vec2 direction, double maxDistance,
                                        QueryFilter filter = {}) const;
    std::optional<QueryHit> BoxCast(Vec2 center, Vec2 halfExtents, double angle, Vec2 direction, double maxDistance,
                                    QueryFilter filter = {}) const;
    std::vector<QueryHit> BoxCastAll(Vec2 center, Vec2 halfExtents, double angle, Vec2 direction, double maxDistance,
                                     QueryFilter filter = {}) const;
    /// Colliders overlapping the shape, in slot order.
    std::vector<ColliderId> OverlapSphere(Vec2 center, double radius, QueryFilter filter = {}) const;
    std::vector<ColliderId> OverlapBox(Vec2 center, Vec2 halfExtents, double angle, QueryFilter filter = {}) const;

    size_t ColliderCount() const;

private:
    struct ColliderRec {
        uint32_t generation = 0;
        bool alive = false;
        ShapeDesc shape;
        int layer = 0;
        bool trigger = false;
        bool enabled = true;
        uint32_t body = kNone;
        uint32_t controller = kNone;
        Vec2 position;
        double angle = 0.0;
        Hull hull;
        Aabb bounds;
        uint64_t user = 0;
        std::vector<uint32_t> ignored;
    };
    struct BodyRec {
        uint32_t generation = 0;
        bool alive = false;
        Body body;
        Vec2 force;
        double torque = 0.0;
        bool hasTarget = false;
        Vec2 targetPosition;
        double targetAngle = 0.0;
        std::vector<uint32_t> colliders;
        uint32_t joint = kNone;
        double invMass = 1.0;
        double invInertia = 1.0;
        Vec2 comLocal;
    };
    struct JointRec {
        uint32_t generation = 0;
        bool alive = false;
        uint32_t body = kNone;
        uint32_t connected = kNone;
        Vec2 localPosition;
        double localAngle = 0.0;
    };
    struct ControllerRec {
        uint32_t generation = 0;
        bool alive = false;
        Controller controller;
    };
    struct ContactPoint {
        Vec2 rA, rB;
        double separation = 0.0;
        double normalMass = 0.0;
        double tangentMass = 0.0;
        double normalImpulse = 0.0;
        double tangentImpulse = 0.0;
    };
    struct Contact {
        uint32_t colliderA = kNone;
        uint32_t colliderB = kNone;
        uint32_t bodyA = kNone;
        uint32_t bodyB = kNone;
        Manifold manifold;
        std::array<ContactPoint, 2> points{};
        double friction = 0.4;
        /// Velocity of a relative to b at the first point, before solving.
        Vec2 approach;
    };
    struct PairRecord {
        uint64_t key = 0;
        Vec2 point;
        Vec2 normal;
        Vec2 relativeVelocity;
    };

    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    static inline uint64_t PairKey(uint32_t a, uint32_t b);
    ColliderRec* Rec(ColliderId id);
    const ColliderRec* Rec(ColliderId id) const;
    ColliderId IdOf(uint32_t slot) const { return {slot, colliders[slot].generation}; }
    inline bool Active(uint32_t slot) const;
    inline bool Solid(uint32_t slot) const;
    /// On a body or a controller: only pairs with one such side report
    /// trigger events.
    inline bool Mobile(uint32_t slot) const;
    inline bool Dynamic(uint32_t bodySlot) const;
    inline bool CanCollide(uint32_t a, uint32_t b) const;
    inline bool IgnoredSlots(uint32_t a, uint32_t b) const;
    void Refresh(uint32_t slot);
    void RefreshBody(uint32_t bodySlot);
    void UpdateMass(uint32_t bodySlot);
    inline Vec2 WorldCom(const BodyRec& b) const;
    inline Vec2 VelocityAt(uint32_t bodySlot, Vec2 point) const;
    void EndPairs(uint32_t slot);
    void Emit(EventKind kind, const PairRecord& r);
    void IntegrateVelocities(double dt);
    std::vector<Contact> FindContacts(double dt) const;
    std::optional<Contact> ContactBetween(uint32_t bodySlot, uint32_t ca, uint32_t cb, double reach) const;
    void SolveContacts(std::vector<Contact>& contacts, double dt);
    void IntegratePositions(double dt);
    /// Puts each held body where its joint holds it, moving with its anchor.
    void HoldJoints();
    void TrackCollisions(const std::vector<Contact>& contacts);
    void TrackTriggers();
    bool QueryWants(uint32_t slot, const QueryFilter& filter) const;
    std::vector<QueryHit> Cast(const Hull& shape, Vec2 direction, double maxDistance, QueryFilter filter,
                               bool all) const;
    std::vector<ColliderId> Overlap(const Hull& shape, QueryFilter filter) const;
    Hull ControllerHull(const Controller& c, Vec2 position) const;
    /// Solid colliders a controller's move may meet within box (in scratch).
    const std::vector<uint32_t>& MoveCandidates(const Controller& c, const Aabb& box) const;
    Vec2 Depenetrate(const Controller& c, Vec2 pos) const;
    /// Collide-and-slide from pos along delta; returns where the move ends.
    Vec2 Slide(const Controller& c, Vec2 pos, Vec2 delta, MoveResult& result) const;
    /// The first surface a sweep along motion meets, and its collider's slot.
    std::optional<SweepHit> FirstHit(const Controller& c, Vec2 pos, Vec2 motion, uint32_t& slot) const;

    std::array<uint32_t, Layers::COUNT> layerMatrix{};
    BroadPhase grid;
    std::vector<ColliderRec> colliders;
    std::vector<uint32_t> freeColliders;
    std::vector<BodyRec> bodies;
    std::vector<uint32_t> freeBodies;
    std::vector<JointRec> joints;
    std::vector<uint32_t> freeJoints;
    std::vector<ControllerRec> controllers;
    std::vector<uint32_t> freeControllers;
    std::unordered_set<uint64_t> ignoredPairs;
    std::vector<PairRecord> triggerPairs;
    // Slots of the trigger volumes, so tracking them does not walk every collider.
    std::vector<uint32_t> triggerSlots;
    std::vector<PairRecord> contactPairs;
    std::vector<Event> events;
    mutable std::vector<uint32_t> scratch;
};

} // namespace Engine::Solver
