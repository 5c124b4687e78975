/*
 * Holds a label's string and text settings, which DrawUi reads afresh at each draw, so a changed
 * field needs no further call to show up.
 */
#pragma once

#include <string>

#include "platform/picture/Graphic.h"
#include "platform/picture/Graphics.h"

namespace Engine {

/// A text label.
class Text : public Graphic {
public:
    Text() { RaycastTarget = false; }

    std::string Content;
    float FontSize = 36;
    TextAlign Align = TextAlign::Left;
    TextVerticalAlign VerticalAlign = TextVerticalAlign::Middle;
    bool Wrap = true;
    bool Bold = false;

    void SetText(std::string text) { Content = std::move(text); }
    const std::string& GetText() const { return Content; }
    void DrawUi(Graphics& g, const UiPlacement& where) override;
};

} // namespace Engine
