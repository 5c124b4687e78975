/*
 * Paints the menu art in code and builds labels, buttons and the focus frame from it. Each piece
 * is drawn on a small bitmap, enlarged by a whole factor and turned into a sprite, which keeps the
 * pixels square and sharp. Get paints the set on its first call and returns the same one
 * afterwards, so all menus share those sprites. MenuButton and FocusHighlight go through Get, so
 * the first of them to be called may trigger the painting.
 */
#include "screens/ScreenArt.h"

#include "gameplay/content/GameFont.h"
#include "gameplay/content/GameplayContent.h"
#include "platform/art/Bitmap.h"
#include "platform/art/Paint.h"
#include "platform/picture/Button.h"
#include "platform/picture/PixelText.h"
#include "platform/picture/RectTransform.h"

namespace Pups::ScreenArt {
namespace {
using Engine::Bitmap;
using Engine::Color;
namespace Art = Engine::Art;

// Set up at program start along with the header's colours, so Get must not be called while other
// files' globals are still being initialised.
const Color INK = Color::FromHex("#120d1c");

// Later strokes cover earlier ones, so the gradient goes first and the corners are cleared last.
// At 150 by 95 and scale 8 it comes out at 1200 by 760, exactly the summary panel's size.
Bitmap Panel(int w, int h) {
    Bitmap b(w, h);
    const Color rim = Color::FromHex("#9a8fb0");
    Art::VerticalGradient(b, 0, 0, w, h, Color::FromHex("#2a2140"), Color::FromHex("#171224"));
    Art::StrokeRect(b, 0, 0, w, h, INK);
    Art::StrokeRect(b, 1, 1, w - 2, h - 2, rim);
    Art::StrokeRect(b, 2, 2, w - 4, h - 4, Art::Shade(rim, 0.55f));
    // Cut corners and rivets, like the dungeon's stone frames.
    for (int x : {0, w - 1})
        for (int y : {0, h - 1}) b.Set(x, y, {});
    // For a width of 150 these are columns 5 and 144, each five pixels in from its edge.
    for (int x : {5, w - 6})
        for (int y : {5, h - 6}) b.Set(x, y, Engine::ToRgba8(rim));
    return b;
}

// Shades one colour into a raised look: light at the top, dark at the bottom, with a bright line
// in row 2 and a dark lip in rows 9 and 10. The outline comes after them and the cut corners last.
Bitmap ButtonFace(const Color& fill) {
    Bitmap b(40, 12);
    Art::VerticalGradient(b, 1, 1, 38, 10, Art::Shade(fill, 1.2f), Art::Shade(fill, 0.8f));
    Art::FillRect(b, 2, 9, 36, 2, Art::Shade(fill, 0.6f));
    Art::FillRect(b, 2, 2, 36, 1, Art::Shade(fill, 1.45f));
    Art::StrokeRect(b, 0, 0, 40, 12, INK);
    for (int x : {0, 39})
        for (int y : {0, 11}) b.Set(x, y, {});
    return b;
}

// Only the border is painted, so the button shows through the middle. It is two pixels larger than
// ButtonFace on each side, which at scale 8 makes the 16 units FocusHighlight reaches outward.
Bitmap Frame() {
    Bitmap b(44, 16);
    Art::StrokeRect(b, 0, 0, 44, 16, GOLD);
    Art::StrokeRect(b, 1, 1, 42, 14, Art::Shade(GOLD, 0.7f));
    for (int x : {0, 43})
        for (int y : {0, 15}) b.Set(x, y, {});
    return b;
}

Bitmap Clock() {
    Bitmap b(13, 13);
    // Radius 5 around pixel 6 covers 1 to 11 of 13, leaving one pixel on each side for the
    // outline.
    Art::FillCircle(b, 6, 6, 5, Color::FromHex("#e8dcff"));
    Art::StrokeCircle(b, 6, 6, 5, Color::FromHex("#6b5fa0"));
    Art::Line(b, 6, 6, 6, 3, INK);
    Art::Line(b, 6, 6, 8, 7, INK);
    Art::Outline(b, INK);
    return b;
}

Bitmap Star() {
    Bitmap b(15, 15);
    Art::FillPolygon(b, {{7, 0}, {9, 5}, {14, 5}, {10, 8}, {12, 14}, {7, 10}, {2, 14}, {4, 8}, {0, 5}, {5, 5}}, GOLD);
    b.Blend(6, 4, Color::White().WithAlpha(0.7f));
    Art::Outline(b, INK);
    return b;
}

Bitmap Skull() {
    Bitmap b(13, 13);
    const Color bone = Color::FromHex("#e8e2d4");
    Art::FillCircle(b, 6, 5, 5, bone);
    Art::FillRect(b, 3, 8, 7, 4, bone);
    Art::FillCircle(b, 4, 5, 1, INK);
    Art::FillCircle(b, 8, 5, 1, INK);
    // Teeth are cut into the jaw's last row, 11, so they must come after the bone is filled.
    for (int x : {4, 6, 8}) b.Set(x, 11, Engine::ToRgba8(INK));
    Art::Outline(b, INK);
    return b;
}

Engine::SpritePtr Make(const Bitmap& b, int scale, const char* name) {
    return Engine::Sprite::FromBitmap(Art::Upscale(b, scale), 0.5f, 0.5f, 100, name);
}
} // namespace

const Sprites& Get() {
    // A local static is initialised once, even if several threads arrive together, and lives until
    // the program ends, so the returned reference stays valid.
    static const Sprites sprites = [] {
        Sprites s;
        s.Panel = Make(Panel(150, 95), 8, "menu_panel");
        s.Button = Make(ButtonFace(Color::FromHex("#6b5fa0")), 8, "menu_button");
        s.ButtonGreen = Make(ButtonFace(Color::FromHex("#49b86b")), 8, "menu_button_go");
        s.FocusFrame = Make(Frame(), 8, "menu_focus");
        // The apples the heads-up display counts, so a run's summary shows the same fruit.
        s.RedApple = AppleCounterIcon(false);
        s.GoldenApple = AppleCounterIcon(true);
        s.Clock = Make(Clock(), 6, "clock");
        s.Star = Make(Star(), 6, "star");
        s.Skull = Make(Skull(), 6, "skull");
        Bitmap frame(100, 8);
        Art::Fill(frame, Color::FromHex("#0d0a14"));
        Art::StrokeRect(frame, 0, 0, 100, 8, Color::FromHex("#7a6e92"));
        s.BarFrame = Make(frame, 8, "menu_bar_frame");
        // Two pixels smaller than the frame on each side: 96 by 4 within 100 by 8.
        Bitmap fill(96, 4);
        Art::VerticalGradient(fill, 0, 0, 96, 4, Color::FromHex("#9be86b"), Color::FromHex("#3f9a4a"));
        s.BarFill = Make(fill, 8, "menu_bar_fill");
        return s;
    }();
    return sprites;
}

Engine::PixelText* Label(Engine::GameObject& parent, std::string name, const Engine::Ui::Placement& at,
                         std::string text, float size, const Engine::Color& tint, Engine::TextAlign align) {
    auto* t = Engine::Ui::CreateElement(parent, std::move(name), at)->AddComponent<Engine::PixelText>();
    t->Font = &GameFont();
    t->Content = std::move(text);
    t->FontSize = size;
    t->Tint = tint;
    t->Align = align;
    return t;
}

Engine::Button* MenuButton(Engine::GameObject& parent, std::string name, const Engine::Ui::Placement& at,
                           std::string text, bool primary) {
    Engine::Image* face = Engine::Ui::CreateImage(parent, std::move(name), at, Color::White(),
                                                  primary ? Get().ButtonGreen : Get().Button);
    auto* button = face->Object().AddComponent<Engine::Button>();
    // The text size follows the button's height: 110 high gives 46.2, 100 high gives 42.
    Engine::PixelText* label = Label(face->Object(), "Label", {}, std::move(text), at.Size.y * 0.42f, TEXT);
    label->GetComponent<Engine::RectTransform>()->Stretch(0, 0, 0, 8);
    return button;
}

Engine::GameObject* FocusHighlight(Engine::GameObject& parent) {
    Engine::Image* frame = Engine::Ui::CreateImage(parent, "FocusFrame", {}, Color::White(), Get().FocusFrame);
    frame->RaycastTarget = false;
    // Negative insets grow the frame past its parent, so it fits a button of any size: 400 by 110
    // becomes 432 by 142.
    frame->GetComponent<Engine::RectTransform>()->Stretch(-16, -16, -16, -16);
    frame->Object().SetActive(false);
    return &frame->Object();
}
} // namespace Pups::ScreenArt
