/*
 * Keeps one picture per dungeon room in a map keyed by the room object's name. OnKSDungeonReady
 * lays the rooms out with ComputeMinimap, sizes the container and creates the pictures hidden;
 * OnRoomEnable later reveals the one whose name matches the entered room. The remaining methods
 * look pictures up by the same name to mark, hide or measure them. Entries are handles, so each
 * use checks that the picture still exists.
 */
#include "level/KorvanMinimapRenderer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

#include "dungeon/Dungeon.h"
#include "dungeon/Room.h"
#include "level/MinimapRoomPreview.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Message.h"
#include "platform/picture/RectTransform.h"

namespace Pups {
namespace KS = KorvanSystem::KS;

// The keys must match the sent message names exactly; "OnKSDungeonReady" is the one
// KorvanDungeonRenderer sends.
const Engine::MessageTable& KorvanMinimapRenderer::Messages() {
    static const auto table = Engine::MessageTable::Of<KorvanMinimapRenderer>({
        {"OnKSDungeonReady", &KorvanMinimapRenderer::OnKSDungeonReady},
        {"OnRoomEnable", &KorvanMinimapRenderer::OnRoomEnable},
    });
    return table;
}

// Works in layout units, in two passes, because the smallest coordinates must be known before
// rooms can be shifted. Two rooms 10 wide at grid columns 0 and 1 start at 0 and 13, so the right
// edge is 23 and the width 32 with the added 9.
KorvanMinimapRenderer::MinimapData KorvanMinimapRenderer::ComputeMinimap(const KS::Dungeon& dungeon) {
    MinimapData data;
    std::int32_t minX = INT_MAX, minY = INT_MAX;
    for (const auto& room : dungeon.Rooms()) {
        MinimapRoomData entry{room->X * GRID_STRIDE, room->Y * GRID_STRIDE, room.get()};
        minX = std::min(minX, entry.X);
        minY = std::min(minY, entry.Y);
        data.Rooms.emplace_back(room.get(), entry);
    }
    // No rooms means a map of size 0 by 0, without the added border.
    if (data.Rooms.empty()) return data;
    std::int32_t right = 0, bottom = 0;
    for (auto& [room, entry] : data.Rooms) {
        entry.X -= std::abs(minX);
        entry.Y -= std::abs(minY);
        right = std::max(right, entry.X + room->Width);
        bottom = std::max(bottom, entry.Y + room->Height);
    }
    data.Width = right + 9;
    data.Height = bottom + 9;
    return data;
}

void KorvanMinimapRenderer::OnKSDungeonReady(const KS::Dungeon* dungeon) {
    Engine::RectTransform* container = Container.Get();
    if (!dungeon || !container) {
        Engine::Log::Warning("Minimap: no dungeon or no container to draw it in");
        return;
    }
    // A new dungeon replaces the pictures of the last one.
    for (auto& [name, preview] : minimapRooms)
        if (MinimapRoomPreview* p = preview.Get()) Engine::Destroy(&p->Object());
    minimapRooms.clear();

    const MinimapData data = ComputeMinimap(*dungeon);
    container->SetSizeDelta({static_cast<float>(data.Width * MinimapRoomPreview::SPRITE_TILE_SIZE / 3),
                             static_cast<float>(data.Height * MinimapRoomPreview::SPRITE_TILE_SIZE / 3)});
    // One set serves the whole build, so the rooms share it instead of each starting with an empty
    // one.
    std::set<std::string> usedDoors;
    for (const auto& [room, entry] : data.Rooms) {
        Engine::GameObject* object = Engine::Instantiate(RoomPreviewPrefab, &container->Object());
        MinimapRoomPreview* preview = object ? object->GetComponent<MinimapRoomPreview>() : nullptr;
        // Every room uses the same template, so the build stops here instead of repeating the
        // error, and the useless copy is removed.
        if (!preview) {
            Engine::Log::Error("Minimap: the room picture template has no MinimapRoomPreview");
            if (object) Engine::Destroy(object);
            return;
        }
        // The same "Room" plus Id that KorvanDungeonRenderer gives the room object, which lets
        // OnRoomEnable pass that object's name straight to ShowRoom.
        const std::string name = "Room" + std::to_string(room->Id);
        object->SetName(name);
        preview->SetupFromRoom(*room, *this, usedDoors);
        minimapRooms[name] = preview;
        preview->SetWorldPosition(static_cast<float>(entry.X) * PIXELS_PER_UNIT,
                                  static_cast<float>(entry.Y) * PIXELS_PER_UNIT);
        object->SetActive(false);
    }
}

void KorvanMinimapRenderer::OnRoomEnable(Engine::GameObject* room) {
    if (room) ShowRoom(room->Name());
}

// Gives null both for an unknown name and for a picture since destroyed, so callers need a single
// check.
MinimapRoomPreview* KorvanMinimapRenderer::Find(const std::string& MapName) const {
    auto it = minimapRooms.find(MapName);
    return it == minimapRooms.end() ? nullptr : it->second.Get();
}

void KorvanMinimapRenderer::ShowRoom(const std::string& MapName) {
    if (MinimapRoomPreview* preview = Find(MapName)) preview->Object().SetActive(true);
}

void KorvanMinimapRenderer::DisableRoom(const std::string& MapName) {
    if (MinimapRoomPreview* preview = Find(MapName)) preview->Object().SetActive(false);
}

// Clears the volatile marks on every picture before adding the icon, so the player is not left
// behind on the previous room. With an unknown name the marks are still cleared and no icon is
// added.
void KorvanMinimapRenderer::AddPlayer(const std::string& MapName, Engine::SpritePtr Icon, std::int32_t X,
                                      std::int32_t Y) {
    for (auto& [name, preview] : minimapRooms)
        if (MinimapRoomPreview* p = preview.Get()) p->ClearVolatiles();
    if (MinimapRoomPreview* preview = Find(MapName)) preview->AddPlayer(std::move(Icon), X, Y);
}

// An empty MapName applies the tag to all pictures; an unknown one changes nothing.
void KorvanMinimapRenderer::SetTag(const std::string& MapName, const std::string& Tag, bool Enable) {
    const auto apply = [&](MinimapRoomPreview& preview) {
        if (Enable)
            preview.EnableTag(Tag);
        else
            preview.DisableTag(Tag);
    };
    if (!MapName.empty()) {
        if (MinimapRoomPreview* preview = Find(MapName)) apply(*preview);
        return;
    }
    for (auto& [name, preview] : minimapRooms)
        if (MinimapRoomPreview* p = preview.Get()) apply(*p);
}

// Measures the picture's background image, not its root object; null when either is gone.
Engine::RectTransform* KorvanMinimapRenderer::GetMapTransform(const std::string& MapName) const {
    MinimapRoomPreview* preview = Find(MapName);
    Engine::Image* background = preview ? preview->BackgroundImage.Get() : nullptr;
    return background ? background->GetComponent<Engine::RectTransform>() : nullptr;
}

// Gives a zero vector when there is no container.
Engine::Vector3 KorvanMinimapRenderer::GetContainerSize() const {
    const Engine::RectTransform* container = Container.Get();
    if (!container) return {};
    const Engine::Vector2 size = container->SizeDelta();
    return {size.x, size.y, 0};
}

std::optional<Engine::Vector2> KorvanMinimapRenderer::GetPosition(const std::string& MapName) const {
    if (Engine::RectTransform* rect = GetMapTransform(MapName)) return rect->AnchoredPosition();
    return std::nullopt;
}

// Skips entries whose picture was destroyed, so the count can be lower than the map's size.
std::size_t KorvanMinimapRenderer::BuiltRoomCount() const {
    return static_cast<std::size_t>(
        std::count_if(minimapRooms.begin(), minimapRooms.end(), [](const auto& entry) { return entry.second.Get(); }));
}

std::vector<std::string> KorvanMinimapRenderer::RevealedRoomNames() const {
    std::vector<std::string> names;
    for (const auto& [name, preview] : minimapRooms)
        if (MinimapRoomPreview* p = preview.Get(); p && p->Object().ActiveSelf()) names.push_back(name);
    return names; // the map keeps them sorted
}
} // namespace Pups
