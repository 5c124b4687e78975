/*
 * Turns pointer positions and keys into a value and shows it through the fill and the handle.
 * Input goes through SetValue, so limiting, rounding and the change event happen in one place. The
 * visuals follow in LateUpdate, whichever way the value was set.
 */
#include "platform/picture/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/picture/Image.h"
#include "platform/picture/RectTransform.h"

namespace Engine {

void Slider::SetValue(float v) {
    // std::clamp needs ordered bounds, and MinValue may be the larger one when the slider runs
    // backwards.
    float lo = std::min(MinValue, MaxValue), hi = std::max(MinValue, MaxValue);
    v = std::clamp(v, lo, hi);
    if (WholeNumbers) v = std::round(v);
    if (v == value) return;
    value = v;
    OnValueChanged.Invoke(value);
}

float Slider::NormalizedValue() const {
    // Equal limits would divide by zero, so they give 0.
    return MaxValue != MinValue ? std::clamp((value - MinValue) / (MaxValue - MinValue), 0.0f, 1.0f) : 0.0f;
}

void Slider::SetFromPointer(Vector2 reference) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt || !Interactable) return;
    RectF r = rt->ScreenRect();
    if (r.w <= 0) return;
    // On a track starting at 100 and 200 wide, a pointer at 150 gives 0.25, which in a range of 0
    // to 10 is 2.5, or 3 with WholeNumbers. Positions past the ends count as the ends.
    float t = std::clamp((reference.x - r.x) / r.w, 0.0f, 1.0f);
    SetValue(MinValue + (MaxValue - MinValue) * t);
}

void Slider::OnPointerDown(const PointerEventData& e) {
    // The base records the press; the value then jumps to the pointer without waiting for a drag.
    Selectable::OnPointerDown(e);
    SetFromPointer(e.Position);
}

void Slider::OnDrag(const PointerEventData& e) { SetFromPointer(e.Position); }

void Slider::OnKey(UiKey key) {
    if (!Interactable) return;
    float step = WholeNumbers ? 1 : (MaxValue - MinValue) / 10;
    if (key == UiKey::Left || key == UiKey::Down) SetValue(value - step);
    if (key == UiKey::Right || key == UiKey::Up) SetValue(value + step);
    if (key == UiKey::Home) SetValue(MinValue);
    if (key == UiKey::End) SetValue(MaxValue);
}

void Slider::LateUpdate() {
    Selectable::LateUpdate();
    float t = NormalizedValue();
    if (Image* fill = Fill.Get()) fill->FillAmount = t;
    if (RectTransform* h = HandleRect.Get()) {
        // Both anchors meet at t, so the handle's pivot sits at that share of its parent's width:
        // 0.25 of 200 is 50.
        h->Layout.AnchorMin = {t, 0.5f};
        h->Layout.AnchorMax = {t, 0.5f};
        h->Layout.AnchoredPosition = {0, 0};
    }
}

} // namespace Engine
