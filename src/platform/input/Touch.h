#pragma once

#include <cstdint>
#include <string_view>

namespace Engine {

// A position on the screen in pixels. The origin is the bottom-left corner of
// the window and y grows upward, so a finger moving up gives a positive
// vertical stick input.
struct ScreenPoint {
    float X = 0.0f;
    float Y = 0.0f;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

inline ScreenPoint operator-(ScreenPoint a, ScreenPoint b) { return {a.X - b.X, a.Y - b.Y}; }
inline ScreenPoint operator+(ScreenPoint a, ScreenPoint b) { return {a.X + b.X, a.Y + b.Y}; }

// Phases of a touch as the game sees it, one per rendered frame.
enum class TouchPhase : std::uint8_t {
    Began,      // first frame of the touch
    Moved,      // the finger moved since the previous frame
    Stationary, // the finger stayed where it was
    Ended,      // last frame: the finger was lifted
    Canceled,   // last frame: the system took the touch away (focus lost, device gone)
};

std::string_view TouchPhaseName(TouchPhase phase);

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
};

} // namespace Engine
