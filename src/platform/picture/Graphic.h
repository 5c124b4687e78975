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

    virtual void DrawUi(Graphics& g, const UiPlacement& where) = 0;
    Color DrawnColor() const { return Tint * StateTint; }
};

} // namespace Engine
