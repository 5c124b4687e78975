/*
 * Turns each connected pad into one PadState per frame. Devices are opened in the constructor or
 * on an added event, kept by SDL instance id, and sampled by Update, which hands each state to
 * DesktopControls under that same id; a removed event closes the device and removes the pad there
 * too. Devices without a controller mapping pass through a RawJoystick and JoystickMapping::Map.
 * Either way, stick y comes out positive upwards.
 */
#include "platform/input/Gamepads.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace Engine {

// The 16-bit range is lopsided: 32767 gives exactly 1, but -32768 / 32767 falls just below -1, so
// the low end is clamped.
float AxisToUnit(std::int16_t value) { return std::max(-1.0f, static_cast<float>(value) / 32767.0f); }

PadState JoystickMapping::Map(const RawJoystick& raw) const {
    // An index the device does not have reads as centred or not pressed, so the default
    // PauseButtons {7, 9} work on a pad with 8 buttons: 7 is read and 9 is ignored.
    auto axis = [&](int i) { return i >= 0 && i < static_cast<int>(raw.Axes.size()) ? AxisToUnit(raw.Axes[i]) : 0.0f; };
    auto any = [&](const std::vector<int>& list) {
        return std::any_of(list.begin(), list.end(),
                           [&](int b) { return b >= 0 && b < static_cast<int>(raw.Buttons.size()) && raw.Buttons[b]; });
    };
    PadState s;
    s.StickX = axis(StickXAxis);
    s.StickY = -axis(StickYAxis);
    // The hat is a bit mask, so a diagonal such as left and up sets two of these flags.
    s.DpadLeft = raw.Hat & SDL_HAT_LEFT;
    s.DpadRight = raw.Hat & SDL_HAT_RIGHT;
    s.DpadUp = raw.Hat & SDL_HAT_UP;
    s.DpadDown = raw.Hat & SDL_HAT_DOWN;
    s.South = any(JumpButtons);
    s.West = any(ActionButtons);
    s.Start = any(PauseButtons);
    s.East = any(BackButtons);
    s.Back = any(MapButtons);
    return s;
}

SdlGamepads::SdlGamepads() {
    initialised = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!initialised) return;
    // Pads already plugged in also arrive as "added" events, but a caller that
    // polls after us may never see them, so open them here too.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) Open(i);
}

SdlGamepads::~SdlGamepads() {
    // Devices are closed while the subsystem is still up; it is shut down only if our own init
    // succeeded.
    for (auto& [id, pad] : pads) {
        if (pad.Controller) SDL_GameControllerClose(pad.Controller);
        if (pad.Joystick) SDL_JoystickClose(pad.Joystick);
    }
    if (initialised) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlGamepads::Open(int deviceIndex) {
    // A device index can shift as devices come and go, while the instance id stays with one
    // connection, so the map is keyed by id. A device opened by the constructor's scan and then
    // announced by its added event is skipped here.
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || pads.contains(id)) return;
    Pad pad;
    if (SDL_IsGameController(deviceIndex))
        pad.Controller = SDL_GameControllerOpen(deviceIndex);
    else
        pad.Joystick = SDL_JoystickOpen(deviceIndex);
    if (pad.Controller || pad.Joystick) pads[id] = pad;
}

void SdlGamepads::Close(int instanceId, DesktopControls& controls) {
    auto it = pads.find(instanceId);
    if (it == pads.end()) return;
    if (it->second.Controller) SDL_GameControllerClose(it->second.Controller);
    if (it->second.Joystick) SDL_JoystickClose(it->second.Joystick);
    pads.erase(it);
    controls.RemovePad(instanceId);
}

bool SdlGamepads::HandleEvent(const SDL_Event& event, DesktopControls& controls) {
    if (!initialised) return false;
    switch (event.type) {
    // SDL puts a device index in this field for an added event but an instance id for a removed
    // one.
    case SDL_JOYDEVICEADDED: Open(event.jdevice.which); return true;
    case SDL_JOYDEVICEREMOVED: Close(event.jdevice.which, controls); return true;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMAPPED: return true; // the joystick events above cover these devices
    default: return false;
    }
}

void SdlGamepads::Update(DesktopControls& controls) {
    for (auto& [id, pad] : pads) {
        PadState s;
        if (SDL_GameController* c = pad.Controller) {
            s.StickX = AxisToUnit(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
            s.StickY = -AxisToUnit(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
            s.DpadLeft = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            s.DpadRight = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            s.DpadUp = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
            s.DpadDown = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            s.South = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A);
            s.West = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_X);
            s.Start = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_START);
            s.East = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_B);
            s.Back = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_BACK);
        } else if (SDL_Joystick* j = pad.Joystick) {
            RawJoystick raw;
            for (int a = 0; a < SDL_JoystickNumAxes(j); ++a) raw.Axes.push_back(SDL_JoystickGetAxis(j, a));
            for (int b = 0; b < SDL_JoystickNumButtons(j); ++b) raw.Buttons.push_back(SDL_JoystickGetButton(j, b) != 0);
            if (SDL_JoystickNumHats(j) > 0) raw.Hat = SDL_JoystickGetHat(j, 0);
            s = DefaultMapping.Map(raw);
        }
        controls.SetPad(id, s);
    }
}

} // namespace Engine
