/*
 * Turns anchored layouts into screen rectangles. Resolve lays one element out inside its parent's
 * unscaled rectangle, while Placement recurses up the parents and carries scale and offset apart
 * from that rectangle, so children lay out in unscaled space and Screen applies the scales once.
 * Nothing is cached: each call walks the chain again, so a changed layout or scale shows at the
 * next call.
 */
#include "platform/picture/RectTransform.h"

#include "platform/core/GameObject.h"

namespace Engine {

RectF RectLayout::Resolve(const RectF& parent) const {
    float ax0 = parent.x + AnchorMin.x * parent.w, ax1 = parent.x + AnchorMax.x * parent.w;
    float ay0 = parent.y + AnchorMin.y * parent.h, ay1 = parent.y + AnchorMax.y * parent.h;
    float w = (ax1 - ax0) + SizeDelta.x;
    float h = (ay1 - ay0) + SizeDelta.y;
    float pivotX = ax0 + (ax1 - ax0) * Pivot.x + AnchoredPosition.x;
    float pivotY = ay0 + (ay1 - ay0) * Pivot.y + AnchoredPosition.y;
    return {pivotX - w * Pivot.x, pivotY - h * Pivot.y, w, h};
}

RectF UiPlacement::Screen() const {
    Vector2 a = Map({Local.x, Local.y});
    return {a.x, a.y, Local.w * ScaleX, Local.h * ScaleY};
}

RectTransform& RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    Layout.AnchorMin = min;
    Layout.AnchorMax = max;
    return *this;
}

RectTransform& RectTransform::Place(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot) {
    Layout.AnchorMin = Layout.AnchorMax = anchor;
    Layout.Pivot = pivot;
    Layout.AnchoredPosition = position;
    Layout.SizeDelta = size;
    return *this;
}

// The margins become a size change and a shift of the centre: left 10 and right 30 in a parent 400
// wide give a width of 360 and a pivot at 200 - 10 = 190, so the element runs from 10 to 370.
RectTransform& RectTransform::Stretch(float left, float top, float right, float bottom) {
    Layout.AnchorMin = {0, 0};
    Layout.AnchorMax = {1, 1};
    Layout.Pivot = {0.5f, 0.5f};
    Layout.SizeDelta = {-(left + right), -(top + bottom)};
    Layout.AnchoredPosition = {(left - right) / 2, (top - bottom) / 2};
    return *this;
}

// Looks at the direct parent only. A parent without a RectTransform ends the chain, and Placement
// then lays out against the whole reference screen.
RectTransform* RectTransform::ParentRect() const {
    GameObject* p = Object().Parent();
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

UiPlacement RectTransform::Placement() const {
    UiPlacement parent;
    parent.Local = {0, 0, float(REFERENCE_WIDTH), float(REFERENCE_HEIGHT)};
    RectF parentRect = parent.Local;
    // A parent's placement already carries its own scale (and its parents').
    if (RectTransform* pr = ParentRect()) {
        parent = pr->Placement();
        parentRect = parent.Local;
    }
    UiPlacement out = parent;
    out.Local = Layout.Resolve(parentRect);
    // This element's scale grows it around its pivot, children included.
    Vector3 s = GetTransform().LocalScale();
    if (s.x != 1 || s.y != 1) {
        Vector2 pivot{out.Local.x + out.Local.w * Layout.Pivot.x, out.Local.y + out.Local.h * Layout.Pivot.y};
        Vector2 screenPivot = parent.Map(pivot);
        // For a Local.x of 100, width 200, centre pivot, unscaled parent and s.x of 2, the pivot
        // stays at 200 and the left edge moves to 200 + (100 - 200) * 2 = 0. OffsetX is then 0 -
        // 100 * 2 = -200, so that Map(100) gives 0 again.
        RectF scaled = out.Screen();
        RectF r{screenPivot.x + (scaled.x - screenPivot.x) * s.x, screenPivot.y + (scaled.y - screenPivot.y) * s.y,
                scaled.w * s.x, scaled.h * s.y};
        // Express the scaled rectangle back through the same mapping.
        out.OffsetX = r.x - out.Local.x * out.ScaleX * s.x;
        out.OffsetY = r.y - out.Local.y * out.ScaleY * s.y;
        // Must follow the offsets, which multiply the parent's scale by s themselves.
        out.ScaleX *= s.x;
        out.ScaleY *= s.y;
    }
    return out;
}

} // namespace Engine
