/*
 * Paints shapes into bitmaps, builds images from rows of characters and packs animation frames
 * into sheets. The shapes end in Bitmap::Blend, which mixes translucent colours with what is there
 * and drops pixels outside the image; they must therefore visit a pixel only once, or it would
 * come out too strong. FlipHorizontal, Upscale and FromRows write with Set instead, into a new
 * bitmap. PaintFrames hands its frames to PackFrames, which places them with Blit.
 */
#include "platform/art/Paint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Engine::Art {

// This blends, it does not replace: a translucent colour tints the image and a fully transparent
// one leaves it unchanged.
void Fill(Bitmap& img, const Color& c) { FillRect(img, 0, 0, img.Width(), img.Height(), c); }

void FillRect(Bitmap& img, int x, int y, int w, int h, const Color& c) {
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(img.Width(), x + w), y1 = std::min(img.Height(), y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) img.Blend(xx, yy, c);
}

void StrokeRect(Bitmap& img, int x, int y, int w, int h, const Color& c) {
    if (w <= 0 || h <= 0) return;
    FillRect(img, x, y, w, 1, c);
    if (h > 1) FillRect(img, x, y + h - 1, w, 1, c);
    // The sides leave out the top and bottom rows so that corners are not blended twice: a 4 x 3
    // box paints 4 + 4 + 1 + 1 pixels.
    if (h > 2) {
        FillRect(img, x, y + 1, 1, h - 2, c);
        if (w > 1) FillRect(img, x + w - 1, y + 1, 1, h - 2, c);
    }
}

void Line(Bitmap& img, int x0, int y0, int x1, int y1, const Color& c) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // Bresenham's line with dy kept negative; err decides which axis steps, and both may in one
    // turn. From (0, 0) to (4, 2) it paints (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2), both ends
    // included.
    int err = dx + dy;
    while (true) {
        img.Blend(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void FillCircle(Bitmap& img, int cx, int cy, int radius, const Color& c) {
    // The odd width centres the circle on a pixel: radius 3 at 10 covers columns 7 to 13.
    FillEllipse(img, cx - radius, cy - radius, 2 * radius + 1, 2 * radius + 1, c);
}

void StrokeCircle(Bitmap& img, int cx, int cy, int radius, const Color& c) {
    // Midpoint circle: each octant point painted once so translucent rims stay even.
    int x = radius, y = 0, err = 1 - radius;
    std::vector<std::pair<int, int>> pts;
    while (x >= y) {
        for (auto [px, py] : {std::pair{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}})
            pts.emplace_back(cx + px, cy + py);
        ++y;
        // A negative err means the next midpoint lies inside the circle, so x stays; otherwise x
        // moves one inwards.
        if (err < 0)
            err += 2 * y + 1;
        else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
    // Mirrored points coincide on the axes and diagonals, so duplicates are removed before
    // blending. Radius 0 leaves a single pixel.
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    for (auto [px, py] : pts) img.Blend(px, py, c);
}

void FillEllipse(Bitmap& img, int x, int y, int w, int h, const Color& c) {
    if (w <= 0 || h <= 0) return;
    double rx = w / 2.0, ry = h / 2.0, cx = x + rx, cy = y + ry;
    for (int yy = y; yy < y + h; ++yy) {
        // Rows are measured at their pixel centres. In a 5 x 5 box at 0, row 0 has dy -0.8 and
        // half 1.5, so it runs from 1 up to but not including 4.
        double dy = (yy + 0.5 - cy) / ry;
        double span = 1 - dy * dy;
        if (span < 0) continue;
        double half = rx * std::sqrt(span);
        int xa = int(std::lround(cx - half)), xb = int(std::lround(cx + half));
        for (int xx = xa; xx < xb; ++xx) img.Blend(xx, yy, c);
    }
}

void FillPolygon(Bitmap& img, const std::vector<Point>& points, const Color& c) {
    if (points.size() < 3) return;
    int top = points[0].y, bottom = points[0].y;
    for (auto& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, img.Height() - 1);
    std::vector<double> xs;
    for (int y = top; y <= bottom; ++y) {
        double sy = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            Point a = points[i], b = points[(i + 1) % points.size()];
            // Corners have whole coordinates and sy ends in .5, so a scanline never meets a corner
            // and crossings come in pairs. Horizontal edges fail both tests, which also keeps the
            // division below from being by zero.
            if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy))
                xs.push_back(a.x + (sy - a.y) * double(b.x - a.x) / double(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::lround(xs[i])); x < int(std::lround(xs[i + 1])); ++x) img.Blend(x, y, c);
    }
}

void VerticalGradient(Bitmap& img, int x, int y, int w, int h, const Color& top, const Color& bottom) {
    for (int row = 0; row < h; ++row)
        FillRect(img, x, y + row, w, 1, Lerp(top, bottom, h > 1 ? float(row) / float(h - 1) : 0.0f));
}

void Outline(Bitmap& img, const Color& c, bool diagonals) {
    // Tests read a copy, or freshly painted rim pixels would count as opaque and the outline would
    // spread.
    const Bitmap src = img;
    auto opaque = [&](int x, int y) { return src.Get(x, y).a > 0; };
    for (int y = 0; y < img.Height(); ++y) {
        for (int x = 0; x < img.Width(); ++x) {
            if (opaque(x, y)) continue;
            bool touch = opaque(x - 1, y) || opaque(x + 1, y) || opaque(x, y - 1) || opaque(x, y + 1);
            if (!touch && diagonals)
                touch = opaque(x - 1, y - 1) || opaque(x + 1, y - 1) || opaque(x - 1, y + 1) || opaque(x + 1, y + 1);
            if (touch) img.Blend(x, y, c);
        }
    }
}

void Blit(Bitmap& dst, const Bitmap& src, int x, int y) {
    for (int sy = 0; sy < src.Height(); ++sy)
        for (int sx = 0; sx < src.Width(); ++sx) {
            Rgba8 p = src.Get(sx, sy);
            if (p.a) dst.Blend(x + sx, y + sy, ToColor(p));
        }
}

Bitmap FlipHorizontal(const Bitmap& src) {
    Bitmap out(src.Width(), src.Height());
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) out.Set(src.Width() - 1 - x, y, src.Get(x, y));
    return out;
}

