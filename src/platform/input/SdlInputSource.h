#pragma once

#include "platform/input/DesktopControls.h"
#include "platform/input/TouchTracker.h"

#include <cstdint>
#include <functional>

union SDL_Event;

namespace Engine {

/// Size in pixels of the screen area that touches are reported in.
struct ScreenSize {
    int Width = 0;
    int Height = 0;
};

// Translates SDL events into touches and keys.
//
// Touch-screen fingers become touches directly. The left mouse button acts as
// one finger while it is held, when no touch screen is present (or always /
// never, see MouseFinger); mouse events that SDL makes up from touches are
// ignored so a finger is never counted twice. Focus loss and going to the
// background cancel every touch and release every key.
class SdlInputSource {
public:
    enum class MouseFingerEnum : std::uint8_t { WhenNoTouchScreen, Always, Never };

    SdlInputSource(TouchTracker& touches, DesktopControls& desktop);

    MouseFingerEnum MouseFinger = MouseFingerEnum::WhenNoTouchScreen;

    /// The size of the window an event belongs to. By default the SDL
    /// window's size; tests and off-screen setups give their own.
    std::function<ScreenSize(std::uint32_t windowId)> WindowSize;

    /// Returns true when the event was an input event this source used.
    bool HandleEvent(const SDL_Event& event);

    /// Contact key of the mouse finger.
    static constexpr TouchTracker::ContactKey MouseKey = ~TouchTracker::ContactKey{0};

private:
    bool MouseActsAsFinger() const;
    ScreenPoint FromWindowPixels(std::uint32_t windowId, int x, int y) const;
    ScreenPoint FromNormalised(std::uint32_t windowId, float x, float y) const;

    TouchTracker& touches;
    DesktopControls& desktop;
};

} // namespace Engine
