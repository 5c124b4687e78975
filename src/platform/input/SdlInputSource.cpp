/*
 * Turns SDL events into calls on the touch tracker and the desktop controls, and tells the caller
 * whether an event was used. Finger positions arrive as fractions of the window and mouse
 * positions as pixels counted from its top. Both are converted with the window's size to pixels
 * with y growing upward before the tracker sees them.
 */
#include "platform/input/SdlInputSource.h"

#include <SDL2/SDL.h>

namespace Engine {

namespace {

TouchTracker::ContactKey FingerKey(SDL_TouchID device, SDL_FingerID finger) {
    // Only needs to be unique among the fingers held at once; mixing the
    // device in keeps two screens apart.
    auto d = static_cast<std::uint64_t>(device);
    auto f = static_cast<std::uint64_t>(finger);
    // Clearing the top two bits keeps device fingers apart from scripted ones, which set bit 62,
    // and from the mouse key, which has both bits set.
    return (f ^ (d * 0x9E3779B97F4A7C15ull)) & ~(std::uint64_t{3} << 62);
}

} // namespace

SdlInputSource::SdlInputSource(TouchTracker& touches, DesktopControls& desktop) : touches(touches), desktop(desktop) {
    WindowSize = [](std::uint32_t windowId) {
        ScreenSize size;
        // An unknown window id leaves the size at 0 by 0, and a normalised position then becomes
        // (0, 0).
        if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(w, &size.Width, &size.Height);
        return size;
    };
}

bool SdlInputSource::MouseActsAsFinger() const {
    switch (MouseFinger) {
    case MouseFingerEnum::Always: return true;
    case MouseFingerEnum::Never: return false;
    case MouseFingerEnum::WhenNoTouchScreen: return SDL_GetNumTouchDevices() == 0;
    }
    return false;
}

ScreenPoint SdlInputSource::FromWindowPixels(std::uint32_t windowId, int x, int y) const {
    ScreenSize size = WindowSize(windowId);
    return {static_cast<float>(x), static_cast<float>(size.Height - y)};
}

ScreenPoint SdlInputSource::FromNormalised(std::uint32_t windowId, float x, float y) const {
    ScreenSize size = WindowSize(windowId);
    // In a 1280 by 720 window, (0.5, 0.25) becomes (640, 540).
    return {x * static_cast<float>(size.Width), (1.0f - y) * static_cast<float>(size.Height)};
}

bool SdlInputSource::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true; // made up from the mouse; the mouse is handled below
        auto key = FingerKey(e.tfinger.touchId, e.tfinger.fingerId);
        ScreenPoint at = FromNormalised(e.tfinger.windowID, e.tfinger.x, e.tfinger.y);
        if (e.type == SDL_FINGERDOWN)
            touches.Press(key, at);
        else if (e.type == SDL_FINGERMOTION)
            touches.Move(key, at);
        else
            touches.Release(key, at);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
        if (!MouseActsAsFinger()) return false;
        touches.Press(MouseKey, FromWindowPixels(e.button.windowID, e.button.x, e.button.y), TouchSource::Mouse);
        return true;
    case SDL_MOUSEMOTION:
        // Asks the tracker instead of MouseActsAsFinger, so a press that was accepted can still be
        // moved and released after MouseFinger changes or a touch screen appears.
        if (e.motion.which == SDL_TOUCH_MOUSEID || !touches.IsHeld(MouseKey)) return false;
        touches.Move(MouseKey, FromWindowPixels(e.motion.windowID, e.motion.x, e.motion.y));
        return true;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !touches.IsHeld(MouseKey))
            return false;
        touches.Release(MouseKey, FromWindowPixels(e.button.windowID, e.button.x, e.button.y));
        return true;
    case SDL_KEYDOWN:
        // Repeats of a held key are reported as used but not passed on, so holding a key gives one
        // KeyDown.
        if (e.key.repeat == 0) desktop.KeyDown(static_cast<KeyCode>(e.key.keysym.scancode));
        return true;
    case SDL_KEYUP: desktop.KeyUp(static_cast<KeyCode>(e.key.keysym.scancode)); return true;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // The matching up events may not reach a window without focus, and contacts and keys
            // would then stay held.
            touches.CancelAll();
            desktop.ReleaseAllKeys();
            return true;
        }
        return false;
    case SDL_APP_WILLENTERBACKGROUND:
        touches.CancelAll();
        desktop.ReleaseAllKeys();
        return true;
    default: return false;
    }
}

} // namespace Engine
