/*
 * Turns a finger drag, or keys and pads when no finger is down, into a movement direction and
 * draws the stick to match. Each Update first runs CollectInput, which decides the driving finger
 * in TouchIndex and the direction in currentInput; UpdateUI then eases knob, background and colour
 * towards that state, and UpdateDebug prints it. Positions are handled with y up and flipped only
 * when read from or written to a RectTransform.
 */
#include "gameplay/MobileStick.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/Time.h"
#include "platform/input/GameInput.h"
#include "platform/picture/Image.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/Text.h"

namespace Pups {
namespace {
// The stick keeps its positions in reference pixels with y up; a
// RectTransform anchored at its parent's bottom-left counts y down.
Engine::Vector3 FromAnchored(Engine::Vector2 anchored) { return {anchored.x, -anchored.y, 0}; }
Engine::Vector2 ToAnchored(Engine::Vector3 p) { return {p.x, -p.y}; }

bool Inside(const Engine::Rect& r, Engine::Vector2 p) {
    // Left and bottom edges belong to the area, right and top edges do not, so areas side by side
    // share no point.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}
} // namespace

void MobileStick::Awake() {
    // Remembered before any floating moves the background; UpdateUI glides back to this place.
    originalPosition = BackgroundPosition();
    // Scaled by the area's own proportions to the reference screen.
    const float sx = Area.width / float(Engine::REFERENCE_WIDTH);
    const float sy = Area.height / float(Engine::REFERENCE_HEIGHT);
    // Position and size shrink by the same factors: on the 1920 x 1080 reference, an area of 960 x
    // 540 at (100, 50) becomes 480 x 270 at (50, 25).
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
    // Collected before drawing, so the knob heads for this frame's input.
    CollectInput(touches, desktop, dt);
    UpdateUI(dt);
    UpdateDebug(touches);
}

void MobileStick::CollectInput(const std::vector<Engine::Touch>& touches, Engine::Vector2 desktopStick,
                               float deltaTime) {
    // Stays false when the driving finger is missing from this frame's touches.
    bool matched = false;
    for (const Engine::Touch& touch : touches) {
        if (touch.Phase == Engine::TouchPhase::Began && Inside(ScaledArea, touch.Position)) {
            // A new finger in the area takes over even from one already driving.
            TouchIndex = touch.FingerId;
            // The drag is measured from here. The first frame only records the point; currentInput
            // changes from the finger's next report on.
            touchBeganAtPosition = touch.Position;
            matched = true;
            if (IsFloating)
                SetBackgroundPosition({touchBeganAtPosition.x - Center.x, touchBeganAtPosition.y - Center.y, 0});
        } else if (TouchIndex && touch.FingerId == *TouchIndex) {
            Engine::Vector2 d{(touch.Position.x - touchBeganAtPosition.x) / Extension.x,
                              (touch.Position.y - touchBeganAtPosition.y) / Extension.y};
            d.x = Engine::Mathf::Clamp(d.x, -1, 1);
            d.y = Engine::Mathf::Clamp(d.y, -1, 1);
            // From a tenth of the extension on, an axis counts as fully pushed. With an Extension
            // of 100 each way, a drag of (30, -20) becomes (1, -1) and, normalized, about (0.71,
            // -0.71), so diagonals are no faster than straight runs.
            if (std::fabs(d.x) >= 0.1f) d.x = d.x < 0 ? -1.0f : 1.0f;
            if (std::fabs(d.y) >= 0.1f) d.y = d.y < 0 ? -1.0f : 1.0f;
            currentInput = d.Normalized();
            matched = true;
            // The direction just computed stays, and the release easing below starts from it in
            // this same frame.
            if (touch.Phase == Engine::TouchPhase::Ended) TouchIndex.reset();
        }
    }
    // A finger that vanished without reporting Ended is let go here, or the stick would stay held.
    if (!matched) TouchIndex.reset();

    desktopDriving = false;
    if (!TouchIndex) {
        if (desktopStick.SqrMagnitude() > 0) {
            // Keys and pads stand in for a finger that is not there.
            currentInput = desktopStick;
            desktopDriving = true;
        } else {
            // At a frame of 0.02 seconds the factor is 0.2, so 80% of the input remains after each
            // frame.
            currentInput = Engine::Vector2::Lerp(currentInput, {}, Engine::Mathf::Clamp01(deltaTime * 10));
            // The ease only approaches zero; without this the puppy would
            // creep on for seconds after the finger is gone.
            if (currentInput.Magnitude() < REST_INPUT) currentInput = {};
        }
    }
}

void MobileStick::UpdateUI(float deltaTime) {
    if (auto* knob = Joystick.Get()) {
        // Full input puts the knob KnobTravel away from Center; the clamped factor keeps a long
        // frame from overshooting.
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
    // DestAlpha eases towards 1 while touched and 0 otherwise, and picks the point of InputColor
    // used for the knob.
    DestAlpha = Engine::Mathf::Lerp(DestAlpha, targetAlpha, deltaTime * 4);
    if (auto* knob = Joystick.Get())
        if (auto* image = knob->GetComponent<Engine::Image>()) image->Tint = InputColor.Evaluate(DestAlpha);
}

void MobileStick::UpdateDebug(const std::vector<Engine::Touch>& touches) {
    auto* label = DebugLabel.Get();
    if (!label) return;
    // A question mark stands for no driving finger; the count below includes touches outside the
    // stick's area.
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
} // namespace Pups
