#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"

namespace Engine {

/// A per-scene service with frame-loop hooks, e.g. a physics world or a sprite
/// registry. Plain types work as services too; deriving from this one adds
/// the hooks, which run for every loaded scene in load order.
class SceneService {
public:
    virtual ~SceneService() = default;
    /// After the FixedUpdate of every component, once per physics step.
    virtual void FixedStep(float dt) { (void)dt; }
    /// Before the render hooks, with the fraction of a physics step the
    /// frame is past the last step (for interpolation).
    virtual void Render(float alpha) { (void)alpha; }
};

/// A loaded scene: owns its root objects and its services. Objects and
/// services go when the scene is unloaded; objects first, so components can
/// still unregister from a service in OnDisable/OnDestroy.
class Scene : public Trackable {
public:
    ~Scene() override;

    const std::string& Name() const { return name; }
    /// -1 for scenes not registered in the build (created ones, the persistent one).
    int BuildIndex() const { return buildIndex; }
    bool IsLoaded() const { return loaded; }

    /// A new active root object.
    GameObject* CreateObject(std::string objectName);
    std::vector<GameObject*> RootObjects() const;
    /// Depth-first over the whole scene, roots in order.
    GameObject* Find(std::string_view objectName, bool includeInactive = false) const;
    std::vector<GameObject*> FindAllWithTag(std::string_view tag, bool includeInactive = false) const;
    /// Calls fn for every object, depth first (inactive subtrees skipped unless asked).
    void ForEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive = true) const;

    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& root : roots)
            if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& root : roots)
            for (auto* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
        return out;
    }

    /// The scene's service of type T, made on first use from (Scene&) when T
    /// has such a constructor, else by default.
    template <class T> T& Service() {
        if (T* existing = FindService<T>()) return *existing;
        std::unique_ptr<T> made;
        if constexpr (std::is_constructible_v<T, Scene&>)
            made = std::make_unique<T>(*this);
        else
            made = std::make_unique<T>();
        T* raw = made.get();
        SceneService* hooks = nullptr;
        if constexpr (std::is_base_of_v<SceneService, T>) hooks = raw;
        services.push_back({std::type_index(typeid(T)), std::shared_ptr<void>(std::move(made)), hooks});
        return *raw;
    }
    template <class T> T* FindService() const {
        for (auto& s : services)
            if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.object.get());
        return nullptr;
    }
    /// Services with frame-loop hooks, in creation order.
    std::vector<SceneService*> HookedServices() const;

private:
    friend class GameObject;
    friend struct Lifecycle;

    Scene(std::string name, int buildIndex);

    struct ServiceSlot {
        std::type_index type;
        std::shared_ptr<void> object;
        SceneService* hooks;
    };

    std::string name;
    int buildIndex;
    bool loaded = true;
    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<ServiceSlot> services;
};

enum class LoadSceneMode { Single, Additive };

using SceneBuilder = std::function<void(Scene&)>;

namespace Detail {
struct AsyncOperationState;
}

/// Progress of an asynchronous scene load or unload. A load reports progress
/// from 0 up to 0.9 while it prepares; it then waits until scene activation
/// is allowed, builds the scene at the end of that frame and reports 1.
class AsyncOperation {
public:
    AsyncOperation() = default;
    explicit AsyncOperation(std::shared_ptr<Detail::AsyncOperationState> s) : state(std::move(s)) {}

    /// False for a refused request (unknown scene); such an operation reads as done.
    bool IsValid() const { return state != nullptr; }
    float Progress() const;
    bool IsDone() const;
    bool AllowSceneActivation() const;
    void SetAllowSceneActivation(bool allow);
    /// Runs on the main thread when the operation completes (at once if it has).
    void OnCompleted(std::function<void()> fn);

    bool await_ready() const { return IsDone(); }
    void await_suspend(std::coroutine_handle<Detail::TaskPromise> h) const;
    void await_resume() const {}

private:
    std::shared_ptr<Detail::AsyncOperationState> state;
};

/// Scenes of the game: registered by name as C++ builders (build index =
/// order of registration), loaded and unloaded by name or index.
///
/// A synchronous load asked for during a frame happens at the end of that
/// frame (after deferred destruction); asked for outside a frame it happens
/// at once. A single-mode load unloads every scene but the persistent one
/// (objects given to DontDestroyOnLoad); an additive one keeps them all.
class SceneManager {
public:
    static void Register(std::string name, SceneBuilder builder);
    /// Runs before the builder of every registered scene that loads from now
    /// on, in the same build (for what every scene must hold first); setting
    /// it again replaces it, empty removes it.
    static void SetSceneOpening(SceneBuilder first);
    static int SceneCountInBuildSettings();
    /// "" when there is no such index.
    static std::string SceneNameAt(int buildIndex);

    static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperation LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperation LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    /// Unloads at the end of the frame; done from then on.
    static AsyncOperation UnloadSceneAsync(std::string_view name);

    /// Where CreateObject-without-a-scene and Instantiate-without-a-parent put objects.
    static Scene& GetActiveScene();
    static bool SetActiveScene(Scene& scene);
    /// Loaded scenes, in load order (the persistent scene not included).
    static std::vector<Scene*> LoadedScenes();
    static int SceneCount();
    static Scene* GetSceneByName(std::string_view name);
    /// An empty scene, added to the loaded ones.
    static Scene& CreateScene(std::string name);
    /// The scene (named "Persistent") that holds DontDestroyOnLoad objects.
    static Scene& PersistentScene();

    /// Raised after a scene has been built (its objects awake and enabled).
    static Event<Scene&, LoadSceneMode>& SceneLoaded();
    /// Raised after a scene's objects have been destroyed.
    static Event<const std::string&>& SceneUnloaded();
};

template <class T> T* FindObjectOfType(bool includeInactive) {
    for (Scene* s : SceneManager::LoadedScenes())
        if (auto* t = s->FindObjectOfType<T>(includeInactive)) return t;
    return SceneManager::PersistentScene().FindObjectOfType<T>(includeInactive);
}

template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (Scene* s : SceneManager::LoadedScenes())
        for (auto* t : s->FindObjectsOfType<T>(includeInactive)) out.push_back(t);
    for (auto* t : SceneManager::PersistentScene().FindObjectsOfType<T>(includeInactive)) out.push_back(t);
    return out;
}

} // namespace Engine
