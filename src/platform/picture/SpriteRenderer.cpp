/*
 * Keeps each renderer registered with its scene's SceneGraphics service while it is enabled, and
 * supplies the two steps that come before drawing. PlaceSprite turns a sprite and a world pose
 * into a screen rectangle, and SortForDrawing puts such items in back-to-front order. PlaceSprite
 * leaves the tint, sorting layer, sorting order and sequence at their defaults, so these must be
 * filled in before the items are sorted.
 */
#include "platform/picture/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/picture/Camera.h"
#include "platform/picture/SceneGraphics.h"

namespace Engine {

void SpriteRenderer::OnEnable() { GetScene().Service<SceneGraphics>().Add(this); }
void SpriteRenderer::OnDisable() { GetScene().Service<SceneGraphics>().Remove(this); }
void SpriteRenderer::OnSceneChanged(Scene& previous) { MoveRegistration(previous, *this); }

void SortForDrawing(std::vector<SpriteDrawItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const SpriteDrawItem& a, const SpriteDrawItem& b) {
        if (a.SortingLayer != b.SortingLayer) return a.SortingLayer < b.SortingLayer;
        if (a.SortingOrder != b.SortingOrder) return a.SortingOrder < b.SortingOrder;
        if (a.Depth != b.Depth) return a.Depth > b.Depth;
        return a.Sequence < b.Sequence;
    });
}

SpriteDrawItem PlaceSprite(const Sprite& sprite, const OrthoProjection& view, Vector3 position, float angleDegrees,
                           Vector2 scale, bool flipX, bool flipY) {
    SpriteDrawItem item;
    item.Sprite = &sprite;
    // A negative scale mirrors just like the flip flags do.
    if (scale.x < 0) flipX = !flipX;
    // The flag is toggled, not set, so a flip and a negative scale cancel out: flipY true with
    // scale.y -1 draws unmirrored.
    if (scale.y < 0) flipY = !flipY;
    float ppu = view.PixelsPerUnit();
    float w = sprite.WorldWidth() * std::fabs(scale.x) * ppu;
    float h = sprite.WorldHeight() * std::fabs(scale.y) * ppu;
    // Mirroring happens around the pivot, so the pivot moves to the other side.
    float px = (flipX ? 1 - sprite.PivotX() : sprite.PivotX()) * w;
    // With PivotY 0.25 and h 80 the pivot is 20 pixels below the top edge, or 60 when flipped.
    float py = (flipY ? 1 - sprite.PivotY() : sprite.PivotY()) * h;
    Vector2 at = view.WorldToScreen(position.XY());
    item.Destination = {at.x - px, at.y - py, w, h};
    item.Pivot = {px, py};
    item.AngleDegrees = -angleDegrees; // world angles turn counter-clockwise, the screen's clockwise
    item.FlipX = flipX;
    item.FlipY = flipY;
    item.Depth = position.z;
    return item;
}

} // namespace Engine
