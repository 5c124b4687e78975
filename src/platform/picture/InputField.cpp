/*
 * Edits one line of text from key and text events and draws it with a blinking caret. Activation
 * and deactivation go through the current UiEventSystem, or straight to OnSelect and OnDeselect
 * without one. Those two switch the focus flag, which the key and text handlers check before
 * touching the text. Edits are reported through OnValueChanged, and the end of a focused edit
 * through OnEndEdit.
 */
#include "platform/picture/InputField.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/UiEventSystem.h"

namespace Engine {

namespace {

/// Code points in a UTF-8 text.
int Utf8Length(const std::string& s) {
    // Continuation bytes (10xxxxxx) are skipped, so a two-byte letter such as é counts once.
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Removes bytes from the end until a lead byte has gone, so a multi-byte character never leaves a
// broken half behind.
void PopLastCodePoint(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

} // namespace

void InputField::SetText(std::string text) {
    // Setting the same text is silent, so a listener that writes the value back does not call
    // itself forever.
    if (text == Content) return;
    Content = std::move(text);
    OnValueChanged.Invoke(Content);
}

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
    // A repeated deselect stops here, so OnEndEdit runs once per edit.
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
        DeactivateInputField();
    }
}

void InputField::OnTextInput(const std::string& utf8) {
    if (!focused || utf8.empty()) return;
    std::string next = Content + utf8;
    if (CharacterLimit > 0 && Utf8Length(next) > CharacterLimit) {
        // Take only what fits, whole code points at a time.
        next = Content;
        // With a limit of 5 and "abc" present, typing "défg" takes d and é, then stops.
        for (size_t i = 0; i < utf8.size() && Utf8Length(next) < CharacterLimit;) {
            size_t len = 1;
            while (i + len < utf8.size() && (static_cast<unsigned char>(utf8[i + len]) & 0xC0) == 0x80) ++len;
            next += utf8.substr(i, len);
            i += len;
        }
        // Nothing fitted, so no change is announced.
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
    // A placeholder counts as width 0, which keeps the caret at the start and the text
    // left-aligned.
    float width = empty ? 0 : g.MeasureText(Content, style).x;
    // Text longer than the box scrolls so its end, where typing happens, stays in view.
    if (width > inner.w) style.Align = TextAlign::Right;
    g.PushClip(inner);
    g.DrawText(shown, inner, style);
    // The caret shows for the first half of each unscaled second, so it does not depend on the
    // game's time scale.
    if (focused && std::fmod(Time::UnscaledTime(), 1.0) < 0.5) {
        // The caret is 3 wide; this cap keeps it inside the clip when the text fills the box.
        float caretX = std::min(inner.x + width + 2, inner.Right() - 3);
        g.FillRect({caretX, r.y + r.h * 0.2f, 3, r.h * 0.6f}, TextColor);
    }
    g.PopClip();
}

} // namespace Engine
