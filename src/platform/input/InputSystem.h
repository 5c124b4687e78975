#pragma once

#include "platform/input/DesktopControls.h"
#include "platform/input/PointerRouter.h"
#include "platform/input/ScriptedInput.h"
#include "platform/input/SdlInputSource.h"
#include "platform/input/TouchTracker.h"

#include <memory>
#include <optional>

namespace Engine {

class SdlGamepads;

// Everything the game reads from the player's hands, updated once per frame.
//
// The frame loop hands every SDL event to HandleSdlEvent while it polls, then
// calls Update once before the components' frame updates. After that the
// frame's touches, pointer enter / exit events and desktop controls are
// stable until the next Update.
class InputSystem {
public:
    struct Options {
        /// Open game pads through SDL (needs SDL's joystick support; off for
        /// plain unit tests).
        bool Gamepads = true;
        SdlInputSource::MouseFingerEnum MouseFinger = SdlInputSource::MouseFingerEnum::WhenNoTouchScreen;
    };

    InputSystem();
    explicit InputSystem(Options options);
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    /// The input system the game runs with (the last one made that is still
    /// alive), or null in code that runs without one.
    static InputSystem* Current();

    bool HandleSdlEvent(const SDL_Event& event);

    /// Plays a script from the next frame on; real devices keep working.
    void SetScript(InputScript script);
    bool ScriptFinished() const;

    /// Hit test for pointer enter / exit; without one no element is ever entered.
    void SetHitTest(PointerHitTest hitTest) { this->hitTest = std::move(hitTest); }

    void Update();

    const std::vector<Touch>& Touches() const { return touches.Touches(); }
    int TouchCount() const { return static_cast<int>(touches.Touches().size()); }
    const Touch* FindTouch(int fingerId) const { return touches.FindTouch(fingerId); }

    PointerRouter& Pointers() { return pointers; }
    DesktopControls& Desktop() { return desktop; }
    const DesktopControls& Desktop() const { return desktop; }
    TouchTracker& Tracker() { return touches; }
    SdlInputSource& Sdl() { return sdl; }

private:
    TouchTracker touches;
    DesktopControls desktop;
    PointerRouter pointers;
    SdlInputSource sdl;
    std::unique_ptr<SdlGamepads> gamepads;
    std::optional<ScriptedInput> script;
    PointerHitTest hitTest;
};

} // namespace Engine
