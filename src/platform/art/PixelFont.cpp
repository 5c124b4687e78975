/*
 * Turns rows of '#' into glyph bitmaps and lays them out as lines of text. Paint and Compose fill
 * the glyph map; measuring and rendering both decode UTF-8 through NextCodePoint and fetch bitmaps
 * through GlyphFor, which hands back a box for an unknown code point. Render sizes its output with
 * the two measuring methods, so its spacing and newline rules have to match theirs.
 */
#include "platform/art/PixelFont.h"

#include <algorithm>
#include <vector>

namespace Engine::Art {

namespace {
// An empty string gives one empty row and a trailing '/' an empty last row, because the loop still
// runs when start equals the size. The views point into the caller's text.
std::vector<std::string_view> SplitRows(std::string_view rows) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= rows.size()) {
        const std::size_t end = std::min(rows.find('/', start), rows.size());
        out.push_back(rows.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void Ink(Bitmap& b, std::string_view rows, int left, int top) {
    const std::vector<std::string_view> lines = SplitRows(rows);
    for (std::size_t y = 0; y < lines.size(); ++y)
        for (std::size_t x = 0; x < lines[y].size(); ++x)
            if (lines[y][x] == '#') b.Set(left + static_cast<int>(x), top + static_cast<int>(y), {255, 255, 255, 255});
}

int RowsWidth(std::string_view rows) {
    std::size_t w = 0;
    for (std::string_view row : SplitRows(rows)) w = std::max(w, row.size());
    return static_cast<int>(w);
}
} // namespace

// Expects at to be below text.size() and moves it on by at least one byte, which is what ends the
// callers' loops. A byte that breaks a sequence is left unread and becomes the start of the next
// code point.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at++);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || lead >= 0xF8) return U'\uFFFD';
    // Keeps the payload bits of the lead byte: for E2 82 AC extra is 2, so E2 & 0F gives 2, and
    // the next two bytes bring it to 0x20AC.
    char32_t code = lead & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return U'\uFFFD';
        code = (code << 6) | (byte(at++) & 0x3F);
    }
    return code;
}

PixelFont::PixelFont(int lineHeight, int spacing) : lineHeight(lineHeight), spacing(spacing), missing(4, lineHeight) {
    for (int y = 1; y < lineHeight - 1; ++y)
        for (int x = 0; x < 4; ++x)
            if (x == 0 || x == 3 || y == 1 || y == lineHeight - 2) missing.Set(x, y, {255, 255, 255, 255});
}

void PixelFont::Paint(char32_t code, std::string_view rows, int top) {
    Bitmap glyph(RowsWidth(rows), lineHeight);
    Ink(glyph, rows, 0, top);
    glyphs[code] = std::move(glyph);
}

// Works on a copy of the base glyph, so base and code may be the same; an unpainted base puts the
// mark over the hollow box.
void PixelFont::Compose(char32_t code, char32_t base, std::string_view mark, int top) {
    Bitmap glyph = GlyphFor(base);
    Ink(glyph, mark, (glyph.Width() - RowsWidth(mark)) / 2, top);
    glyphs[code] = std::move(glyph);
}

const Bitmap& PixelFont::GlyphFor(char32_t code) const {
    auto it = glyphs.find(code);
    return it != glyphs.end() ? it->second : missing;
}

int PixelFont::MeasureWidth(std::string_view utf8) const {
    int widest = 0, line = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t code = NextCodePoint(utf8, at);
        if (code == U'\n') {
            line = 0;
            continue;
        }
        // Spacing goes between glyphs only: two 4-wide glyphs with spacing 1 take 4 + 1 + 4 = 9.
        line += (line > 0 ? spacing : 0) + GlyphFor(code).Width();
        widest = std::max(widest, line);
    }
    return widest;
}

int PixelFont::MeasureHeight(std::string_view utf8) const {
    if (utf8.empty()) return 0;
    return lineHeight * (1 + static_cast<int>(std::count(utf8.begin(), utf8.end(), '\n')));
}

Bitmap PixelFont::Render(std::string_view utf8) const {
    Bitmap out(MeasureWidth(utf8), MeasureHeight(utf8));
    int x = 0, y = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t code = NextCodePoint(utf8, at);
        if (code == U'\n') {
            x = 0;
            y += lineHeight;
            continue;
        }
        const Bitmap& glyph = GlyphFor(code);
        if (x > 0) x += spacing;
        for (int gy = 0; gy < glyph.Height(); ++gy)
            for (int gx = 0; gx < glyph.Width(); ++gx)
                if (glyph.Get(gx, gy).a) out.Set(x + gx, y + gy, glyph.Get(gx, gy));
        x += glyph.Width();
    }
    return out;
}

} // namespace Engine::Art
