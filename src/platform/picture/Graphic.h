#pragma once

#include "platform/art/Color.h"
#include "platform/core/Component.h"
#include "platform/picture/RectTransform.h"

namespace Engine {

class Graphics;

/// A UI component that draws: images, texts, input fields.
class Graphic : public Component {
public:
    Color Tint = Color::White();
    /// Whether pointers hit it (and it blocks what lies below).
    bool RaycastTarget = true;
    /// Set by buttons and other widgets for their pressed, highlighted and
    /// disabled looks; multiplied into Tint.
    Color StateTint = Color::White();
    /// Opacity a group sets on all its graphics at once, multiplied in; a
    /// faded-out graphic is still hit by pointers.
    float Fade = 1;

    virtual void DrawUi(Graphics& g, const UiPlacement& where) = 0;
    Color DrawnColor() const {
        const Color c = Tint * StateTint;
        return c.WithAlpha(c.a * Fade);
    }
};

} // namespace Engine
