/*
 * Turns an actor's state into body and head pictures. SetAnimationParams picks the pose and places
 * the sprites, while Tick gathers time and calls DrawFrame whenever a picture is due. Body and
 * head share the single counter Frame, so whatever resets it restarts both. The facing is read
 * back from the body's renderer, so SetFlipX should come before SetAnimationParams for the
 * placement to match it.
 */
#include "gameplay/BixAnimator.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace Pups {
namespace {
// The returned pointer reaches into the given state, so it is valid only as long as that character
// is.
const PuppySpriteSequence* BodyList(const CharacterAnimState& s, AnimationEnum a) {
    switch (a) {
    case AnimationEnum::Stand: return &s.Stand;
    case AnimationEnum::Run: return &s.Run;
    case AnimationEnum::Jump: return &s.Jump;
    case AnimationEnum::Fall: return &s.Fall;
    case AnimationEnum::Wall: return &s.Wall;
    case AnimationEnum::DeathByJump: return &s.DeathByJump;
    case AnimationEnum::DeathByTrap: return &s.DeathByTrap;
    default: return nullptr; // the body keeps its pose while the head rages or shoots
    }
}
} // namespace

void BixAnimator::SetCharacter(const DatabaseCharacterInfo& character) {
    // Later edits to the caller's character do not show here; call again to pass them on.
    auto shared = std::make_shared<const DatabaseCharacterInfo>(character);
    Head = shared;
    Body = shared;
}

void BixAnimator::Awake() {
    if (auto* body = BodyTransform.Get()) bodyRenderer = body->GetComponent<Engine::SpriteRenderer>();
    if (auto* head = HeadTransform.Get()) headRenderer = head->GetComponent<Engine::SpriteRenderer>();
    // Zero or less would make a picture due on every Tick.
    if (AnimationSpeed <= 0) {
        Engine::Log::Error("BixAnimator: AnimationSpeed must be above 0 on " + Name());
        AnimationSpeed = 4;
    }
    // A higher speed value plays slower: 4 gives 4 / 30, about 0.133 seconds a picture. It is
    // worked out only here, so changing AnimationSpeed afterwards has no effect.
    _frameTimer = AnimationSpeed / 30.0f;
}

// Shows the first picture at once instead of after a full frame duration.
void BixAnimator::Start() { DrawFrame(); }

void BixAnimator::Update() { Tick(Engine::Time::DeltaTime()); }

void BixAnimator::Tick(float deltaTime) {
    _elapsedFrameTimer += deltaTime;
    // With 0.133 seconds a picture and ticks of 0.05, the third tick (0.15) draws and the extra
    // 0.017 is lost.
    if (_elapsedFrameTimer >= _frameTimer) {
        // Surplus time is dropped: a long frame still shows one new picture.
        _elapsedFrameTimer = 0;
        DrawFrame();
    }
}

void BixAnimator::DrawFrame() {
    DrawBody();
    DrawHead();
    ApplyColors();
    // Counted last, so body and head are drawn from the same Frame.
    ++Frame;
}

void BixAnimator::SetAnimationParams(std::int32_t health, double invincibleUntil, Engine::Vector3 SpeedVector,
                                     PlayerStateEnum PlayerState) {
    Health = health;
    InvicibileUntil = invincibleUntil;
    const float shift = PlayerState == PlayerStateEnum::Gripped ? ShiftOnWall : ShiftAhead;
    auto place = [&](Engine::GameObject* part, std::optional<float>& restX) {
        if (!part) return;
        // The resting place is taken once, before the first shift is written; reading it on later
        // calls would add the shift again and again. With rest 0.1 and shift 0.2 the part stands
        // at 0.3 facing right and -0.3 facing left.
        if (!restX) restX = part->transform.LocalPosition().x;
        Engine::Vector3 p = part->transform.LocalPosition();
        p.x = GetFlipX() ? -(*restX + shift) : *restX + shift;
        part->transform.SetLocalPosition(p);
    };
    place(HeadTransform.Get(), headX);
    place(BodyTransform.Get(), bodyX);
    switch (PlayerState) {
    case PlayerStateEnum::OnTheGround:
        CurrentAnimation = SpeedVector.Magnitude() != 0 ? AnimationEnum::Run : AnimationEnum::Stand;
        break;
    case PlayerStateEnum::Rising: CurrentAnimation = AnimationEnum::Jump; break;
    case PlayerStateEnum::Falling: CurrentAnimation = AnimationEnum::Fall; break;
    case PlayerStateEnum::Gripped: CurrentAnimation = AnimationEnum::Wall; break;
    }
    // Blinking overrides the pose chosen above. The flag restarts the sequence only on the first
    // call of a blink; resetting Frame on every call would hold it at its first pictures.
    if (IsBlinking()) {
        CurrentAnimation = AnimationEnum::DeathByJump;
        if (!blinkResetFarme) {
            blinkResetFarme = true;
            Frame = 0;
        }
    } else {
        blinkResetFarme = false;
    }
}

void BixAnimator::SetFlipX(bool v) {
    if (auto* r = bodyRenderer.Get()) r->FlipX = v;
    if (auto* r = headRenderer.Get()) r->FlipX = v;
}

bool BixAnimator::GetFlipX() const {
    // The body speaks for both sprites; without a body renderer the actor counts as facing right.
    auto* r = bodyRenderer.Get();
    return r && r->FlipX;
}

void BixAnimator::DisableRenderer() {
    if (auto* r = bodyRenderer.Get()) r->SetEnabled(false);
    if (auto* r = headRenderer.Get()) r->SetEnabled(false);
}

void BixAnimator::EnableRenderer() {
    if (auto* r = bodyRenderer.Get()) r->SetEnabled(true);
    if (auto* r = headRenderer.Get()) r->SetEnabled(true);
}

