/*
 * Gives bounds-checked access to pixels stored row by row in one array. Blend writes through Set,
 * so its changes raise the version too.
 */
#include "platform/art/Bitmap.h"

#include <algorithm>

namespace Engine {

Bitmap::Bitmap(int width, int height, Rgba8 fill)
    : width(std::max(0, width)), height(std::max(0, height)), pixels(size_t(width) * size_t(height), fill) {}

Rgba8 Bitmap::Get(int x, int y) const {
    if (!Contains(x, y)) return {};
    return pixels[size_t(y) * size_t(width) + size_t(x)];
}

void Bitmap::Set(int x, int y, Rgba8 p) {
    if (!Contains(x, y)) return;
    pixels[size_t(y) * size_t(width) + size_t(x)] = p;
    ++version;
}

void Bitmap::Blend(int x, int y, const Color& c) {
    if (!Contains(x, y) || c.a <= 0) return;
    if (c.a >= 1) {
        Set(x, y, ToRgba8(c));
        return;
    }
    Color dst = ToColor(Get(x, y));
    float outA = c.a + dst.a * (1 - c.a);
    // Dividing by outA is possible because c.a is above 0 here. Half-transparent white over opaque
    // black gives outA 1 and channels of 0.5, stored as 128.
    auto mix = [&](float s, float d) { return (s * c.a + d * dst.a * (1 - c.a)) / outA; };
    Set(x, y, ToRgba8({mix(c.r, dst.r), mix(c.g, dst.g), mix(c.b, dst.b), outA}));
}

} // namespace Engine
