#pragma once

#include <array>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/picture/Geometry.h"

namespace Engine {
class RectTransform;
class ScrollRect;
} // namespace Engine

namespace Pups {
class KorvanMinimapRenderer;
class LevelHandler;

/// On the minimap panel: each time the panel opens, pins the player in the
/// room it is in and scrolls that room to the middle of the view.
class MinimapPlayers : public Engine::Component {
public:
    Engine::Handle<KorvanMinimapRenderer> MinimapRenderer;
    Engine::Handle<Pups::LevelHandler> LevelHandler;
    Engine::Handle<Engine::ScrollRect> ScrollRect;

    /// Scrolls so that `target`'s centre comes as near the viewport's centre as the content allows.
    static void ScrollToCeneter(Engine::ScrollRect& scrollRect, const Engine::RectTransform& target);
    /// The rectangle of `source`, in the unscaled space of `target` (its top-left at 0, 0).
    static Engine::RectF TransformBoundsTo(const Engine::RectTransform& source, const Engine::RectTransform& target);
    /// A distance along `axis` (0 across, 1 down) as a change of the scroll view's
    /// normalised position; 0 when the content does not overflow the viewport on that axis.
    static float NormalizeScrollDistance(const Engine::ScrollRect& scrollRect, int axis, float distance);

protected:
    void OnEnable() override;

private:
    /// Scratch corners for the bounds (shared: only the main thread scrolls).
    static std::array<Engine::Vector2, 4> corners;
};
} // namespace Pups
