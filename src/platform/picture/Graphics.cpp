/*
 * Draws rectangles, gradients, sprites and text through an SDL renderer, taking positions in
 * reference pixels and mapping them to the output with a Letterbox. A frame runs from BeginFrame,
 * which refits the letterbox, clears the screen and drops leftover clips, through the draws to
 * EndFrame, which presents and sweeps the caches. Draws stamp the cache entries they use with the
 * frame counter, and the sweep judges age by that stamp. Entries made from an image hold a weak
 * reference and a version, so a freed or changed image is noticed. On a software renderer, upright
 * sprites go straight into the target surface where its format allows.
 */
#include "platform/picture/Graphics.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"

namespace Engine {

namespace {

// Textures not drawn for this many frames are given back; text changes often
// (counters, timers) so its textures go sooner.
constexpr uint64_t SPRITE_TEXTURE_KEEP_FRAMES = 600;
// Also the limit for scaled textures and prepared pixels, which can be rebuilt from their image.
constexpr uint64_t TEXT_TEXTURE_KEEP_FRAMES = 120;

SDL_FRect ToSdl(const RectF& r) { return {r.x, r.y, r.w, r.h}; }

SDL_Color ToSdlColor(const Color& c) {
    Rgba8 p = ToRgba8(c);
    return {p.r, p.g, p.b, p.a};
}

// SDL keeps tint and blend mode on the texture, and cached textures are shared between draws, so a
// copy sets them first or it would take over the previous draw's look.
void SetTint(SDL_Texture* tex, const Color& tint, bool opaqueImage = false) {
    Rgba8 p = ToRgba8(tint);
    SDL_SetTextureColorMod(tex, p.r, p.g, p.b);
    SDL_SetTextureAlphaMod(tex, p.a);
    // Blending an opaque picture gives the picture: a plain copy is the same
    // pixels at a fraction of the cost (in software, a row copy).
    SDL_SetTextureBlendMode(tex, opaqueImage && p.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

// Stops at the first pixel that is not fully opaque. A bitmap without pixels would count as
// opaque, but both callers pass one that has some.
bool Opaque(const Bitmap& image) {
    const Rgba8* px = image.Data();
    const size_t count = size_t(image.Width()) * size_t(image.Height());
    return std::all_of(px, px + count, [](const Rgba8& p) { return p.a == 255; });
}

} // namespace

// FontFor opens these fixed paths; where a file is absent the open fails and text in that weight
// is not drawn.
std::string FontFiles::Regular() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
std::string FontFiles::Bold() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

// Returns null on failure, after freeing whatever was already made. On success the Graphics owns
// both the surface and the renderer, and its destructor frees them.
std::unique_ptr<Graphics> Graphics::CreateOffscreen(int width, int height) {
    // ARGB8888 is the layout SDL's software blitters have fast paths for.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        Log::Error(std::string("Cannot create an offscreen surface: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        Log::Error(std::string("Cannot create the software renderer: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::unique_ptr<Graphics>(new Graphics(renderer, surface));
}

// A null target marks the renderer as borrowed: the destructor leaves it to the caller, who must
// keep it alive until this object is gone.
Graphics::Graphics(SDL_Renderer* renderer) : Graphics(renderer, nullptr) {}

Graphics::Graphics(SDL_Renderer* renderer, SDL_Surface* target) : renderer(renderer), target(target) {
    // The font library is shared by the whole process, so a second Graphics finds it running and
    // does not start it again.
    if (TTF_WasInit() == 0 && TTF_Init() != 0)
        Log::Error(std::string("Cannot start the font renderer: ") + TTF_GetError());
    ttfReady = TTF_WasInit() != 0;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    // This flag opens the shortcuts in DrawSprite. If the renderer's info cannot be read, it stays
    // false and SDL does all the drawing.
    software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    int w = REFERENCE_WIDTH, h = REFERENCE_HEIGHT;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    letterbox = Letterbox::Fit(w, h);
}

// Textures go before the renderer, because destroying an SDL renderer also destroys its textures
// and the pointers kept here would then dangle.
Graphics::~Graphics() {
    for (auto& [_, t] : spriteTextures) SDL_DestroyTexture(t.texture);
    for (auto& [_, t] : scaledTextures) SDL_DestroyTexture(t.texture);
    for (auto& [_, t] : textTextures) SDL_DestroyTexture(t.texture);
    for (auto& [_, f] : fonts) TTF_CloseFont(f);
    if (target) {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(target);
    }
}

void Graphics::BeginFrame(const Color& background) {
    ++frame;
    drawCalls = 0;
    int w = letterbox.OutputWidth, h = letterbox.OutputHeight;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    letterbox = Letterbox::Fit(w, h);
    clips.clear();
    // The last frame's clip has to go before the background is filled, since SDL_RenderFillRectF
    // obeys it and would leave part of the area unpainted.
    SDL_RenderSetClipRect(renderer, nullptr);
    Rgba8 bg = ToRgba8(background.WithAlpha(1));
    RectF c = letterbox.Content();
    // A 1920x1200 output has 60 pixels free above and below, so everything is cleared to black and
    // the background is then filled in between. An offset under half a pixel would show no bar and
    // is ignored.
    bool bars = c.x >= 0.5f || c.y >= 0.5f;
    // Clearing is a full pass over the screen: once when the reference area fills it.
    SDL_SetRenderDrawColor(renderer, bars ? 0 : bg.r, bars ? 0 : bg.g, bars ? 0 : bg.b, 255);
    SDL_RenderClear(renderer);
    if (bars) {
        SDL_SetRenderDrawColor(renderer, bg.r, bg.g, bg.b, 255);
        SDL_FRect content = ToSdl(c);
        SDL_RenderFillRectF(renderer, &content);
    }
    // With the clip stack empty this confines drawing to the reference area, so nothing spills
    // onto the bars.
    ApplyClip();
}

namespace {

// Gives back the textures of a cache whose entries `stale` says are done with.
template <class Map, class Stale> void Release(Map& cache, Stale stale) {
    // The entry holds a raw texture pointer, so erasing it alone would leak the texture; it is
    // destroyed first.
    std::erase_if(cache, [&](auto& entry) {
        if (!stale(entry.second)) return false;
        SDL_DestroyTexture(entry.second.texture);
        return true;
    });
}

} // namespace

// Presents first and sweeps afterwards, when no draw of this frame needs the cached textures any
// more.
void Graphics::EndFrame() {
    SDL_RenderPresent(renderer);
    // With a keep of 120, an entry last used in frame 100 survives the sweep of frame 220 and goes
    // in that of 221.
    auto unused = [this](uint64_t lastUsed, uint64_t keep) { return frame - lastUsed > keep; };
    Release(spriteTextures,
            [&](auto& t) { return t.image.expired() || unused(t.lastUsed, SPRITE_TEXTURE_KEEP_FRAMES); });
    Release(scaledTextures, [&](auto& t) { return t.image.expired() || unused(t.lastUsed, TEXT_TEXTURE_KEEP_FRAMES); });
    Release(textTextures, [&](auto& t) { return unused(t.lastUsed, TEXT_TEXTURE_KEEP_FRAMES); });
    // A sighting made in frame 7 outlasts the sweeps of 7 and 8 and goes at the end of 9, so a
    // size must come back promptly to earn a copy.
    std::erase_if(scaledSeen, [this](const auto& e) { return frame - e.second > 1; });
    // These entries hold plain pixel vectors and no SDL texture, so erasing them is enough.
    std::erase_if(prepared, [&](const auto& e) {
        return e.second.image.expired() || unused(e.second.lastUsed, TEXT_TEXTURE_KEEP_FRAMES);
    });
    std::erase_if(preparedSeen, [this](const auto& e) { return frame - e.second > 1; });
}

void Graphics::FillRect(const RectF& rect, const Color& c) {
    if (c.a <= 0) return;
    Rgba8 p = ToRgba8(c);
    SDL_SetRenderDrawColor(renderer, p.r, p.g, p.b, p.a);
    SDL_FRect r = ToSdl(letterbox.ToOutput(rect));
    if (p.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE); // a plain fill, not a blend
    SDL_RenderFillRectF(renderer, &r);
    // The draw blend mode belongs to the renderer, and translucent fills and untextured geometry
    // count on finding it set to blend.
    if (p.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    ++drawCalls;
}

// The border lies inside the rectangle, and the sides are shortened by the thickness at both ends
// so that no corner is painted twice, which would show with a translucent colour. A 100x50 box
// with t = 2 gets two 100x2 strips and two 2x46 ones.
void Graphics::StrokeRect(const RectF& rect, const Color& c, float t) {
    FillRect({rect.x, rect.y, rect.w, t}, c);
    FillRect({rect.x, rect.Bottom() - t, rect.w, t}, c);
    FillRect({rect.x, rect.y + t, t, rect.h - 2 * t}, c);
    FillRect({rect.Right() - t, rect.y + t, t, rect.h - 2 * t}, c);
}

// Cuts the rectangle into strips at the gradient's inner keys, because vertex colours blend
// linearly and only match the gradient between neighbouring keys. Keys at 0, 0.3 and 1 give the
// stops 0, 0.3, 1 and so two strips. The stops ascend because Gradient keeps its keys sorted; keys
// outside 0..1 add no stop but still shape the colours at the ends.
void Graphics::FillGradient(const RectF& rect, const Gradient& gradient, bool vertical, const Color& tint) {
    std::vector<float> stops{0};
    for (auto& k : gradient.Keys())
        if (k.Time > 0 && k.Time < 1) stops.push_back(k.Time);
    stops.push_back(1);
    RectF out = letterbox.ToOutput(rect);
    std::vector<SDL_Vertex> verts;
    // Here t runs along the gradient and across is 0 or 1 on the other axis; the vertical flag
    // decides which of them becomes x.
    auto at = [&](float t, float across) {
        SDL_Vertex v{};
        v.position = vertical ? SDL_FPoint{out.x + across * out.w, out.y + t * out.h}
                              : SDL_FPoint{out.x + t * out.w, out.y + across * out.h};
        v.color = ToSdlColor(gradient.Evaluate(t) * tint);
        return v;
    };
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        SDL_Vertex a = at(stops[i], 0), b = at(stops[i], 1), c = at(stops[i + 1], 0), d = at(stops[i + 1], 1);
        // Two triangles sharing the edge b-c make up a strip. No index list is passed below, so
        // SDL takes the vertices three at a time.
        verts.insert(verts.end(), {a, b, c, b, d, c});
    }
    SDL_RenderGeometry(renderer, nullptr, verts.data(), int(verts.size()), nullptr, 0);
    ++drawCalls;
}

// Returns the cached texture of the sprite's whole image, not just its region, so sprites cut from
// one sheet share it. The cache owns the texture. The result is null, and nothing is drawn, when
// there is no image or SDL cannot create the texture; opaque is then left untouched.
SDL_Texture* Graphics::TextureFor(const Sprite& sprite, bool flipX, bool flipY, bool* opaque) {
    const BitmapPtr& image = sprite.GetImage();
    if (!image || image->Empty()) return nullptr;
    // Bit 1 stands for a horizontal flip and bit 2 for a vertical one, so an image can have up to
    // four textures, numbered 0 to 3.
    TextureKey key{image.get(), (flipX ? 1 : 0) | (flipY ? 2 : 0)};
    auto& entry = spriteTextures[key];
    // The address may belong to a new image once the old one is gone.
    if (entry.texture && (entry.image.lock() != image || entry.version != image->Version())) {
        SDL_DestroyTexture(entry.texture);
        entry.texture = nullptr;
    }
    if (!entry.texture) {
        entry.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image->Width(),
                                          image->Height());
        if (!entry.texture) {
            Log::Warning(std::string("Cannot create a texture: ") + SDL_GetError());
            // The lookup above has already inserted an entry, which would otherwise stay behind
            // with neither texture nor image.
            spriteTextures.erase(key);
            return nullptr;
        }
        const Bitmap* pixels = image.get();
        Bitmap mirrored;
        if (key.flips != 0) {
            mirrored = Bitmap(image->Width(), image->Height());
            // The mirror is built in pixels: in an image 4 wide, column 0 lands in column 3.
            // DrawSprite can then use a plain copy for upright flips.
            for (int y = 0; y < image->Height(); ++y)
                for (int x = 0; x < image->Width(); ++x)
                    mirrored.Set(flipX ? image->Width() - 1 - x : x, flipY ? image->Height() - 1 - y : y,
                                 image->Get(x, y));
            pixels = &mirrored;
        }
        std::vector<uint32_t> argb(size_t(image->Width()) * size_t(image->Height()));
        // RGBA32 names the byte order in memory, red first on any machine, while ARGB8888 names
        // positions within a 32-bit value. Rows are packed, hence a pitch of width times 4.
        SDL_ConvertPixels(image->Width(), image->Height(), SDL_PIXELFORMAT_RGBA32, pixels->Data(), image->Width() * 4,
                          SDL_PIXELFORMAT_ARGB8888, argb.data(), image->Width() * 4);
        SDL_UpdateTexture(entry.texture, nullptr, argb.data(), image->Width() * 4);
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        // Pixel art stays crisp when scaled up.
        SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeNearest);
        // Held weakly, so the cache keeps no image alive; once the image is gone, EndFrame sees
        // the reference expired and frees the texture.
        entry.image = image;
        entry.version = image->Version();
        entry.opaque = Opaque(*image);
    }
    entry.lastUsed = frame;
    if (opaque) *opaque = entry.opaque;
    return entry.texture;
}

namespace {

// The caller owns the returned texture, or gets null if SDL cannot create it. No scale mode is
// set, as the pixels already have the size they will be drawn at.
SDL_Texture* UploadArgb(SDL_Renderer* r, const Bitmap& pixels) {
    SDL_Texture* t =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, pixels.Width(), pixels.Height());
    if (!t) return nullptr;
    std::vector<uint32_t> argb(size_t(pixels.Width()) * size_t(pixels.Height()));
    SDL_ConvertPixels(pixels.Width(), pixels.Height(), SDL_PIXELFORMAT_RGBA32, pixels.Data(), pixels.Width() * 4,
                      SDL_PIXELFORMAT_ARGB8888, argb.data(), pixels.Width() * 4);
    SDL_UpdateTexture(t, nullptr, argb.data(), pixels.Width() * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

} // namespace

// Returns a copy of the sprite's region already scaled to outW by outH. Null tells DrawSprite to
// let SDL scale instead: for a missing image, an empty or oversized target, a size not seen in an
// earlier frame, or a failed upload. The opaque flag is written only when a texture is returned.
SDL_Texture* Graphics::ScaledTextureFor(const Sprite& sprite, bool flipX, bool flipY, int outW, int outH,
                                        bool* opaque) {
    const BitmapPtr& image = sprite.GetImage();
    const auto& reg = sprite.GetRegion();
    // Up to the output's size: a background stretched over the screen is
    // scaled once, not a million pixels per draw; bigger ones are zooms.
    const int64_t most = int64_t(std::max(letterbox.OutputWidth, 1)) * std::max(letterbox.OutputHeight, 1);
    // The product is taken in 64 bits, because a far zoom could overflow an int before the
    // comparison rejects it.
    if (!image || outW <= 0 || outH <= 0 || int64_t(outW) * outH > most) return nullptr;
    ScaledKey key{image.get(), reg.x, reg.y, reg.w, reg.h, (flipX ? 1 : 0) | (flipY ? 2 : 0), outW, outH};
    auto it = scaledTextures.find(key);
    if (it != scaledTextures.end()) {
        if (it->second.image.lock() == image && it->second.version == image->Version()) {
            it->second.lastUsed = frame;
            *opaque = it->second.opaque;
            return it->second.texture;
        }
        SDL_DestroyTexture(it->second.texture);
        scaledTextures.erase(it);
    }
    // Only sizes that come back frame after frame are worth a copy (not a zoom in progress).
    auto seen = scaledSeen.find(key);
    // A sighting from this same frame does not count: ten tiles of one new size record a single
    // sighting, and the copy is made on the first draw in a following frame.
    if (seen == scaledSeen.end() || seen->second == frame) {
        scaledSeen[key] = frame;
        return nullptr;
    }
    Bitmap scaled(outW, outH);
    for (int y = 0; y < outH; ++y) {
        // Picks the source row under the middle of each output row. Stretching 2 rows to 4 gives
        // 1*2/8, 3*2/8, 5*2/8 and 7*2/8, that is rows 0, 0, 1, 1.
        int sy = reg.y + std::min(reg.h - 1, (2 * y + 1) * reg.h / (2 * outH));
        for (int x = 0; x < outW; ++x) {
            int sx = reg.x + std::min(reg.w - 1, (2 * x + 1) * reg.w / (2 * outW));
            scaled.Set(flipX ? outW - 1 - x : x, flipY ? outH - 1 - y : y, image->Get(sx, sy));
        }
    }
    SDL_Texture* t = UploadArgb(renderer, scaled);
    if (!t) return nullptr;
    *opaque = Opaque(scaled);
    scaledTextures[key] = {image, t, image->Version(), frame, *opaque};
    return t;
}

namespace {

// x / 255, rounded, for x up to 255 * 255.
inline uint32_t Div255(uint32_t x) {
    // Adding the high byte back corrects for dividing by 256 instead of 255. An x of 127 gives 0,
    // 128 gives 1, and 255 * 255 gives exactly 255.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Premultiplied `src` at `alpha` over `dst`, both ARGB: two channels a multiply.
inline uint32_t Over(uint32_t src, uint32_t dst, uint32_t alpha) {
    // Does the sum of Div255 on two channels at once, each in its own 16 bits. The largest product
    // plus rounding is 65407, below 65536, so nothing carries into the neighbouring channel.
    auto scale = [](uint32_t pair, uint32_t by) {
        uint32_t t = pair * by + 0x00800080u;
        return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    };
    if (alpha != 255) src = scale(src & 0x00FF00FFu, alpha) | (scale((src >> 8) & 0x00FF00FFu, alpha) << 8);
    // The share of dst that remains. White at alpha 128 is 0x80808080 when premultiplied; over
    // opaque black it keeps 127 of 255 and gives 0xFF808080. The sum below cannot overflow,
    // because a premultiplied channel is at most its alpha.
    const uint32_t keep = 255 - (src >> 24);
    return src + (scale(dst & 0x00FF00FFu, keep) | (scale((dst >> 8) & 0x00FF00FFu, keep) << 8));
}

} // namespace

// Finds the surface Composite may write into: the offscreen target or else the window's surface.
// It is looked up on each call because resizing a window invalidates its surface. Only the two
// formats with red, green and blue in the same bits as the prepared pixels qualify; null sends the
// sprite through SDL.
SDL_Surface* Graphics::CompositeTarget() {
    if (!software) return nullptr;
    SDL_Surface* s = target;
    if (!s)
        if (SDL_Window* window = SDL_RenderGetWindow(renderer)) s = SDL_GetWindowSurface(window);
    if (!s || !s->pixels) return nullptr;
    const uint32_t format = s->format->format;
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888 ? s : nullptr;
}

// Returns the sprite scaled, flipped, tinted and premultiplied, ready for Composite, or null if it
// cannot or should not be prepared yet. The pointer leads into the cache, so use it at once: a
// later call or EndFrame may erase the entry.
const Graphics::Prepared* Graphics::PreparedFor(const Sprite& sprite, bool flipX, bool flipY, int outW, int outH,
                                                const Color& tint) {
    const BitmapPtr& image = sprite.GetImage();
    const auto& reg = sprite.GetRegion();
    const int64_t most = int64_t(std::max(letterbox.OutputWidth, 1)) * std::max(letterbox.OutputHeight, 1);
    if (!image || image->Empty() || reg.w <= 0 || reg.h <= 0 || outW <= 0 || outH <= 0 || int64_t(outW) * outH > most)
        return nullptr;
    const Rgba8 t = ToRgba8(tint);
    // Alpha is left out of the key: DrawSprite passes the tint with alpha 1 and hands the real
    // alpha to Composite, so a sprite fading in or out reuses the same pixels.
    const uint32_t tintKey = (uint32_t(t.r) << 16) | (uint32_t(t.g) << 8) | t.b;
    PreparedKey key{{image.get(), reg.x, reg.y, reg.w, reg.h, (flipX ? 1 : 0) | (flipY ? 2 : 0), outW, outH}, tintKey};
    if (auto it = prepared.find(key); it != prepared.end()) {
        if (it->second.image.lock() == image && it->second.version == image->Version()) {
            it->second.lastUsed = frame;
            return &it->second;
        }
        prepared.erase(it);
    }
    // A size or a tint met in one frame only may be a zoom or a fade going on.
    if (outW != reg.w || outH != reg.h || tintKey != 0xFFFFFFu) {
        auto seen = preparedSeen.find(key);
        if (seen == preparedSeen.end() || seen->second == frame) {
            preparedSeen[key] = frame;
            return nullptr;
        }
    }
    Prepared p;
    p.w = outW;
    p.h = outH;
    p.image = image;
    p.version = image->Version();
    p.lastUsed = frame;
    p.pixels.resize(size_t(outW) * size_t(outH));
    p.rowRuns.reserve(size_t(outH) + 1);
    for (int dy = 0; dy < outH; ++dy) {
        const int y = flipY ? outH - 1 - dy : dy;
        const int sy = reg.y + std::min(reg.h - 1, (2 * y + 1) * reg.h / (2 * outH));
        uint32_t* row = &p.pixels[size_t(dy) * size_t(outW)];
        for (int dx = 0; dx < outW; ++dx) {
            // The loop walks output columns and mirrors the source position instead, so the runs
            // below come out in left-to-right output order. Flipped and 4 wide, output column 0
            // reads x = 3.
            const int x = flipX ? outW - 1 - dx : dx;
            const Rgba8 c = image->Get(reg.x + std::min(reg.w - 1, (2 * x + 1) * reg.w / (2 * outW)), sy);
            // Tint first, then alpha, so that blending later needs no multiply for the source. Red
            // 200 with tint 128 becomes 100, and at alpha 128 it is stored as 50.
            const uint32_t r = Div255(Div255(uint32_t(c.r) * t.r) * c.a);
            const uint32_t g = Div255(Div255(uint32_t(c.g) * t.g) * c.a);
            const uint32_t b = Div255(Div255(uint32_t(c.b) * t.b) * c.a);
            row[dx] = (uint32_t(c.a) << 24) | (r << 16) | (g << 8) | b;
        }
        // The runs of row dy lie from rowRuns[dy] up to rowRuns[dy + 1]; a fully transparent row
        // has both equal and costs nothing to draw.
        p.rowRuns.push_back(p.runs.size());
        // Splits the row into stretches that are transparent, opaque or in between, and stores
        // only the last two. Alphas 0, 0, 255, 255, 128 give an opaque run at 2 of length 2 and a
        // blended one at 4 of length 1.
        for (int dx = 0; dx < outW;) {
            const uint32_t a = row[dx] >> 24;
            int end = dx + 1;
            if (a == 0) {
                while (end < outW && (row[end] >> 24) == 0) ++end;
            } else {
                const bool opaque = a == 255;
                while (end < outW && (row[end] >> 24) != 0 && ((row[end] >> 24) == 255) == opaque) ++end;
                p.runs.push_back({dx, end - dx, opaque});
            }
            dx = end;
        }
    }
    // One entry past the last row, so that Composite can read an end for that row as well.
    p.rowRuns.push_back(p.runs.size());
    return &(prepared[key] = std::move(p));
}

// Writes prepared pixels into the surface itself, bypassing SDL. The alpha is the tint's opacity,
// which the prepared pixels do not contain.
void Graphics::Composite(const Prepared& p, int x, int y, uint8_t alpha) {
    SDL_Surface* s = CompositeTarget();
    if (!s) return;
    // What SDL has queued lands first, so the order of draws stays.
    SDL_RenderFlush(renderer);
    // SDL's clip has no effect on direct writes, so the sprite is cut here to the clip kept by
    // ApplyClip and to the surface. At x = -5 and 20 wide it covers columns 0 to 14, starting from
    // its own column 5.
    const int x0 = std::max({x, clipX0, 0}), x1 = std::min({x + p.w, clipX1, s->w});
    const int y0 = std::max({y, clipY0, 0}), y1 = std::min({y + p.h, clipY1, s->h});
    if (x0 >= x1 || y0 >= y1) return;
    const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
    for (int dy = y0; dy < y1; ++dy) {
        // The pitch counts bytes and may include padding at the end of a row, so the row is found
        // in bytes before the cast to pixels.
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(dy) * size_t(s->pitch));
        const size_t sy = size_t(dy - y);
        const uint32_t* in = &p.pixels[sy * size_t(p.w)];
        for (size_t r = p.rowRuns[sy]; r < p.rowRuns[sy + 1]; ++r) {
            const Prepared::Run& run = p.runs[r];
            const int a = std::max(x + run.x, x0), b = std::min(x + run.x + run.length, x1);
            if (a >= b) continue;
            // Opaque pixels at full alpha replace what is below, so the run can be copied whole;
            // other runs are blended pixel by pixel.
            if (run.opaque && alpha == 255) {
                std::memcpy(out + a, in + (a - x), size_t(b - a) * sizeof(uint32_t));
                continue;
            }
            for (int dx = a; dx < b; ++dx) out[dx] = Over(in[dx - x], out[dx], alpha);
        }
    }
    if (locked) SDL_UnlockSurface(s);
}

// Tries the cheapest way first: prepared pixels written directly, then a scaled texture, both for
// upright sprites on a software renderer, and finally a copy scaled or turned by SDL. A null from
// one step leads to the next. The pivot matters only for a rotated sprite and is measured in
// reference pixels from the top left of dst.
void Graphics::DrawSprite(const Sprite& sprite, const RectF& dst, const Color& tint, bool flipX, bool flipY,
                          float angleDegrees, Vector2 pivot) {
    if (tint.a <= 0) return;
    bool rotated = angleDegrees != 0;
    // An upright sprite covers whole output pixels from its rounded left edge
    // to its rounded right edge (top to bottom alike). Two sprites placed edge
    // to edge then share that pixel edge at any scale; rounding a position and
    // a width apart (or leaving it to the renderer, which may cut the fractions
    // off each) opens one-pixel seams between tiles.
    SDL_Rect snapped{};
    if (!rotated) {
        SDL_FRect o = ToSdl(letterbox.ToOutput(dst));
        int x0 = int(std::lround(o.x)), y0 = int(std::lround(o.y));
        // Tiles spanning 0 to 10.4 and 10.4 to 20.8 become 0 to 10 and 10 to 21: the second is 11
        // wide and starts where the first ends.
        snapped = {x0, y0, int(std::lround(o.x + o.w)) - x0, int(std::lround(o.y + o.h)) - y0};
        if (snapped.w <= 0 || snapped.h <= 0) return;
    }
    if (software && !rotated && CompositeTarget()) {
        if (const Prepared* p = PreparedFor(sprite, flipX, flipY, snapped.w, snapped.h, tint.WithAlpha(1))) {
            Composite(*p, snapped.x, snapped.y, ToRgba8(tint).a);
            ++drawCalls;
            return;
        }
    }
    if (software && !rotated) {
        const auto& reg = sprite.GetRegion();
        bool opaque = false;
        if (snapped.w != reg.w || snapped.h != reg.h)
            if (SDL_Texture* scaled = ScaledTextureFor(sprite, flipX, flipY, snapped.w, snapped.h, &opaque)) {
                SetTint(scaled, tint, opaque);
                SDL_RenderCopy(renderer, scaled, nullptr, &snapped);
                ++drawCalls;
                return;
            }
    }
    // Unrotated flips use a mirrored copy of the image and a mirrored region.
    bool opaque = false;
    // A rotated sprite takes the unmirrored texture, since SDL_RenderCopyExF flips by itself; a
    // mirrored one would be flipped twice.
    SDL_Texture* tex = rotated ? TextureFor(sprite) : TextureFor(sprite, flipX, flipY, &opaque);
    if (!tex) return;
    // Turned copies leave their corners transparent: only upright ones skip the blend.
    SetTint(tex, tint, !rotated && opaque);
    const auto& reg = sprite.GetRegion();
    SDL_Rect src{reg.x, reg.y, reg.w, reg.h};
    if (!rotated) {
        // In the mirrored copy the region sits at the other side: x = 8 and 16 wide in an image of
        // 64 moves to 64 - 8 - 16 = 40.
        if (flipX) src.x = sprite.GetImage()->Width() - reg.x - reg.w;
        if (flipY) src.y = sprite.GetImage()->Height() - reg.y - reg.h;
        SDL_RenderCopy(renderer, tex, &src, &snapped);
    } else {
        SDL_FRect out = ToSdl(letterbox.ToOutput(dst));
        int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        // Only scaled, without the letterbox offset, because SDL measures this point from the
        // corner of the output rectangle.
        SDL_FPoint center{pivot.x * letterbox.Scale, pivot.y * letterbox.Scale};
        SDL_RenderCopyExF(renderer, tex, &src, &out, angleDegrees, &center, SDL_RendererFlip(flip));
    }
    ++drawCalls;
}

// The u and v values are fractions of the sprite's region, not of its image. An empty or reversed
// range draws nothing.
void Graphics::DrawSpritePart(const Sprite& sprite, float u0, float v0, float u1, float v1, const RectF& dst,
                              const Color& tint) {
    if (tint.a <= 0 || u1 <= u0 || v1 <= v0) return;
    SDL_Texture* tex = TextureFor(sprite);
    if (!tex) return;
    SetTint(tex, tint);
    const auto& reg = sprite.GetRegion();
    // For a region 32 wide, u from 0.25 to 0.75 reads 16 pixels starting 8 in. A slice thin enough
    // to round to zero pixels is dropped below.
    SDL_Rect src{reg.x + int(std::lround(u0 * float(reg.w))), reg.y + int(std::lround(v0 * float(reg.h))),
                 int(std::lround((u1 - u0) * float(reg.w))), int(std::lround((v1 - v0) * float(reg.h)))};
    if (src.w <= 0 || src.h <= 0) return;
    SDL_FRect out = ToSdl(letterbox.ToOutput(dst));
    SDL_RenderCopyF(renderer, tex, &src, &out);
    ++drawCalls;
}

// Fills a share of the rectangle clockwise from the origin as a fan of triangles around its
// centre. Without a sprite the fan is plain tint colour; fill is clamped to 0..1, and 0 draws
// nothing.
void Graphics::DrawRadial(const Sprite* sprite, const RectF& dst, const Color& tint, float fill, RadialOrigin origin) {
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (fill <= 0 || tint.a <= 0) return;
    SDL_Texture* tex = sprite ? TextureFor(*sprite) : nullptr;
    float hw = dst.w / 2, hh = dst.h / 2;
    float cx = dst.x + hw, cy = dst.y + hh;
    // Angles in degrees clockwise from straight up; the fan's edge follows the
    // rectangle, so its corners are added as vertices of their own.
    float start = 90.0f * float(int(origin));
    float end = start + fill * 360.0f;
    std::vector<float> angles{start};
    // The angle from straight up to the top right corner: 45 for a square, about 63 for a 200x100
    // box, whose corners then lie near 63, 117, 243 and 297.
    float a = std::atan2(hw, hh) * 180.0f / float(M_PI);
    // The second round covers a sweep that passes the top: from 270 degrees and half full it ends
    // at 450, and still needs the corner at 360 + a.
    for (float base : {0.0f, 360.0f})
        for (float corner : {a, 180 - a, 180 + a, 360 - a})
            if (base + corner > start && base + corner < end) angles.push_back(base + corner);
    angles.push_back(end);
    std::sort(angles.begin(), angles.end());

    const auto* reg = sprite ? &sprite->GetRegion() : nullptr;
    float texW = sprite && sprite->GetImage() ? float(sprite->GetImage()->Width()) : 1;
    float texH = sprite && sprite->GetImage() ? float(sprite->GetImage()->Height()) : 1;
    SDL_Color col = ToSdlColor(tint);
    auto vertex = [&](float x, float y) {
        Vector2 o = letterbox.ToOutput(Vector2{x, y});
        SDL_Vertex v{{o.x, o.y}, col, {0, 0}};
        if (reg) {
            // Maps the point's place in dst to the sprite's region and then to a fraction of the
            // whole texture, as SDL_RenderGeometry expects.
            v.tex_coord.x = (float(reg->x) + (x - dst.x) / dst.w * float(reg->w)) / texW;
            v.tex_coord.y = (float(reg->y) + (y - dst.y) / dst.h * float(reg->h)) / texH;
        }
        return v;
    };
    // Finds where the ray at this angle leaves the rectangle, taking the nearer of the two side
    // distances. A ray parallel to a pair of sides gets 1e9 for them and so meets the other pair:
    // straight up it goes hh far, to the middle of the top.
    auto edge = [&](float deg) {
        float rad = deg * float(M_PI) / 180.0f;
        float dx = std::sin(rad), dy = -std::cos(rad);
        float t =
            std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e9f, std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e9f);
        return vertex(cx + dx * t, cy + dy * t);
    };
    std::vector<SDL_Vertex> verts;
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        verts.push_back(vertex(cx, cy));
        verts.push_back(edge(angles[i]));
        verts.push_back(edge(angles[i + 1]));
    }
    if (tex) SDL_SetTextureColorMod(tex, 255, 255, 255), SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderGeometry(renderer, tex, verts.data(), int(verts.size()), nullptr, 0);
    ++drawCalls;
}

