#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/input/DesktopControls.h"
#include "platform/input/PointerRouter.h"
#include "platform/input/Touch.h"
#include "platform/picture/Gradient.h"
#include "platform/picture/Image.h"
#include "platform/picture/Sprite.h"
#include "platform/picture/Text.h"

namespace Engine {
class Animator;
class RectTransform;
} // namespace Engine

namespace Pups {
class IGameSession;

/// The movement stick: a finger that starts inside `Area` drives it, its
/// travel from where it began gives the direction. Positions are
/// reference pixels with y up (see GameInput).
class MobileStick : public Engine::Component {
public:
    bool IsFloating = true;
    /// Where a touch may start the stick (x, y its lower-left corner).
    Engine::Rect Area{0, 0, 1920, 1080};
    Engine::Rect ScaledArea;
    Engine::Vector2 currentInput;
    std::optional<int> TouchIndex;
    Engine::Vector2 touchBeganAtPosition;
    Engine::Handle<Engine::RectTransform> Joystick;
    Engine::Handle<Engine::RectTransform> Background;
    Engine::Gradient InputColor{Engine::Color::White().WithAlpha(0.4f), Engine::Color::White()};
    float DestAlpha = 1;
    Engine::Vector2 Extension{64, 64};
    /// The knob's rest position inside the background (from its lower-left
    /// corner), and so the touch point's offset from that corner.
    Engine::Vector3 Center;
    Engine::Vector3 originalPosition;
    Engine::Handle<Engine::Text> DebugLabel;
    /// Reference pixels the knob travels at full deflection (the input
    /// itself is at most 1 long).
    float KnobTravel = 1;
    /// Drives the stick from the desktop keys or pad while no finger does.
    bool UseDesktopControls = true;

    /// A decaying input shorter than this is at rest.
    static constexpr float REST_INPUT = 0.01f;

    bool IsTouching() const { return TouchIndex.has_value() || desktopDriving; }
    Engine::Vector2 CurrentInput() const { return currentInput; }

    /// One frame: touches (reference pixels), the desktop stick, the frame time.
    void CollectInput(const std::vector<Engine::Touch>& touches, Engine::Vector2 desktopStick, float deltaTime);
    void UpdateUI(float deltaTime);
    void UpdateDebug(const std::vector<Engine::Touch>& touches);

    /// The background's lower-left corner, reference pixels y up.
    Engine::Vector3 BackgroundPosition() const;
    void SetBackgroundPosition(Engine::Vector3 p);
    Engine::Vector3 KnobLocalPosition() const;

protected:
    void Awake() override;
    void Update() override;

private:
    bool desktopDriving = false;
};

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
};

const char* ToString(BixInputSystemButton::ButtonState state);

/// The controls the player reads: the stick and the jump and action buttons.
class BixInputSystem : public Engine::Component {
public:
    /// The game session's component (it implements IGameSession); found in the scene.
    Engine::Handle<Engine::Component> Session;
    Engine::Handle<MobileStick> MoveStick;
    Engine::Handle<BixInputSystemButton> UIJumpButton;
    Engine::Handle<BixInputSystemButton> UIActionButton;
    bool JumpButton = false;
    bool ActionButton = false;

    Engine::Vector2 MoveDirection() const;
    void ButtonUpdated();
    IGameSession* FindSession();

protected:
    void Start() override;
    void Update() override;
};
} // namespace Pups
