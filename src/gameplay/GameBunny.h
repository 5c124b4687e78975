#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gameplay/GameBasePlayer.h"
#include "platform/core/Event.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Templates.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsListener.h"

namespace Pups {
class AbstractPowerUp;
class BixAnimator;

enum class PlayerStateEnum : std::int32_t {
    OnTheGround = 0,
    Rising = 1,
    Falling = 2,
    Gripped = 3,
};

const char* ToString(PlayerStateEnum state);

/// What the actor is told to do in one step.
struct PlayerInput {
    float InputHorizontal = 0;
    float InputVertical = 0;
    bool JumpButton = false;
    bool ActionButton = false;
};

/// Where an actor was, and how fast it went, at a moment of the game clock.
struct PlayerState {
    double Timestamp = 0;
    Engine::Vector3 Position;
    Engine::Vector3 Velocity;
};

/// Every living actor: gravity-and-slide motion on a character controller,
/// the four motion states, wall grip, safe areas and the death explosion.
class GameBunny : public GameBasePlayer, public Engine::PhysicsListener {
public:
    /// An actor that walked into an interactive object's volume.
    struct TriggerDefinition {
        GameBunny* Sender = nullptr;
        Engine::Collider* Collider = nullptr;
    };

    // The attack record belongs to every actor; the base's damage protocol needs it first.
    using AttackDefinition = Pups::AttackDefinition;
    using AttackDefinitionEnum = Pups::AttackDefinitionEnum;

    static constexpr int INCIVIBLE_TIMER = 2;
    static constexpr int GRIP_TIME_IN_SEC = 999;

    Engine::Event<> OnExplosion;
    Engine::CharacterController* CharacterController = nullptr;
    AbstractPowerUp* PowerUp = nullptr;
    std::int32_t GoldenApple = 0;
    std::int32_t Apple = 0;
    std::int32_t GainedExp = 0;
    std::int32_t StartExp = 0;
    bool CanGrip = false;
    double InvicibileUntil = 0;
    float InvicibileFor = 3;
    Engine::Prefab explosionParticlesPrefab;
    Engine::Prefab SkullPrefab;
    Engine::Prefab SmokePrefab;
    Pups::BixAnimator* BixAnimator = nullptr;
    float GravityMul = 4;
    Engine::Handle<Engine::GameObject> latestExplosionTransform;
    Engine::BoxCollider* FootCollider = nullptr;
    Engine::Collider* HeadCollider = nullptr;
    Engine::Vector2 PhyMovement;
    Engine::Vector2 ExternalForce;
    bool IsGrounded = false;
    float speed = 5;
    float jumpHeight = 50;
    float dashPower = 10;
    float slideFriction = 0.3f;
    /// Terminal fall speed, units per second: about the speed of a jump's
    /// take-off (31 units per second), so a long drop reads like a jump run
    /// backwards and the camera can keep up with it.
    float MaxFallSpeed = 32;
    Engine::Vector3 groundHitNormal;
    PlayerStateEnum CurrentPlayerState = PlayerStateEnum::OnTheGround;
    std::optional<Engine::Vector3> GripPosition;
    /// The side of the held wall (0: left, 1: right); only read while gripped.
    std::uint8_t GripDirection = 0;
    double GripStartsAt = 0;
    double GripCooldownUntil = 0;
    /// The safe areas the actor is inside; one that is destroyed no longer counts.
    std::vector<Engine::Handle<Engine::GameObject>> safeAreas;

    static const Engine::MessageTable& Messages();

    void WarpTo(Engine::Vector3 position);
    void ClearMovement(bool forcesToo);
    void StopGrip();
    void AddExternalForce(Engine::Vector2 Force);
    void SmallJump();
    bool EnterSafeArea(Engine::GameObject* area);
    bool ExitSafeArea(Engine::GameObject* area);
    bool InsideSafeArea() const;
    virtual bool IsHittable() const;
    bool IsDead() const;
    virtual void SetPowerUp(AbstractPowerUp* powerUp);
    void Respawn(float RespawnInSec, double InvincibleUntil);
    void CompleteRespawn();

    /// Grips (Direction 0: wall on the left, 1: on the right) or, with any
    /// other value, lets go.
    void GripToPoint(Engine::Vector3 Position, std::uint8_t Direction, bool IsACK);

    /// Whether a grippable wall still lies against the straight side of the
    /// body on the side of the grip. False once the puppy has slid past the
    /// wall's last tile or the wall has ended beside it.
    bool GripWallBeside() const;

    /// The gravity-and-slide move of one physics step.
    void ApplyGravity();

    virtual void Explode();
    virtual void PlayAudioJump() {}
    virtual void ApplyAspect() = 0;
    virtual void Landed() {}
    virtual void CreatePuffSmokeEffect();
    virtual void OnStopGrip() {}
    virtual void OnStartGrip() {}
    virtual void OnMakeAttack(AttackDefinition Attack) { (void)Attack; }

    void Killed(Engine::GameObject* Sender) override;
    void UpdateAnimation() override;

    /// Mirrors the actor: true faces left.
    void SetFacingLeft(bool left);
    bool FacingLeft() const;

    /// Gravity of the physics world.
    static Engine::Vector3 WorldGravity();

protected:
    /// The creation logic; Restart runs it again.
    void Awake() override;
    virtual void Create();
    /// The contact hook: runs for every contact of a controller move.
    void OnControllerColliderHit(const Engine::ControllerColliderHit& hit) override;

    Engine::Vector3 Position() const;
    /// Where a contact of the controller first touched, for the grip test.
    Engine::Vector3 LeadingContactPoint(const Engine::ControllerColliderHit& hit) const;
    /// A dungeon wall tile that can be gripped.
    static bool IsGrippableWall(const Engine::GameObject* object);
    void SetRenderersEnabled(bool enabled);
};
} // namespace Pups
