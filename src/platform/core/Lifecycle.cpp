/*
 * Takes components through Awake, OnEnable, Start, OnDisable and OnDestroy, and keeps the
 * per-frame pass lists in step with their state. Attach either parks a component until EndBuild or
 * sends it straight to Refresh, which compares whether it should be live with whether it is;
 * RunStarts later drains the queue Refresh fills. Destruction runs the disable hooks, then the
 * destroy hooks, then frees. Because hooks may destroy or change other components, loops that call
 * them hold handles, and each state flag is set before its hook runs.
 */
#include <algorithm>

#include "platform/core/Internal.h"
#include "platform/core/Log.h"

namespace Engine {

void Lifecycle::Attach(Component& c) {
    RuntimeState& s = RequireState("AddComponent");
    // Stamped even while a build is open, so pass order follows the order of adding and not the
    // order of waking.
    c.order = s.nextComponentOrder++;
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
        // Set before OnEnable so that a nested Refresh from the hook sees the component as live
        // and does not enable it twice.
        c.live = true;
        UpdatePasses(c);
        CallHook(c, "OnEnable", [&c] { c.OnEnable(); });
        // OnEnable may have switched the component off again, and then it must not be queued for
        // Start.
        if (!c.live) return;
        if (!c.started && !c.startQueued) {
            c.startQueued = true;
            if (RuntimeState* s = CurrentState()) s->startQueue.emplace_back(&c);
        }
    } else if (!shouldLive && c.live) {
        c.live = false;
        UpdatePasses(c);
        Coroutines::StopAllOf(c);
        CallHook(c, "OnDisable", [&c] { c.OnDisable(); });
    }
}

void Lifecycle::DisableAfterThrow(Component& c) {
    // A component being destroyed is skipped because the destroy path runs its OnDisable itself.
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
    // An earlier component's hook can free a later one; a handle then reads null where a raw
    // pointer would dangle.
    std::vector<Handle<Component>> handles(all.begin(), all.end());
    for (auto& h : handles)
        if (Component* c = h.Get()) Refresh(*c);
}

void Lifecycle::RunStarts(RuntimeState& s) {
    while (!s.startQueue.empty()) {
        // The batch is moved out because a Start may enable components and grow the queue. Those
        // newcomers are picked up by the next turn of the outer loop, within the same call.
        auto batch = std::move(s.startQueue);
        s.startQueue.clear();
        for (auto& h : batch) {
            Component* c = h.Get();
            if (!c) continue;
            c->startQueued = false;
            // Dropped without a Start when it went off while queued. As startQueued is already
            // cleared, the next Refresh that makes it live queues it again.
            if (c->started || !c->live || c->destroyed) continue;
            c->started = true;
            UpdatePasses(*c);
            CallHook(*c, "Start", [c] { c->Start(); });
        }
    }
}

void Lifecycle::EndBuild(RuntimeState& s) {
    auto pending = std::move(s.buildPending);
    s.buildPending.clear();
    // The flag is cleared on the whole batch before the first Refresh. Otherwise an Awake that
    // activates a later component of the batch would find it still waiting, and its Refresh would
    // do nothing.
    for (auto& h : pending)
        if (Component* c = h.Get()) c->waitingForBuild = false;
    for (auto& h : pending)
        if (Component* c = h.Get()) Refresh(*c);
}

// Takes the object out of its parent's children, or the scene's roots when it has no parent, and
// passes ownership to the caller. Null means it was not in that list.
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
    // The whole subtree is switched first, so each OnSceneChanged sees every object of it already
    // in the new scene.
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

// Callers set destroyed beforehand, which makes UpdatePasses take the component out of every list
// it is in.
void Lifecycle::Retire(Component& c) { UpdatePasses(c); }

void RuntimeState::PassList::Add(Component& c, uint64_t order) {
    // Entries stay sorted by order stamp, so a binary search finds either the component's old
    // entry or the place for a new one.
    auto at =
        std::lower_bound(entries.begin(), entries.end(), order, [](const Entry& e, uint64_t o) { return e.order < o; });
    if (at != entries.end() && at->order == order) {
        at->component = &c; // left and came back before the list was compacted
        return;
    }
    // With the cursor at 2, an insert at index 1 or 2 pushes the entry at 2 to 3, and the cursor
    // moves to 3 with it.
    const size_t index = static_cast<size_t>(at - entries.begin());
    entries.insert(at, Entry{order, &c});
    // One that joins behind the walk waits for the next pass, as it would
    // have had it been there all along; the walk keeps its place.
    if (walking && index <= cursor) ++cursor;
}

void RuntimeState::PassList::Remove(uint64_t order) {
    auto at =
        std::lower_bound(entries.begin(), entries.end(), order, [](const Entry& e, uint64_t o) { return e.order < o; });
    if (at == entries.end() || at->order != order) return;
    // Only blanked, not erased, since erasing would shift the entries under a walk in progress.
    // Compact removes the gap later.
    at->component = nullptr;
    hasGaps = true;
}

void RuntimeState::PassList::Compact() {
    if (!hasGaps || walking) return;
    std::erase_if(entries, [](const Entry& e) { return e.component == nullptr; });
    hasGaps = false;
}

