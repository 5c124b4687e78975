/*
 * Marks the player on the minimap when the panel is enabled and centres the view on the player's
 * room. The position is reduced to minimap cells and given to the renderer, and then the room's
 * picture is scrolled to the middle. For that, rectangles are measured in the viewport's unscaled
 * space, and the offset between centres becomes a change of the normalised scroll position. A
 * missing handler, renderer, session, room or player ends the work before anything is added.
 */
#include "level/MinimapPlayers.h"

#include <algorithm>
#include <cmath>

#include "gameplay/BixAnimator.h"
#include "gameplay/DatabaseCharacterInfo.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "level/KorvanDungeonRenderer.h"
#include "level/KorvanMinimapRenderer.h"
#include "level/LevelHandler.h"
#include "level/MinimapRoomPreview.h"
#include "platform/core/GameObject.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/ScrollRect.h"

namespace Pups {
std::array<Engine::Vector2, 4> MinimapPlayers::corners;

namespace {
float Along(Engine::Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
} // namespace

// Maps the four screen corners into the target's space and takes their extremes. With the target's
// left edge at 50 and a scale of 2, a corner at 150 lands at 50. A zero scale gives 0 instead of a
// division by zero.
Engine::RectF MinimapPlayers::TransformBoundsTo(const Engine::RectTransform& source,
                                                const Engine::RectTransform& target) {
    const Engine::RectF s = source.ScreenRect();
    const Engine::UiPlacement t = target.Placement();
    const Engine::RectF tr = t.Screen();
    corners = {Engine::Vector2{s.x, s.y}, {s.x + s.w, s.y}, {s.x, s.y + s.h}, {s.x + s.w, s.y + s.h}};
    Engine::Vector2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
    for (const Engine::Vector2& c : corners) {
        // Back into the target's own unscaled pixels, from its top-left corner.
        const Engine::Vector2 local{t.ScaleX != 0 ? (c.x - tr.x) / t.ScaleX : 0,
                                    t.ScaleY != 0 ? (c.y - tr.y) / t.ScaleY : 0};
        lo = {std::min(lo.x, local.x), std::min(lo.y, local.y)};
        hi = {std::max(hi.x, local.x), std::max(hi.y, local.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// The normalised range 0 to 1 spans just the part of the content that overflows: with content 500
// long in a viewport of 300, a distance of 50 is 50 / 200 = 0.25. Missing content counts as size 0
// and so yields 0.
float MinimapPlayers::NormalizeScrollDistance(const Engine::ScrollRect& scrollRect, int axis, float distance) {
    const auto* viewport = scrollRect.GetComponent<Engine::RectTransform>();
    if (!viewport) return 0;
    const Engine::RectTransform* content = scrollRect.Content.Get();
    const Engine::RectF bounds = content ? TransformBoundsTo(*content, *viewport) : Engine::RectF{};
    const Engine::RectF view = viewport->LocalRect();
    const float overflow = Along({bounds.w, bounds.h}, axis) - Along({view.w, view.h}, axis);
    // Content that fits the viewport does not scroll on that axis.
    if (!(overflow > 0)) return 0;
    return distance / overflow;
}

void MinimapPlayers::ScrollToCeneter(Engine::ScrollRect& scrollRect, const Engine::RectTransform& target) {
    auto* viewport = scrollRect.GetComponent<Engine::RectTransform>();
    if (!viewport) return;
    // The content stands where the last drawn frame left it; bring it up to date first.
    scrollRect.ApplyContentPosition();
    const Engine::RectF b = TransformBoundsTo(target, *viewport);
    const Engine::RectF view = viewport->LocalRect();
    const Engine::Vector2 viewCentre{view.w / 2, view.h / 2}, targetCentre{b.x + b.w / 2, b.y + b.h / 2};
    // A target centre at 200 in a view centred on 150 gives a distance of -50; with an overflow of
    // 200 that raises the position by 0.25. The clamp stops at the content's edge, so a room near
    // the border may stay off centre.
    Engine::Vector2 position = scrollRect.NormalizedPosition();
    position.y =
        std::clamp(position.y - NormalizeScrollDistance(scrollRect, 1, viewCentre.y - targetCentre.y), 0.0f, 1.0f);
    position.x =
        std::clamp(position.x - NormalizeScrollDistance(scrollRect, 0, viewCentre.x - targetCentre.x), 0.0f, 1.0f);
    scrollRect.SetNormalizedPosition(position);
    // Moves the content now, without waiting for the next drawn frame.
    scrollRect.ApplyContentPosition();
}

void MinimapPlayers::OnEnable() {
    Pups::LevelHandler* handler = LevelHandler.Get();
    KorvanMinimapRenderer* renderer = MinimapRenderer.Get();
    if (!handler || !renderer) return;
    ILevelSession* session = handler->FindSession();
    Engine::GameObject* room = handler->ActiveRoom.Get();
    if (!session || !room) return;
    LocalBunnyPlayer* player = session->SessionPlayer();
    if (!player) return;

    Engine::SpritePtr icon;
    // The icon stays null without an animator or a head, and the player is added all the same.
    if (player->BixAnimator && player->BixAnimator->Head) icon = player->BixAnimator->Head->Icon;
    const Engine::Vector3 at = player->GetTransform().Position();
    constexpr float tile = KorvanDungeonRenderer::TILE_SIZE;
    // A minimap cell spans three tiles: 7.5 tiles truncates to 7, and 7 / 3 gives cell 2.
    const auto cell = [](float units) { return static_cast<std::int32_t>(std::trunc(units / tile)) / 3; };
    renderer->AddPlayer(room->Name(), icon, cell(at.x), cell(at.y));
    renderer->SetTag("", MinimapRoomPreview::TAG_KEY, !player->HasDoorKey);
    if (Engine::ScrollRect* scroll = ScrollRect.Get())
        if (Engine::RectTransform* picture = renderer->GetMapTransform(room->Name()))
            ScrollToCeneter(*scroll, *picture);
}
} // namespace Pups
