/*
 * Keeps non-owning lists of a scene's renderers, cameras, canvases and drawables, and records the
 * positions of renderers and cameras at each fixed step.
 */
#include "platform/picture/SceneGraphics.h"

#include <algorithm>

#include "platform/picture/Camera.h"

namespace Engine {

namespace {

// Keeps registration order and lists a pointer once, however often it is added.
template <class T> void AddOnce(std::vector<T*>& v, T* p) {
    if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}

// A pointer that is not listed is ignored, so MoveRegistration can remove a component without
// asking whether it was registered.
template <class T> void RemoveOne(std::vector<T*>& v, T* p) { std::erase(v, p); }

} // namespace

void SceneGraphics::Add(SpriteRenderer* r) {
    // Taken on every Add, so a renderer that is enabled again gets a higher number than those
    // added before it.
    r->sequence = nextSequence++;
    r->motion.Reset();
    AddOnce(renderers, r);
}
void SceneGraphics::Remove(SpriteRenderer* r) { RemoveOne(renderers, r); }
void SceneGraphics::Add(Camera* c) {
    c->Motion().Reset();
    AddOnce(cameras, c);
}
void SceneGraphics::Remove(Camera* c) { RemoveOne(cameras, c); }
void SceneGraphics::Add(Canvas* c) { AddOnce(canvases, c); }
void SceneGraphics::Remove(Canvas* c) { RemoveOne(canvases, c); }
void SceneGraphics::Add(WorldDrawable* d) { AddOnce(drawables, d); }
void SceneGraphics::Remove(WorldDrawable* d) { RemoveOne(drawables, d); }

void SceneGraphics::FixedStep(float) {
    // Tiles and props stand still: their world position is composed again
    // only once their transform (or one above it) has moved.
    for (auto* r : renderers) {
        const Transform& t = r->GetTransform();
        if (!r->motion.Settled(t.Changes())) r->motion.Record(t.Position(), t.Changes());
    }
    // Cameras are recorded at every step, without the Settled test.
    for (auto* c : cameras) c->Motion().Record(c->GetTransform().Position());
}

} // namespace Engine