void Lifecycle::UpdatePasses(Component& c) {
    RuntimeState* s = CurrentState();
    if (!s) return;
    const bool called = c.live && c.started && !c.destroyed;
    for (int pass = 0; pass < RuntimeState::PASS_COUNT; ++pass) {
        const auto bit = static_cast<uint8_t>(1u << pass);
        const bool want = called && !(c.hookless & bit);
        // inPasses records current membership, so a repeated call changes nothing and only real
        // transitions touch the lists.
        if (want == bool(c.inPasses & bit)) continue;
        if (want) {
            s->passes[pass].Add(c, c.order);
            c.inPasses |= bit;
        } else {
            s->passes[pass].Remove(c.order);
            c.inPasses &= static_cast<uint8_t>(~bit);
        }
    }
}

void Lifecycle::DropPass(Component& c, int pass) {
    c.hookless |= static_cast<uint8_t>(1u << pass);
    UpdatePasses(c);
}

// The base versions run when a class has no override, so the first call takes the component out of
// that pass. An override that calls its base version leaves the pass as well.
void Component::FixedUpdate() { Lifecycle::DropPass(*this, RuntimeState::FIXED_PASS); }
void Component::Update() { Lifecycle::DropPass(*this, RuntimeState::UPDATE_PASS); }
void Component::LateUpdate() { Lifecycle::DropPass(*this, RuntimeState::LATE_PASS); }

void Lifecycle::DestroyObjectNow(GameObject& o) {
    Handle<GameObject> self(&o);
    std::vector<Component*> all;
    CollectComponents(o, all);
    std::vector<Handle<Component>> handles(all.begin(), all.end());
    // Everything in the subtree is disabled before anything gets OnDestroy, so no OnDestroy runs
    // while a sibling collected here is still live.
    for (auto& h : handles) {
        Component* c = h.Get();
        if (!c || c->destroyed) continue;
        c->destroying = true;
        if (c->live) {
            c->live = false;
            UpdatePasses(*c);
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
    // A hook may have destroyed this very object, in which case o is already freed and must not be
    // touched.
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
        UpdatePasses(c);
        Coroutines::StopAllOf(c);
        CallHook(c, "OnDisable", [&c] { c.OnDisable(); });
    }
    if (!self) return;
    c.destroyed = true;
    if (c.awoken) CallHook(c, "OnDestroy", [&c] { c.OnDestroy(); });
    if (!self) return;
    // Repeated here to catch coroutines that the hooks above started.
    Coroutines::StopAllOf(c);
    Retire(c);
    auto& list = c.owner->components;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);
}

void Lifecycle::FlushDestroyed(RuntimeState& s) {
    for (auto it = s.delayedDestroys.begin(); it != s.delayedDestroys.end();) {
        if (!it->object) {
            // The object died some other way, so its timer is dropped.
            it = s.delayedDestroys.erase(it);
        } else if (it->at <= s.gameTime + 1e-6) {
            // The pointer is read before the erase, which invalidates the iterator's entry. The
            // small tolerance absorbs rounding: a destroy due at 5.0 already fires at game time
            // 4.9999995.
            GameObject* o = it->object.Get();
            it = s.delayedDestroys.erase(it);
            Destroy(o);
        } else {
            ++it;
        }
    }
    // Hooks run here may destroy more; keep going until nothing is left.
    for (int round = 0; round < 64 && (!s.destroyObjects.empty() || !s.destroyComponents.empty()); ++round) {
        // Moving the batch out lets hooks queue more while it is walked. Whatever is still queued
        // after 64 rounds stays there for the next flush.
        auto components = std::move(s.destroyComponents);
        s.destroyComponents.clear();
        for (auto& h : components)
            if (Component* c = h.Get()) DestroyComponentNow(*c);
        auto objects = std::move(s.destroyObjects);
        s.destroyObjects.clear();
        for (auto& h : objects)
            if (GameObject* o = h.Get()) DestroyObjectNow(*o);
    }
    for (auto& pass : s.passes) pass.Compact();
}

void Lifecycle::UnloadNow(RuntimeState& s, Scene& scene) {
    // Copied because the scene is freed before sceneUnloaded is invoked with its name.
    std::string name = scene.name;
    scene.loaded = false;
    while (!scene.roots.empty()) DestroyObjectNow(*scene.roots.back());
    for (auto& pass : s.passes) pass.Compact();
    auto it = std::find_if(s.scenes.begin(), s.scenes.end(), [&](auto& p) { return p.get() == &scene; });
    if (it == s.scenes.end()) return;
    std::unique_ptr<Scene> owned = std::move(*it);
    s.scenes.erase(it);
    // Runs after the erase, so front() is a scene that remains; with none left there is no active
    // scene.
    if (s.active == owned.get()) s.active = s.scenes.empty() ? nullptr : s.scenes.front().get();
    owned.reset();
    s.sceneUnloaded.Invoke(name);
}

Scene* Lifecycle::MakeScene(RuntimeState& s, std::string name, int buildIndex) {
    // The list owns the scene, and the returned pointer survives the list growing because the
    // scene itself stays put on the heap.
    s.scenes.push_back(std::unique_ptr<Scene>(new Scene(std::move(name), buildIndex)));
    return s.scenes.back().get();
}

} // namespace Engine
