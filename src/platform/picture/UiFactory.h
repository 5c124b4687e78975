#pragma once

#include <string>

#include "platform/core/GameObject.h"
#include "platform/picture/Button.h"
#include "platform/picture/Image.h"
#include "platform/picture/InputField.h"
#include "platform/picture/Layout.h"
#include "platform/picture/ScrollRect.h"
#include "platform/picture/Slider.h"
#include "platform/picture/Text.h"

namespace Engine {

class Scene;

/// Builders for the usual UI pieces, so screens read as a list of widgets.
/// Every element is placed by anchor, position and size (reference pixels,
/// y down); adjust its RectTransform afterwards for anything else.
namespace Ui {

struct Placement {
    Vector2 Anchor{0.5f, 0.5f};
    Vector2 Position;
    Vector2 Size{200, 60};
    Vector2 Pivot{0.5f, 0.5f};
};

/// A root object with a Canvas and a full-screen RectTransform.
GameObject* CreateCanvas(Scene& scene, std::string name, int sortingOrder = 0);
/// An element with only a RectTransform (a group to lay out).
GameObject* CreateElement(GameObject& parent, std::string name, const Placement& at);
/// A coloured (or sprite) Image.
Image* CreateImage(GameObject& parent, std::string name, const Placement& at, const Color& tint,
                   SpritePtr sprite = nullptr);
Text* CreateText(GameObject& parent, std::string name, const Placement& at, std::string text, float fontSize = 36,
                 const Color& tint = Color::White(), TextAlign align = TextAlign::Left);
/// An Image with a Button and a centred label child named "Label".
Button* CreateButton(GameObject& parent, std::string name, const Placement& at, std::string label, const Color& tint,
                     SpritePtr sprite = nullptr);
/// A track with a child "Fill" image filled horizontally, and no handle.
Slider* CreateSlider(GameObject& parent, std::string name, const Placement& at, const Color& track, const Color& fill);
/// A framed text field.
InputField* CreateInputField(GameObject& parent, std::string name, const Placement& at, std::string placeholder,
                             const Color& background = Color::White());
/// A clipping viewport with a vertical list child "Content" that grows with
/// its rows; add rows under ScrollRect::Content.
ScrollRect* CreateScrollList(GameObject& parent, std::string name, const Placement& at, const Color& background,
                             float spacing = 8);

} // namespace Ui
} // namespace Engine
