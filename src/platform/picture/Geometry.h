#pragma once

#include "platform/core/Math.h"

namespace Engine {

/// The size every screen is laid out for; the window scales it to fit.
constexpr int REFERENCE_WIDTH = 1920;
constexpr int REFERENCE_HEIGHT = 1080;

/// A screen-space rectangle in pixels, (x, y) its top-left corner, y downward
/// (unlike the world's Rect, whose y grows upward).
struct RectF {
    float x = 0, y = 0, w = 0, h = 0;

    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    float Right() const { return x + w; }
    float Bottom() const { return y + h; }
    bool operator==(const RectF&) const = default;
};

/// Intersection; an empty rectangle (w or h 0) when they do not overlap.
RectF Intersect(const RectF& a, const RectF& b);

/// How the reference area sits in an output of another size: uniformly
/// scaled to fit and centred, with bars on the sides or top and bottom.
struct Letterbox {
    float Scale = 1;
    float OffsetX = 0, OffsetY = 0;
    int OutputWidth = REFERENCE_WIDTH, OutputHeight = REFERENCE_HEIGHT;

    static Letterbox Fit(int outputWidth, int outputHeight);

    Vector2 ToOutput(Vector2 reference) const;
    RectF ToOutput(const RectF& reference) const;
    /// From output (window) pixels back to reference pixels, e.g. for the mouse.
    Vector2 ToReference(Vector2 output) const;
    /// The part of the output the reference area covers.
    RectF Content() const { return {OffsetX, OffsetY, REFERENCE_WIDTH * Scale, REFERENCE_HEIGHT * Scale}; }
};

} // namespace Engine
