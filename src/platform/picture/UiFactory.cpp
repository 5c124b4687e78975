/*
 * Builds UI objects in code and returns a pointer to the object or to its main component. The
 * widgets build on each other: button, slider, input field and scroll list start from CreateImage,
 * which starts from CreateElement, which applies the Placement to a new RectTransform. Child parts
 * are created with a default Placement and then given their real layout.
 */
#include "platform/picture/UiFactory.h"

#include "platform/core/Scene.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/RectTransform.h"

namespace Engine::Ui {

namespace {

RectTransform* Rect(GameObject& o, const Placement& at) {
    auto* rt = o.AddComponent<RectTransform>();
    rt->Place(at.Anchor, at.Position, at.Size, at.Pivot);
    return rt;
}

} // namespace

GameObject* CreateCanvas(Scene& scene, std::string name, int sortingOrder) {
    GameObject* o = scene.CreateObject(std::move(name));
    o->AddComponent<RectTransform>()->Stretch();
    o->AddComponent<Canvas>()->SortingOrder = sortingOrder;
    return o;
}

GameObject* CreateElement(GameObject& parent, std::string name, const Placement& at) {
    GameObject* o = parent.CreateChild(std::move(name));
    Rect(*o, at);
    return o;
}

Image* CreateImage(GameObject& parent, std::string name, const Placement& at, const Color& tint, SpritePtr sprite) {
    GameObject* o = CreateElement(parent, std::move(name), at);
    auto* img = o->AddComponent<Image>();
    img->Tint = tint;
    img->Sprite = std::move(sprite);
    return img;
}

Text* CreateText(GameObject& parent, std::string name, const Placement& at, std::string text, float fontSize,
                 const Color& tint, TextAlign align) {
    GameObject* o = CreateElement(parent, std::move(name), at);
    auto* t = o->AddComponent<Text>();
    t->Content = std::move(text);
    t->FontSize = fontSize;
    t->Tint = tint;
    t->Align = align;
    return t;
}

Button* CreateButton(GameObject& parent, std::string name, const Placement& at, std::string label, const Color& tint,
                     SpritePtr sprite) {
    Image* img = CreateImage(parent, std::move(name), at, tint, std::move(sprite));
    auto* b = img->Object().AddComponent<Button>();
    // The label's font size follows the button's height: 60 pixels high gives 27. It is taken from
    // `at` once, so resizing the button later does not change it.
    Text* t =
        CreateText(img->Object(), "Label", {}, std::move(label), at.Size.y * 0.45f, Color::White(), TextAlign::Center);
    t->GetComponent<RectTransform>()->Stretch();
    t->Bold = true;
    return b;
}

Slider* CreateSlider(GameObject& parent, std::string name, const Placement& at, const Color& track, const Color& fill) {
    Image* bg = CreateImage(parent, std::move(name), at, track);
    Image* f = CreateImage(bg->Object(), "Fill", {}, fill);
    f->GetComponent<RectTransform>()->Stretch();
    f->FillMethod = Image::FillMethodEnum::Horizontal;
    // With the fill out of raycasts, hits land on the track, the object that carries the Slider.
    f->RaycastTarget = false;
    auto* s = bg->Object().AddComponent<Slider>();
    // Slider::LateUpdate writes the slider's value into this image's FillAmount, so an amount set
    // on the image by hand does not last.
    s->Fill = Handle<Image>(f);
    return s;
}

InputField* CreateInputField(GameObject& parent, std::string name, const Placement& at, std::string placeholder,
                             const Color& background) {
    Image* bg = CreateImage(parent, std::move(name), at, background);
    auto* field = bg->Object().AddComponent<InputField>();
    field->Placeholder = std::move(placeholder);
    // Half the field's height, so a field 60 pixels high gets a font size of 30.
    field->FontSize = at.Size.y * 0.5f;
    return field;
}

ScrollRect* CreateScrollList(GameObject& parent, std::string name, const Placement& at, const Color& background,
                             float spacing) {
    Image* bg = CreateImage(parent, std::move(name), at, background);
    GameObject* content = CreateElement(bg->Object(), "Content", {});
    auto* crt = content->GetComponent<RectTransform>();
    // These anchors pin the content to the viewport's top edge across its full width. The zero
    // SizeDelta below adds no extra width, and the height is left to the layout group.
    crt->SetAnchors({0, 0}, {1, 0});
    // The same top-left pivot that ScrollRect::ApplyContentPosition sets, since it places the
    // content by the offset of that corner.
    crt->Layout.Pivot = {0, 0};
    crt->Layout.SizeDelta = {0, 0};
    auto* list = content->AddComponent<VerticalLayoutGroup>();
    list->Spacing = spacing;
    list->Padding = {spacing, spacing, spacing, spacing};
    // The content's height must follow its rows, because ScrollRect scrolls by the amount the
    // content exceeds the viewport.
    list->FitContent = true;
    auto* scroll = bg->Object().AddComponent<ScrollRect>();
    scroll->Content = Handle<RectTransform>(crt);
    return scroll;
}

} // namespace Engine::Ui
