#pragma once

#include "platform/core/Component.h"
#include "platform/picture/Geometry.h"

namespace Engine {

/// A UI element's rectangle relative to its parent's, in reference pixels
/// with y downward: anchors (0, 0) are the parent's top-left corner, (1, 1)
/// its bottom-right. The pivot is the point of the element (0..1 of its
/// size) that sits at the anchored position and that scale grows from.
struct RectLayout {
    Vector2 AnchorMin{0.5f, 0.5f};
    Vector2 AnchorMax{0.5f, 0.5f};
    Vector2 Pivot{0.5f, 0.5f};
    /// Offset of the pivot from the anchor point (between the anchors when they differ).
    Vector2 AnchoredPosition;
    /// Size added to the span between the anchors (the size itself when they meet).
    Vector2 SizeDelta{100, 100};

    RectF Resolve(const RectF& parent) const;
};

/// Where an element ends up on the screen: its unscaled rectangle and the
/// scale-and-offset its own and its parents' scales apply to it.
struct UiPlacement {
    RectF Local; ///< in the parent's unscaled space
    float ScaleX = 1, ScaleY = 1, OffsetX = 0, OffsetY = 0;

    Vector2 Map(Vector2 p) const { return {OffsetX + p.x * ScaleX, OffsetY + p.y * ScaleY}; }
    RectF Screen() const;
};

/// The rectangle of a UI object. The object's Transform scale (x, y) scales
/// the element and its children around the pivot; its position is unused.
class RectTransform : public Component {
public:
    RectLayout Layout;

    RectTransform& SetAnchors(Vector2 min, Vector2 max);
    /// Anchored at one point of the parent with a fixed size.
    RectTransform& Place(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot = {0.5f, 0.5f});
    /// Filling the parent, inset by the given margins.
    RectTransform& Stretch(float left = 0, float top = 0, float right = 0, float bottom = 0);

    Vector2 AnchoredPosition() const { return Layout.AnchoredPosition; }
    void SetAnchoredPosition(Vector2 p) { Layout.AnchoredPosition = p; }
    Vector2 SizeDelta() const { return Layout.SizeDelta; }
    void SetSizeDelta(Vector2 s) { Layout.SizeDelta = s; }

    /// Computed through the parents up to the canvas (the reference screen).
    UiPlacement Placement() const;
    /// The rectangle on the reference screen, scales applied.
    RectF ScreenRect() const { return Placement().Screen(); }
    /// The unscaled rectangle in the parent's space (what children lay out in).
    RectF LocalRect() const { return Placement().Local; }
    RectTransform* ParentRect() const;
};

} // namespace Engine
