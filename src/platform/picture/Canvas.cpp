/*
 * Lays out, draws and hit-tests the UI trees under canvases. The three walks skip inactive objects
 * with their whole subtree and visit parents before children. Drawing in that order puts later
 * objects on top, and hit testing relies on the same order to find the topmost one. Canvases
 * register with their scene's SceneGraphics while enabled, which is where the list across scenes
 * comes from.
 */
#include "platform/picture/Canvas.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/picture/Graphic.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/Layout.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/SceneGraphics.h"
#include "platform/picture/ScrollRect.h"

namespace Engine {

namespace {

bool Live(Component* c) { return c && c->IsActiveAndEnabled(); }

// Groups are applied on the way down, so a parent has arranged its children before their own
// groups run.
void LayoutTree(GameObject& o) {
    if (!o.ActiveInHierarchy()) return;
    for (Component* c : o.Components())
        if (auto* g = dynamic_cast<LayoutGroup*>(c); g && Live(c)) g->ApplyToChildren();
    for (GameObject* child : o.Children()) LayoutTree(*child);
    // After the children: a content that fits its own children has its size by now.
    if (auto* s = o.GetComponent<ScrollRect>(); Live(s)) s->ApplyContentPosition();
}

// An object without a RectTransform draws nothing itself, but its children are still visited.
void DrawTree(GameObject& o, Graphics& g) {
    if (!o.ActiveInHierarchy()) return;
    auto* rt = o.GetComponent<RectTransform>();
    UiPlacement where;
    if (rt) where = rt->Placement();
    if (rt)
        for (Component* c : o.Components())
            if (auto* gr = dynamic_cast<Graphic*>(c); gr && Live(c)) gr->DrawUi(g, where);
    // The object's own graphics are already drawn, so the clip affects only its children. Push and
    // pop must stay paired.
    bool clips = rt && Live(o.GetComponent<ScrollRect>());
    if (clips) g.PushClip(where.Screen());
    for (GameObject* child : o.Children()) DrawTree(*child, g);
    if (clips) g.PopClip();
}

// Each match overwrites the last, leaving the one drawn on top. Children outside a parent's
// rectangle can still be hit, unless a live ScrollRect clips them. An object without a
// RectTransform ends the walk for its subtree.
void HitTree(GameObject& o, Vector2 p, bool insideClip, GameObject*& hit) {
    if (!o.ActiveInHierarchy()) return;
    auto* rt = o.GetComponent<RectTransform>();
    if (!rt) return;
    RectF r = rt->ScreenRect();
    bool inside = r.Contains(p);
    if (insideClip && inside)
        for (Component* c : o.Components())
            if (auto* gr = dynamic_cast<Graphic*>(c); gr && Live(c) && gr->RaycastTarget) hit = &o;
    if (Live(o.GetComponent<ScrollRect>())) insideClip = insideClip && inside;
    for (GameObject* child : o.Children()) HitTree(*child, p, insideClip, hit);
}

} // namespace

void Canvas::OnEnable() { GetScene().Service<SceneGraphics>().Add(this); }
void Canvas::OnDisable() { GetScene().Service<SceneGraphics>().Remove(this); }
void Canvas::OnSceneChanged(Scene& previous) { MoveRegistration(previous, *this); }

void Canvas::ApplyLayout() { LayoutTree(Object()); }

void Canvas::Draw(Graphics& g) {
    ApplyLayout();
    DrawTree(Object(), g);
}

// Does no layout, so call ApplyLayout first if the tree has changed since it was last drawn.
GameObject* Canvas::HitTest(Vector2 reference) {
    GameObject* hit = nullptr;
    HitTree(Object(), reference, true, hit);
    return hit;
}

std::vector<Canvas*> CanvasesInDrawOrder() {
    std::vector<Canvas*> out;
    auto add = [&](Scene& s) {
        if (auto* g = s.FindService<SceneGraphics>())
            for (Canvas* c : g->Canvases()) out.push_back(c);
    };
    for (Scene* s : SceneManager::LoadedScenes()) add(*s);
    add(SceneManager::PersistentScene());
    // A stable sort keeps canvases of equal order in scene order, with the persistent scene's on
    // top.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->SortingOrder < b->SortingOrder; });
    return out;
}

GameObject* UiHitTest(Vector2 reference) {
    auto canvases = CanvasesInDrawOrder();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if (GameObject* hit = (*it)->HitTest(reference)) return hit;
    return nullptr;
}

// Index 2 with generation 5 becomes 2 * 2^32 + 5 = 8589934597.
uint64_t UiTargetId(GameObject* object) {
    if (!object) return 0;
    return (uint64_t(object->HandleIndex()) << 32) | object->HandleGeneration();
}

GameObject* UiTargetObject(uint64_t id) {
    if (id == 0) return nullptr;
    // The cast gives null if the handle resolves to something other than a GameObject.
    return dynamic_cast<GameObject*>(Trackable::Resolve(uint32_t(id >> 32), uint32_t(id & 0xffffffffu)));
}

} // namespace Engine
