/*
 * Records hovering and pressing from pointer events and turns them into the target graphic's tint
 * at each late update.
 */
#include "platform/picture/Selectable.h"

#include <algorithm>

namespace Engine {

void Selectable::OnPointerEnter(const PointerEventData&) { ++hovers; }
// Stops at 0, so an exit that comes after OnDisable cleared the count cannot make it negative.
void Selectable::OnPointerExit(const PointerEventData&) { hovers = std::max(0, hovers - 1); }
void Selectable::OnPointerDown(const PointerEventData&) { pressed = Interactable; }
void Selectable::OnPointerUp(const PointerEventData&) { pressed = false; }

void Selectable::LateUpdate() {
    Graphic* target = TargetGraphic.Get();
    if (!target) target = GetComponent<Graphic>();
    if (!target) return;
    // Not interactable wins over pressed, and pressed over hovered.
    target->StateTint = !Interactable ? DisabledColor
                        : pressed     ? PressedColor
                        : hovers > 0  ? HighlightedColor
                                      : NormalColor;
}

void Selectable::OnDisable() {
    hovers = 0;
    pressed = false;
}

} // namespace Engine
