#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

class GameObject;
class Graphics;
class Scene;

/// The root of a screen-space UI tree at the reference resolution. Children
/// draw in tree order (later siblings on top); canvases with a higher
/// SortingOrder draw over lower ones, and all UI draws over the world.
class Canvas : public Component {
public:
    int SortingOrder = 0;

    /// Applies layout groups and scroll positions, then draws the tree.
    void Draw(Graphics& g);
    /// Layout only (hit tests right after a change use it).
    void ApplyLayout();
    /// The topmost raycast target under a reference point, or null.
    GameObject* HitTest(Vector2 reference);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnSceneChanged(Scene& previous) override;
};

/// All canvases of the loaded scenes, back to front.
std::vector<Canvas*> CanvasesInDrawOrder();
/// The topmost UI object under a reference point across every canvas; null
/// when the point is over no raycast target (the world is behind it).
GameObject* UiHitTest(Vector2 reference);

/// A UI object as a plain number and back (0 is none): what the input
/// layer keeps to tell pointer enter and exit apart per element.
uint64_t UiTargetId(GameObject* object);
GameObject* UiTargetObject(uint64_t id);

} // namespace Engine
