#pragma once

#include <cstdint>
#include <string_view>

namespace Engine {

/// A colour with straight (not premultiplied) alpha, each channel in [0, 1].
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    /// "#rgb", "#rrggbb" or "#rrggbbaa" (the '#' optional); white for anything else.
    static Color FromHex(std::string_view hex);

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    /// Multiplies channel by channel: how a tint is applied to a sprite.
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    bool operator==(const Color&) const = default;
};

/// Linear interpolation, t clamped to [0, 1].
Color Lerp(const Color& from, const Color& to, float t);

/// A colour as the four bytes a pixel stores.
struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

Rgba8 ToRgba8(const Color& c);
Color ToColor(Rgba8 p);

} // namespace Engine
