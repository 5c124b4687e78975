#pragma once

#include "platform/input/DesktopControls.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_joystick.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Engine {

/// The raw state of a joystick that SDL has no controller mapping for.
struct RawJoystick {
    std::vector<std::int16_t> Axes;
    std::vector<bool> Buttons;
    std::uint8_t Hat = 0; // SDL_HAT_* bits of the first hat
};

// How a joystick without a known layout is read. The defaults follow the most
// common generic layout: first two axes and the first hat steer, button 0 is
// the south face button, 1 the east one, 2 the west one, 7 or 9 is start and
// 6 or 8 back (select).
struct JoystickMapping {
    int StickXAxis = 0;
    int StickYAxis = 1; // positive is down on the device; flipped to y up
    std::vector<int> JumpButtons{0};
    std::vector<int> ActionButtons{2};
    std::vector<int> PauseButtons{7, 9};
    std::vector<int> BackButtons{1};
    std::vector<int> MapButtons{6, 8};

    PadState Map(const RawJoystick& raw) const;
};

/// Axis value of SDL (-32768..32767) as -1..1.
float AxisToUnit(std::int16_t value);

// Opens every game controller and joystick SDL reports, and each frame writes
// their state into a DesktopControls. Devices SDL knows as game controllers
// use their mapping; the others are read through a JoystickMapping.
class SdlGamepads {
public:
    SdlGamepads();
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    /// Device added / removed events; returns true when the event was one of them.
    bool HandleEvent(const SDL_Event& event, DesktopControls& controls);
    /// Samples every open pad into the controls.
    void Update(DesktopControls& controls);

    JoystickMapping DefaultMapping;
    int PadCount() const { return static_cast<int>(pads.size()); }

private:
    struct Pad {
        SDL_GameController* Controller = nullptr;
        SDL_Joystick* Joystick = nullptr; // only when there is no controller mapping
    };
    void Open(int deviceIndex);
    void Close(int instanceId, DesktopControls& controls);

    bool initialised = false;
    std::map<int, Pad> pads; // by SDL joystick instance id
};

} // namespace Engine
