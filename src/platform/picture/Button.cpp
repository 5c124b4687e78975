/*
 * Turns pointer callbacks into the button's events; clicks need it interactable and enabled, while
 * enter and exit are passed on regardless.
 */
#include "platform/picture/Button.h"

namespace Engine {

void Button::OnPointerClick(const PointerEventData&) {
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

} // namespace Engine
