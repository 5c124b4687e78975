/*
 * Paints the minimap's icons in code and registers templates for its canvas, room previews and
 * pins. AddMinimap is the way in: it adds a renderer to the dungeon, has UseMinimapContent
 * register the templates and hand over the sprites, then instantiates the canvas, so registration
 * has to come first. The two halves are joined at the end: the canvas's MinimapPlayers learns the
 * renderer and the level handler, and the renderer gets the scroll view's content as its
 * container. The sprites live in one static set that MinimapArt paints on its first call.
 */
#include "level/content/MinimapContent.h"

#include "gameplay/content/GameFont.h"
#include "level/KorvanMinimapPanel.h"
#include "level/KorvanMinimapRenderer.h"
#include "level/LevelHandler.h"
#include "level/MinimapPlayers.h"
#include "level/MinimapRoomPreview.h"
#include "platform/art/Paint.h"
#include "platform/core/GameObject.h"
#include "platform/core/Templates.h"
#include "platform/picture/Button.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/PixelText.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/ScrollRect.h"
#include "platform/picture/UiFactory.h"

namespace Pups {
namespace {
namespace Art = Engine::Art;
using Engine::Bitmap;
using Engine::Color;

const Color INK = Color::FromHex("#120e1c");
const Color RIM = Color::FromHex("#9a8fb0");
const Color RIM_DARK = Color::FromHex("#5a5070");
const Color ROOM_TOP = Color::FromHex("#3a3052");
const Color ROOM_BOTTOM = Color::FromHex("#2a2140");
const Color WOOD = Color::FromHex("#94633a");
const Color WOOD_LIGHT = Color::FromHex("#c08a52");
const Color WOOD_DARK = Color::FromHex("#5a3a22");
const Color GOLD = Color::FromHex("#f2c14e");
const Color GOLD_DARK = Color::FromHex("#a8741a");
const Color MOSS_LIGHT = Color::FromHex("#93c657");
const Color MAGIC = Color::FromHex("#b07cf0");
const Color PAPER = Color::FromHex("#e8d9b0");
const Color PAPER_DARK = Color::FromHex("#b89c68");
const Color TEXT = Color::FromHex("#e8dcff");
constexpr int CANVAS_ORDER = 20;

// Pins are painted 16 pixels to the cell and shown four times larger. A
// door is painted on the right wall; the picture turns it onto the others.
Engine::SpritePtr PinSprite(Bitmap b, const char* name) {
    return Engine::Sprite::FromBitmap(Art::Upscale(b, 4), 0.5f, 0.5f, 100, name);
}

// The door fills columns 9 to 14, the right side of the picture, as the turning onto other walls
// expects. Frame first, then leaf, then seam and handle, since later shapes cover earlier ones;
// the outline comes last so that it follows the finished shape.
Bitmap DoorPin(const Color& leaf, const Color& frame) {
    Bitmap b(16, 16);
    // A doorway in the wall's edge: frame, leaf with planks and a handle.
    Art::FillRect(b, 9, 3, 6, 11, frame);
    Art::FillRect(b, 10, 2, 4, 1, frame);
    Art::FillRect(b, 10, 4, 4, 10, leaf);
    Art::FillRect(b, 11, 3, 2, 1, leaf);
    Art::Line(b, 12, 5, 12, 13, Art::Shade(leaf, 0.7f));
    Art::FillRect(b, 10, 9, 1, 1, GOLD);
    Art::Outline(b, INK);
    return b;
}

// Runs across all 16 columns and has no outline, so the corridor stays open at both ends. The lit
// strip is rows 6 to 9, with one dark row left above and below it.
Bitmap LinkPin() {
    Bitmap b(16, 16);
    // A passage between two rooms: a lit corridor with paw-sized steps.
    Art::FillRect(b, 0, 5, 16, 6, RIM_DARK);
    Art::FillRect(b, 0, 6, 16, 4, ROOM_TOP);
    // Steps start at columns 1, 6 and 11; the next would be 16, outside the picture.
    for (int x = 1; x < 16; x += 5) Art::FillRect(b, x, 7, 2, 2, RIM);
    return b;
}

// The glow colour is used twice, darkened to 0.6 for the pool under the log and at full strength
// for the arrow. Row 0 is the top, so the up arrow has its tip there and the down arrow has its
// tip on row 4.
Bitmap LogPin(const Color& glow, bool up) {
    Bitmap b(16, 16);
    Art::FillEllipse(b, 1, 9, 14, 6, Art::Shade(glow, 0.6f));
    Art::FillRect(b, 4, 6, 8, 7, WOOD);
    Art::FillRect(b, 4, 6, 2, 7, WOOD_LIGHT);
    Art::FillEllipse(b, 4, 4, 8, 4, WOOD_LIGHT);
    Art::FillEllipse(b, 6, 5, 4, 2, WOOD_DARK);
    // Which way the log carries the puppy.
    if (up)
        Art::FillPolygon(b, {{8, 0}, {12, 4}, {4, 4}}, glow);
    else
        Art::FillPolygon(b, {{4, 0}, {12, 0}, {8, 4}}, glow);
    Art::Outline(b, INK);
    return b;
}

Bitmap KeyPin() {
    Bitmap b(16, 16);
    Art::FillCircle(b, 5, 6, 4, GOLD);
    // The hole has to come after the gold disc, which would otherwise cover it.
    Art::FillCircle(b, 5, 6, 1, Color::Clear());
    Art::FillRect(b, 8, 5, 7, 3, GOLD);
    Art::FillRect(b, 12, 8, 2, 3, GOLD);
    Art::FillRect(b, 9, 8, 2, 2, GOLD);
    Art::Line(b, 8, 7, 14, 7, GOLD_DARK);
    Art::Outline(b, INK);
    return b;
}

Bitmap MapButtonFace() {
    Bitmap b(24, 24);
    Art::FillCircle(b, 12, 12, 11, Color::FromHex("#2b2140"));
    Art::StrokeCircle(b, 12, 12, 11, RIM);
    // A folded sheet with a dotted path to a cross.
    Art::FillPolygon(b, {{5, 7}, {10, 5}, {14, 7}, {19, 5}, {19, 17}, {14, 19}, {10, 17}, {5, 19}}, PAPER);
    Art::Line(b, 10, 5, 10, 17, PAPER_DARK);
    Art::Line(b, 14, 7, 14, 19, PAPER_DARK);
    // Four dots climb to the right, at (7,15), (9,13), (11,11) and (13,9), leading to the cross
    // centred on (16,10).
    for (int i = 0; i < 4; ++i) Art::FillRect(b, 7 + i * 2, 15 - i * 2, 1, 1, WOOD_DARK);
    Art::Line(b, 15, 9, 17, 11, Color::FromHex("#c01830"));
    Art::Line(b, 17, 9, 15, 11, Color::FromHex("#c01830"));
    return b;
}

Bitmap CloseFace() {
    Bitmap b(16, 16);
    Art::FillCircle(b, 8, 8, 7, Color::FromHex("#7a2034"));
    Art::StrokeCircle(b, 8, 8, 7, RIM);
    // Both diagonals are drawn twice, one pixel apart, which makes the strokes two pixels thick.
    Art::Line(b, 5, 5, 10, 10, TEXT);
    Art::Line(b, 5, 10, 10, 5, TEXT);
    Art::Line(b, 6, 5, 11, 10, TEXT);
    Art::Line(b, 6, 10, 11, 5, TEXT);
    return b;
}

// Runs once, from MinimapArt. Doors and logs share a painter and differ by colours and arrow. Pins
// come out 64 pixels square; the map button, painted at 24, comes out at 96.
MinimapSprites Paint() {
    MinimapSprites s;
    s.Door = PinSprite(DoorPin(WOOD, RIM), "map_door");
    s.FinalDoor = PinSprite(DoorPin(GOLD, MOSS_LIGHT), "map_exit");
    s.Link = PinSprite(LinkPin(), "map_link");
    s.TroncoEntrata = PinSprite(LogPin(MAGIC, false), "map_log_return");
    s.TroncoUscita = PinSprite(LogPin(MOSS_LIGHT, true), "map_log_arrival");
    s.Chiave = PinSprite(KeyPin(), "map_key");
    s.MapButton = Engine::Sprite::FromBitmap(Art::Upscale(MapButtonFace(), 4), 0.5f, 0.5f, 100, "map_button");
    s.CloseButton = Engine::Sprite::FromBitmap(Art::Upscale(CloseFace(), 4), 0.5f, 0.5f, 100, "map_close");
    return s;
}

/// A frame of `rim` around a gradient inside: a room picture or the panel,
/// painted at any size without stretching a border.
Engine::Image* Framed(Engine::GameObject& parent, const char* name, const Engine::Ui::Placement& at, float rim,
                      const Color& top, const Color& bottom) {
    // The frame is a plain rectangle in the rim colour, and the inner image covers all but a
    // margin of it. The inner one is stretched to its parent, so resizing the frame keeps the
    // rim's width. Neither takes clicks. The outer image is returned, so callers place their
    // children on the frame, beside Inside.
    Engine::Image* frame = Engine::Ui::CreateImage(parent, name, at, RIM);
    frame->RaycastTarget = false;
    Engine::Image* inside = Engine::Ui::CreateImage(frame->Object(), "Inside", {}, Color::White());
    inside->GetComponent<Engine::RectTransform>()->Stretch(rim, rim, rim, rim);
    inside->Gradient = Engine::Gradient(top, bottom);
    inside->RaycastTarget = false;
    return frame;
}

void BuildRoomPreview(Engine::GameObject& root) {
    // The picture spans the whole map; its background is placed in it.
    root.AddComponent<Engine::RectTransform>()->Stretch();
    // 192 by 192 is a starting size. The preview receives the outer frame, and the gradient inside
    // follows when that is resized.
    Engine::Image* background =
        Framed(root, "Background", {{0, 0}, {0, 0}, {192, 192}, {0, 0}}, 5, ROOM_TOP, ROOM_BOTTOM);
    auto* preview = root.AddComponent<MinimapRoomPreview>();
    preview->BackgroundImage = background;
    preview->MinimapTilePrefab = {MinimapTemplates::PIN};
}

void BuildPin(Engine::GameObject& root) {
    auto* rect = root.AddComponent<Engine::RectTransform>();
    // The size comes from the preview's own constant, so a pin keeps to the grid the preview
    // counts in. No sprite is set here; the template is the same for all kinds of pin.
    rect->Place({0, 0}, {0, 0}, {MinimapRoomPreview::SPRITE_TILE_SIZE, MinimapRoomPreview::SPRITE_TILE_SIZE});
    auto* image = root.AddComponent<MinimapPinImage>();
    image->PreserveAspect = true;
    image->RaycastTarget = false;
}

Engine::PixelText* Label(Engine::GameObject& parent, const char* name, const Engine::Ui::Placement& at,
                         std::string text, float size) {
    // Centred by default. The returned text lets a caller change that, as the legend does for its
    // left-aligned words.
    auto* t = Engine::Ui::CreateElement(parent, name, at)->AddComponent<Engine::PixelText>();
    t->Font = &GameFont();
    t->Content = std::move(text);
    t->FontSize = size;
    t->Tint = TEXT;
    t->Align = Engine::TextAlign::Center;
    return t;
}

void BuildCanvas(Engine::GameObject& root) {
    root.AddComponent<Engine::RectTransform>()->Stretch();
    root.AddComponent<Engine::Canvas>()->SortingOrder = CANVAS_ORDER;
    const MinimapSprites& art = MinimapArt();
    // Added before the buttons, because both click handlers refer to it. Its Panel field is filled
    // in at the end, once the panel is complete.
    auto* control = root.AddComponent<KorvanMinimapPanel>();

    // The map button, top right beside the corner.
    Engine::Image* face = Engine::Ui::CreateImage(root, MinimapTemplates::MAP_BUTTON, {{1, 0}, {-250, 100}, {130, 130}},
                                                  Color::White(), art.MapButton);
    auto* open = face->Object().AddComponent<Engine::Button>();
    // The handler holds a handle and not the bare pointer, and checks it on each click, so nothing
    // is called when the handle no longer yields a panel.
    open->OnClick.AddListener(control, [h = Engine::Handle<KorvanMinimapPanel>(control)] {
        if (KorvanMinimapPanel* c = h.Get()) c->Toggle();
    });

    // The panel: the game dimmed behind it (and unreachable), the map in a frame.
    Engine::Image* panel = Engine::Ui::CreateImage(root, MinimapTemplates::PANEL, {}, INK.WithAlpha(0.72f));
    panel->GetComponent<Engine::RectTransform>()->Stretch();
    panel->Object().SetTag("Screen");
    Engine::Image* frame = Framed(panel->Object(), "Frame", {{0.5f, 0.5f}, {0, 10}, {1600, 940}}, 8,
                                  Color::FromHex("#171224"), Color::FromHex("#0e0b16"));
    Label(frame->Object(), "Title", {{0.5f, 0}, {0, 52}, {600, 70}}, "MAP", 56);
    Label(frame->Object(), "Hint", {{1, 1}, {-290, -40}, {520, 40}}, "M, Tab or Esc: close", 28);
    // What the pins mean, along the bottom edge.
    Engine::GameObject* legend =
        Engine::Ui::CreateElement(frame->Object(), "Legend", {{0, 1}, {40, -40}, {1000, 56}, {0, 0.5f}});
    const struct {
        const Engine::SpritePtr& sprite;
        const char* text;
    } keys[] = {{art.Door, "Door"},
                {art.FinalDoor, "Exit"},
                {art.Chiave, "Key"},
                {art.TroncoUscita, "Arrival log"},
                {art.TroncoEntrata, "Return log"}};
    // x is the left edge of the next entry: a 52-wide icon, a gap of 10, the word, then a gap of
    // 40. Door has four letters, so its word takes 44 and Exit starts at 62 + 44 + 40 = 146. The
    // last word ends at 822 of the legend's 1000; check that sum when adding an entry or
    // lengthening a word.
    float x = 0;
    for (const auto& k : keys) {
        Engine::Image* icon =
            Engine::Ui::CreateImage(*legend, k.text, {{0, 0.5f}, {x + 26, 0}, {52, 52}}, Color::White(), k.sprite);
        icon->RaycastTarget = false;
        icon->PreserveAspect = true;
        // The painted font is about 11 pixels a letter at this size.
        const float width = 11.0f * static_cast<float>(std::string_view(k.text).size());
        Label(*legend, "Label", {{0, 0.5f}, {x + 62, 0}, {width, 40}, {0, 0.5f}}, k.text, 26)->Align =
            Engine::TextAlign::Left;
        x += 62 + width + 40;
    }
    Engine::Image* view = Engine::Ui::CreateImage(frame->Object(), "Viewport", {}, Color::FromHex("#0b0812"));
    // The insets keep the map clear of its surroundings: the title reaches 52 + 35 = 87 down from
    // the top edge, within 100, and the legend reaches 40 + 28 = 68 up from the bottom, within 80.
    view->GetComponent<Engine::RectTransform>()->Stretch(30, 100, 30, 80);
    auto* scroll = view->Object().AddComponent<Engine::ScrollRect>();
    scroll->Horizontal = true;
    scroll->Vertical = true;
    // Starts with no size, pinned to the viewport's corner. AddMinimap later passes it to the
    // renderer through scroll->Content, so that link must be set.
    Engine::GameObject* container =
        Engine::Ui::CreateElement(view->Object(), "Container", {{0, 0}, {0, 0}, {0, 0}, {0, 0}});
    scroll->Content = container->GetComponent<Engine::RectTransform>();

    Engine::Image* closeFace = Engine::Ui::CreateImage(frame->Object(), "CloseButton", {{1, 0}, {-56, 52}, {84, 84}},
                                                       Color::White(), art.CloseButton);
    auto* close = closeFace->Object().AddComponent<Engine::Button>();
    close->OnClick.AddListener(control, [h = Engine::Handle<KorvanMinimapPanel>(control)] {
        if (KorvanMinimapPanel* c = h.Get()) c->Close();
    });

    auto* players = panel->Object().AddComponent<MinimapPlayers>();
    players->ScrollRect = scroll;
    control->Panel = &panel->Object();
    // The map starts closed. The players component sits on this panel, so it is on an inactive
    // object from here on, which matters to the search in AddMinimap.
    panel->Object().SetActive(false);
}
} // namespace

// The sprites stay alive and in place after the first call, so callers may keep references into
// the set, as the legend table does.
const MinimapSprites& MinimapArt() {
    static const MinimapSprites sprites = Paint();
    return sprites;
}

void RegisterMinimapContent() {
    Engine::Templates::Register(MinimapTemplates::CANVAS, BuildCanvas);
    Engine::Templates::Register(MinimapTemplates::ROOM_PREVIEW, BuildRoomPreview);
    Engine::Templates::Register(MinimapTemplates::PIN, BuildPin);
}

// Registers the templates before naming one of them in the renderer. The two button faces are not
// passed on, since BuildCanvas takes them from MinimapArt itself.
void UseMinimapContent(KorvanMinimapRenderer& renderer) {
    RegisterMinimapContent();
    const MinimapSprites& art = MinimapArt();
    renderer.RoomPreviewPrefab = {MinimapTemplates::ROOM_PREVIEW};
    renderer.SpriteDoor = art.Door;
    renderer.SpriteFinalDoor = art.FinalDoor;
    renderer.SpriteLink = art.Link;
    renderer.SpriteTroncoEntrata = art.TroncoEntrata;
    renderer.SpriteTroncoUscita = art.TroncoUscita;
    renderer.SpriteChiave = art.Chiave;
}

KorvanMinimapRenderer* AddMinimap(Engine::GameObject& dungeon, LevelHandler& handler) {
    auto* renderer = dungeon.AddComponent<KorvanMinimapRenderer>();
    UseMinimapContent(*renderer);
    Engine::GameObject* canvas = Engine::Instantiate(MinimapTemplates::CANVAS);
    // Without a canvas the caller still gets the renderer, with its sprites set but no Container
    // assigned.
    if (!canvas) return renderer;
    // The true argument includes inactive objects. BuildCanvas has just switched the panel off, so
    // a plain search would miss the component and leave map and renderer unconnected.
    if (auto* players = canvas->GetComponentInChildren<MinimapPlayers>(true)) {
        players->MinimapRenderer = renderer;
        players->LevelHandler = &handler;
        if (Engine::ScrollRect* scroll = players->ScrollRect.Get()) renderer->Container = scroll->Content;
    }
    return renderer;
}
} // namespace Pups
