/*
 * Draws a whole frame: world sprites through the main camera, then the canvases over them. The
 * constructor hooks into the runtime, whose render call leads to DrawFrame unless DrawGate
 * refuses. DrawFrame gathers items from the loaded scenes and the persistent one, sorts them,
 * skips those off screen and serves pending captures before ending the frame. The system
 * constructed last is the current one until it is destroyed.
 */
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

} // namespace

bool OnScreen(const SpriteDrawItem& item) {
    RectF d = item.Destination;
    if (item.AngleDegrees != 0) {
        // The box the turned sprite covers: its corners turned around the pivot.
        const float a = item.AngleDegrees * float(M_PI) / 180.0f;
        const float c = std::cos(a), s = std::sin(a);
        const float px = d.x + item.Pivot.x, py = d.y + item.Pivot.y;
        // The box grows outward from the pivot, so a pivot outside the sprite only makes it
        // larger, and a visible sprite is not dropped. A 100 x 20 sprite at the origin turned 90
        // degrees around its centre covers x 40 to 60 and y -40 to 60.
        float x0 = px, x1 = px, y0 = py, y1 = py;
        for (float cx : {d.x, d.Right()})
            for (float cy : {d.y, d.Bottom()}) {
                const float x = px + (cx - px) * c - (cy - py) * s;
                const float y = py + (cx - px) * s + (cy - py) * c;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        d = {x0, y0, x1 - x0, y1 - y0};
    }
    // Whole output pixels are what gets drawn: anything that rounds to none
    // of the screen's pixels costs nothing to leave out.
    constexpr float EDGE_SLACK = 1;
    // With the slack, a right edge at -0.5 is still drawn, while one at -1 is left out.
    return d.Right() > -EDGE_SLACK && d.x < REFERENCE_WIDTH + EDGE_SLACK && d.Bottom() > -EDGE_SLACK &&
           d.y < REFERENCE_HEIGHT + EDGE_SLACK;
}

namespace {

void CollectScene(Scene& scene, const OrthoProjection& view, float alpha, std::vector<SpriteDrawItem>& items) {
    auto* sg = scene.FindService<SceneGraphics>();
    if (!sg) return;
    for (SpriteRenderer* r : sg->Renderers()) {
        if (!r->Sprite || !r->IsActiveAndEnabled()) continue;
        Transform& t = r->GetTransform();
        Vector3 scale = t.LossyScale();
        // Only the position is smoothed between physics steps; angle and scale are the current
        // ones.
        SpriteDrawItem item = PlaceSprite(*r->Sprite, view, r->Motion().Drawn(t.Position(), alpha), t.EulerAngles().z,
                                          {scale.x, scale.y}, r->FlipX, r->FlipY);
        item.Tint = r->Tint;
        item.SortingOrder = r->SortingOrder;
        item.SortingLayer = r->SortingLayer;
        item.Sequence = r->DrawSequence();
        items.push_back(item);
    }
    // Drawables append to the same list, so their items are sorted together with the sprites.
    for (WorldDrawable* d : sg->Drawables()) d->CollectDrawItems(items, view, alpha);
}

} // namespace

PictureSystem::PictureSystem(Graphics& g) : graphics(g) {
    currentSystem = this;
    // Without a runtime no hook is added, and frames are drawn only by calling DrawFrame directly.
    if (Runtime* rt = Runtime::TryCurrent())
        hookId = rt->AddRenderHook([this](float alpha) {
            // A skipped frame still sets where a picture drawn later (a
            // screenshot after the loop) stands between the physics steps.
            lastAlpha = alpha;
            if (!DrawGate || DrawGate()) DrawFrame(alpha);
        });
}

PictureSystem::~PictureSystem() {
    // The hook captures this object, so it must not outlive it.
    if (Runtime* rt = Runtime::TryCurrent(); rt && hookId) rt->RemoveHook(hookId);
    // A system constructed later may have taken over, and it must stay current.
    if (currentSystem == this) currentSystem = nullptr;
}

PictureSystem* PictureSystem::Current() { return currentSystem; }

void PictureSystem::DrawFrame(float alpha) {
    lastAlpha = alpha;
    stats = {};
    Camera* cam = Camera::Main();
    graphics.BeginFrame(cam ? cam->BackgroundColor : EmptyBackground);
    // With no main camera the world is skipped, but canvases still draw over EmptyBackground.
    if (cam) {
        OrthoProjection view = cam->Projection(alpha);
        std::vector<SpriteDrawItem> items;
        for (Scene* s : SceneManager::LoadedScenes()) CollectScene(*s, view, alpha, items);
        CollectScene(SceneManager::PersistentScene(), view, alpha, items);
        // Sorting has to precede the loop, since later sprites paint over earlier ones.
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
    // Pixels are read after everything is drawn but before EndFrame, because a renderer's contents
    // are not dependable once the frame has been presented.
    if (captureWanted) {
        captured = graphics.ReadPixels();
        captureWanted = false;
    }
    if (!screenshotPath.empty()) {
        screenshotResult = graphics.SaveScreenshot(screenshotPath);
        // Clearing the path makes each request run once, even if saving failed; screenshotResult
        // keeps the outcome.
        screenshotPath.clear();
    }
    graphics.EndFrame();
}

} // namespace Engine
