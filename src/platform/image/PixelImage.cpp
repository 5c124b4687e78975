/*
 * Keeps an image as one array, top row first, while callers count rows from the bottom; reads and
 * writes of single pixels share one bounds-checked conversion.
 */
#include "platform/image/ImagePixels.h"

#include <stdexcept>

namespace Engine {

PixelImage::PixelImage(int width, int height) : width(width), height(height) {
    if (width < 0 || height < 0) { throw std::invalid_argument("Image size cannot be negative"); }
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Rgba{});
}

size_t PixelImage::IndexOf(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) { throw std::out_of_range("Pixel outside the image"); }
    // In an image 4 wide and 3 high, (1, 0) gives row 2 and index 9.
    const int row = height - 1 - y;
    return static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

Rgba PixelImage::GetPixel(int x, int y) const { return pixels[IndexOf(x, y)]; }

void PixelImage::SetPixel(int x, int y, Rgba colour) { pixels[IndexOf(x, y)] = colour; }

} // namespace Engine
