/*
 * Draws one room of the minimap as a background with pins on it, at one cell for three tiles.
 * Setup turns the room's doors, key and logs into static pins, sorts them by level and creates
 * their objects; the player's pin is volatile and can be cleared without touching the rest. The
 * set of used doors is passed in by the caller, so that previews sharing it draw the link of a
 * door once. Disabled tags are remembered, so they dim existing pins as well as pins created
 * later.
 */
#include "level/MinimapRoomPreview.h"

#include <algorithm>
#include <cmath>

#include "dungeon/Room.h"
#include "level/KorvanMinimapRenderer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/RectTransform.h"

namespace Pups {
namespace KS = KorvanSystem::KS;
using RotationEnum = MinimapRoomPreview::RotationEnum;

namespace {
/// Tile objects of the props slot that the map shows.
constexpr std::int32_t PROP_DOOR_KEY = 0;
// Ids from here upwards are logs; 90000 itself is the arrival log, and higher ids get the entry
// log's picture.
constexpr std::int32_t PROP_LOG_FIRST = 90000;
constexpr std::int32_t PROP_ARRIVAL_LOG = 90000;

const Engine::Color SHOWN = Engine::Color::White();
const Engine::Color DIMMED{1, 1, 1, 0.5f};

MinimapRoomPreview::Pin MakePin(const char* tag, std::int32_t zLevel, std::int32_t x, std::int32_t y,
                                Engine::SpritePtr sprite, RotationEnum rotation = RotationEnum::None) {
    MinimapRoomPreview::Pin pin;
    pin.Tag = tag;
    pin.ZLevel = zLevel;
    pin.X = x;
    pin.Y = y;
    pin.Sprite = std::move(sprite);
    pin.Rotation = rotation;
    return pin;
}

// Degrees counter-clockwise, for a picture that needs no turn on the right wall.
float AngleOf(RotationEnum rotation) {
    switch (rotation) {
    case RotationEnum::LeftWall: return 180;
    case RotationEnum::TopWall: return 90;
    case RotationEnum::BottomWall: return -90;
    case RotationEnum::None:
    case RotationEnum::RightWall: break;
    }
    return 0;
}
} // namespace

std::string_view ToString(RotationEnum rotation) {
    switch (rotation) {
    case RotationEnum::None: return "None";
    case RotationEnum::LeftWall: return "LeftWall";
    case RotationEnum::RightWall: return "RightWall";
    case RotationEnum::TopWall: return "TopWall";
    case RotationEnum::BottomWall: return "BottomWall";
    }
    return "";
}

void MinimapPinImage::DrawUi(Engine::Graphics& g, const Engine::UiPlacement& where) {
    // Authored counter-clockwise with y up; the screen turns clockwise with y down.
    const float angle = -GetTransform().LocalEulerAngles().z;
    const Engine::SpritePtr& sprite = ShownSprite();
    // Unturned pins take the ordinary image path. The remainder makes a full turn of 360 count as
    // unturned too.
    if (!sprite || std::fmod(std::abs(angle), 360.0f) < 0.01f) {
        Image::DrawUi(g, where);
        return;
    }
    const Engine::RectF r = where.Screen();
    // The pivot is half the size, so the picture turns about its own centre.
    g.DrawSprite(*sprite, r, DrawnColor(), false, false, angle, {r.w / 2, r.h / 2});
}

RotationEnum MinimapRoomPreview::GetRotationFromTile(const KS::Tile& tile) {
    switch (tile.TileType) {
    case KS::TileEnum::Floor: return RotationEnum::BottomWall;
    case KS::TileEnum::LeftWall: return RotationEnum::LeftWall;
    case KS::TileEnum::RightWall: return RotationEnum::RightWall;
    case KS::TileEnum::Ceil: return RotationEnum::TopWall;
    default: return RotationEnum::None;
    }
}

void MinimapRoomPreview::SetupFromRoom(const KS::Room& room, const KorvanMinimapRenderer& renderer,
                                       std::set<std::string>& UsedDoors) {
    // At least one cell, even for a room under three tiles; otherwise the upper limit Width - 1
    // used in the clamps below would fall under 0.
    Width = std::max(1, room.Width / 3);
    Height = std::max(1, room.Height / 3);
    X = room.X;
    Y = room.Y;
    StaticPins.clear();
    // A tile at X 10, Y 7 falls in column (10 - 2) / 3 = 2 and row 7 / 3 = 2.
    for (const KS::Tile& tile : room.SequenceTiles()) {
        // Integer division truncates toward zero, so the wall columns 0 and 1 share cell 0.
        const std::int32_t cx = (tile.X - 2) / 3, cy = tile.Y / 3;
        // A door is drawn from its RoomA side only. Such a tile skips the props check below.
        if (tile.Door && tile.Door->RoomA == &room) {
            AddDoorPins(room, tile, cx, cy, renderer, UsedDoors);
            continue;
        }
        if (!tile.Props) continue;
        // Rows run from 1 to Height while columns run from 0 to Width - 1, hence the different
        // limits: an object in computed row 0 is shown in row 1.
        const auto inside = [this](Pin pin) {
            pin.X = std::clamp(pin.X, 0, Width - 1);
            pin.Y = std::clamp(pin.Y, 1, Height);
            return pin;
        };
        if (tile.Props->Id == PROP_DOOR_KEY)
            StaticPins.push_back(inside(MakePin(TAG_KEY, 1, cx, cy, renderer.SpriteChiave)));
        else if (tile.Props->Id >= PROP_LOG_FIRST)
            StaticPins.push_back(inside(MakePin(TAG_WOOD, 1, cx, cy,
                                                tile.Props->Id == PROP_ARRIVAL_LOG ? renderer.SpriteTroncoUscita
                                                                                   : renderer.SpriteTroncoEntrata)));
    }
    if (auto* background = BackgroundImage.Get())
        background->GetComponent<Engine::RectTransform>()->SetSizeDelta(
            {static_cast<float>(Width * SPRITE_TILE_SIZE), static_cast<float>(Height * SPRITE_TILE_SIZE)});
    // Pins of a higher level are drawn over the lower ones; equal levels keep their order.
    std::vector<Pin*> drawOrder;
    // These pointers lead into StaticPins, so nothing may be added to it until the last loop is
    // done.
    for (Pin& pin : StaticPins) drawOrder.push_back(&pin);
    std::stable_sort(drawOrder.begin(), drawOrder.end(),
                     [](const Pin* a, const Pin* b) { return a->ZLevel < b->ZLevel; });
    // The returned pin replaces the original in its slot, because it now carries the created
    // object, which ColourTag needs to recolour it.
    for (Pin* pin : drawOrder) *pin = CreatePinObject(std::move(*pin));
}

void MinimapRoomPreview::AddDoorPins(const KS::Room& room, const KS::Tile& tile, std::int32_t cx, std::int32_t cy,
                                     const KorvanMinimapRenderer& renderer, std::set<std::string>& usedDoors) {
    (void)room;
    const KS::Door& door = *tile.Door;
    // A door without a RoomB leads to no other room and is shown as the final door.
    Pin pin = MakePin(TAG_DOOR, 0, cx, cy, door.RoomB ? renderer.SpriteDoor : renderer.SpriteFinalDoor,
                      GetRotationFromTile(tile));
    // The computed row counts from 0 and the picture's rows from 1, so a side-wall door in
    // computed row 1 belongs in row 2.
    if (pin.Rotation == RotationEnum::LeftWall || pin.Rotation == RotationEnum::RightWall) pin.Y += 1;
    // A door stays on its own picture even where the cell rounding of a short
    // room would put it on the row below (rows 1 to Height are the picture's).
    pin.X = std::clamp(pin.X, 0, Width - 1);
    pin.Y = std::clamp(pin.Y, 0, Height);
    // The ceiling's row 0 lies above the picture: a door there shows on the row
    // below it, and the link (when drawn) takes the row above, between the rooms.
    const bool top = pin.Rotation == RotationEnum::TopWall;
    const std::string key = door.ToString();
    // A door whose key is already in the set, or one with no room behind it, gets its own pin but
    // no link.
    if (usedDoors.contains(key) || !door.RoomB) {
        usedDoors.insert(key);
        if (top) pin.Y += 1;
        StaticPins.push_back(std::move(pin));
        return;
    }
    usedDoors.insert(key);
    // Copied after the clamp, so the link starts from the door's final cell and moves one step
    // outwards. In a picture 4 cells wide, a right-wall door in column 3 puts its link in column
    // 4, just outside.
    Pin link = pin;
    link.Sprite = renderer.SpriteLink;
    switch (pin.Rotation) {
    case RotationEnum::LeftWall: link.X -= 1; break;
    case RotationEnum::RightWall: link.X += 1; break;
    case RotationEnum::TopWall: pin.Y += 1; break;
    case RotationEnum::BottomWall: link.Y += 1; break;
    case RotationEnum::None: break;
    }
    // The link goes in before the door: both are on level 0, and the stable sort then keeps the
    // door on top.
    StaticPins.push_back(std::move(link));
    StaticPins.push_back(std::move(pin));
}

void MinimapRoomPreview::SetWorldPosition(float x, float y) {
    // Rooms taller than one cell of the world grid sit a little higher, to
    // line up with the links of their neighbours.
    if (auto* background = BackgroundImage.Get())
        background->GetComponent<Engine::RectTransform>()->SetAnchoredPosition({x, Height > 3 ? y - 3.5f : y});
}

// Without a background or a created object the pin comes back with no Transform set here;
// recolouring and clearing skip pins that have no object.
MinimapRoomPreview::Pin MinimapRoomPreview::CreatePinObject(Pin pin) {
    Engine::Image* background = BackgroundImage.Get();
    if (!background) return pin;
    Engine::GameObject* object = Engine::Instantiate(MinimapTilePrefab, &background->Object());
    if (!object) return pin;
    object->SetName("Pin:" + std::to_string(pin.X) + ":" + std::to_string(pin.Y) +
                    " R=" + std::string(ToString(pin.Rotation)));
    if (auto* rect = object->GetComponent<Engine::RectTransform>()) {
        // Positions count from this corner to the pin's centre: column 2 gives 2 * 64 + 32 = 160,
        // and row 1 gives 64 - 32 = 32.
        rect->SetAnchors({0, 0}, {0, 0});
        rect->Layout.Pivot = {0.5f, 0.5f};
        // Row r's centre lies 64 r - 32 below the top: rows 1 to Height are inside.
        rect->SetAnchoredPosition({static_cast<float>(pin.X * SPRITE_TILE_SIZE + SPRITE_TILE_SIZE / 2),
                                   static_cast<float>(pin.Y * SPRITE_TILE_SIZE - SPRITE_TILE_SIZE / 2)});
    }
    object->transform.SetLocalEulerAngles({0, 0, AngleOf(pin.Rotation)});
    // The tint is looked up at creation, so a pin made after its tag was disabled starts out
    // dimmed. A null sprite brings a warning, but the object stays.
    if (auto* image = object->GetComponent<Engine::Image>()) {
        image->Sprite = pin.Sprite;
        image->RaycastTarget = false;
        image->Tint = DisabledTags.contains(pin.Tag) ? DIMMED : SHOWN;
    }
    if (!pin.Sprite) Engine::Log::Warning("Pin without sprite!");
    pin.Transform = object;
    return pin;
}

// Y counts upwards here while picture rows count downwards, so it is flipped: with Height 4, Y 0
// becomes row 4 and Y 3 becomes row 1. Values outside the room are clamped first. The limits come
// from SetupFromRoom, which has to run before this.
void MinimapRoomPreview::AddPlayer(Engine::SpritePtr Icon, std::int32_t X, std::int32_t Y) {
    Engine::Log::Message(Object().Name() + " added the player!");
    Pin pin =
        MakePin(TAG_PLAYER, 2, std::clamp(X, 0, Width - 1), Height - std::clamp(Y, 0, Height - 1), std::move(Icon));
    VolatilesPins.push_back(CreatePinObject(std::move(pin)));
}

void MinimapRoomPreview::ClearVolatiles() {
    for (Pin& pin : VolatilesPins)
        if (Engine::GameObject* object = pin.Transform.Get()) {
            // Off at once, so a pin placed this frame is the only one drawn.
            object->SetActive(false);
            Engine::Destroy(object);
        }
    VolatilesPins.clear();
}

// Recolours existing objects in both lists, and skips pins whose object or image is missing.
// DisabledTags is left to the callers.
void MinimapRoomPreview::ColourTag(const std::string& tag, const Engine::Color& colour) {
    for (auto* pins : {&StaticPins, &VolatilesPins})
        for (Pin& pin : *pins)
            if (pin.Tag == tag)
                if (Engine::GameObject* object = pin.Transform.Get())
                    if (auto* image = object->GetComponent<Engine::Image>()) image->Tint = colour;
}

void MinimapRoomPreview::DisableTag(const std::string& tag) {
    DisabledTags.insert(tag);
    ColourTag(tag, DIMMED);
}

void MinimapRoomPreview::EnableTag(const std::string& tag) {
    DisabledTags.erase(tag);
    ColourTag(tag, SHOWN);
}

// The insert both tests and changes: it succeeds only if the tag was not yet disabled. If it was,
// EnableTag removes it and restores the colour.
void MinimapRoomPreview::ToggleTag(const std::string& tag) {
    if (DisabledTags.insert(tag).second)
        ColourTag(tag, DIMMED);
    else
        EnableTag(tag);
}
} // namespace Pups
