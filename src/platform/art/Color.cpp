/*
 * Converts colours between hex text, floats and stored bytes, and mixes two colours.
 */
#include "platform/art/Color.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Rounding to nearest, not cutting off, lets a byte survive the trip to float and back unchanged.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

} // namespace

Color Color::FromHex(std::string_view hex) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    int digits[8];
    for (size_t i = 0; i < hex.size() && i < 8; ++i) {
        digits[i] = HexDigit(hex[i]);
        if (digits[i] < 0) return White();
    }
    if (hex.size() == 3) {
        // Times 17 doubles a hex digit: f becomes 15 * 17 = 255, the same as ff.
        return FromBytes(uint8_t(digits[0] * 17), uint8_t(digits[1] * 17), uint8_t(digits[2] * 17));
    }
    // Checked before any pair is read, so only digits filled by the loop above are used.
    if (hex.size() != 6 && hex.size() != 8) return White();
    // The index is that of the pair's first digit: in ff8000, byte(2) reads 8 and 0 and gives 128.
    auto byte = [&](int i) { return uint8_t(digits[i] * 16 + digits[i + 1]); };
    return FromBytes(byte(0), byte(2), byte(4), hex.size() == 8 ? byte(6) : 255);
}

Color Lerp(const Color& from, const Color& to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

Rgba8 ToRgba8(const Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Color ToColor(Rgba8 p) { return Color::FromBytes(p.r, p.g, p.b, p.a); }

} // namespace Engine
