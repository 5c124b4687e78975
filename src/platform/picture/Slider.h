#pragma once

#include "platform/core/Event.h"
#include "platform/core/Handle.h"
#include "platform/picture/Selectable.h"
#include "platform/picture/UiEventHandlers.h"

namespace Engine {

class Image;
class RectTransform;

/// A value in [MinValue, MaxValue] set by dragging along the element or with
/// the arrow keys once selected. Shows itself through a filled image
/// (`Fill`, its FillAmount) and an optional handle moved along the track.
class Slider : public Selectable, public IDragHandler, public ISelectHandler {
public:
    float MinValue = 0;
    float MaxValue = 1;
    bool WholeNumbers = false;
    Handle<Image> Fill;
    Handle<RectTransform> HandleRect;
    Event<float> OnValueChanged;

    float Value() const { return value; }
    /// Clamped (and rounded with WholeNumbers); OnValueChanged runs when it changes.
    void SetValue(float v);
    float NormalizedValue() const;

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnKey(UiKey key) override;

protected:
    void LateUpdate() override;

private:
    void SetFromPointer(Vector2 reference);
    float value = 0;
};

} // namespace Engine
