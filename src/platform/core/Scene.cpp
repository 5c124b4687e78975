/*
 * Holds a scene's objects and services, and runs the queue through which scenes are loaded and
 * unloaded. Asynchronous requests, and synchronous loads made during a frame, only add an entry to
 * the lists in RuntimeState; ProcessPending later handles the unloads, then the loads in order,
 * and ApplyLoad builds each scene from its registered builder. The queue entry and the caller's
 * AsyncOperation share one state object, which carries progress and completion to the caller and
 * to tasks that await it. Builders and callbacks may ask for more loads while one is applied, so
 * applyingLoads turns those requests into queue entries.
 */
#include <algorithm>

#include "platform/core/Internal.h"
#include "platform/core/Log.h"

namespace Engine {

Scene::Scene(std::string n, int index) : name(std::move(n)), buildIndex(index) {}

Scene::~Scene() {
    // Members are destroyed in reverse order of declaration, which would take services before
    // roots, so the order is forced here. Services then go from last made to first, so one that
    // used an earlier service can still reach it.
    roots.clear();
    while (!services.empty()) services.pop_back();
}

GameObject* Scene::CreateObject(std::string objectName) {
    // The scene keeps ownership; the pointer returned is valid only as long as the object stays in
    // its owner.
    roots.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(objectName))));
    return roots.back().get();
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> out;
    for (auto& r : roots) out.push_back(r.get());
    return out;
}

namespace {
// Returns false to end the whole walk, not just this branch. A skipped inactive object therefore
// returns true, so that its siblings are still visited.
bool Visit(GameObject& o, const std::function<bool(GameObject&)>& fn, bool includeInactive) {
    if (!includeInactive && !o.ActiveSelf()) return true;
    if (!fn(o)) return false;
    for (GameObject* c : o.Children())
        if (!Visit(*c, fn, includeInactive)) return false;
    return true;
}
} // namespace

// Walks a snapshot of the roots, so fn may create root objects without upsetting the loop; those
// new roots are not visited. The roots in the snapshot must stay alive until the walk reaches
// them.
void Scene::ForEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive) const {
    for (GameObject* r : RootObjects())
        Visit(
            *r,
            [&](GameObject& o) {
                fn(o);
                return true;
            },
            includeInactive);
}

GameObject* Scene::Find(std::string_view objectName, bool includeInactive) const {
    GameObject* found = nullptr;
    for (auto& r : roots) {
        Visit(
            *r,
            [&](GameObject& o) {
                if (o.Name() != objectName) return true;
                // Returning false stops Visit only for this root; the check on found below then
                // stops the loop over the remaining roots.
                found = &o;
                return false;
            },
            includeInactive);
        if (found) break;
    }
    return found;
}

std::vector<GameObject*> Scene::FindAllWithTag(std::string_view tag, bool includeInactive) const {
    std::vector<GameObject*> out;
    ForEachObject(
        [&](GameObject& o) {
            if (o.CompareTag(tag)) out.push_back(&o);
        },
        includeInactive);
    return out;
}

std::vector<SceneService*> Scene::HookedServices() const {
    std::vector<SceneService*> out;
    for (auto& s : services)
        if (s.hooks) out.push_back(s.hooks);
    return out;
}

float AsyncOperation::Progress() const { return state ? state->progress : 1.0f; }
bool AsyncOperation::IsDone() const { return !state || state->done; }
bool AsyncOperation::AllowSceneActivation() const { return !state || state->allowActivation; }
void AsyncOperation::SetAllowSceneActivation(bool allow) {
    if (state) state->allowActivation = allow;
}
// An operation without state counts as done, so the branch that stores the callback has a state to
// store it in.
void AsyncOperation::OnCompleted(std::function<void()> fn) {
    if (IsDone())
        fn();
    else
        state->completed.push_back(std::move(fn));
}
void AsyncOperation::await_suspend(std::coroutine_handle<Detail::TaskPromise> h) const {
    // The predicate holds its own reference to the state, so the task can go on waiting after this
    // AsyncOperation object is gone.
    auto s = state;
    h.promise().wait = {Detail::WaitKind::Predicate, Detail::CurrentFrame(), 0, [s] { return !s || s->done; }, {}};
}

