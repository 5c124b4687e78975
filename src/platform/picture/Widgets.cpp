/*
 * Gives the UI widgets their drawing and their response to input. Pointer and key handlers mostly
 * change stored state, such as a hover count, a slider value or a scroll position. LateUpdate then
 * carries the state of selectables and sliders over to the tint, fill and handle that are shown,
 * and the DrawUi methods read the result. Setters skip values that equal the current one, so
 * change events are raised only for real changes.
 */
#include "platform/picture/Widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace Engine {

// Counts the bytes that do not have the UTF-8 continuation form 10xxxxxx, which gives code points:
// "é" stored as two bytes counts as 1. A letter followed by a separate combining accent counts as
// 2.
int Utf8Length(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

namespace {

// Removes continuation bytes from the end until a lead byte has gone too, so a three-byte
// character disappears whole and no broken sequence is left. An empty string stays empty.
void PopLastCodePoint(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

// Finds the largest centred rectangle with the sprite's proportions that fits in r. A 200 by 100
// region in a 300 by 300 box gets scale 1.5, so it is 300 by 150 and starts 75 pixels down. An
// empty region or box returns r unchanged, which avoids dividing by zero.
RectF FitAspect(const RectF& r, const Sprite& s) {
    const auto& reg = s.GetRegion();
    if (reg.w <= 0 || reg.h <= 0 || r.w <= 0 || r.h <= 0) return r;
    float scale = std::min(r.w / float(reg.w), r.h / float(reg.h));
    float w = float(reg.w) * scale, h = float(reg.h) * scale;
    return {r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
}

} // namespace

void Image::SetFillAmount(float amount) { FillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Image::DrawUi(Graphics& g, const UiPlacement& where) {
    RectF r = where.Screen();
    Color c = DrawnColor();
    const SpritePtr& sprite = ShownSprite();
    if (sprite && PreserveAspect) r = FitAspect(r, *sprite);
    // Clamped again because FillAmount can be written without SetFillAmount, as Slider::LateUpdate
    // does.
    float f = std::clamp(FillAmount, 0.0f, 1.0f);
    if (Gradient) {
        // The gradient spans the whole element; a fill shows part of it.
        RectF part = r;
        // Only the two straight fill methods narrow the clip; with Simple or Radial360 the
        // gradient covers the whole element.
        if (FillMethod == FillMethodEnum::Horizontal)
            part = {FillOrigin == 1 ? r.x + r.w * (1 - f) : r.x, r.y, r.w * f, r.h};
        else if (FillMethod == FillMethodEnum::Vertical)
            part = {r.x, FillOrigin == 1 ? r.y : r.y + r.h * (1 - f), r.w, r.h * f};
        if (part.w <= 0 || part.h <= 0) return;
        g.PushClip(part);
        g.FillGradient(r, *Gradient, GradientVertical, c);
        g.PopClip();
        return;
    }
    switch (FillMethod) {
    case FillMethodEnum::Simple:
        if (sprite)
            g.DrawSprite(*sprite, r, c);
        else
            g.FillRect(r, c);
        return;
    case FillMethodEnum::Horizontal: {
        bool fromRight = FillOrigin == 1;
        // The screen part and the sprite part shrink together, so the fill uncovers the picture
        // instead of squeezing it. At f 0.25 from the right of a 200 pixel image, the part starts
        // 150 pixels in and shows the sprite from 0.75 to 1.
        RectF part{fromRight ? r.x + r.w * (1 - f) : r.x, r.y, r.w * f, r.h};
        if (sprite)
            g.DrawSpritePart(*sprite, fromRight ? 1 - f : 0, 0, fromRight ? 1 : f, 1, part, c);
        else
            g.FillRect(part, c);
        return;
    }
    case FillMethodEnum::Vertical: {
        bool fromTop = FillOrigin == 1;
        // Origin 1 grows down from the top, any other value up from the bottom. At f 0.25 from the
        // bottom, the sprite is sampled from 0.75 to 1 of its height.
        RectF part{r.x, fromTop ? r.y : r.y + r.h * (1 - f), r.w, r.h * f};
        if (sprite)
            g.DrawSpritePart(*sprite, 0, fromTop ? 0 : 1 - f, 1, fromTop ? f : 1, part, c);
        else
            g.FillRect(part, c);
        return;
    }
    case FillMethodEnum::Radial360:
        // FillOrigin is a plain number, so it is limited to 0 to 3 before the cast.
        g.DrawRadial(sprite.get(), r, c, f, RadialOrigin(std::clamp(FillOrigin, 0, 3)));
        return;
    }
}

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

// A count, not a flag, because several pointers can be over the element at once and one leaving
// must not end the highlight for the others.
void Selectable::OnPointerEnter(const PointerEventData&) { ++hovers; }
// An exit can arrive after OnDisable has reset the count, so it must not go below zero.
void Selectable::OnPointerExit(const PointerEventData&) { hovers = std::max(0, hovers - 1); }
void Selectable::OnPointerDown(const PointerEventData&) { pressed = Interactable; }
void Selectable::OnPointerUp(const PointerEventData&) { pressed = false; }

// Works out the tint afresh on each call, so changing Interactable in code shows without any
// event. Disabled wins over pressed, and pressed over highlighted. Without an explicit target, the
// Graphic on the same object is tinted.
void Selectable::LateUpdate() {
    Graphic* target = TargetGraphic.Get();
    if (!target) target = GetComponent<Graphic>();
    if (!target) return;
    target->StateTint = !Interactable ? DisabledColor
                        : pressed     ? PressedColor
                        : hovers > 0  ? HighlightedColor
                                      : NormalColor;
}

// The event system skips disabled components, so the matching release or exit may never arrive.
// Without this reset the widget could come back looking pressed or highlighted.
void Selectable::OnDisable() {
    hovers = 0;
    pressed = false;
}

void Button::OnPointerClick(const PointerEventData&) {
    // The event system does not look at Interactable, so a disabled button has to refuse the click
    // here.
    if (Interactable && IsActiveAndEnabled()) OnClick.Invoke();
}

void Button::OnPointerEnter(const PointerEventData& e) {
    Selectable::OnPointerEnter(e);
    OnPointerEnterEvent.Invoke(e.PointerId);
}

void Button::OnPointerExit(const PointerEventData& e) {
    Selectable::OnPointerExit(e);
    OnPointerExitEvent.Invoke(e.PointerId);
}

void Slider::SetValue(float v) {
    // std::clamp needs its bounds in order, and MinValue may be the larger of the two.
    float lo = std::min(MinValue, MaxValue), hi = std::max(MinValue, MaxValue);
    v = std::clamp(v, lo, hi);
    if (WholeNumbers) v = std::round(v);
    // Compared after rounding, so with whole numbers a drag from 3.2 to 3.4 stays at 3 and raises
    // no event.
    if (v == value) return;
    value = v;
    OnValueChanged.Invoke(value);
}

float Slider::NormalizedValue() const {
    // Also works for a reversed range: from 10 to 0, a value of 7 gives 0.3. Equal bounds give 0
    // instead of a division by zero.
    return MaxValue != MinValue ? std::clamp((value - MinValue) / (MaxValue - MinValue), 0.0f, 1.0f) : 0.0f;
}

void Slider::SetFromPointer(Vector2 reference) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt || !Interactable) return;
    RectF r = rt->ScreenRect();
    if (r.w <= 0) return;
    // The clamp lets a drag run past either end and hold the end value. On a track 200 pixels wide
    // with a range of 0 to 50, a pointer 50 pixels in gives t 0.25 and the value 12.5.
    float t = std::clamp((reference.x - r.x) / r.w, 0.0f, 1.0f);
    SetValue(MinValue + (MaxValue - MinValue) * t);
}

void Slider::OnPointerDown(const PointerEventData& e) {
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
        // Putting both anchors at the same point places the handle at fraction t of its parent's
        // width, so it stays right when the track is resized.
        h->Layout.AnchorMin = {t, 0.5f};
        h->Layout.AnchorMax = {t, 0.5f};
        h->Layout.AnchoredPosition = {0, 0};
    }
}

// How far the content is larger than the viewport on each axis: content 900 high in a view 600
// high gives 300. An axis that fits gives 0, and so does a missing part.
Vector2 ScrollRect::Overflow() const {
    auto* view = GetComponent<RectTransform>();
    RectTransform* content = Content.Get();
    if (!view || !content) return {0, 0};
    RectF v = view->LocalRect(), c = content->LocalRect();
    return {std::max(0.0f, c.w - v.w), std::max(0.0f, c.h - v.h)};
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    Vector2 clamped{std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)};
    if (clamped == normalized) return;
    normalized = clamped;
    OnValueChanged.Invoke(normalized);
}

