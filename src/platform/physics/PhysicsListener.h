#pragma once

// Contact callbacks. A component that wants them derives from PhysicsListener
// as well as from Component and overrides the hooks it needs:
//
//     class Spikes : public Engine::Component, public Engine::PhysicsListener {
//         void OnTriggerEnter(Engine::Collider& other) override { ... }
//     };
//
// Trigger and collision hooks run on every listener of both objects in the
// pair (and of the object holding the Rigidbody a collider moves with), in
// component order, after the physics step; disabled components hear them too
// so they can wake up on a contact, inactive objects do not. The controller
// hook runs on the controller's own object right after each Move.

#include "platform/core/Math.h"

namespace Engine {

class CharacterController;
class Collider;
class GameObject;
class Rigidbody;

struct Collision {
    /// The other collider.
    Collider* collider = nullptr;
    /// The other side's body, or null.
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Vector3 point;
    /// Points from the other collider toward the receiving one.
    Vector3 normal;
    /// Velocity of the receiver relative to the other side at the contact.
    Vector3 relativeVelocity;
};

struct ControllerColliderHit {
    CharacterController* controller = nullptr;
    /// The collider touched.
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    /// On the touched collider's surface.
    Vector3 point;
    /// Surface normal there, pointing toward the controller.
    Vector3 normal;
    Vector3 moveDirection;
    float moveLength = 0.0f;
};

class PhysicsListener {
public:
    virtual ~PhysicsListener() = default;

    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    /// Every physics step after the enter step while the two still overlap.
    virtual void OnTriggerStay(Collider& other) { (void)other; }
    /// Also when either side is disabled, deactivated or destroyed.
    virtual void OnTriggerExit(Collider& other) { (void)other; }
    virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
    virtual void OnCollisionExit(const Collision& collision) { (void)collision; }
    virtual void OnControllerColliderHit(const ControllerColliderHit& hit) { (void)hit; }
};

} // namespace Engine
