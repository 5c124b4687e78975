#include "platform/picture/PictureSystem.h"

#include <cmath>

#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/picture/Camera.h"
#include "platform/picture/Canvas.h"
#include "platform/picture/SceneGraphics.h"

namespace Engine {

namespace {

PictureSystem* currentSystem = nullptr;

// Items this far outside the screen are skipped; rotation can swing a
// sprite's corners out of its box, so the margin is generous.
constexpr float CULL_MARGIN = 256;

bool OnScreen(const SpriteDrawItem& item) {
    const RectF& d = item.Destination;
    float reach = item.AngleDegrees != 0 ? std::max(d.w, d.h) : 0;
    return d.Right() + reach > -CULL_MARGIN && d.x - reach < REFERENCE_WIDTH + CULL_MARGIN &&
           d.Bottom() + reach > -CULL_MARGIN && d.y - reach < REFERENCE_HEIGHT + CULL_MARGIN;
}

void CollectScene(Scene& scene, const OrthoProjection& view, float alpha, std::vector<SpriteDrawItem>& items) {
    auto* sg = scene.FindService<SceneGraphics>();
    if (!sg) return;
    for (SpriteRenderer* r : sg->Renderers()) {
        if (!r->Sprite || !r->IsActiveAndEnabled()) continue;
        Transform& t = r->GetTransform();
        Vector3 scale = t.LossyScale();
        SpriteDrawItem item = PlaceSprite(*r->Sprite, view, r->Motion().Drawn(t.Position(), alpha), t.EulerAngles().z,
                                          {scale.x, scale.y}, r->FlipX, r->FlipY);
        item.Tint = r->Tint;
        item.SortingOrder = r->SortingOrder;
        item.SortingLayer = r->SortingLayer;
        item.Sequence = r->DrawSequence();
        items.push_back(item);
    }
    for (WorldDrawable* d : sg->Drawables()) d->CollectDrawItems(items, view, alpha);
}

} // namespace

PictureSystem::PictureSystem(Graphics& g) : graphics(g) {
    currentSystem = this;
    if (Runtime* rt = Runtime::TryCurrent())
        hookId = rt->AddRenderHook([this](float alpha) {
            // A skipped frame still sets where a picture drawn later (a
            // screenshot after the loop) stands between the physics steps.
            lastAlpha = alpha;
            if (!DrawGate || DrawGate()) DrawFrame(alpha);
        });
}

PictureSystem::~PictureSystem() {
    if (Runtime* rt = Runtime::TryCurrent(); rt && hookId) rt->RemoveHook(hookId);
    if (currentSystem == this) currentSystem = nullptr;
}

PictureSystem* PictureSystem::Current() { return currentSystem; }

void PictureSystem::DrawFrame(float alpha) {
    lastAlpha = alpha;
    stats = {};
    Camera* cam = Camera::Main();
    graphics.BeginFrame(cam ? cam->BackgroundColor : EmptyBackground);
    if (cam) {
        OrthoProjection view = cam->Projection(alpha);
        std::vector<SpriteDrawItem> items;
        for (Scene* s : SceneManager::LoadedScenes()) CollectScene(*s, view, alpha, items);
        CollectScene(SceneManager::PersistentScene(), view, alpha, items);
        SortForDrawing(items);
        for (const SpriteDrawItem& it : items) {
            if (!OnScreen(it)) {
                ++stats.Culled;
                continue;
            }
            graphics.DrawSprite(*it.Sprite, it.Destination, it.Tint, it.FlipX, it.FlipY, it.AngleDegrees, it.Pivot);
            ++stats.Sprites;
        }
    }
    for (Canvas* c : CanvasesInDrawOrder()) {
        c->Draw(graphics);
        ++stats.Canvases;
    }
    if (captureWanted) {
        captured = graphics.ReadPixels();
        captureWanted = false;
    }
    if (!screenshotPath.empty()) {
        screenshotResult = graphics.SaveScreenshot(screenshotPath);
        screenshotPath.clear();
    }
    graphics.EndFrame();
}

} // namespace Engine
