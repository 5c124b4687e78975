#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "gameplay/DatabaseCharacterInfo.h"
#include "gameplay/GameBunny.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/picture/SpriteRenderer.h"

namespace Pups {
enum class AnimationEnum : std::int32_t {
    Stand = 0,
    Run = 1,
    Jump = 2,
    Fall = 3,
    Wall = 4,
    DeathByJump = 5,
    DeathByTrap = 6,
    Rage = 7,
    Attack = 8,
    Reloading = 9,
};

/// Plays an actor's body and head sprites in step, frame by frame, from a
/// character definition, and blinks or fades them while it is hurt.
class BixAnimator : public Engine::Component {
public:
    double InvicibileUntil = 0;
    std::int32_t Health = 0;
    double BlinksUntil = 0;
    float blinksTimer = 0;
    std::shared_ptr<const DatabaseCharacterInfo> Head;
    std::shared_ptr<const DatabaseCharacterInfo> Body;
    Engine::Handle<Engine::GameObject> BodyTransform;
    Engine::Handle<Engine::GameObject> HeadTransform;
    bool IsEvilMode = false;
    bool IsFlying = false;
    std::int32_t Frame = 0;
    float AnimationSpeed = 4;
    AnimationEnum CurrentAnimation = AnimationEnum::Stand;
    bool EnableAlphaOnBlink = true;
    float spriteAlpha = 1;
    /// How far both sprites stand from where the scene placed them, facing
    /// right (mirrored facing left): the actor's collider is much narrower
    /// than its picture, so the picture moves to meet the walls it touches,
    /// the nose the wall ahead, the back the wall it slides down.
    float ShiftAhead = 0;
    float ShiftOnWall = 0;

    /// A shared copy of the character for both head and body.
    void SetCharacter(const DatabaseCharacterInfo& character);

    void SetAnimationParams(std::int32_t Health, double InvicibileUntil, Engine::Vector3 SpeedVector,
                            PlayerStateEnum PlayerState);
    void SetFlipX(bool v);
    bool GetFlipX() const;
    void DisableRenderer();
    void EnableRenderer();
    bool IsSpriteEnabled() const;
    void BlinkFor(float seconds);
    bool IsBlinking() const;

    const std::optional<AnimationEnum>& OverrideHeadAnimation() const { return overrideHeadAnimation; }
    /// Attack restarts the frame counter; no value ends the override.
    void SetOverrideHeadAnimation(std::optional<AnimationEnum> animation);

    /// Advances the frame clock by `deltaTime` (what every rendered frame does).
    void Tick(float deltaTime);
    /// Draws body, head and colours for the current frame, then counts it.
    void DrawFrame();

    Engine::SpriteRenderer* BodyRenderer() const { return bodyRenderer.Get(); }
    Engine::SpriteRenderer* HeadRenderer() const { return headRenderer.Get(); }
    float FrameDuration() const { return _frameTimer; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void SetFrame(Engine::SpriteRenderer* renderer, const PuppySpriteSequence* sprites, bool loop);
    void DrawBody();
    void DrawHead();
    void ApplyColors();
    bool IsInvincible() const;

    Engine::Handle<Engine::SpriteRenderer> bodyRenderer;
    Engine::Handle<Engine::SpriteRenderer> headRenderer;
    std::optional<AnimationEnum> overrideHeadAnimation;
    float _frameTimer = 4.0f / 30.0f;
    float _elapsedFrameTimer = 0;
    std::optional<float> headX;
    std::optional<float> bodyX;
    bool blinkResetFarme = false;
};
} // namespace Pups
