#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/art/Color.h"

namespace Engine {

/// RGBA pixels in memory, row 0 at the top. What painted art and loaded PNG
/// files become before a renderer turns them into a texture.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Rgba8 fill = {});

    int Width() const { return width; }
    int Height() const { return height; }
    bool Empty() const { return width == 0 || height == 0; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    /// Outside the image: a transparent pixel.
    Rgba8 Get(int x, int y) const;
    /// Outside the image: ignored, so shapes may run off the edges.
    void Set(int x, int y, Rgba8 p);
    /// Paints `c` over the pixel with straight-alpha "over" blending.
    void Blend(int x, int y, const Color& c);

    const Rgba8* Data() const { return pixels.data(); }
    Rgba8* Data() { return pixels.data(); }
    /// Bumped on every change, so a renderer knows when to upload again.
    uint64_t Version() const { return version; }

private:
    int width = 0;
    int height = 0;
    std::vector<Rgba8> pixels;
    uint64_t version = 0;
};

using BitmapPtr = std::shared_ptr<const Bitmap>;

} // namespace Engine
