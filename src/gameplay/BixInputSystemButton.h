#pragma once

#include <cstdint>
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Handle.h"
#include "platform/input/DesktopControls.h"
#include "platform/input/PointerRouter.h"
#include "platform/picture/Sprite.h"

namespace Engine {
class Animator;
class Image;
class Text;
} // namespace Engine

namespace Pups {

/// A touch button: a per-frame state machine fed by pointer enter and
/// exit, with an optional cooldown after each press.
class BixInputSystemButton : public Engine::Component {
public:
    enum class ButtonState : std::int32_t {
        Released = 0,
        Pressed = 1,
        Pressing = 2,
        Releasing = 3,
    };

    Engine::Handle<Engine::Text> UIDebug;
    bool IsVisibile = true;
    bool isDown = false;
    bool wasDown = false;
    ButtonState CurrentButtonState = ButtonState::Released;
    /// The desktop button that presses it too.
    std::optional<Engine::DesktopButton> BindingKeyCode;
    Engine::Animator* animator = nullptr;
    float Cooldown = 1;
    float internalCooldown = 0;
    Engine::Handle<Engine::Image> Icon;
    Engine::Handle<Engine::Image> CooldownImage;
    Engine::SpritePtr TransparentImage;
    Engine::Event<ButtonState> OnButtonState;

    bool IsPressed() const { return CurrentButtonState == ButtonState::Pressed; }
    bool IsDown() const { return IsPressed() || CurrentButtonState == ButtonState::Pressing; }
    bool IsUp() const { return CurrentButtonState == ButtonState::Released || IsReleased(); }
    bool IsReleased() const { return CurrentButtonState == ButtonState::Releasing; }
    bool IsCoolingDown() const { return internalCooldown > 0; }
    void BopAnimation();
    void SetVisibile(bool IsVisible);

    void PointerEnter();
    void PointerExit();
    /// The frame's state steps (what Update does).
    void Tick(float deltaTime);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    void SetState(ButtonState state);
    void Trigger(const char* name);

    Engine::PointerRouter::ListenerId listener = 0;
    /// Touched since the last Tick: a tap shorter than a frame still presses.
    bool touchedSinceTick = false;
};

const char* ToString(BixInputSystemButton::ButtonState state);
} // namespace Pups