// Fonts are opened once for each size and weight and kept until the destructor; EndFrame does not
// sweep them.
TTF_Font* Graphics::FontFor(bool bold, int pixelSize) {
    if (!ttfReady) return nullptr;
    // Doubling leaves the lowest bit for the weight: size 12 is 24 in regular and 25 in bold.
    int key = pixelSize * 2 + (bold ? 1 : 0);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    std::string path = bold ? FontFiles::Bold() : FontFiles::Regular();
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (!font) Log::Warning("Cannot open font " + path + ": " + TTF_GetError());
    // A failed open is stored too, as null, so the warning and the disk access do not repeat with
    // every draw.
    fonts[key] = font;
    return font;
}

namespace {

// Holds what shapes the rendered text, such as "24r300a0|Hi" for size 24, regular, wrapped at 300.
// The tint is absent because text is rendered white and coloured when drawn. A new setting that
// changes the pixels must be added here, or old textures would be reused.
std::string TextKey(const std::string& text, bool bold, int px, int wrapPx, TextAlign align) {
    return std::to_string(px) + (bold ? "b" : "r") + std::to_string(wrapPx) + "a" + std::to_string(int(align)) + "|" +
           text;
}

} // namespace

void Graphics::DrawText(const std::string& utf8, const RectF& box, const TextStyle& style) {
    if (utf8.empty() || style.Tint.a <= 0) return;
    // The font is opened at its output size rather than stretched, which keeps text sharp: size 30
    // at scale 0.5 is rendered at 15.
    int px = std::max(1, int(std::lround(style.Size * letterbox.Scale)));
    int wrapPx = style.Wrap ? std::max(1, int(box.w * letterbox.Scale)) : 0;
    std::string key = TextKey(utf8, style.Bold, px, wrapPx, style.Align);
    auto it = textTextures.find(key);
    if (it == textTextures.end()) {
        TTF_Font* font = FontFor(style.Bold, px);
        if (!font) return;
        SDL_Surface* surf = nullptr;
        if (wrapPx > 0) {
            // The alignment is stored in the font, which other texts share, so it is set before
            // each wrapped rendering.
            TTF_SetFontWrappedAlign(font, style.Align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                          : style.Align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                            : TTF_WRAPPED_ALIGN_LEFT);
            surf = TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), SDL_Color{255, 255, 255, 255}, uint32_t(wrapPx));
        } else {
            surf = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
        }
        if (!surf) return;
        TextTexture t;
        t.texture = SDL_CreateTextureFromSurface(renderer, surf);
        t.w = surf->w;
        t.h = surf->h;
        SDL_FreeSurface(surf);
        if (!t.texture) return;
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        it = textTextures.emplace(key, t).first;
    }
    TextTexture& t = it->second;
    t.lastUsed = frame;
    RectF out = letterbox.ToOutput(box);
    float x = out.x, y = out.y;
    // Places the finished texture by its own size, and text wider than its box sticks out evenly:
    // 120 in a box of 100 starts 10 to the left.
    if (style.Align == TextAlign::Center) x += (out.w - float(t.w)) / 2;
    if (style.Align == TextAlign::Right) x += out.w - float(t.w);
    if (style.VerticalAlign == TextVerticalAlign::Middle) y += (out.h - float(t.h)) / 2;
    if (style.VerticalAlign == TextVerticalAlign::Bottom) y += out.h - float(t.h);
    SetTint(t.texture, style.Tint);
    // Whole pixels and the texture's own size make this a one-to-one copy, with no blurring from a
    // fractional position.
    SDL_FRect dst{std::round(x), std::round(y), float(t.w), float(t.h)};
    SDL_RenderCopyF(renderer, t.texture, nullptr, &dst);
    ++drawCalls;
}

