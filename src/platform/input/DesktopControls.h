#pragma once

#include "platform/core/Math.h"
#include "platform/input/KeyBindings.h"

#include <array>
#include <map>
#include <set>

namespace Engine {

/// A stick deflection: each component in -1..1, length at most 1, y up.
using StickVector = Vector2;

/// The buttons the desktop source offers next to its stick.
/// Back is the pad's east button (on the keyboard Escape, the Pause key,
/// closes windows too).
enum class DesktopButton : std::uint8_t { Jump, Action, Pause, Map, Back };
inline constexpr std::size_t DesktopButtonCount = 5;

/// One game pad as seen this frame, already mapped to the game's layout
/// (south face button jumps, west acts, start pauses, east goes back, back
/// opens the map). Stick y is up.
struct PadState {
    float StickX = 0.0f;
    float StickY = 0.0f;
    bool DpadLeft = false, DpadRight = false, DpadUp = false, DpadDown = false;
    bool South = false, West = false, Start = false, East = false, Back = false;
};

/// Radial dead zone: deflections shorter than `deadZone` read as zero and the
/// rest is rescaled so the edge of the zone is 0 and full travel is 1.
StickVector ApplyDeadZone(StickVector raw, float deadZone);

// Keyboard and game pads gathered into what the on-screen controls produce
// from touches: one stick vector and the held state of Jump, Action and
// Pause, with the frame a button went down or up. Whoever feeds the on-screen
// stick and buttons can use Stick() while no finger drives the stick, and
// treat WasPressed / WasReleased like a pointer entering / leaving a button.
class DesktopControls {
public:
    explicit DesktopControls(KeyBindings bindings = KeyBindings::Defaults());

    KeyBindings& Bindings() { return bindings; }
    const KeyBindings& Bindings() const { return bindings; }

    void KeyDown(KeyCode key);
    void KeyUp(KeyCode key);
    /// Focus lost: every key counts as released.
    void ReleaseAllKeys();
    bool IsKeyDown(KeyCode key) const { return keysDown.contains(key); }
    const std::set<KeyCode>& KeysDown() const { return keysDown; }

    /// The pad's state for this frame (pads are sampled, not evented).
    void SetPad(int padId, const PadState& state);
    void RemovePad(int padId);

    float DeadZone = 0.25f;

    /// Once per frame, after the frame's events.
    void Update();

    StickVector Stick() const { return stick; }
    bool IsHeld(DesktopButton button) const { return held[Index(button)]; }
    /// Went down in this frame.
    bool WasPressed(DesktopButton button) const { return held[Index(button)] && !wasHeld[Index(button)]; }
    /// Went up in this frame.
    bool WasReleased(DesktopButton button) const { return !held[Index(button)] && wasHeld[Index(button)]; }

private:
    static std::size_t Index(DesktopButton b) { return static_cast<std::size_t>(b); }
    bool ActionActive(DesktopAction action) const;

    KeyBindings bindings;
    std::set<KeyCode> keysDown;
    std::set<KeyCode> tappedKeys; // went down since the last Update, maybe already up
    std::map<int, PadState> pads;
    StickVector stick;
    std::array<bool, DesktopButtonCount> held{};
    std::array<bool, DesktopButtonCount> wasHeld{};
};

} // namespace Engine
