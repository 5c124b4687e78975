/*
 * Provides rectangle clipping and the mapping that fits the reference area into an output of
 * another shape, centred with equal bars.
 */
#include "platform/picture/Geometry.h"

#include <algorithm>

namespace Engine {

RectF Intersect(const RectF& a, const RectF& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.Right(), b.Right()), y1 = std::min(a.Bottom(), b.Bottom());
    // Rectangles that only touch count as empty, and the size is set to 0 so it cannot turn
    // negative.
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

// An output as tall as the reference but twice as wide gets scale 1 and bars of half the reference
// width. Sizes below 1 are raised, so ToReference does not divide by zero.
Letterbox Letterbox::Fit(int outputWidth, int outputHeight) {
    Letterbox lb;
    lb.OutputWidth = std::max(1, outputWidth);
    lb.OutputHeight = std::max(1, outputHeight);
    lb.Scale = std::min(float(lb.OutputWidth) / REFERENCE_WIDTH, float(lb.OutputHeight) / REFERENCE_HEIGHT);
    lb.OffsetX = (float(lb.OutputWidth) - REFERENCE_WIDTH * lb.Scale) / 2;
    lb.OffsetY = (float(lb.OutputHeight) - REFERENCE_HEIGHT * lb.Scale) / 2;
    return lb;
}

Vector2 Letterbox::ToOutput(Vector2 p) const { return {OffsetX + p.x * Scale, OffsetY + p.y * Scale}; }

RectF Letterbox::ToOutput(const RectF& r) const {
    return {OffsetX + r.x * Scale, OffsetY + r.y * Scale, r.w * Scale, r.h * Scale};
}

Vector2 Letterbox::ToReference(Vector2 p) const { return {(p.x - OffsetX) / Scale, (p.y - OffsetY) / Scale}; }

} // namespace Engine
