#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/picture/SpriteRenderer.h"

namespace Engine {

class Camera;
class Canvas;

/// Something besides sprite renderers that draws into the world (particles).
class WorldDrawable {
public:
    virtual ~WorldDrawable() = default;
    virtual void CollectDrawItems(std::vector<SpriteDrawItem>& out, const OrthoProjection& view, float alpha) = 0;
};

/// A scene's drawable things, registered by their components while enabled,
/// and the physics-step positions for smooth motion.
class SceneGraphics : public SceneService {
public:
    void Add(SpriteRenderer* r);
    void Remove(SpriteRenderer* r);
    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(Canvas* c);
    void Remove(Canvas* c);
    void Add(WorldDrawable* d);
    void Remove(WorldDrawable* d);

    const std::vector<SpriteRenderer*>& Renderers() const { return renderers; }
    const std::vector<Camera*>& Cameras() const { return cameras; }
    const std::vector<Canvas*>& Canvases() const { return canvases; }
    const std::vector<WorldDrawable*>& Drawables() const { return drawables; }

    void FixedStep(float dt) override;

private:
    std::vector<SpriteRenderer*> renderers;
    std::vector<Camera*> cameras;
    std::vector<Canvas*> canvases;
    std::vector<WorldDrawable*> drawables;
    uint64_t nextSequence = 1;
};

/// For a component carried into another scene: its registration follows it
/// from the old scene's service to the new one's.
template <class T> void MoveRegistration(Scene& previous, T& component) {
    previous.Service<SceneGraphics>().Remove(&component);
    if (component.IsActiveAndEnabled()) component.GetScene().template Service<SceneGraphics>().Add(&component);
}

} // namespace Engine