namespace {

int IndexOf(RuntimeState& s, std::string_view name) {
    for (size_t i = 0; i < s.registry.size(); ++i)
        if (s.registry[i].name == name) return static_cast<int>(i);
    return -1;
}

// Single mode empties the list from the back and relies on UnloadNow removing the scene it is
// given; otherwise the loop would not end.
void ApplyLoad(RuntimeState& s, int index, LoadSceneMode mode) {
    if (mode == LoadSceneMode::Single) {
        while (!s.scenes.empty()) Lifecycle::UnloadNow(s, *s.scenes.back());
    }
    Scene* scene = Lifecycle::MakeScene(s, s.registry[index].name, index);
    // An additive load becomes active only when no scene is active yet.
    if (mode == LoadSceneMode::Single || !s.active) s.active = scene;
    // The opening callback or the builder may cause this scene to be unloaded, so the handle is
    // checked before each further use of it.
    Handle<Scene> alive(scene);
    {
        // The inner block closes the build before sceneLoaded is raised. If this is the outermost
        // build, Lifecycle::EndBuild has run by the time listeners see the scene.
        BuildScope build;
        if (s.sceneOpening) s.sceneOpening(*scene);
        if (alive) s.registry[index].builder(*scene);
    }
    if (alive) s.sceneLoaded.Invoke(*scene, mode);
}

// A null op marks a synchronous load, which ProcessPending applies without any preparation frames.
void Enqueue(RuntimeState& s, int index, LoadSceneMode mode, std::shared_ptr<Detail::AsyncOperationState> op) {
    s.loads.push_back({index, mode, std::move(op), 0});
}

// How many frames an asynchronous load spends preparing before it reports 0.9.
constexpr int PREPARE_FRAMES = 3;

// Exactly 0.9 once prepared: loaders compare against that value.
float PrepareProgress(int frames) { return frames >= PREPARE_FRAMES ? 0.9f : 0.9f * frames / PREPARE_FRAMES; }

} // namespace

void Scenes::ProcessPending(RuntimeState& s) {
    // A nested call returns at once. The outer pass is still looping over the queue and picks up
    // what was added meanwhile.
    if (s.applyingLoads) return;
    s.applyingLoads = true;
    for (auto& u : s.unloads) {
        // The scene may already be gone, for instance through a single-mode load; the operation
        // still completes, so nobody waits on it forever.
        if (Scene* scene = u.scene.Get()) Lifecycle::UnloadNow(s, *scene);
        u.op->Complete();
    }
    s.unloads.clear();
    // Loads keep their order: one that waits for activation holds back those behind it.
    while (!s.loads.empty()) {
        auto& head = s.loads.front();
        if (head.op) {
            // One step per pass: progress goes 0.3, 0.6, 0.9 over three passes, and the break
            // means the earliest activation is on the fourth.
            if (head.framesPrepared < PREPARE_FRAMES) {
                ++head.framesPrepared;
                head.op->progress = PrepareProgress(head.framesPrepared);
                break;
            }
            if (!head.op->allowActivation) break;
        }
        // Copied and erased before it is applied, because head refers into the vector and a
        // builder may add loads to it.
        auto load = head;
        s.loads.erase(s.loads.begin());
        ApplyLoad(s, load.buildIndex, load.mode);
        if (load.op) load.op->Complete();
    }
    // Loads behind the head prepare at the same time, so a blocked head delays their activation
    // but not their progress. Starting at 1 keeps the head, already handled above, from advancing
    // twice in one pass.
    for (size_t i = 1; i < s.loads.size(); ++i) {
        auto& l = s.loads[i];
        if (l.op && l.framesPrepared < PREPARE_FRAMES) {
            ++l.framesPrepared;
            l.op->progress = PrepareProgress(l.framesPrepared);
        }
    }
    s.applyingLoads = false;
}

// Registering a known name swaps its builder and keeps its build index, so indices already handed
// out stay valid.
void SceneManager::Register(std::string name, SceneBuilder builder) {
    RuntimeState& s = RequireState("SceneManager::Register");
    int existing = IndexOf(s, name);
    if (existing >= 0)
        s.registry[existing].builder = std::move(builder);
    else
        s.registry.push_back({std::move(name), std::move(builder)});
}

void SceneManager::SetSceneOpening(SceneBuilder first) {
    RequireState("SetSceneOpening").sceneOpening = std::move(first);
}

int SceneManager::SceneCountInBuildSettings() { return static_cast<int>(RequireState("SceneManager").registry.size()); }

std::string SceneManager::SceneNameAt(int index) {
    RuntimeState& s = RequireState("SceneManager");
    if (index < 0 || index >= static_cast<int>(s.registry.size())) return "";
    return s.registry[index].name;
}

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    RuntimeState& s = RequireState("LoadScene");
    int index = IndexOf(s, name);
    if (index < 0) {
        Log::Error("LoadScene: no scene named " + std::string(name));
        return;
    }
    LoadScene(index, mode);
}