bool BixAnimator::IsSpriteEnabled() const {
    auto* r = bodyRenderer.Get();
    return r && r->Enabled();
}

// Stores an end time, not a duration: 1.5 seconds asked for at game time 10 ends at 11.5. A new
// call replaces the old end, even with an earlier one.
void BixAnimator::BlinkFor(float seconds) { BlinksUntil = Engine::Time::GameTime() + seconds; }

bool BixAnimator::IsBlinking() const { return BlinksUntil > Engine::Time::GameTime() && BlinksUntil > 0; }

bool BixAnimator::IsInvincible() const { return InvicibileUntil > Engine::Time::GameTime() && InvicibileUntil > 0; }

void BixAnimator::SetOverrideHeadAnimation(std::optional<AnimationEnum> animation) {
    overrideHeadAnimation = animation;
    // An attack must start at its first picture, because DrawHead tells by Frame when the last one
    // is reached. The body's sequence restarts with it.
    if (animation == AnimationEnum::Attack) Frame = 0;
}

void BixAnimator::SetFrame(Engine::SpriteRenderer* renderer, const PuppySpriteSequence* sprites, bool loop) {
    if (!renderer) return;
    if (!sprites || sprites->empty()) {
        Engine::Log::Error("ERRORE! Nessun elemento specificato nell'array " + Name());
        renderer->Sprite = nullptr;
        return;
    }
    const auto count = static_cast<std::int32_t>(sprites->size());
    // With 4 pictures and Frame at 6, a loop shows index 2 and a single run stays on index 3, the
    // last.
    const std::int32_t index = loop ? Frame % count : std::min(Frame, count - 1);
    renderer->Sprite = (*sprites)[static_cast<std::size_t>(index)];
}

void BixAnimator::DrawBody() {
    if (!Body) return;
    const CharacterAnimState& s = Body->BodySprites;
    // In flight the running pictures serve every pose except the two deaths, which share one
    // sequence.
    if (IsFlying) {
        const bool dying =
            CurrentAnimation == AnimationEnum::DeathByJump || CurrentAnimation == AnimationEnum::DeathByTrap;
        SetFrame(bodyRenderer.Get(), dying ? &s.DeathByJump : &s.Run, true);
        return;
    }
    if (const PuppySpriteSequence* list = BodyList(s, CurrentAnimation)) SetFrame(bodyRenderer.Get(), list, true);
}

void BixAnimator::DrawHead() {
    if (!Head) return;
    const CharacterAnimState& s = Head->HeadSprites;
    const AnimationEnum animation = overrideHeadAnimation.value_or(CurrentAnimation);
    // True on the draw that shows the last attack picture: Frame 4 for five pictures. Frame then
    // moves on, so the message goes out once unless the counter is restarted. The animation was
    // copied beforehand, so this draw still shows the attack if a receiver ends the override.
    if (overrideHeadAnimation == AnimationEnum::Attack && static_cast<std::int32_t>(s.Attack.size()) == Frame + 1) {
        if (auto* parent = Object().Parent()) parent->SendMessage("Attack", true);
        if (auto* head = HeadTransform.Get()) head->SendMessage("Attack", true);
    }
    // Invincibility comes before low health, and a character without sad pictures keeps its
    // standing face.
    const PuppySpriteSequence* idle = &s.Stand;
    if (IsInvincible())
        idle = &s.Rage;
    else if (Health < 2 && !s.Sad.empty())
        idle = &s.Sad;

    const PuppySpriteSequence* list = idle;
    bool loop = true;
    // Evil mode outranks flight, and both leave deaths and attacks alone. Attack, and Reloading
    // outside evil mode, play once and hold their last picture.
    switch (animation) {
    case AnimationEnum::Stand:
    case AnimationEnum::Run: list = IsEvilMode ? &s.Evil : idle; break;
    case AnimationEnum::Jump: list = IsEvilMode ? &s.Evil : IsFlying ? idle : &s.Jump; break;
    case AnimationEnum::Fall: list = IsEvilMode ? &s.Evil : IsFlying ? idle : &s.Fall; break;
    case AnimationEnum::Wall: list = IsEvilMode ? &s.Evil : IsFlying ? idle : &s.Wall; break;
    case AnimationEnum::DeathByJump: list = &s.DeathByJump; break;
    case AnimationEnum::DeathByTrap: list = &s.DeathByTrap; break;
    case AnimationEnum::Rage: list = IsEvilMode ? &s.Evil : IsFlying ? idle : &s.Rage; break;
    case AnimationEnum::Attack:
        list = &s.Attack;
        loop = false;
        break;
    case AnimationEnum::Reloading:
        list = IsEvilMode ? &s.Evil : &s.Reloading;
        loop = IsEvilMode;
        break;
    }
    SetFrame(headRenderer.Get(), list, loop);
}

void BixAnimator::ApplyColors() {
    const bool blinking = IsBlinking();
    const bool invincible = IsInvincible();
    // Flips once per drawn picture. Blinking alone gives 0, 1, 0; blinking while invincible gives
    // 0, 0.5, 0; invincible alone stays at 0.5.
    if (blinking) spriteAlpha = spriteAlpha > 0.5f ? 0.0f : 1.0f;
    float alpha = spriteAlpha;
    if (invincible)
        alpha = blinking ? spriteAlpha * 0.5f : 0.5f;
    else if (!blinking)
        alpha = 1;
    if (!EnableAlphaOnBlink) alpha = 1;
    // Back to 1 so that the next blink begins with a hidden picture.
    if (!blinking) spriteAlpha = 1;
    for (auto* r : {bodyRenderer.Get(), headRenderer.Get()})
        if (r) r->Tint.a = alpha;
}
} // namespace Pups
