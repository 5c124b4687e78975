#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

struct Rgba {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    uint8_t A = 0;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

/// Read access to an image's pixels. Rows are counted from the image's bottom
/// edge: GetPixel(x, 0) is in the lowest row of the picture.
class ImagePixels {
public:
    virtual ~ImagePixels() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    /// Pixel in column x, row y from the bottom; coordinates must be inside the image.
    virtual Rgba GetPixel(int x, int y) const = 0;
};

/// An image held in memory.
class PixelImage final : public ImagePixels {
public:
    PixelImage() = default;
    /// All pixels transparent black. Throws std::invalid_argument for a negative size.
    PixelImage(int width, int height);

    int Width() const override { return width; }
    int Height() const override { return height; }
    Rgba GetPixel(int x, int y) const override;
    /// Row y counted from the bottom, as GetPixel.
    void SetPixel(int x, int y, Rgba colour);

    /// Pixels in file order: the top row first, left to right.
    const std::vector<Rgba>& TopDownPixels() const { return pixels; }
    std::vector<Rgba>& TopDownPixels() { return pixels; }

private:
    size_t IndexOf(int x, int y) const;

    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
};

} // namespace Engine