void ScrollRect::ApplyContentPosition() {
    RectTransform* content = Content.Get();
    if (!content) return;
    Vector2 over = Overflow();
    content->Layout.Pivot = {0, 0};
    Vector2 pos = content->Layout.AnchoredPosition;
    // Position 0 shows the start and 1 the end: with an overflow of 300, 0.5 moves the content by
    // -150. An axis that does not scroll keeps the position it had.
    if (Horizontal) pos.x = -over.x * normalized.x;
    if (Vertical) pos.y = -over.y * normalized.y;
    content->Layout.AnchoredPosition = pos;
}

void ScrollRect::MoveBy(Vector2 pixels) {
    Vector2 over = Overflow();
    Vector2 n = normalized;
    // Moving the content right or down goes back toward the start, hence the minus: 30 pixels over
    // an overflow of 300 lowers the position by 0.1. The test for overflow also prevents a
    // division by zero.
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

void InputField::SetText(std::string text) {
    if (text == Content) return;
    Content = std::move(text);
    OnValueChanged.Invoke(Content);
}

// Goes through the event system so that its selection and this field's focus agree, and so that
// the field selected before gets its OnDeselect. Without an event system the field simply focuses
// itself.
void InputField::ActivateInputField() {
    if (auto* ev = UiEventSystem::Current())
        ev->SetSelected(&Object());
    else
        OnSelect();
}

void InputField::DeactivateInputField() {
    auto* ev = UiEventSystem::Current();
    if (ev && ev->Selected() == &Object())
        ev->SetSelected(nullptr);
    else
        OnDeselect();
}

void InputField::OnSelect() { focused = Interactable; }

void InputField::OnDeselect() {
    // DeactivateInputField can end up here without focus; the check keeps OnEndEdit to one call
    // per focus. The flag is cleared before the event, so a listener that deactivates the field
    // again does not raise it twice.
    if (!focused) return;
    focused = false;
    OnEndEdit.Invoke(Content);
}

void InputField::OnKey(UiKey key) {
    if (!focused) return;
    if (key == UiKey::Backspace && !Content.empty()) {
        PopLastCodePoint(Content);
        OnValueChanged.Invoke(Content);
    } else if (key == UiKey::Return || key == UiKey::Escape) {
        // Escape ends editing just as Return does and keeps the typed text; nothing is restored.
        DeactivateInputField();
    }
}

void InputField::OnTextInput(const std::string& utf8) {
    if (!focused || utf8.empty()) return;
    std::string next = Content + utf8;
    // The limit counts code points, not bytes, and zero or less means no limit.
    if (CharacterLimit > 0 && Utf8Length(next) > CharacterLimit) {
        // Take only what fits, whole code points at a time.
        next = Content;
        // With a limit of 5 and "abcd" present, input "éf" adds both bytes of "é" and then stops.
        // If the field is already full nothing is added, and the check after the loop returns
        // without an event.
        for (size_t i = 0; i < utf8.size() && Utf8Length(next) < CharacterLimit;) {
            size_t len = 1;
            while (i + len < utf8.size() && (static_cast<unsigned char>(utf8[i + len]) & 0xC0) == 0x80) ++len;
            next += utf8.substr(i, len);
            i += len;
        }
        if (next == Content) return;
    }
    Content = std::move(next);
    OnValueChanged.Invoke(Content);
}

void InputField::OnDisable() {
    if (focused) DeactivateInputField();
}

void InputField::DrawUi(Graphics& g, const UiPlacement& where) {
    RectF r = where.Screen();
    float pad = Padding * std::fabs(where.ScaleX);
    RectF inner{r.x + pad, r.y, std::max(0.0f, r.w - 2 * pad), r.h};
    TextStyle style;
    style.Size = FontSize * std::fabs(where.ScaleY);
    style.VerticalAlign = TextVerticalAlign::Middle;
    style.Wrap = false;
    bool empty = Content.empty();
    style.Tint = (empty ? PlaceholderColor : TextColor) * StateTint;
    const std::string& shown = empty ? Placeholder : Content;
    // The placeholder counts as zero width, which puts the caret at the start of an empty field.
    float width = empty ? 0 : g.MeasureText(Content, style).x;
    // Text longer than the box scrolls so its end, where typing happens, stays in view.
    if (width > inner.w) style.Align = TextAlign::Right;
    g.PushClip(inner);
    g.DrawText(shown, inner, style);
    // Shows the caret during the first half of each second.
    if (focused && std::fmod(Time::UnscaledTime(), 1.0) < 0.5) {
        // The caret sits 2 pixels after the text but no further right than its own 3 pixel width
        // allows, so the clip does not cut it off when the text overflows.
        float caretX = std::min(inner.x + width + 2, inner.Right() - 3);
        g.FillRect({caretX, r.y + r.h * 0.2f, 3, r.h * 0.6f}, TextColor);
    }
    g.PopClip();
}

} // namespace Engine
