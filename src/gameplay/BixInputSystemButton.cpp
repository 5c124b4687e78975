/*
 * Turns pointer and desktop key events into four button states. PointerEnter and PointerExit only
 * set flags; Tick compares them with the previous tick, moves the state and tells the listeners
 * through SetState. Pressed and Releasing last one tick each, so readers that poll must look every
 * frame.
 */
#include "gameplay/BixInputSystemButton.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/GameInput.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/Image.h"
#include "platform/picture/Text.h"

namespace Pups {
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
        // The listener captures this object, so OnDisable has to remove it.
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
    // A touch during the cooldown is dropped, not queued: a finger resting there must enter again.
    if (internalCooldown > 0) return;
    isDown = true;
    touchedSinceTick = true;
}

void BixInputSystemButton::PointerExit() { isDown = false; }

void BixInputSystemButton::Update() {
    if (auto* input = Engine::GameInput::Current(); input && BindingKeyCode) {
        const auto& desktop = input->Input().Desktop();
        // Keys take the same path as pointers, so the cooldown holds for them too. Press comes
        // before release, so a key tapped within one frame still counts.
        if (desktop.WasPressed(*BindingKeyCode)) PointerEnter();
        if (desktop.WasReleased(*BindingKeyCode)) PointerExit();
    }
    Tick(Engine::Time::DeltaTime());
}

// A tap shorter than a frame gives Pressed on the first tick, Pressing and then Releasing on the
// second, and Released on the third.
void BixInputSystemButton::Tick(float deltaTime) {
    if (internalCooldown > 0) internalCooldown = std::max(0.0f, internalCooldown - deltaTime);
    if (CurrentButtonState == ButtonState::Releasing)
        SetState(ButtonState::Released);
    else if (CurrentButtonState == ButtonState::Pressed)
        SetState(ButtonState::Pressing);
    if (auto* image = CooldownImage.Get()) image->SetFillAmount(internalCooldown);
    const bool touched = isDown || touchedSinceTick;
    touchedSinceTick = false;
    if (touched && !wasDown) {
        wasDown = true;
        Trigger("Pressed");
        SetState(ButtonState::Pressed);
        // Read after the listeners have run, so they can still change the Cooldown of this press.
        // Zero means no wait.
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
    // Stored before the event, since listeners such as BixInputSystem read the state from the
    // button.
    CurrentButtonState = state;
    OnButtonState.Invoke(state);
}

void BixInputSystemButton::Trigger(const char* name) {
    if (animator && animator->Controller()) animator->SetTrigger(name);
}

// Plays the press animation without changing the state or telling listeners.
void BixInputSystemButton::BopAnimation() { Trigger("Pressed"); }

void BixInputSystemButton::SetVisibile(bool visible) {
    // Only the pictures and the animator change; a hidden button still takes presses.
    IsVisibile = visible;
    if (animator) animator->SetEnabled(visible);
    for (auto* image : {Icon.Get(), CooldownImage.Get()})
        if (image) image->OverrideSprite = visible ? nullptr : TransparentImage;
}
} // namespace Pups
