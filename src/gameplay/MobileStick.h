#pragma once

#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/input/Touch.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Gradient.h"

namespace Engine {
class RectTransform;
class Text;
} // namespace Engine

namespace Pups {

/// The movement stick: a finger that starts inside `Area` drives it, its
/// travel from where it began gives the direction. Positions are
/// reference pixels with y up (see GameInput).
class MobileStick : public Engine::Component {
public:
    bool IsFloating = true;
    /// Where a touch may start the stick (x, y its lower-left corner).
    Engine::Rect Area{0, 0, Engine::REFERENCE_WIDTH, Engine::REFERENCE_HEIGHT};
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
} // namespace Pups
