#include <algorithm>

#include "platform/core/Internal.h"
#include "platform/core/Log.h"

namespace Engine {

void Lifecycle::Attach(Component& c) {
    RuntimeState& s = RequireState("AddComponent");
    c.listIndex = s.components.size();
    s.components.push_back(&c);
    if (s.buildDepth > 0) {
        c.waitingForBuild = true;
        s.buildPending.emplace_back(&c);
        return;
    }
    Refresh(c);
}

void Lifecycle::Refresh(Component& c) {
    if (c.waitingForBuild || c.destroyed) return;
    GameObject& o = *c.owner;
    if (!c.awoken && o.ActiveInHierarchy()) {
        // Awake runs even for a disabled component, as soon as its object is live.
        c.awoken = true;
        CallHook(c, "Awake", [&c] { c.Awake(); });
        if (c.destroyed) return;
    }
    bool shouldLive = c.awoken && c.enabled && o.ActiveInHierarchy();
    if (shouldLive && !c.live) {
        c.live = true;
        CallHook(c, "OnEnable", [&c] { c.OnEnable(); });
        if (!c.live) return;
        if (!c.started && !c.startQueued) {
            c.startQueued = true;
            if (RuntimeState* s = CurrentState()) s->startQueue.emplace_back(&c);
        }
    } else if (!shouldLive && c.live) {
        c.live = false;
        Coroutines::StopAllOf(c);
        CallHook(c, "OnDisable", [&c] { c.OnDisable(); });
    }
}

void Lifecycle::DisableAfterThrow(Component& c) {
    if (!c.enabled || c.destroying || c.destroyed) return;
    c.enabled = false;
    Refresh(c);
}

void Lifecycle::CollectComponents(GameObject& root, std::vector<Component*>& out) {
    for (auto& c : root.components) out.push_back(c.get());
    for (auto& child : root.children) CollectComponents(*child, out);
}

void Lifecycle::RefreshTree(GameObject& root) {
    std::vector<Component*> all;
    CollectComponents(root, all);
    std::vector<Handle<Component>> handles(all.begin(), all.end());
    for (auto& h : handles)
        if (Component* c = h.Get()) Refresh(*c);
}

void Lifecycle::RunStarts(RuntimeState& s) {
    while (!s.startQueue.empty()) {
        auto batch = std::move(s.startQueue);
        s.startQueue.clear();
        for (auto& h : batch) {
            Component* c = h.Get();
            if (!c) continue;
            c->startQueued = false;
            if (c->started || !c->live || c->destroyed) continue;
            c->started = true;
            CallHook(*c, "Start", [c] { c->Start(); });
        }
    }
}

void Lifecycle::EndBuild(RuntimeState& s) {
    auto pending = std::move(s.buildPending);
    s.buildPending.clear();
    for (auto& h : pending)
        if (Component* c = h.Get()) c->waitingForBuild = false;
    for (auto& h : pending)
        if (Component* c = h.Get()) Refresh(*c);
}

std::unique_ptr<GameObject> Lifecycle::Detach(GameObject& o) {
    auto& list = o.parent ? o.parent->children : o.scene->roots;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &o; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<GameObject> owned = std::move(*it);
    list.erase(it);
    o.parent = nullptr;
    return owned;
}

void Lifecycle::MoveToScene(GameObject& o, Scene& scene) {
    Scene& previous = *o.scene;
    if (&previous == &scene) return;
    SetSceneRecursive(o, scene);
    std::vector<Component*> all;
    CollectComponents(o, all);
    std::vector<Handle<Component>> handles(all.begin(), all.end());
    for (auto& h : handles)
        if (Component* c = h.Get(); c && c->awoken && !c->destroyed)
            CallHook(*c, "OnSceneChanged", [c, &previous] { c->OnSceneChanged(previous); });
}

void Lifecycle::SetSceneRecursive(GameObject& o, Scene& scene) {
    o.scene = &scene;
    for (auto& child : o.children) SetSceneRecursive(*child, scene);
}

void Lifecycle::Retire(Component& c) {
    if (RuntimeState* s = CurrentState()) {
        if (c.listIndex < s->components.size() && s->components[c.listIndex] == &c) {
            s->components[c.listIndex] = nullptr;
            s->componentsHaveGaps = true;
        }
    }
}

void Lifecycle::DestroyObjectNow(GameObject& o) {
    Handle<GameObject> self(&o);
    std::vector<Component*> all;
    CollectComponents(o, all);
    std::vector<Handle<Component>> handles(all.begin(), all.end());
    for (auto& h : handles) {
        Component* c = h.Get();
        if (!c || c->destroyed) continue;
        c->destroying = true;
        if (c->live) {
            c->live = false;
            Coroutines::StopAllOf(*c);
            CallHook(*c, "OnDisable", [c] { c->OnDisable(); });
        }
    }
    for (auto& h : handles) {
        Component* c = h.Get();
        if (!c || c->destroyed) continue;
        c->destroyed = true;
        if (c->awoken) CallHook(*c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    if (!self) return;
    // Retire every component of the subtree as it stands now (hooks may have added some).
    all.clear();
    CollectComponents(o, all);
    for (Component* c : all) {
        c->destroyed = true;
        Coroutines::StopAllOf(*c);
        Retire(*c);
    }
    std::unique_ptr<GameObject> owned = Detach(o);
    owned.reset();
}

void Lifecycle::DestroyComponentNow(Component& c) {
    if (c.destroyed) return;
    Handle<Component> self(&c);
    c.destroying = true;
    if (c.live) {
        c.live = false;
        Coroutines::StopAllOf(c);
        CallHook(c, "OnDisable", [&c] { c.OnDisable(); });
    }
    if (!self) return;
    c.destroyed = true;
    if (c.awoken) CallHook(c, "OnDestroy", [&c] { c.OnDestroy(); });
    if (!self) return;
    Coroutines::StopAllOf(c);
    Retire(c);
    auto& list = c.owner->components;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);
}

void Lifecycle::FlushDestroyed(RuntimeState& s) {
    for (auto it = s.delayedDestroys.begin(); it != s.delayedDestroys.end();) {
        if (!it->object) {
            it = s.delayedDestroys.erase(it);
        } else if (it->at <= s.gameTime + 1e-6) {
            GameObject* o = it->object.Get();
            it = s.delayedDestroys.erase(it);
            Destroy(o);
        } else {
            ++it;
        }
    }
    // Hooks run here may destroy more; keep going until nothing is left.
    for (int round = 0; round < 64 && (!s.destroyObjects.empty() || !s.destroyComponents.empty()); ++round) {
        auto components = std::move(s.destroyComponents);
        s.destroyComponents.clear();
        for (auto& h : components)
            if (Component* c = h.Get()) DestroyComponentNow(*c);
        auto objects = std::move(s.destroyObjects);
        s.destroyObjects.clear();
        for (auto& h : objects)
            if (GameObject* o = h.Get()) DestroyObjectNow(*o);
    }
    CompactComponents(s);
}

void Lifecycle::CompactComponents(RuntimeState& s) {
    if (!s.componentsHaveGaps) return;
    std::erase(s.components, nullptr);
    for (size_t i = 0; i < s.components.size(); ++i) s.components[i]->listIndex = i;
    s.componentsHaveGaps = false;
}

void Lifecycle::UnloadNow(RuntimeState& s, Scene& scene) {
    std::string name = scene.name;
    scene.loaded = false;
    while (!scene.roots.empty()) DestroyObjectNow(*scene.roots.back());
    CompactComponents(s);
    auto it = std::find_if(s.scenes.begin(), s.scenes.end(), [&](auto& p) { return p.get() == &scene; });
    if (it == s.scenes.end()) return;
    std::unique_ptr<Scene> owned = std::move(*it);
    s.scenes.erase(it);
    if (s.active == owned.get()) s.active = s.scenes.empty() ? nullptr : s.scenes.front().get();
    owned.reset();
    s.sceneUnloaded.Invoke(name);
}

Scene* Lifecycle::MakeScene(RuntimeState& s, std::string name, int buildIndex) {
    s.scenes.push_back(std::unique_ptr<Scene>(new Scene(std::move(name), buildIndex)));
    return s.scenes.back().get();
}

} // namespace Engine
