/*
 * Builds sprites from bitmaps, frame sheets and PNG files, and reads and writes PNG files through
 * SDL. A loaded file is converted to RGBA, copied row by row into a Bitmap and wrapped as a sprite
 * covering the whole image. Sprites hold their pixels through a shared pointer to a const Bitmap,
 * so the pixels live as long as a sprite uses them.
 */
#include "platform/picture/Sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "platform/core/Log.h"

namespace Engine {

Sprite::Sprite(BitmapPtr image, Region region, float pivotX, float pivotY, float pixelsPerUnit, std::string name)
    : image(std::move(image)),
      region(region),
      pivotX(pivotX),
      pivotY(pivotY),
      pixelsPerUnit(pixelsPerUnit > 0 ? pixelsPerUnit : 100),
      name(std::move(name)) {}

SpritePtr Sprite::FromBitmap(Bitmap image, float pivotX, float pivotY, float pixelsPerUnit, std::string name) {
    // Measured before the next statement moves the image away.
    Region r{0, 0, image.Width(), image.Height()};
    return std::make_shared<Sprite>(std::make_shared<const Bitmap>(std::move(image)), r, pivotX, pivotY, pixelsPerUnit,
                                    std::move(name));
}

std::vector<SpritePtr> Sprite::FromFrames(const Art::FrameSheet& frames, float pivotX, float pivotY,
                                          float pixelsPerUnit, const std::string& name) {
    // The sheet is copied once here, and each frame's sprite shares that copy.
    auto sheet = std::make_shared<const Bitmap>(frames.sheet);
    std::vector<SpritePtr> out;
    for (int i = 0; i < frames.Count; ++i) {
        // Frames lie side by side in one row: with a FrameWidth of 32, frame 2 starts at x 64.
        Region r{i * frames.FrameWidth, 0, frames.FrameWidth, frames.FrameHeight};
        out.push_back(std::make_shared<Sprite>(sheet, r, pivotX, pivotY, pixelsPerUnit,
                                               name.empty() ? name : name + "_" + std::to_string(i)));
    }
    return out;
}

SpritePtr Sprite::LoadPng(const std::string& path, float pixelsPerUnit) {
    Bitmap img;
    if (!LoadPngImage(path, img)) return nullptr;
    return FromBitmap(std::move(img), 0.5f, 0.5f, pixelsPerUnit, path);
}

bool LoadPngImage(const std::string& path, Bitmap& out) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        Log::Warning("Cannot read image " + path + ": " + IMG_GetError());
        return false;
    }
    // A file may decode to another pixel format, while the copy below needs four bytes per pixel
    // in the order R, G, B, A, which RGBA32 means on either byte order.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // The conversion made a new surface, so the first one is released here, before the check, and
    // does not leak when converting fails.
    SDL_FreeSurface(loaded);
    if (!rgba) {
        Log::Warning("Cannot convert image " + path + ": " + SDL_GetError());
        return false;
    }
    Bitmap img(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Copied by rows because the pitch, the byte distance between rows, may be larger than width *
    // 4.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(img.Data() + size_t(y) * size_t(rgba->w),
                    static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch, size_t(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    // Assigned only at the end, so a failed load leaves the caller's bitmap as it was.
    out = std::move(img);
    return true;
}

bool SavePngImage(const Bitmap& image, const std::string& path) {
    if (image.Empty()) return false;
    // The surface borrows the bitmap's pixels instead of copying them; freeing it leaves them
    // alone. SDL takes a non-const pointer, hence the cast, though saving only reads.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Rgba8*>(image.Data()), image.Width(), image.Height(),
                                                        32, image.Width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) Log::Warning("Cannot write image " + path + ": " + IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

} // namespace Engine