// Measures at the unscaled style size, so the result is in reference pixels and does not change
// with the window. Wrapped text is rendered and thrown away to learn its height, which costs more
// than the single-line query. Empty text or a missing font gives zero.
Vector2 Graphics::MeasureText(const std::string& utf8, const TextStyle& style, float wrapWidth) {
    TTF_Font* font = FontFor(style.Bold, std::max(1, int(std::lround(style.Size))));
    if (!font || utf8.empty()) return {0, 0};
    if (wrapWidth <= 0) {
        int w = 0, h = 0;
        TTF_SizeUTF8(font, utf8.c_str(), &w, &h);
        return {float(w), float(h)};
    }
    SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), SDL_Color{255, 255, 255, 255},
                                                       uint32_t(std::max(1.0f, wrapWidth)));
    if (!surf) return {0, 0};
    Vector2 size{float(surf->w), float(surf->h)};
    SDL_FreeSurface(surf);
    return size;
}

// Takes reference pixels. Each clip is cut by the one below it, so a nested clip can shrink the
// visible area but not widen it.
void Graphics::PushClip(const RectF& rect) {
    clips.push_back(clips.empty() ? rect : Intersect(clips.back(), rect));
    ApplyClip();
}

// A pop on an empty stack changes nothing.
void Graphics::PopClip() {
    if (!clips.empty()) clips.pop_back();
    ApplyClip();
}

