#pragma once

#include <string>

#include "platform/art/PixelFont.h"
#include "platform/picture/Graphic.h"
#include "platform/picture/Graphics.h"

namespace Engine {

/// A text label in a pixel font: each font pixel becomes a whole number of
/// screen pixels, so the letters stay as crisp as the art around them.
class PixelText : public Graphic {
public:
    PixelText() { RaycastTarget = false; }

    /// Not owned; the font outlives the label (fonts are painted once).
    const Art::PixelFont* Font = nullptr;
    std::string Content;
    /// Line height in reference pixels; rounded to whole font pixels on screen.
    float FontSize = 36;
    TextAlign Align = TextAlign::Left;
    TextVerticalAlign VerticalAlign = TextVerticalAlign::Middle;

    void SetText(std::string text) { Content = std::move(text); }
    const std::string& GetText() const { return Content; }
    /// Screen pixels per font pixel at this output scale.
    int PixelScale(float outputScale) const;
    void DrawUi(Graphics& g, const UiPlacement& where) override;

private:
    SpritePtr rendered;
    std::string renderedContent;
    const Art::PixelFont* renderedFont = nullptr;
};

} // namespace Engine
