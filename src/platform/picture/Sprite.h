#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/art/Bitmap.h"
#include "platform/art/Paint.h"

namespace Engine {

class Sprite;
using SpritePtr = std::shared_ptr<const Sprite>;

/// A region of an image with a pivot and a scale to world units. Sprites hold
/// pixels, not GPU textures, so content can make them before any window
/// exists; the renderer uploads each image once and keeps it while in use.
class Sprite {
public:
    struct Region {
        int x = 0, y = 0, w = 0, h = 0;
    };

    /// `pivot` is relative to the region, (0, 0) top-left, (0.5, 1) bottom centre.
    Sprite(BitmapPtr image, Region region, float pivotX = 0.5f, float pivotY = 0.5f, float pixelsPerUnit = 100,
           std::string name = {});

    /// The whole image as one sprite.
    static SpritePtr FromBitmap(Bitmap image, float pivotX = 0.5f, float pivotY = 0.5f, float pixelsPerUnit = 100,
                                std::string name = {});
    /// One sprite per frame of a sheet, all sharing the sheet's pixels.
    static std::vector<SpritePtr> FromFrames(const Art::FrameSheet& frames, float pivotX = 0.5f, float pivotY = 0.5f,
                                             float pixelsPerUnit = 100, const std::string& name = {});
    /// A PNG file; null (and a log line) when it cannot be read.
    static SpritePtr LoadPng(const std::string& path, float pixelsPerUnit = 100);

    const BitmapPtr& GetImage() const { return image; }
    const Region& GetRegion() const { return region; }
    float PivotX() const { return pivotX; }
    float PivotY() const { return pivotY; }
    float PixelsPerUnit() const { return pixelsPerUnit; }
    const std::string& Name() const { return name; }
    /// Size in world units.
    float WorldWidth() const { return float(region.w) / pixelsPerUnit; }
    float WorldHeight() const { return float(region.h) / pixelsPerUnit; }

private:
    BitmapPtr image;
    Region region;
    float pivotX, pivotY, pixelsPerUnit;
    std::string name;
};

/// Reads a PNG file into pixels; false when it cannot be read.
bool LoadPngImage(const std::string& path, Bitmap& out);
/// Writes pixels as a PNG file; false when it cannot be written.
bool SavePngImage(const Bitmap& image, const std::string& path);

} // namespace Engine
