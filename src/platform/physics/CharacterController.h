#pragma once

// The capsule that carries an actor: moved only by Move, which slides along
// whatever it meets and never passes through it, however long the motion.

#include "platform/physics/Collider.h"

#include <cstdint>

namespace Engine {

enum class CollisionFlags : uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
/// Whether any of the flags in mask is set.
constexpr bool Any(CollisionFlags flags, CollisionFlags mask) { return (flags & mask) != CollisionFlags::None; }

class CharacterController : public Collider {
public:
    ~CharacterController() override;

    /// Moves by motion (x and y collide, z is applied as given), calls
    /// OnControllerColliderHit for every contact on the way, and returns
    /// where it touched something. Does nothing while disabled.
    CollisionFlags Move(Vector3 motion);

    /// Touched ground during the last Move.
    bool IsGrounded() const;
    /// Distance travelled by the last Move over that frame's or step's length.
    Vector3 Velocity() const;
    CollisionFlags Flags() const { return flags; }

    /// When off, bodies, other controllers, triggers and queries stop
    /// seeing this controller; its own moves still collide.
    bool DetectCollisions() const { return detectCollisions; }
    void SetDetectCollisions(bool detect);

    float Radius() const { return radius; }
    void SetRadius(float r);
    /// Full height, end caps included.
    float Height() const { return height; }
    void SetHeight(float h);
    /// The gap kept to surfaces it rests against.
    float SkinWidth() const { return skinWidth; }
    void SetSkinWidth(float w);
    /// Degrees from up within which a contact counts as ground (or, upside
    /// down, as ceiling).
    float SlopeLimit() const { return slopeLimit; }
    void SetSlopeLimit(float degrees);

    Solver::ControllerId SolverController() const { return controller; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    Solver::ShapeDesc MakeShape(Vector3 scale) const override;
    float DepthExtent(Vector3 scale) const override;
    void ShapeChanged() override { PushShape(); }
    void Register(PhysicsWorld& world) override;
    void Unregister(PhysicsWorld& world) override;

private:
    friend class PhysicsWorld;

    void PushShape();

    Solver::ControllerId controller;
    float radius = 0.5f;
    float height = 2.0f;
    float skinWidth = 0.01f;
    float slopeLimit = 45.0f;
    bool detectCollisions = true;
    CollisionFlags flags = CollisionFlags::None;
    Vector3 velocity;
    // Where the last Move left the transform: the solver keeps the exact
    // position unless game code has moved the object since.
    Vector3 lastWritten;
};

} // namespace Engine
