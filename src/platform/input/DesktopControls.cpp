/*
 * Merges keyboard and pad input into one stick and a set of held buttons. Key events and pad
 * states only update stored state; Update turns that into the frame's result, so it has to run
 * after them. Comparing this result with the previous one gives the press and release queries.
 */
#include "platform/input/DesktopControls.h"

#include <algorithm>
#include <cmath>

namespace Engine {

StickVector ApplyDeadZone(StickVector raw, float deadZone) {
    // With a dead zone of 0.25, (0.4, 0.3) has length 0.5, scales to 0.25 / 0.75 = 0.333 and
    // becomes about (0.267, 0.2).
    float length = std::sqrt(raw.x * raw.x + raw.y * raw.y);
    if (length <= deadZone || length <= 0.0f) return {};
    float scaled = std::min(1.0f, (length - deadZone) / (1.0f - deadZone));
    return {raw.x / length * scaled, raw.y / length * scaled};
}

DesktopControls::DesktopControls(KeyBindings bindings) : bindings(std::move(bindings)) {}

void DesktopControls::KeyDown(KeyCode key) {
    keysDown.insert(key);
    tappedKeys.insert(key);
}

// The key stays in tappedKeys, so a press and release between two updates still counts as held for
// one frame.
void DesktopControls::KeyUp(KeyCode key) { keysDown.erase(key); }

void DesktopControls::ReleaseAllKeys() {
    keysDown.clear();
    tappedKeys.clear();
}

void DesktopControls::SetPad(int padId, const PadState& state) { pads[padId] = state; }

void DesktopControls::RemovePad(int padId) { pads.erase(padId); }

bool DesktopControls::ActionActive(DesktopAction action) const {
    for (KeyCode key : bindings.KeysFor(action))
        if (keysDown.contains(key) || tappedKeys.contains(key)) return true;
    return false;
}

void DesktopControls::Update() {
    bool left = ActionActive(DesktopAction::Left);
    bool right = ActionActive(DesktopAction::Right);
    bool up = ActionActive(DesktopAction::Up);
    bool down = ActionActive(DesktopAction::Down);
    bool jump = ActionActive(DesktopAction::Jump);
    bool action = ActionActive(DesktopAction::Action);
    bool pause = ActionActive(DesktopAction::Pause);
    bool map = ActionActive(DesktopAction::Map);
    bool back = false;

    StickVector analog;
    for (const auto& [id, pad] : pads) {
        left |= pad.DpadLeft;
        right |= pad.DpadRight;
        up |= pad.DpadUp;
        down |= pad.DpadDown;
        jump |= pad.South;
        action |= pad.West;
        pause |= pad.Start;
        map |= pad.Back;
        back |= pad.East;
        StickVector v = ApplyDeadZone({pad.StickX, pad.StickY}, DeadZone);
        // The pad pushed furthest wins; sticks are not added together.
        if (v.x * v.x + v.y * v.y > analog.x * analog.x + analog.y * analog.y) analog = v;
    }

    // Digital directions win over the analogue stick; opposite keys cancel.
    float x = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    float y = (up ? 1.0f : 0.0f) - (down ? 1.0f : 0.0f);
    if (x != 0.0f || y != 0.0f) {
        float length = std::sqrt(x * x + y * y);
        // Right and up together give about (0.707, 0.707), so diagonals are no longer than
        // straight directions.
        stick = {x / length, y / length};
    } else {
        stick = analog;
    }

    // Must precede the writes to held, or no press or release would show.
    wasHeld = held;
    held[Index(DesktopButton::Jump)] = jump;
    held[Index(DesktopButton::Action)] = action;
    held[Index(DesktopButton::Pause)] = pause;
    held[Index(DesktopButton::Map)] = map;
    held[Index(DesktopButton::Back)] = back;
    tappedKeys.clear();
}

} // namespace Engine
