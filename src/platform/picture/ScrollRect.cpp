/*
 * Maps a scroll position of 0..1 to the content's anchored offset. Dragging and the wheel both go
 * through MoveBy, which turns pixels into a share of the overflow, then through
 * SetNormalizedPosition, which clamps and notifies. The content itself moves only when
 * ApplyContentPosition runs.
 */
#include "platform/picture/ScrollRect.h"

#include <algorithm>

#include "platform/picture/RectTransform.h"

namespace Engine {

Vector2 ScrollRect::Overflow() const {
    auto* view = GetComponent<RectTransform>();
    RectTransform* content = Content.Get();
    if (!view || !content) return {0, 0};
    RectF v = view->LocalRect(), c = content->LocalRect();
    return {std::max(0.0f, c.w - v.w), std::max(0.0f, c.h - v.h)};
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    Vector2 clamped{std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)};
    // Pushing on against an end clamps to the same position, so listeners are not called again.
    if (clamped == normalized) return;
    normalized = clamped;
    OnValueChanged.Invoke(normalized);
}

void ScrollRect::ApplyContentPosition() {
    RectTransform* content = Content.Get();
    if (!content) return;
    Vector2 over = Overflow();
    // The offset below is that of the top-left corner: an overflow of 300 at position 0.5 gives
    // -150. An axis that is switched off keeps its own offset.
    content->Layout.Pivot = {0, 0};
    Vector2 pos = content->Layout.AnchoredPosition;
    if (Horizontal) pos.x = -over.x * normalized.x;
    if (Vertical) pos.y = -over.y * normalized.y;
    content->Layout.AnchoredPosition = pos;
}

void ScrollRect::MoveBy(Vector2 pixels) {
    Vector2 over = Overflow();
    Vector2 n = normalized;
    // The content follows the pointer, so 30 pixels to the right over an overflow of 300 lower the
    // position by 0.1. The test for overflow also prevents a division by zero.
    if (Horizontal && over.x > 0) n.x -= pixels.x / over.x;
    if (Vertical && over.y > 0) n.y -= pixels.y / over.y;
    SetNormalizedPosition(n);
}

void ScrollRect::OnDrag(const PointerEventData& e) { MoveBy(e.Delta); }

void ScrollRect::OnScroll(const PointerEventData& e) {
    // The wheel scrolls vertically; a view that only scrolls sideways takes it sideways.
    Vector2 steps = e.Scroll;
    if (!Vertical && Horizontal && steps.x == 0) steps = {steps.y, 0};
    MoveBy({steps.x * ScrollSensitivity, steps.y * ScrollSensitivity});
}

} // namespace Engine