void SceneManager::LoadScene(int index, LoadSceneMode mode) {
    RuntimeState& s = RequireState("LoadScene");
    if (index < 0 || index >= static_cast<int>(s.registry.size())) {
        Log::Error("LoadScene: no scene with build index " + std::to_string(index));
        return;
    }
    // During a frame, or from within a builder or load callback, the request only joins the queue.
    if (s.inFrame || s.applyingLoads) {
        Enqueue(s, index, mode, nullptr);
        return;
    }
    Enqueue(s, index, mode, nullptr);
    // Outside a frame only this request (and what it queued behind it) runs now;
    // asynchronous ones ahead of it keep waiting for their frames.
    std::vector<RuntimeState::PendingLoad> waiting;
    // With the queue at [async A, sync B], A is set aside, B is applied, and A returns to the
    // front, ahead of anything B queued. Without this the pass would stop at A and B would not run
    // now. Pending unloads are carried out in the same pass.
    while (!s.loads.empty() && s.loads.front().op) {
        waiting.push_back(s.loads.front());
        s.loads.erase(s.loads.begin());
    }
    Scenes::ProcessPending(s);
    s.loads.insert(s.loads.begin(), waiting.begin(), waiting.end());
}

AsyncOperation SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    RuntimeState& s = RequireState("LoadSceneAsync");
    int index = IndexOf(s, name);
    if (index < 0) {
        Log::Error("LoadSceneAsync: no scene named " + std::string(name));
        return {};
    }
    return LoadSceneAsync(index, mode);
}

AsyncOperation SceneManager::LoadSceneAsync(int index, LoadSceneMode mode) {
    RuntimeState& s = RequireState("LoadSceneAsync");
    if (index < 0 || index >= static_cast<int>(s.registry.size())) {
        Log::Error("LoadSceneAsync: no scene with build index " + std::to_string(index));
        return {};
    }
    // Shared between the queue entry and the returned operation, so the load goes on even if the
    // caller drops its copy.
    auto op = std::make_shared<Detail::AsyncOperationState>();
    Enqueue(s, index, mode, op);
    return AsyncOperation(op);
}

AsyncOperation SceneManager::UnloadSceneAsync(std::string_view name) {
    RuntimeState& s = RequireState("UnloadSceneAsync");
    Scene* scene = GetSceneByName(name);
    if (!scene) {
        Log::Error("UnloadSceneAsync: no loaded scene named " + std::string(name));
        return {};
    }
    auto op = std::make_shared<Detail::AsyncOperationState>();
    // Kept as a handle because the scene may be destroyed before the entry is processed.
    s.unloads.push_back({Handle<Scene>(scene), op});
    return AsyncOperation(op);
}

Scene& SceneManager::GetActiveScene() {
    RuntimeState& s = RequireState("GetActiveScene");
    // Creates an empty scene on demand, so callers get a valid reference even before anything was
    // loaded.
    if (!s.active) s.active = Lifecycle::MakeScene(s, "Untitled", -1);
    return *s.active;
}

bool SceneManager::SetActiveScene(Scene& scene) {
    RuntimeState& s = RequireState("SetActiveScene");
    // Compares addresses, since several loaded scenes may share a name.
    for (auto& p : s.scenes)
        if (p.get() == &scene) {
            s.active = &scene;
            return true;
        }
    Log::Error("SetActiveScene: " + scene.Name() + " is not loaded");
    return false;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
    std::vector<Scene*> out;
    // Gives an empty list when there is no runtime instead of requiring one; SceneCount and
    // GetSceneByName inherit this.
    if (RuntimeState* s = CurrentState())
        for (auto& p : s->scenes) out.push_back(p.get());
    return out;
}

int SceneManager::SceneCount() { return static_cast<int>(LoadedScenes().size()); }

// With duplicate names the scene loaded first wins.
Scene* SceneManager::GetSceneByName(std::string_view name) {
    for (Scene* s : LoadedScenes())
        if (s->Name() == name) return s;
    return nullptr;
}

// Runs no builder and does not raise sceneLoaded itself; the new scene becomes active only if
// there was none.
Scene& SceneManager::CreateScene(std::string name) {
    RuntimeState& s = RequireState("CreateScene");
    Scene* scene = Lifecycle::MakeScene(s, std::move(name), -1);
    if (!s.active) s.active = scene;
    return *scene;
}

Scene& SceneManager::PersistentScene() { return *RequireState("PersistentScene").persistent; }

Event<Scene&, LoadSceneMode>& SceneManager::SceneLoaded() { return RequireState("SceneLoaded").sceneLoaded; }
Event<const std::string&>& SceneManager::SceneUnloaded() { return RequireState("SceneUnloaded").sceneUnloaded; }

// The caller must take ownership of the returned pointer.
Scene* Lifecycle::MakePersistentScene() { return new Scene("Persistent", -1); }

} // namespace Engine