void Graphics::ApplyClip() {
    RectF clip = letterbox.Content();
    if (!clips.empty()) clip = Intersect(clip, letterbox.ToOutput(clips.back()));
    SDL_Rect r{int(std::floor(clip.x)), int(std::floor(clip.y)), int(std::ceil(clip.w)), int(std::ceil(clip.h))};
    if (r.w <= 0 || r.h <= 0) r = {0, 0, 0, 0}; // an empty clip hides everything, it does not switch clipping off
    // Kept for Composite, which writes past SDL; these must change together with SDL's own clip or
    // the two ways of drawing would be cut differently.
    clipX0 = r.x, clipY0 = r.y, clipX1 = r.x + r.w, clipY1 = r.y + r.h;
    SDL_RenderSetClipRect(renderer, &r);
}

// Reads the whole output, bars included, and returns an empty bitmap on failure. Call it before
// EndFrame, as the contents are not guaranteed after presenting.
Bitmap Graphics::ReadPixels() {
    Bitmap img(letterbox.OutputWidth, letterbox.OutputHeight);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, img.Data(), img.Width() * 4) != 0) {
        Log::Warning(std::string("Cannot read the frame back: ") + SDL_GetError());
        return Bitmap();
    }
    return img;
}

// Returns false if the frame cannot be read, otherwise what the PNG writer reports. The picture
// has the output's size, not the reference size.
bool Graphics::SaveScreenshot(const std::string& path) {
    Bitmap img = ReadPixels();
    if (img.Empty()) return false;
    // The screen has no transparency; keep alpha out of the file.
    for (int i = 0; i < img.Width() * img.Height(); ++i) img.Data()[i].a = 255;
    return SavePngImage(img, path);
}

} // namespace Engine
