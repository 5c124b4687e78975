#pragma once

#include "platform/core/Math.h"

#include <cstdint>
#include <string_view>

namespace Engine {

// A position on the screen in pixels of the window. The origin is the
// bottom-left corner and y grows upward, so a finger moving up gives a
// positive vertical stick input. (UI rectangles count y downward from the top;
// see ScreenToTopDown.)
using ScreenPoint = Vector2;

/// The same point with y counted downward from the top of a screen this high.
inline Vector2 ScreenToTopDown(ScreenPoint p, float screenHeight) { return {p.x, screenHeight - p.y}; }

// Phases of a touch as the game sees it, one per rendered frame.
enum class TouchPhase : std::uint8_t {
    Began,      // first frame of the touch
    Moved,      // the finger moved since the previous frame
    Stationary, // the finger stayed where it was
    Ended,      // last frame: the finger was lifted
    Canceled,   // last frame: the system took the touch away (focus lost, device gone)
};

std::string_view TouchPhaseName(TouchPhase phase);

/// Where a touch comes from.
enum class TouchSource : std::uint8_t { Screen, Mouse, Script };

struct Touch {
    /// Small id (0, 1, 2, ...) that stays the same for the whole life of the touch;
    /// the lowest free id is given to a new finger.
    int FingerId = 0;
    TouchPhase Phase = TouchPhase::Began;
    /// Where the finger is this frame.
    ScreenPoint Position;
    /// Movement since the previous frame (zero in the first frame).
    ScreenPoint DeltaPosition;
    /// Where the finger was in the touch's Began frame.
    ScreenPoint StartPosition;
    TouchSource Source = TouchSource::Screen;
};

} // namespace Engine
