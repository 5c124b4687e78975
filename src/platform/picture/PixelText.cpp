/*
 * Renders the text into a sprite through the font, keeps that sprite until the content or the font
 * pointer changes, and on each draw enlarges it by a whole number of output pixels and aligns it
 * inside the element's rectangle.
 */
#include "platform/picture/PixelText.h"

#include <algorithm>
#include <cmath>

namespace Engine {

int PixelText::PixelScale(float outputScale) const {
    if (!Font) return 1;
    // FontSize 36 at output scale 1.5 with a line height of 16 gives 54 / 16 = 3.375, so 3; the
    // minimum of 1 keeps small text from shrinking to nothing.
    return std::max(1, static_cast<int>(std::lround(FontSize * outputScale / static_cast<float>(Font->LineHeight()))));
}

void PixelText::DrawUi(Graphics& g, const UiPlacement& where) {
    if (!Font || Content.empty()) return;
    if (!rendered || renderedContent != Content || renderedFont != Font) {
        rendered = Sprite::FromBitmap(Font->Render(Content), 0, 0, 1, "text");
        renderedContent = Content;
        renderedFont = Font;
    }
    const Letterbox& box = g.GetLetterbox();
    // Only the vertical scale sizes the letters, and fabs keeps that size positive when the
    // element is flipped.
    const float outputScale = box.Scale * std::fabs(where.ScaleY);
    // Sized in output pixels, then back to reference ones for drawing.
    const float pixel = static_cast<float>(PixelScale(outputScale)) / box.Scale;
    const float w = static_cast<float>(rendered->GetRegion().w) * pixel;
    const float h = static_cast<float>(rendered->GetRegion().h) * pixel;
    const RectF area = where.Screen();
    float x = area.x, y = area.y;
    if (Align == TextAlign::Center) x += (area.w - w) / 2;
    if (Align == TextAlign::Right) x += area.w - w;
    if (VerticalAlign == TextVerticalAlign::Middle) y += (area.h - h) / 2;
    if (VerticalAlign == TextVerticalAlign::Bottom) y += area.h - h;
    // On whole output pixels, or the letters' edges smear.
    const Vector2 out = box.ToOutput(Vector2{x, y});
    const Vector2 snapped = box.ToReference({std::round(out.x), std::round(out.y)});
    g.DrawSprite(*rendered, {snapped.x, snapped.y, w, h}, DrawnColor());
}

} // namespace Engine
