#include "gameplay/BixInputSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gameplay/GameplayLinks.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/GameInput.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/RectTransform.h"

namespace Pups {
namespace {
// The stick keeps its positions in reference pixels with y up; a
// RectTransform anchored at its parent's bottom-left counts y down.
Engine::Vector3 FromAnchored(Engine::Vector2 anchored) { return {anchored.x, -anchored.y, 0}; }
Engine::Vector2 ToAnchored(Engine::Vector3 p) { return {p.x, -p.y}; }

bool Inside(const Engine::Rect& r, Engine::Vector2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}
} // namespace

// ---- MobileStick ----

void MobileStick::Awake() {
    originalPosition = BackgroundPosition();
    // Scaled by the area's own proportions to the reference screen.
    const float sx = Area.width / float(Engine::REFERENCE_WIDTH);
    const float sy = Area.height / float(Engine::REFERENCE_HEIGHT);
    ScaledArea = {Area.x * sx, Area.y * sy, Area.width * sx, Area.height * sy};
}

Engine::Vector3 MobileStick::BackgroundPosition() const {
    auto* bg = Background.Get();
    return bg ? FromAnchored(bg->AnchoredPosition()) : Engine::Vector3{};
}

void MobileStick::SetBackgroundPosition(Engine::Vector3 p) {
    if (auto* bg = Background.Get()) bg->SetAnchoredPosition(ToAnchored(p));
}

Engine::Vector3 MobileStick::KnobLocalPosition() const {
    auto* knob = Joystick.Get();
    return knob ? FromAnchored(knob->AnchoredPosition()) : Engine::Vector3{};
}

void MobileStick::Update() {
    const float dt = Engine::Time::DeltaTime();
    static const std::vector<Engine::Touch> none;
    Engine::GameInput* input = Engine::GameInput::Current();
    const auto& touches = input ? input->ReferenceTouches() : none;
    const Engine::Vector2 desktop = input && UseDesktopControls ? input->Input().Desktop().Stick() : Engine::Vector2{};
    CollectInput(touches, desktop, dt);
    UpdateUI(dt);
    UpdateDebug(touches);
}

void MobileStick::CollectInput(const std::vector<Engine::Touch>& touches, Engine::Vector2 desktopStick,
                               float deltaTime) {
    bool matched = false;
    for (const Engine::Touch& touch : touches) {
        if (touch.Phase == Engine::TouchPhase::Began && Inside(ScaledArea, touch.Position)) {
            // A new finger in the area takes over even from one already driving.
            TouchIndex = touch.FingerId;
            touchBeganAtPosition = touch.Position;
            matched = true;
            if (IsFloating)
                SetBackgroundPosition({touchBeganAtPosition.x - Center.x, touchBeganAtPosition.y - Center.y, 0});
        } else if (TouchIndex && touch.FingerId == *TouchIndex) {
            Engine::Vector2 d{(touch.Position.x - touchBeganAtPosition.x) / Extension.x,
                              (touch.Position.y - touchBeganAtPosition.y) / Extension.y};
            d.x = Engine::Mathf::Clamp(d.x, -1, 1);
            d.y = Engine::Mathf::Clamp(d.y, -1, 1);
            if (std::fabs(d.x) >= 0.1f) d.x = d.x < 0 ? -1.0f : 1.0f;
            if (std::fabs(d.y) >= 0.1f) d.y = d.y < 0 ? -1.0f : 1.0f;
            currentInput = d.Normalized();
            matched = true;
            if (touch.Phase == Engine::TouchPhase::Ended) TouchIndex.reset();
        }
    }
    if (!matched) TouchIndex.reset();

    desktopDriving = false;
    if (!TouchIndex) {
        if (desktopStick.SqrMagnitude() > 0) {
            // Keys and pads stand in for a finger that is not there.
            currentInput = desktopStick;
            desktopDriving = true;
        } else {
            currentInput = Engine::Vector2::Lerp(currentInput, {}, Engine::Mathf::Clamp01(deltaTime * 10));
            // The ease only approaches zero; without this the puppy would
            // creep on for seconds after the finger is gone.
            if (currentInput.Magnitude() < REST_INPUT) currentInput = {};
        }
    }
}

void MobileStick::UpdateUI(float deltaTime) {
    if (auto* knob = Joystick.Get()) {
        const Engine::Vector3 target =
            Center + Engine::Vector3{currentInput.x * KnobTravel, currentInput.y * KnobTravel, 0};
        knob->SetAnchoredPosition(
            ToAnchored(Engine::Vector3::Lerp(KnobLocalPosition(), target, Engine::Mathf::Clamp01(deltaTime * 4))));
    }
    float targetAlpha = 1;
    if (!IsTouching()) {
        targetAlpha = 0;
        SetBackgroundPosition(
            Engine::Vector3::Lerp(BackgroundPosition(), originalPosition, Engine::Mathf::Clamp01(deltaTime * 8)));
    }
    DestAlpha = Engine::Mathf::Lerp(DestAlpha, targetAlpha, deltaTime * 4);
    if (auto* knob = Joystick.Get())
        if (auto* image = knob->GetComponent<Engine::Image>()) image->Tint = InputColor.Evaluate(DestAlpha);
}

void MobileStick::UpdateDebug(const std::vector<Engine::Touch>& touches) {
    auto* label = DebugLabel.Get();
    if (!label) return;
    std::string text = "Mobilestick " + (TouchIndex ? std::to_string(*TouchIndex) : std::string("?")) + "\n";
    text += "Inputs: " + std::to_string(touches.size()) + "\n";
    for (const auto& t : touches) {
        char coord[64];
        std::snprintf(coord, sizeof coord, "(%.1f, %.1f)", double(t.Position.x), double(t.Position.y));
        text += std::to_string(t.FingerId) + " P=" + std::string(Engine::TouchPhaseName(t.Phase)) + " COORD:" + coord +
                "\n";
    }
    label->SetText(text);
}

// ---- BixInputSystemButton ----

const char* ToString(BixInputSystemButton::ButtonState state) {
    switch (state) {
    case BixInputSystemButton::ButtonState::Released: return "Released";
    case BixInputSystemButton::ButtonState::Pressed: return "Pressed";
    case BixInputSystemButton::ButtonState::Pressing: return "Pressing";
    case BixInputSystemButton::ButtonState::Releasing: return "Releasing";
    }
    return "";
}

void BixInputSystemButton::Awake() { animator = GetComponent<Engine::Animator>(); }

void BixInputSystemButton::OnEnable() {
    if (auto* input = Engine::GameInput::Current()) {
        listener =
            input->Input().Pointers().Listen(Engine::UiTargetId(&Object()), [this](const Engine::PointerEvent& e) {
                if (e.Kind == Engine::PointerEvent::KindEnum::Enter)
                    PointerEnter();
                else
                    PointerExit();
            });
    }
}

void BixInputSystemButton::OnDisable() {
    if (listener)
        if (auto* input = Engine::GameInput::Current()) input->Input().Pointers().Unlisten(listener);
    listener = 0;
}

void BixInputSystemButton::PointerEnter() {
    if (internalCooldown > 0) return;
    isDown = true;
}

void BixInputSystemButton::PointerExit() { isDown = false; }

void BixInputSystemButton::Update() {
    if (auto* input = Engine::GameInput::Current(); input && BindingKeyCode) {
        const auto& desktop = input->Input().Desktop();
        if (desktop.WasPressed(*BindingKeyCode)) PointerEnter();
        if (desktop.WasReleased(*BindingKeyCode)) PointerExit();
    }
    Tick(Engine::Time::DeltaTime());
}

void BixInputSystemButton::Tick(float deltaTime) {
    if (internalCooldown > 0) internalCooldown = std::max(0.0f, internalCooldown - deltaTime);
    if (CurrentButtonState == ButtonState::Releasing)
        SetState(ButtonState::Released);
    else if (CurrentButtonState == ButtonState::Pressed)
        SetState(ButtonState::Pressing);
    if (auto* image = CooldownImage.Get()) image->SetFillAmount(internalCooldown);
    if (isDown && !wasDown) {
        wasDown = true;
        Trigger("Pressed");
        SetState(ButtonState::Pressed);
        if (internalCooldown == 0) internalCooldown = Cooldown;
    } else if (!isDown && wasDown) {
        wasDown = false;
        Trigger("Normal");
        SetState(ButtonState::Releasing);
    }
}

void BixInputSystemButton::LateUpdate() {
    if (auto* label = UIDebug.Get()) label->SetText(ToString(CurrentButtonState));
}

void BixInputSystemButton::SetState(ButtonState state) {
    if (state == CurrentButtonState) return;
    CurrentButtonState = state;
    OnButtonState.Invoke(state);
}

void BixInputSystemButton::Trigger(const char* name) {
    if (animator && animator->Controller()) animator->SetTrigger(name);
}

void BixInputSystemButton::BopAnimation() { Trigger("Pressed"); }

void BixInputSystemButton::SetVisibile(bool visible) {
    IsVisibile = visible;
    if (animator) animator->SetEnabled(visible);
    for (auto* image : {Icon.Get(), CooldownImage.Get()})
        if (image) image->OverrideSprite = visible ? nullptr : TransparentImage;
}

// ---- BixInputSystem ----

void BixInputSystem::Start() {
    FindSession();
    for (auto* button : {UIJumpButton.Get(), UIActionButton.Get()})
        if (button)
            button->OnButtonState.AddListener(this, [this](BixInputSystemButton::ButtonState) { ButtonUpdated(); });
}

void BixInputSystem::ButtonUpdated() {
    auto* jump = UIJumpButton.Get();
    auto* action = UIActionButton.Get();
    JumpButton = jump && jump->CurrentButtonState == BixInputSystemButton::ButtonState::Pressed;
    ActionButton = action && action->CurrentButtonState == BixInputSystemButton::ButtonState::Pressed;
}

IGameSession* BixInputSystem::FindSession() {
    if (auto* c = Session.Get()) return dynamic_cast<IGameSession*>(c);
    for (auto* s : Engine::FindObjectsOfType<IGameSession>())
        if (auto* c = dynamic_cast<Engine::Component*>(s)) {
            Session = c;
            return s;
        }
    return nullptr;
}

void BixInputSystem::Update() {
    // The session may come after the controls; look again until it is there.
    IGameSession* session = FindSession();
    if (!session) return;
    auto* action = UIActionButton.Get();
    if (!action) return;
    LocalBunnyPlayer* player = session->SessionPlayer();
    action->Cooldown = player && !player->PowerUp ? 0.0f : 1.0f;
}

Engine::Vector2 BixInputSystem::MoveDirection() const {
    auto* stick = MoveStick.Get();
    return stick ? stick->currentInput : Engine::Vector2{};
}
} // namespace Pups
