#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "gameplay/GameBunny.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Handle.h"
#include "platform/core/Task.h"

namespace Engine {
class ParticleEmitter;
}

namespace Pups {
class BixInputSystem;

/// The player's six sounds.
class PlayerAudioContainer : public Engine::Component {
public:
    Engine::AudioClipRef OnHitBySlash, OnHitDefault, OnJump, OnKilled, StepLoop, OnGrip;
};

/// The puppy the person at the screen steers.
class LocalBunnyPlayer : public GameBunny {
public:
    std::set<std::int32_t> UnlockedPuppies;
    PlayerAudioContainer* AudioContainer = nullptr;
    bool DisableMove = false;
    bool HasDoorKey = false;
    Engine::Handle<Pups::BixInputSystem> InputSystem;
    PlayerInput CurrentInput;
    std::uint8_t PlayerIndex = 0;
    float jumpDisabled = 0;
    std::int32_t JumpCounter = 0;
    double stepLoopSound = -1e9;
    bool waitActionRelease = false;
    bool isFlashing = false;
    Engine::ParticleEmitter* BloodHit = nullptr;

    /// Below this horizontal speed (units per second) a puppy with the stick
    /// at rest stands still.
    static constexpr float STOP_SPEED = 0.01f;
    /// Seconds a jump press that came too early (in the lock after a jump, or
    /// in the air with both jumps used) waits for the jump to become possible.
    static constexpr float JUMP_PRESS_KEPT = 0.1f;

    static const Engine::MessageTable& Messages();

    void ApplyAspect() override;
    void Restart() { Create(); }
    /// The lock on entering a room; a press made before or during it is not
    /// kept for its end.
    void DisableJumpForABit();

    /// The movement step of one physics step.
    PlayerState ProcessInput(PlayerInput Input);
    void OnUpdateLocalClient();
    void OnKillSomething(Engine::GameObject* victim);
    void OnMakeAttack(AttackDefinition Attack) override;

    std::int32_t OnHit(Engine::GameObject* Sender, std::int32_t DamageAmount) override;
    void Explode() override;
    void PlayAudioJump() override;
    void OnStartGrip() override;
    void OnStopGrip() override;
    void UsePowerUp();
    void WalkSfx();

protected:
    void Create() override;
    void OnControllerColliderHit(const Engine::ControllerColliderHit& hit) override;
    /// A volume that stands for an enemy (a body part) meets the player as its body would.
    void OnTriggerEnter(Engine::Collider& other) override;

private:
    void LinkSceneParts();
    void HitAnimation();
    Engine::Task ScreenHitAnimation();
    bool StickTouched() const;
    void PlaySfx(const Engine::AudioClipRef& clip);

    bool cameraLinked = false;
    /// Game-clock time of a jump press still waiting to be taken.
    std::optional<double> jumpPressedAt;
    bool jumpLockedByRoom = false;
};
} // namespace Pups