Bitmap Upscale(const Bitmap& src, int factor) {
    factor = std::max(1, factor);
    Bitmap out(src.Width() * factor, src.Height() * factor);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) out.Set(x, y, src.Get(x / factor, y / factor));
    return out;
}

Color Palette::Get(char key) const {
    auto it = colors.find(key);
    return it == colors.end() ? Color::Clear() : it->second;
}

Bitmap FromRows(std::initializer_list<std::string_view> rows, const Palette& palette) {
    return FromRows(std::vector<std::string_view>(rows), palette);
}

Bitmap FromRows(const std::vector<std::string_view>& rows, const Palette& palette) {
    size_t width = 0;
    for (auto r : rows) width = std::max(width, r.size());
    // The new bitmap starts transparent, so short rows need no padding.
    Bitmap img(int(width), int(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) img.Set(int(x), int(y), ToRgba8(palette.Get(rows[y][x])));
    return img;
}

Color Shade(const Color& c, float factor) {
    if (factor <= 1) return {c.r * factor, c.g * factor, c.b * factor, c.a};
    // Above 1 the colour moves towards white: at factor 1.35 a channel of 0.2 becomes 0.2 + 0.8 *
    // 0.35 = 0.48, and from 2 on it is white.
    float t = std::min(factor - 1, 1.0f);
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

std::vector<Color> Ramp(const Color& base, int steps, float spread) {
    std::vector<Color> out;
    for (int i = 0; i < steps; ++i) {
        // Five steps with spread 0.35 give factors 0.65, 0.825, 1, 1.175 and 1.35; a single step
        // gives the base colour.
        float t = steps > 1 ? float(i) / float(steps - 1) * 2 - 1 : 0; // -1 .. 1
        out.push_back(Shade(base, 1 + t * spread));
    }
    return out;
}

FrameSheet PaintFrames(int count, int w, int h, const std::function<void(Bitmap&, int)>& paint) {
    std::vector<Bitmap> frames;
    for (int i = 0; i < count; ++i) {
        Bitmap f(w, h);
        paint(f, i);
        frames.push_back(std::move(f));
    }
    return PackFrames(frames);
}

FrameSheet PackFrames(const std::vector<Bitmap>& frames) {
    FrameSheet out;
    for (auto& f : frames) {
        // Cells take the largest width and height found, so a smaller frame sits at the top left
        // of its cell with transparent pixels around it. No frames give an empty sheet.
        out.FrameWidth = std::max(out.FrameWidth, f.Width());
        out.FrameHeight = std::max(out.FrameHeight, f.Height());
    }
    out.Count = int(frames.size());
    out.sheet = Bitmap(out.FrameWidth * out.Count, out.FrameHeight);
    for (int i = 0; i < out.Count; ++i) Blit(out.sheet, frames[size_t(i)], i * out.FrameWidth, 0);
    return out;
}

} // namespace Engine::Art
