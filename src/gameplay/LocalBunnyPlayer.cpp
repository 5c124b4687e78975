/*
 * Turns the local person's input into the puppy's movement, jumps, wall grip, power-up use and hit
 * reactions. OnUpdateLocalClient reads the controls into CurrentInput and passes them to
 * ProcessInput, which settles the grip first, then running and jumping, then gravity, step sounds
 * and the jump lock. Hits, attacks and letting go of a wall act through the shared ExternalForce
 * instead of PhyMovement. Camera and controls are looked up again until they are found.
 */
#include "gameplay/LocalBunnyPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "gameplay/BixAnimator.h"
#include "gameplay/BixInputSystem.h"
#include "gameplay/Cameras.h"
#include "gameplay/GameplayLinks.h"
#include "gameplay/MobileStick.h"
#include "gameplay/SoundEmitter.h"
#include "platform/anim/ParticleEmitter.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/picture/Image.h"

namespace Pups {
const Engine::MessageTable& LocalBunnyPlayer::Messages() {
    static const auto table = Engine::MessageTable::Of<LocalBunnyPlayer>(
        GameBunny::Messages(), {
                                   {"OnUpdateLocalClient", &LocalBunnyPlayer::OnUpdateLocalClient},
                                   {"OnKillSomething", &LocalBunnyPlayer::OnKillSomething},
                                   {"OnMakeAttack", &LocalBunnyPlayer::OnMakeAttack},
                               });
    return table;
}

void LocalBunnyPlayer::Create() {
    GameBunny::Create();
    // Restart runs Create again, so the camera has to be pointed at this puppy anew.
    cameraLinked = false;
    LinkSceneParts();
    // A power-up on the puppy itself takes the slot; without one, PowerUp stays as it was.
    if (auto* own = GetComponent<AbstractPowerUp>()) PowerUp = own;
    if (!AudioContainer) AudioContainer = GetComponent<PlayerAudioContainer>();
    if (!AudioSFX) AudioSFX = GetComponent<SoundEmitter>();
}

void LocalBunnyPlayer::LinkSceneParts() {
    if (!cameraLinked)
        if (auto* camera = Engine::FindObjectOfType<FollowCamera>()) {
            camera->Target = &Object();
            cameraLinked = true;
        }
    if (!InputSystem.Get()) InputSystem = Engine::FindObjectOfType<Pups::BixInputSystem>();
}

void LocalBunnyPlayer::ApplyAspect() {
    const IPlayerProfile* profile = IPlayerProfile::Registered();
    if (!profile) {
        Engine::Log::Warning("ApplyAspect: no game manager, the puppy keeps its look");
        return;
    }
    PlayerName = profile->ProfilePlayerName();
    const std::int32_t index = profile->ProfileCurrentPuppy();
    PlayerIndex = static_cast<std::uint8_t>(index);
    StartExp = profile->ProfilePuppyExp(index);
    // Name, index and experience are already taken by now, so a puppy without an animator misses
    // just the new look.
    if (!BixAnimator) return;
    if (const DatabaseCharacterInfo* look = profile->ProfilePuppyLook(index)) BixAnimator->SetCharacter(*look);
}

// A missing input system or stick counts as not touched, which also ends a wall grip in
// ProcessInput.
bool LocalBunnyPlayer::StickTouched() const {
    auto* input = InputSystem.Get();
    auto* stick = input ? input->MoveStick.Get() : nullptr;
    return stick && stick->IsTouching();
}

void LocalBunnyPlayer::OnUpdateLocalClient() {
    // The camera and the controls may join the scene after the player.
    if (!cameraLinked || !InputSystem.Get()) LinkSceneParts();
    auto* input = InputSystem.Get();
    if (!input) return;
    // Empty input still goes through ProcessInput, so gravity and the jump lock keep running while
    // the puppy may not be steered. Dropping the kept press stops it from firing once movement is
    // allowed again.
    if (DisableMove) {
        CurrentInput = {};
        jumpPressedAt.reset();
    } else {
        const Engine::Vector2 d = input->MoveDirection();
        CurrentInput = {d.x, d.y, input->JumpButton, input->ActionButton};
    }
    ProcessInput(CurrentInput);
}

PlayerState LocalBunnyPlayer::ProcessInput(PlayerInput Input) {
    const double now = Engine::Time::GameTime();
    // Without an enabled controller nothing advances, not even the jump lock, and the reported
    // velocity is zero.
    if (!CharacterController || !CharacterController->Enabled()) return {now, GetTransform().Position(), {}};

    const float dt = Engine::Time::DeltaTime();
    const Engine::Vector3 g = WorldGravity();

    if (Input.JumpButton && !jumpLockedByRoom) jumpPressedAt = now;
    // A press at 5.00 still counts at 5.10; the small tolerance absorbs rounding in the summed
    // clock.
    const bool keptPress = jumpPressedAt && now - *jumpPressedAt <= JUMP_PRESS_KEPT + 1e-6;

    if (Input.ActionButton)
        UsePowerUp();
    else
        waitActionRelease = false;

    float h = Input.InputHorizontal;
    bool skipToMove = false;
    if (CurrentPlayerState == PlayerStateEnum::Gripped) {
        PhyMovement.x = 0;
        // A grip with no vertical speed is pinned to its grip point and given a downward speed of
        // 0.4 times gravity. Once that speed is nonzero the pin no longer applies, so the puppy
        // can slide.
        if (GripPosition && PhyMovement.y == 0) {
            GetTransform().SetPosition(*GripPosition);
            PhyMovement.y = 0.4f * g.y;
        }
        // A kept press lets go of the wall only when it can jump off it.
        if (Input.JumpButton || (keptPress && jumpDisabled <= 0)) {
            // Replacing h sends the puppy the way it faces, whatever the stick says. The grip has
            // ended, so the same step goes on to the jump code below, where the jump itself is
            // made if the lock allows it.
            h = FacingLeft() ? -1.0f : 1.0f;
            PhyMovement.x = speed * h;
            StopGrip();
        } else if (now >= GripStartsAt + GRIP_TIME_IN_SEC || !StickTouched()) {
            StopGrip();
            // Cleared after StopGrip so that a push added while letting go is dropped too.
            ExternalForce = {};
        } else if (CharacterController->IsGrounded() || !GripWallBeside()) {
            // Nothing left to hold: the wall ended beside the puppy or it
            // reached the floor. It lets go without the kick off the wall
            // (there is no wall to kick from), so a held stick runs on in
            // this very step.
            const Engine::Vector2 kept = ExternalForce;
            StopGrip();
            ExternalForce = kept;
        }
        skipToMove = CurrentPlayerState == PlayerStateEnum::Gripped;
    }

    if (!skipToMove) {
        if (h != 0) {
            PhyMovement.x = h * speed;
            // While an outside force is still pushing, the stick moves the puppy but does not turn
            // it, so a knockback keeps its facing.
            if (ExternalForce.Magnitude() < 0.1f) SetFacingLeft(h < 0);
        } else {
            // At a step of 0.02 the factor is 0.6, leaving 40% each time: a speed of 5 goes 2,
            // 0.8, 0.32 and falls under STOP_SPEED on the seventh step.
            PhyMovement.x = Engine::Mathf::Lerp(PhyMovement.x, 0, dt * 30);
            // The ease never reaches zero by itself; a crawl this slow
            // would keep the run animation going for seconds.
            if (std::fabs(PhyMovement.x) < STOP_SPEED) PhyMovement.x = 0;
        }
        // This must come before the jump check: it gives back both jumps and clears the vertical
        // speed, which would otherwise wipe out a jump started in this step.
        if (CharacterController->IsGrounded()) {
            JumpCounter = 0;
            PhyMovement.y = 0;
        }
        // Counter values 0 and 1 each allow a jump, so there are two before the next landing or
        // grip.
        if ((Input.JumpButton || keptPress) && jumpDisabled <= 0 && JumpCounter <= 1) {
            jumpPressedAt.reset();
            JumpCounter += 1;
            PlayAudioJump();
            // Launch speed for a rise of jumpHeight against gravity, from v² = 2gh: height 2 with
            // gravity 25 gives 10.
            PhyMovement.y = std::sqrt(2 * jumpHeight * g.Magnitude());
            jumpDisabled += 0.2f;
            CreatePuffSmokeEffect();
        }
    }

    ApplyGravity();
    if (std::fabs(PhyMovement.x) > 0.1f) WalkSfx();
    if (jumpDisabled > 0) jumpDisabled = std::max(0.0f, jumpDisabled - dt);
    // Ten float steps of 0.02 leave a crumb of 0.2 that would hold the lock one step longer.
    if (jumpDisabled < 1e-4f) jumpDisabled = 0;
    // The room flag falls together with the timer; from then on new presses are remembered again.
    if (jumpDisabled <= 0) jumpLockedByRoom = false;
    return {now, GetTransform().Position(), CharacterController->Velocity()};
}

void LocalBunnyPlayer::DisableJumpForABit() {
    // Added to whatever lock is left, so 0.15 remaining becomes 1.15 seconds.
    jumpDisabled += 1;
    jumpLockedByRoom = true;
    jumpPressedAt.reset();
}

void LocalBunnyPlayer::UsePowerUp() {
    // One trigger per press: the latch stays set until ProcessInput sees a step with the action
    // button up.
    if (!PowerUp || waitActionRelease) return;
    waitActionRelease = true;
    PowerUp->TryTriggerPower(*this);
}

void LocalBunnyPlayer::OnStopGrip() {
    if (!StickTouched()) return;
    const float h = CurrentInput.InputHorizontal;
    const float facing = FacingLeft() ? -1.0f : 1.0f;
    // Each push goes the way the puppy faces. A stick near rest or held against the facing gets
    // 40; one held along the facing gets none, as running already carries the puppy that way. For
    // example, h = 1 while facing left adds -40, and while facing right adds nothing.
    if (std::fabs(h) <= 0.5f)
        ExternalForce.x += 40 * facing;
    else if (h > 0.5f && FacingLeft())
        ExternalForce.x -= 40;
    else if (h < -0.5f && !FacingLeft())
        ExternalForce.x += 40;
}

void LocalBunnyPlayer::OnStartGrip() {
    JumpCounter = 0;
    if (AudioContainer) PlaySfx(AudioContainer->OnGrip);
}

void LocalBunnyPlayer::PlaySfx(const Engine::AudioClipRef& clip) {
    if (AudioSFX) AudioSFX->PlayOneShot(clip);
}

void LocalBunnyPlayer::PlayAudioJump() {
    if (AudioContainer) PlaySfx(AudioContainer->OnJump);
}

void LocalBunnyPlayer::WalkSfx() {
    if (!AudioContainer || !AudioContainer->StepLoop) return;
    const double now = Engine::Time::GameTime();
    // Starting again at 90% of the clip overlaps its end and leaves no gap: a one-second loop is
    // replayed after 0.9 seconds.
    if (now - stepLoopSound >= 0.9 * AudioContainer->StepLoop->Length() && CharacterController &&
        CharacterController->IsGrounded() && CurrentPlayerState == PlayerStateEnum::OnTheGround) {
        PlaySfx(AudioContainer->StepLoop);
        stepLoopSound = now;
    }
}

std::int32_t LocalBunnyPlayer::OnHit(Engine::GameObject* Sender, std::int32_t DamageAmount) {
    // Zero or negative amounts go back unchanged with no reaction; a hit while not hittable
    // returns 0.
    if (DamageAmount <= 0) return DamageAmount;
    if (!IsHittable()) return 0;
    if (AudioContainer) {
        std::string name = Sender ? Sender->Name() : std::string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The name was lowercased, so the match ignores case. No sender means an empty name and
        // the default sound.
        PlaySfx(name.find("ascia") != std::string::npos ? AudioContainer->OnHitBySlash : AudioContainer->OnHitDefault);
    }
    HitAnimation();
    InvicibileUntil = Engine::Time::GameTime() + 3;
    StartCoroutine(ScreenHitAnimation());
    return DamageAmount;
}

void LocalBunnyPlayer::HitAnimation() {
    if (BixAnimator) BixAnimator->BlinkFor(0.5f);
    const Engine::Vector2 back = FacingLeft() ? Engine::Vector2{1, 0} : Engine::Vector2{-1, 0};
    // Up and away from the facing side: a puppy facing left gets (50, 50) added.
    ExternalForce += (back + Engine::Vector2::Up()) * 50;
    if (BloodHit) BloodHit->Emit(Engine::Random::Range(10, 30));
}

Engine::Task LocalBunnyPlayer::ScreenHitAnimation() {
    // A second hit during the fade does not start another one, so two coroutines do not fight over
    // the same tint.
    if (isFlashing) co_return;
    isFlashing = true;
    Engine::GameObject* found = Engine::GameObject::Find("FlashBlood");
    Engine::Image* image = found ? found->GetComponent<Engine::Image>() : nullptr;
    if (!image) {
        isFlashing = false;
        co_return;
    }
    // The image may be destroyed between frames, so it is looked up through the handle after every
    // wait.
    Engine::Handle<Engine::Image> flash = image;
    float t = 1;
    Engine::Color color = Engine::Color::White();
    while (t > 0) {
        auto* img = flash.Get();
        if (!img) break;
        color.a = t;
        img->Object().SetActive(color.a > 0);
        img->Tint = color;
        t -= Engine::Time::DeltaTime();
        co_await Engine::EndOfFrame();
    }
    // The loop ends without drawing the last value of t, so the remaining faint tint is cleared
    // here.
    if (auto* img = flash.Get()) img->Tint.a = 0;
    isFlashing = false;
}

void LocalBunnyPlayer::OnMakeAttack(AttackDefinition Attack) {
    // Sets the upward force instead of adding to it, so attacks in quick succession do not pile
    // up.
    if (Attack.AttackType == AttackDefinitionEnum::Physical)
        ExternalForce.y = std::sqrt(jumpHeight * 10 * WorldGravity().Magnitude());
}

void LocalBunnyPlayer::OnKillSomething(Engine::GameObject*) { GainedExp += 1; }

void LocalBunnyPlayer::Explode() {
    GameBunny::Explode();
    // Read after the base explosion has run; the sound plays from the emitter on those particles,
    // not from the puppy's own.
    if (auto* particles = latestExplosionTransform.Get())
        if (auto* sound = particles->GetComponent<SoundEmitter>())
            if (AudioContainer) sound->PlayOneShot(AudioContainer->OnKilled);
}

void LocalBunnyPlayer::OnControllerColliderHit(const Engine::ControllerColliderHit& hit) {
    GameBunny::OnControllerColliderHit(hit);
    if (!hit.gameObject) return;
    if (auto* receiver = hit.gameObject->GetComponent<IPlayerContactReceiver>()) receiver->OnPlayerControllerHit(*this);
}
} // namespace Pups

namespace Pups {
void LocalBunnyPlayer::OnTriggerEnter(Engine::Collider& other) {
    // Trigger volumes and solid hits end in the same receiver call, so an enemy needs one reaction
    // for both.
    if (auto* receiver = other.GetComponent<IPlayerContactReceiver>()) receiver->OnPlayerControllerHit(*this);
}
} // namespace Pups
