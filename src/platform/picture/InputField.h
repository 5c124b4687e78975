#pragma once

#include <string>

#include "platform/art/Color.h"
#include "platform/core/Event.h"
#include "platform/picture/Graphic.h"
#include "platform/picture/UiEventHandlers.h"

namespace Engine {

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

} // namespace Engine
