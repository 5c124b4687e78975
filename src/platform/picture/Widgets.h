#pragma once

#include <optional>
#include <string>

#include "platform/core/Event.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/Gradient.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/Sprite.h"

namespace Engine {

/// A sprite (or a plain colour without one) stretched over the element,
/// optionally only partly filled.
class Image : public Graphic {
public:
    enum class FillMethodEnum { Simple, Horizontal, Vertical, Radial360 };

    SpritePtr Sprite;
    /// Shown instead of Sprite while set.
    SpritePtr OverrideSprite;
    FillMethodEnum FillMethod = FillMethodEnum::Simple;
    /// 0..1 of the element shown, for the fill methods other than Simple.
    float FillAmount = 1;
    /// Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 from
    /// the bottom, 1 from the top. Radial: where the turn starts (RadialOrigin).
    int FillOrigin = 0;
    /// Keeps the sprite's proportions inside the element, centred.
    bool PreserveAspect = false;
    /// Replaces the sprite or colour with a gradient (times Tint); horizontal
    /// and vertical fills show part of it, radial fills ignore it.
    std::optional<Engine::Gradient> Gradient;
    bool GradientVertical = true;

    const SpritePtr& ShownSprite() const { return OverrideSprite ? OverrideSprite : Sprite; }
    void SetFillAmount(float amount);
    void DrawUi(Graphics& g, const UiPlacement& where) override;
};

/// A text label.
class Text : public Graphic {
public:
    Text() { RaycastTarget = false; }

    std::string Content;
    float FontSize = 36;
    TextAlign Align = TextAlign::Left;
    TextVerticalAlign VerticalAlign = TextVerticalAlign::Middle;
    bool Wrap = true;
    bool Bold = false;

    void SetText(std::string text) { Content = std::move(text); }
    const std::string& GetText() const { return Content; }
    void DrawUi(Graphics& g, const UiPlacement& where) override;
};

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

/// An editable one-line text. Selecting it starts editing; typed text goes
/// in (up to CharacterLimit characters when above 0), Backspace takes the
/// last character, Return or a press elsewhere ends editing.
class InputField : public Graphic, public ISelectHandler, public IPointerClickHandler {
public:
    std::string Content;
    std::string Placeholder;
    int CharacterLimit = 0;
    float FontSize = 36;
    Color TextColor = Color::Black();
    Color PlaceholderColor = Color::FromBytes(0, 0, 0, 110);
    float Padding = 16;
    bool Interactable = true;
    Event<const std::string&> OnValueChanged;
    Event<const std::string&> OnEndEdit;

    InputField() { RaycastTarget = true; }

    /// True while the user is typing in it.
    bool IsFocused() const { return focused; }
    void SetText(std::string text);
    const std::string& GetText() const { return Content; }
    void ActivateInputField();
    void DeactivateInputField();

    void OnSelect() override;
    void OnDeselect() override;
    void OnKey(UiKey key) override;
    void OnTextInput(const std::string& utf8) override;
    void OnPointerClick(const PointerEventData& e) override { (void)e; }
    void DrawUi(Graphics& g, const UiPlacement& where) override;

protected:
    void OnDisable() override;

private:
    bool focused = false;
};

/// Code points in a UTF-8 text.
int Utf8Length(const std::string& s);

} // namespace Engine
