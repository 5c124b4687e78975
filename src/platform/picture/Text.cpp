/*
 * Draws a label by copying its settings into a TextStyle, with the font size multiplied by the
 * placement's absolute vertical scale.
 */
#include "platform/picture/Text.h"

#include <cmath>

namespace Engine {

void Text::DrawUi(Graphics& g, const UiPlacement& where) {
    TextStyle style;
    style.Size = FontSize * std::fabs(where.ScaleY);
    style.Tint = DrawnColor();
    style.Align = Align;
    style.VerticalAlign = VerticalAlign;
    style.Wrap = Wrap;
    style.Bold = Bold;
    g.DrawText(Content, where.Screen(), style);
}

} // namespace Engine
