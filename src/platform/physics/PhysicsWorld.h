#pragma once

// The physics world of a runtime and the Physics query facade.
//
// One world serves every loaded scene: it is a service of the scene that
// outlives scene loads, so an object carried across a load keeps colliding
// with the scene it lands in. Every physics step, after all FixedUpdates, it
// reads moved transforms, steps the bodies, writes their transforms back and
// then delivers trigger and collision callbacks.

#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsListener.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Space.h"

#include <cstdint>
#include <limits>
#include <unordered_set>
#include <vector>

namespace Engine {

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

/// Every layer.
constexpr uint32_t ALL_LAYERS = 0xFFFFFFFFu;

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;

    Rigidbody* GetRigidbody() const;
    GameObject* GetGameObject() const;
    Transform* GetTransform() const;
};

class PhysicsWorld : public SceneService {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    /// The world of the running Runtime.
    static PhysicsWorld& Get();
    /// Null when no Runtime runs.
    static PhysicsWorld* TryGet();

    void FixedStep(float dt) override;
    /// Reads every collider's and body's transform now (the world does it at
    /// each step and before each Move).
    void SyncTransforms();

    Solver::Space& GetSpace() { return space; }
    const Solver::Space& GetSpace() const { return space; }

    /// The component behind a solver collider, or null.
    Collider* ColliderOf(Solver::ColliderId id) const;

private:
    friend class Collider;
    friend class CharacterController;
    friend class Rigidbody;
    friend class FixedJoint;
    friend class Physics;

    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& b);
    void Remove(Rigidbody& b);
    void Add(FixedJoint& j);
    void Remove(FixedJoint& j);
    void SyncCollider(Collider& c);
    /// The collider's solver record was switched on or off.
    void SwitchedOn(Collider& c);
    void SwitchedOff(Collider& c);
    void SyncBody(Rigidbody& b);
    void AttachToBody(Collider& c);
    /// Hands queued solver events to the listeners; re-entrant calls leave
    /// the work to the outer one.
    void Deliver();
    void DeliverTrigger(const Solver::Event& e, Collider& self, Collider& other);
    void DeliverCollision(const Solver::Event& e, Collider& self, Collider& other, bool flip);
    void DeliverControllerHits(CharacterController& cc, const std::vector<Solver::ControllerHit>& hits);
    Collider* Live(uint64_t user) const;
    /// Ignore requests for colliders not awake yet apply once both are.
    void SetIgnore(Collider& a, Collider& b, bool ignore);
    void ApplyPending(Collider& woke);
    void DropPending(const Collider& gone);

    struct PendingIgnore {
        Collider* a;
        Collider* b;
        bool ignore;
    };

    Solver::Space space;
    std::vector<PendingIgnore> pending;
    std::vector<Collider*> colliders;
    // The switched-on ones: a step reads only these (inactive rooms cost nothing).
    std::vector<Collider*> switchedOn;
    std::vector<Rigidbody*> bodies;
    std::vector<FixedJoint*> joints;
    std::unordered_set<const Collider*> live;
    bool delivering = false;
};

/// Scene queries and world settings; they act on PhysicsWorld::Get().
/// Results hold plain pointers: use them at once, keep handles across frames.
class Physics {
public:
    static constexpr float INFINITY_DISTANCE = std::numeric_limits<float>::infinity();

    /// (0, -9.81, 0) unless changed.
    static Vector3 Gravity();
    static void SetGravity(Vector3 g);
    /// Whether queries hit trigger volumes under QueryTriggerInteraction::UseGlobal (default true).
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    /// Layers a and b (0 to Layers::COUNT - 1) stop or start colliding and triggering.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    /// Sets or clears ignoring between two colliders (a CharacterController
    /// is a collider too). Kept until cleared or either is destroyed. Asked
    /// for before a collider has woken (its Awake), it applies when it wakes.
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    static bool GetIgnoreCollision(Collider* a, Collider* b);

    /// The nearest hit along the ray. Shapes the ray starts in are skipped.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit = nullptr,
                        float maxDistance = INFINITY_DISTANCE, uint32_t layerMask = ALL_LAYERS,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every hit, nearest first; shapes the ray starts in come first, at distance 0.
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = INFINITY_DISTANCE,
                                              uint32_t layerMask = ALL_LAYERS,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit* hit = nullptr,
                           float maxDistance = INFINITY_DISTANCE, uint32_t layerMask = ALL_LAYERS,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> SphereCastAll(Vector3 origin, float radius, Vector3 direction,
                                                 float maxDistance = INFINITY_DISTANCE, uint32_t layerMask = ALL_LAYERS,
                                                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit* hit = nullptr,
                        Quaternion orientation = Quaternion::Identity(), float maxDistance = INFINITY_DISTANCE,
                        uint32_t layerMask = ALL_LAYERS,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> BoxCastAll(Vector3 center, Vector3 halfExtents, Vector3 direction,
                                              Quaternion orientation = Quaternion::Identity(),
                                              float maxDistance = INFINITY_DISTANCE, uint32_t layerMask = ALL_LAYERS,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Colliders overlapping the shape, in a stable order.
    static std::vector<Collider*> OverlapSphere(Vector3 position, float radius, uint32_t layerMask = ALL_LAYERS,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents,
                                             Quaternion orientation = Quaternion::Identity(),
                                             uint32_t layerMask = ALL_LAYERS,
                                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static void SyncTransforms();
};

} // namespace Engine
