#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string_view>
#include <vector>

#include "platform/art/Bitmap.h"

/// Helpers to paint pixel art in code. Coordinates are pixels, (0, 0) the
/// top-left pixel; every shape clips at the image's edges.
namespace Engine::Art {

struct Point {
    int x = 0, y = 0;
};

void Fill(Bitmap& img, const Color& c);
void FillRect(Bitmap& img, int x, int y, int w, int h, const Color& c);
/// The one-pixel border of the rectangle.
void StrokeRect(Bitmap& img, int x, int y, int w, int h, const Color& c);
void Line(Bitmap& img, int x0, int y0, int x1, int y1, const Color& c);
void FillCircle(Bitmap& img, int cx, int cy, int radius, const Color& c);
void StrokeCircle(Bitmap& img, int cx, int cy, int radius, const Color& c);
/// Axis-aligned ellipse inside the box (x, y, w, h).
void FillEllipse(Bitmap& img, int x, int y, int w, int h, const Color& c);
/// Even-odd scanline fill of a closed polygon.
void FillPolygon(Bitmap& img, const std::vector<Point>& points, const Color& c);
/// Top-to-bottom blend from `top` to `bottom` inside the box.
void VerticalGradient(Bitmap& img, int x, int y, int w, int h, const Color& top, const Color& bottom);

/// Paints `c` on every transparent pixel that touches an opaque one (4-way,
/// or 8-way with `diagonals`): the dark rim pixel art uses to stand out.
void Outline(Bitmap& img, const Color& c, bool diagonals = false);
/// Draws `src` onto `dst` at (x, y) with alpha blending.
void Blit(Bitmap& dst, const Bitmap& src, int x, int y);
Bitmap FlipHorizontal(const Bitmap& src);
/// Every pixel becomes a `factor` x `factor` block.
Bitmap Upscale(const Bitmap& src, int factor);

/// Colours named by one character, to write sprites as rows of text.
class Palette {
public:
    Palette() = default;
    Palette(std::initializer_list<std::pair<const char, Color>> entries) : colors(entries) {}
    void Set(char key, const Color& c) { colors[key] = c; }
    /// Transparent for a key that is not in the palette ('.' and ' ' by convention).
    Color Get(char key) const;
    bool Has(char key) const { return colors.count(key) != 0; }

private:
    std::map<char, Color> colors;
};

/// An image from rows of palette keys; rows shorter than the widest are
/// padded with transparent pixels.
Bitmap FromRows(std::initializer_list<std::string_view> rows, const Palette& palette);
Bitmap FromRows(const std::vector<std::string_view>& rows, const Palette& palette);

/// A colour darkened (factor < 1) or lightened (factor > 1), alpha kept.
Color Shade(const Color& c, float factor);
/// `steps` colours from dark to light around `base`, for shading ramps.
std::vector<Color> Ramp(const Color& base, int steps, float spread = 0.35f);

/// Frames of one animation painted side by side on one sheet; each frame is
/// `FrameWidth` x `FrameHeight` pixels.
struct FrameSheet {
    Bitmap sheet;
    int FrameWidth = 0;
    int FrameHeight = 0;
    int Count = 0;
};
/// Paints `count` frames of w x h: `paint(frame, index)` draws frame `index`.
FrameSheet PaintFrames(int count, int w, int h, const std::function<void(Bitmap& frame, int index)>& paint);
FrameSheet PackFrames(const std::vector<Bitmap>& frames);

} // namespace Engine::Art
