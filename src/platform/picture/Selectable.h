#pragma once

#include "platform/art/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/picture/Graphic.h"
#include "platform/picture/UiEventHandlers.h"

namespace Engine {

/// Base of the widgets that react to the pointer: looks for normal,
/// highlighted (pointer over it), pressed and not interactable.
class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
public:
    bool Interactable = true;
    Color NormalColor = Color::White();
    Color HighlightedColor = Color::FromBytes(235, 235, 235);
    Color PressedColor = Color::FromBytes(200, 200, 200);
    Color DisabledColor = Color::FromBytes(200, 200, 200, 128);
    /// The graphic the looks apply to; the object's own Graphic when null.
    Handle<Graphic> TargetGraphic;

    bool IsHovered() const { return hovers > 0; }
    bool IsPressed() const { return pressed; }

    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    int hovers = 0;
    bool pressed = false;
};

} // namespace Engine
