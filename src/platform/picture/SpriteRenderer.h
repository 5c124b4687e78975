#pragma once

#include <cstdint>
#include <vector>

#include "platform/art/Color.h"
#include "platform/core/Component.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Interpolation.h"
#include "platform/picture/Sprite.h"

namespace Engine {

class Graphics;
struct OrthoProjection;

/// Draws a sprite at its object's position, rotation (z) and scale. Higher
/// sorting layers, then higher sorting orders, draw on top; at equal order
/// the farther object (larger z) is drawn first, then the one enabled first.
class SpriteRenderer : public Component {
public:
    SpritePtr Sprite;
    /// Mirrors around the sprite's pivot; true means facing left for actors.
    bool FlipX = false;
    bool FlipY = false;
    /// Tint and alpha, multiplied into the pixels.
    Color Tint = Color::White();
    int SortingOrder = 0;
    int SortingLayer = 0;

    MotionHistory& Motion() { return motion; }
    /// Order of enabling: the last tie-break when sorting.
    uint64_t DrawSequence() const { return sequence; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnSceneChanged(Scene& previous) override;

private:
    friend class SceneGraphics;
    MotionHistory motion;
    uint64_t sequence = 0;
};

/// One thing to draw in the world, in reference pixels, ready for sorting.
struct SpriteDrawItem {
    const Engine::Sprite* Sprite = nullptr;
    RectF Destination;
    Vector2 Pivot; ///< relative to Destination's top-left
    float AngleDegrees = 0;
    bool FlipX = false, FlipY = false;
    Color Tint;
    int SortingLayer = 0;
    int SortingOrder = 0;
    float Depth = 0; ///< world z: larger is farther
    uint64_t Sequence = 0;
};

/// Back to front: layer, order, then farther first, then older first.
void SortForDrawing(std::vector<SpriteDrawItem>& items);

/// Where a sprite lands on the screen for a world pose.
SpriteDrawItem PlaceSprite(const Engine::Sprite& sprite, const OrthoProjection& view, Vector3 position,
                           float angleDegrees, Vector2 scale, bool flipX, bool flipY);

} // namespace Engine
