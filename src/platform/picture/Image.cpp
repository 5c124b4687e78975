/*
 * Turns an element's placement and fill settings into draw calls. DrawUi settles the rectangle and
 * colour once, lets a gradient take over if one is set, and otherwise branches on the fill method
 * to draw the whole sprite, a straight slice or a pie. A plain colour stands in where there is no
 * sprite.
 */
#include "platform/picture/Image.h"

#include <algorithm>

#include "platform/picture/Graphics.h"

namespace Engine {

namespace {

// The smaller of the two scales makes both sides fit, and the leftover space is split evenly. A
// 100 x 50 region in a 200 x 200 box gets scale 2 and becomes 200 x 100, starting 50 below the
// top. Empty sizes return the box unchanged, which also avoids dividing by zero.
RectF FitAspect(const RectF& r, const Sprite& s) {
    const auto& reg = s.GetRegion();
    if (reg.w <= 0 || reg.h <= 0 || r.w <= 0 || r.h <= 0) return r;
    float scale = std::min(r.w / float(reg.w), r.h / float(reg.h));
    float w = float(reg.w) * scale, h = float(reg.h) * scale;
    return {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
}

} // namespace

void Image::SetFillAmount(float amount) { FillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Image::DrawUi(Graphics& g, const UiPlacement& where) {
    RectF r = where.Screen();
    Color c = DrawnColor();
    const SpritePtr& sprite = ShownSprite();
    if (sprite && PreserveAspect) r = FitAspect(r, *sprite);
    // FillAmount is public and can be set without SetFillAmount, so it is clamped again here.
    float f = std::clamp(FillAmount, 0.0f, 1.0f);
    if (Gradient) {
        // The gradient spans the whole element; a fill shows part of it.
        RectF part = r;
        if (FillMethod == FillMethodEnum::Horizontal)
            part = {FillOrigin == 1 ? r.x + r.w * (1 - f) : r.x, r.y, r.w * f, r.h};
        else if (FillMethod == FillMethodEnum::Vertical)
            part = {r.x, FillOrigin == 1 ? r.y : r.y + r.h * (1 - f), r.w, r.h * f};
        if (part.w <= 0 || part.h <= 0) return;
        g.PushClip(part);
        g.FillGradient(r, *Gradient, GradientVertical, c);
        g.PopClip();
        return;
    }
    switch (FillMethod) {
    case FillMethodEnum::Simple:
        if (sprite)
            g.DrawSprite(*sprite, r, c);
        else
            g.FillRect(r, c);
        return;
    case FillMethodEnum::Horizontal: {
        bool fromRight = FillOrigin == 1;
        RectF part{fromRight ? r.x + r.w * (1 - f) : r.x, r.y, r.w * f, r.h};
        // The sprite's fractions shrink with the rectangle, so the picture is uncovered and not
        // squeezed: at f = 0.25 from the right, u runs from 0.75 to 1.
        if (sprite)
            g.DrawSpritePart(*sprite, fromRight ? 1 - f : 0, 0, fromRight ? 1 : f, 1, part, c);
        else
            g.FillRect(part, c);
        return;
    }
    case FillMethodEnum::Vertical: {
        bool fromTop = FillOrigin == 1;
        RectF part{r.x, fromTop ? r.y : r.y + r.h * (1 - f), r.w, r.h * f};
        if (sprite)
            g.DrawSpritePart(*sprite, 0, fromTop ? 0 : 1 - f, 1, fromTop ? f : 1, part, c);
        else
            g.FillRect(part, c);
        return;
    }
    case FillMethodEnum::Radial360:
        g.DrawRadial(sprite.get(), r, c, f, RadialOrigin(std::clamp(FillOrigin, 0, 3)));
        return;
    }
}

} // namespace Engine
