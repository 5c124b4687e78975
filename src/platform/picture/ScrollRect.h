#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/picture/UiEventHandlers.h"

namespace Engine {

class RectTransform;

/// A viewport (this element, which clips its children) over a larger
/// `Content`, moved by dragging and by the wheel. NormalizedPosition 0 shows
/// the start (left, top) of the content, 1 its end.
class ScrollRect : public Component, public IDragHandler, public IScrollHandler {
public:
    /// Keep its pivot at its top-left; the scroll view moves it by its anchored position.
    Handle<RectTransform> Content;
    bool Horizontal = false;
    bool Vertical = true;
    /// Reference pixels per wheel step.
    float ScrollSensitivity = 60;
    Event<Vector2> OnValueChanged;

    Vector2 NormalizedPosition() const { return normalized; }
    void SetNormalizedPosition(Vector2 p);
    /// How far the content reaches past the viewport (0 when it fits).
    Vector2 Overflow() const;
    /// Puts the content where the normalised position says (the canvas does
    /// it before drawing).
    void ApplyContentPosition();

    void OnDrag(const PointerEventData& e) override;
    void OnScroll(const PointerEventData& e) override;

private:
    void MoveBy(Vector2 pixels);
    Vector2 normalized;
};

} // namespace Engine
