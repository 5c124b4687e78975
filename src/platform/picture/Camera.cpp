/*
 * Converts between world and reference coordinates and picks the camera that counts as main.
 * Cameras register with their scene's SceneGraphics while enabled, and Main searches those lists,
 * so a disabled camera is not found.
 */
#include "platform/picture/Camera.h"

#include "platform/core/Scene.h"
#include "platform/picture/SceneGraphics.h"

namespace Engine {

Vector2 OrthoProjection::WorldToScreen(Vector2 w) const {
    float ppu = PixelsPerUnit();
    // Center lands in the middle of the reference area; y is subtracted because it grows downwards
    // on screen.
    return {REFERENCE_WIDTH / 2.0f + (w.x - Center.x) * ppu, REFERENCE_HEIGHT / 2.0f - (w.y - Center.y) * ppu};
}

Vector2 OrthoProjection::ScreenToWorld(Vector2 s) const {
    float ppu = PixelsPerUnit();
    return {Center.x + (s.x - REFERENCE_WIDTH / 2.0f) / ppu, Center.y - (s.y - REFERENCE_HEIGHT / 2.0f) / ppu};
}

Rect OrthoProjection::VisibleWorld() const {
    float halfW = Size * REFERENCE_WIDTH / REFERENCE_HEIGHT;
    return {Center.x - halfW, Center.y - Size, 2 * halfW, 2 * Size};
}

// A tagged camera in any scene beats an untagged one, even one found earlier. The persistent scene
// is searched last.
Camera* Camera::Main() {
    Camera* any = nullptr;
    auto look = [&](Scene& s) -> Camera* {
        auto* g = s.FindService<SceneGraphics>();
        if (!g) return nullptr;
        for (Camera* c : g->Cameras()) {
            if (c->CompareTag("MainCamera")) return c;
            if (!any) any = c;
        }
        return nullptr;
    };
    for (Scene* s : SceneManager::LoadedScenes())
        if (Camera* c = look(*s)) return c;
    if (Camera* c = look(SceneManager::PersistentScene())) return c;
    return any;
}

OrthoProjection Camera::Projection(float alpha) const {
    Vector3 p = motion.Drawn(GetTransform().Position(), alpha);
    // A size of zero or less becomes 5, since PixelsPerUnit divides by it.
    return {{p.x, p.y}, OrthographicSize > 0 ? OrthographicSize : 5};
}

Vector2 Camera::WorldToScreenPoint(Vector3 world) const { return Projection().WorldToScreen(world.XY()); }

Vector3 Camera::ScreenToWorldPoint(Vector2 screen) const { return Vector3(Projection().ScreenToWorld(screen)); }

void Camera::OnEnable() { GetScene().Service<SceneGraphics>().Add(this); }
void Camera::OnDisable() { GetScene().Service<SceneGraphics>().Remove(this); }
void Camera::OnSceneChanged(Scene& previous) { MoveRegistration(previous, *this); }

} // namespace Engine
