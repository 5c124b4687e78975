#pragma once

// Colliders on scene objects. The shape follows the object's transform (and
// its scale); a collider on or below an object with a Rigidbody moves with
// that body. Its layer is the object's layer.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/Space.h"

namespace Engine {

class PhysicsWorld;
class Rigidbody;

/// World-space axis-aligned box.
struct Bounds {
    Vector3 center;
    /// Half the size.
    Vector3 extents;

    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.0f; }
    bool Contains(Vector3 p) const;
    bool Intersects(const Bounds& o) const;
};

class Collider : public Component {
public:
    ~Collider() override;

    bool IsTrigger() const { return isTrigger; }
    void SetTrigger(bool trigger);
    /// Shape centre in the object's local frame.
    Vector3 Center() const { return center; }
    void SetCenter(Vector3 c);

    /// World bounds as of the last physics update of this collider.
    Bounds GetBounds() const;
    /// The body this collider moves with, or null.
    Rigidbody* AttachedRigidbody() const;
    /// Whether the collider currently takes part in collisions, triggers and
    /// queries (enabled, on an active object, registered).
    bool IsLive() const;

    Solver::ColliderId SolverId() const { return id; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// The shape in the object's frame with the object's world scale applied.
    virtual Solver::ShapeDesc MakeShape(Vector3 scale) const = 0;
    /// Half depth along z, for bounds.
    virtual float DepthExtent(Vector3 scale) const = 0;
    /// Subclasses call this when a size field changes.
    virtual void ShapeChanged();
    virtual void Register(PhysicsWorld& world);
    virtual void Unregister(PhysicsWorld& world);

    Solver::ColliderId id;
    PhysicsWorld* world = nullptr;
    // World scale the shape was last built with.
    Vector3 lastScale{1, 1, 1};
    bool isController = false;

private:
    friend class PhysicsWorld;
    friend class Rigidbody;

    bool isTrigger = false;
    Vector3 center;
    Rigidbody* body = nullptr;
    size_t registryIndex = 0;
    // Its place among the switched-on colliders the world reads each step.
    size_t switchedOnIndex = NOT_SWITCHED_ON;
    static constexpr size_t NOT_SWITCHED_ON = ~size_t{0};
    // A collider on no body is posed again only when its transform moved.
    bool posed = false;
    uint32_t posedChanges = 0;
    int posedLayer = 0;
    // Ignore requests made before this collider woke, kept by this world.
    PhysicsWorld* pendingWorld = nullptr;
};

class BoxCollider : public Collider {
public:
    Vector3 Size() const { return size; }
    void SetSize(Vector3 s);

protected:
    Solver::ShapeDesc MakeShape(Vector3 scale) const override;
    float DepthExtent(Vector3 scale) const override;

private:
    Vector3 size{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    float Radius() const { return radius; }
    void SetRadius(float r);

protected:
    Solver::ShapeDesc MakeShape(Vector3 scale) const override;
    float DepthExtent(Vector3 scale) const override;

private:
    float radius = 0.5f;
};

/// Stands along the object's local y axis.
class CapsuleCollider : public Collider {
public:
    float Radius() const { return radius; }
    void SetRadius(float r);
    /// Full height, end caps included.
    float Height() const { return height; }
    void SetHeight(float h);

protected:
    Solver::ShapeDesc MakeShape(Vector3 scale) const override;
    float DepthExtent(Vector3 scale) const override;

private:
    float radius = 0.5f;
    float height = 2.0f;
};

} // namespace Engine
