#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/art/Bitmap.h"
#include "platform/art/Color.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Gradient.h"
#include "platform/picture/Sprite.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace Engine {

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

struct TextStyle {
    /// Line height class in reference pixels (the font's point size at 1920 x 1080).
    float Size = 36;
    Color Tint = Color::White();
    TextAlign Align = TextAlign::Left;
    TextVerticalAlign VerticalAlign = TextVerticalAlign::Top;
    /// Break lines at the box's width.
    bool Wrap = false;
    bool Bold = false;
};

/// Where a radial fill starts; it runs clockwise from there.
enum class RadialOrigin { Top, Right, Bottom, Left };

/// Draws in reference pixels (1920 x 1080, y downward) onto a window's
/// renderer or onto an offscreen surface, letterboxing into the output.
/// Owns the textures it uploads for sprites and text.
class Graphics {
public:
    /// Software rendering into memory: needs no display and no video driver.
    static std::unique_ptr<Graphics> CreateOffscreen(int width = REFERENCE_WIDTH, int height = REFERENCE_HEIGHT);
    /// Draws with a window's renderer; the window keeps ownership of it.
    explicit Graphics(SDL_Renderer* renderer);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    /// Clears the bars black and the reference area to `background`.
    void BeginFrame(const Color& background);
    /// Shows the frame (on a window) and lets go of textures nobody drew lately.
    void EndFrame();

    const Letterbox& GetLetterbox() const { return letterbox; }
    int OutputWidth() const { return letterbox.OutputWidth; }
    int OutputHeight() const { return letterbox.OutputHeight; }

    void FillRect(const RectF& rect, const Color& c);
    void StrokeRect(const RectF& rect, const Color& c, float thickness = 2);
    /// The gradient across the rectangle, top to bottom or left to right, times `tint`.
    void FillGradient(const RectF& rect, const Gradient& gradient, bool vertical, const Color& tint = Color::White());

    /// The sprite stretched over `dst`, rotated by `angleDegrees` clockwise
    /// around `pivot` (relative to dst's top-left, in reference pixels).
    void DrawSprite(const Sprite& sprite, const RectF& dst, const Color& tint = Color::White(), bool flipX = false,
                    bool flipY = false, float angleDegrees = 0, Vector2 pivot = {});
    /// Only the part [u0, u1] x [v0, v1] (fractions of the sprite) onto `dst`:
    /// what a horizontal or vertical fill draws.
    void DrawSpritePart(const Sprite& sprite, float u0, float v0, float u1, float v1, const RectF& dst,
                        const Color& tint = Color::White());
    /// A pie of the sprite, `fill` in [0, 1] of a full turn clockwise from `origin`.
    /// With no sprite, `dst` is filled with the plain colour.
    void DrawRadial(const Sprite* sprite, const RectF& dst, const Color& tint, float fill,
                    RadialOrigin origin = RadialOrigin::Top);

    void DrawText(const std::string& utf8, const RectF& box, const TextStyle& style);
    /// Width and height in reference pixels the text would take.
    Vector2 MeasureText(const std::string& utf8, const TextStyle& style, float wrapWidth = 0);

    /// Nested clipping in reference pixels (scroll views).
    void PushClip(const RectF& rect);
    void PopClip();

    /// The output as pixels (what a screenshot stores).
    Bitmap ReadPixels();
    bool SaveScreenshot(const std::string& path);

    SDL_Renderer* Native() const { return renderer; }
    /// Draw calls issued since BeginFrame.
    int DrawCalls() const { return drawCalls; }

private:
    Graphics(SDL_Renderer* renderer, SDL_Surface* target);
    struct SpriteTexture {
        std::weak_ptr<const Bitmap> image;
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        uint64_t lastUsed = 0;
        // Every pixel fully opaque: drawn untinted it needs no blending.
        bool opaque = false;
    };
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
    };
    /// The sprite's image uploaded as is, or mirrored: mirrored copies let
    /// flipped sprites take the renderer's plain copy, which in software is
    /// many times faster than a flipped one.
    SDL_Texture* TextureFor(const Sprite& sprite, bool flipX = false, bool flipY = false, bool* opaque = nullptr);
    TTF_Font* FontFor(bool bold, int pixelSize);
    void ApplyClip();

    SDL_Renderer* renderer = nullptr;
    SDL_Surface* target = nullptr; // offscreen only; then the renderer is ours
    Letterbox letterbox;
    struct TextureKey {
        const Bitmap* image;
        int flips;
        bool operator==(const TextureKey&) const = default;
    };
    struct TextureKeyHash {
        size_t operator()(const TextureKey& k) const { return std::hash<const void*>()(k.image) ^ size_t(k.flips); }
    };
    std::unordered_map<TextureKey, SpriteTexture, TextureKeyHash> spriteTextures;
    // The software renderer blends unscaled copies much faster than scaled
    // ones, so a sprite drawn at the same size in two frames gets a copy
    // already at that size.
    struct ScaledKey {
        const Bitmap* image;
        int x, y, w, h, flips, outW, outH;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledKeyHash {
        size_t operator()(const ScaledKey& k) const {
            size_t h = std::hash<const void*>()(k.image);
            for (int v : {k.x, k.y, k.w, k.h, k.flips, k.outW, k.outH}) h = h * 1000003u ^ size_t(v);
            return h;
        }
    };
    SDL_Texture* ScaledTextureFor(const Sprite& sprite, bool flipX, bool flipY, int outW, int outH, bool* opaque);
    std::unordered_map<ScaledKey, SpriteTexture, ScaledKeyHash> scaledTextures;
    std::unordered_map<ScaledKey, uint64_t, ScaledKeyHash> scaledSeen;
    // Drawing into a software target ourselves: a sprite at its drawn size
    // and tint, premultiplied, with each row cut into opaque and translucent
    // runs (transparent pixels are not visited at all, opaque ones copied).
    struct Prepared {
        struct Run {
            int x, length;
            bool opaque;
        };
        int w = 0, h = 0;
        std::vector<uint32_t> pixels; // premultiplied ARGB
        std::vector<Run> runs;
        std::vector<size_t> rowRuns; // first run of each row, and one past the last
        std::weak_ptr<const Bitmap> image;
        uint64_t version = 0;
        uint64_t lastUsed = 0;
    };
    struct PreparedKey {
        ScaledKey at;
        uint32_t tint;
        bool operator==(const PreparedKey&) const = default;
    };
    struct PreparedKeyHash {
        size_t operator()(const PreparedKey& k) const { return ScaledKeyHash()(k.at) * 31u ^ k.tint; }
    };
    const Prepared* PreparedFor(const Sprite& sprite, bool flipX, bool flipY, int outW, int outH, const Color& tint);
    /// The surface sprites may be composited into directly, or null.
    SDL_Surface* CompositeTarget();
    void Composite(const Prepared& p, int x, int y, uint8_t alpha);
    std::unordered_map<PreparedKey, Prepared, PreparedKeyHash> prepared;
    std::unordered_map<PreparedKey, uint64_t, PreparedKeyHash> preparedSeen;
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    bool software = false;
    std::unordered_map<std::string, TextTexture> textTextures;
    std::unordered_map<int, TTF_Font*> fonts;
    std::vector<RectF> clips;
    uint64_t frame = 0;
    int drawCalls = 0;
    bool ttfReady = false;
};

/// The fonts text is drawn with (the regular and the bold face).
struct FontFiles {
    static std::string Regular();
    static std::string Bold();
};

} // namespace Engine
