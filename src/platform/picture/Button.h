#pragma once

#include "platform/core/Event.h"
#include "platform/picture/Selectable.h"

namespace Engine {

/// A clickable element. OnClick runs on a press and release over it while
/// interactable; pointer enter and exit are reported with the pointer id.
class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> OnClick;
    Event<int> OnPointerEnterEvent;
    Event<int> OnPointerExitEvent;

    void OnPointerClick(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;
};

} // namespace Engine
