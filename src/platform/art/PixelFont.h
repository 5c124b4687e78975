#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "platform/art/Bitmap.h"

namespace Engine::Art {

/// A bitmap font of hand-painted glyphs: every glyph is as tall as the line
/// and as wide as its pixels, so text keeps the blocky look of the art
/// around it at any whole-number scale.
class PixelFont {
public:
    /// `lineHeight` pixels per line, `spacing` clear columns between glyphs.
    explicit PixelFont(int lineHeight, int spacing = 1);

    /// A glyph from rows of '#' (ink) and anything else (clear), joined by '/',
    /// its first row at line row `top`. Painting a code point again replaces it.
    void Paint(char32_t code, std::string_view rows, int top = 0);
    /// `code` as `base` with `mark` (rows as in Paint) over it, centred, at row `top`.
    void Compose(char32_t code, char32_t base, std::string_view mark, int top);
    bool Has(char32_t code) const { return glyphs.count(code) != 0; }

    int LineHeight() const { return lineHeight; }
    /// Pixels the text takes across (its widest line) and down.
    int MeasureWidth(std::string_view utf8) const;
    int MeasureHeight(std::string_view utf8) const;
    /// White ink on clear pixels, one line per '\n'; a code point without a
    /// glyph shows as a hollow box, so a missing letter is seen, not skipped.
    Bitmap Render(std::string_view utf8) const;

private:
    const Bitmap& GlyphFor(char32_t code) const;

    int lineHeight;
    int spacing;
    std::unordered_map<char32_t, Bitmap> glyphs;
    Bitmap missing;
};

/// The code points of UTF-8 text, one at a time; malformed bytes come out as U+FFFD.
char32_t NextCodePoint(std::string_view text, std::size_t& at);

} // namespace Engine::Art
