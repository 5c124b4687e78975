#pragma once

// The runtime's state and the lifecycle machinery shared by the core's own
// sources. Not for use outside src/platform/core.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/Task.h"
#include "platform/core/Templates.h"

namespace Engine {

namespace Detail {

struct CoroutineState {
    std::coroutine_handle<TaskPromise> handle;
    Handle<Component> owner;
    bool done = false;
    bool running = false;
    bool stopRequested = false;
    ~CoroutineState() {
        if (handle) handle.destroy();
    }
};

struct AsyncOperationState {
    float progress = 0;
    bool done = false;
    bool allowActivation = true;
    std::vector<std::function<void()>> completed;

    void Complete() {
        progress = 1;
        done = true;
        auto run = std::move(completed);
        completed.clear();
        for (auto& fn : run) fn();
    }
};

} // namespace Detail

struct RuntimeState {
    // Clock.
    double gameTime = 0, unscaledTime = 0, realTime = 0, accumulator = 0;
    float delta = 0, unscaledDelta = 0, fixedDelta = 0.02f, timeScale = 1, maxDelta = 1.0f / 3.0f;
    int64_t frame = 0;
    bool inFixed = false;
    bool inFrame = false;
    bool clockStarted = false;
    std::chrono::steady_clock::time_point lastFrameClock;
    // UtcNow is this plus realTime when the runtime keeps its own clock.
    std::optional<std::chrono::system_clock::time_point> utcAtStart;
    // Alive PauseHolds; they keep a weak reference, so one outliving the runtime holds nothing.
    std::shared_ptr<int> pauseHolds = std::make_shared<int>(0);
    float EffectiveTimeScale() const { return *pauseHolds > 0 ? 0.0f : timeScale; }

    // Scenes.
    struct RegisteredScene {
        std::string name;
        SceneBuilder builder;
    };
    struct PendingLoad {
        int buildIndex;
        LoadSceneMode mode;
        std::shared_ptr<Detail::AsyncOperationState> op; // null for a synchronous load
        int framesPrepared = 0;
    };
    struct PendingUnload {
        Handle<Scene> scene;
        std::shared_ptr<Detail::AsyncOperationState> op;
    };
    std::vector<RegisteredScene> registry;
    std::vector<std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene> persistent;
    Scene* active = nullptr;
    Event<Scene&, LoadSceneMode> sceneLoaded;
    SceneBuilder sceneOpening;
    Event<const std::string&> sceneUnloaded;
    std::vector<PendingLoad> loads;
    std::vector<PendingUnload> unloads;
    bool applyingLoads = false;

    // Templates.
    std::map<std::string, TemplateBuilder, std::less<>> templates;

    // The components each frame pass calls: live, started and with a hook of
    // their own for it, in the order they were added. Kept up to date as
    // components come and go, so a pass costs what is active, not what exists.
    struct PassList {
        struct Entry {
            uint64_t order;
            Component* component; // null once it left; dropped when the list is not being walked
        };
        std::vector<Entry> entries;
        size_t cursor = 0;
        bool walking = false;
        bool hasGaps = false;
        void Add(Component& c, uint64_t order);
        void Remove(uint64_t order);
        void Compact();
    };
    enum Pass : uint8_t { FIXED_PASS, UPDATE_PASS, LATE_PASS, PASS_COUNT };
    PassList passes[PASS_COUNT];
    // Order stamps for components, in the order they were added.
    uint64_t nextComponentOrder = 0;
    std::vector<Handle<Component>> startQueue;
    int buildDepth = 0;
    std::vector<Handle<Component>> buildPending;

    // Deferred destruction.
    std::vector<Handle<GameObject>> destroyObjects;
    std::vector<Handle<Component>> destroyComponents;
    struct DelayedDestroy {
        Handle<GameObject> object;
        double at;
    };
    std::vector<DelayedDestroy> delayedDestroys;

    // Calls scheduled by name.
    struct Invocation {
        Handle<Component> target;
        std::string method;
        double due;
        float rate;
        bool repeating;
        uint64_t order;
        bool cancelled = false;
    };
    std::vector<Invocation> invocations;
    uint64_t nextInvocationOrder = 0;

    // Tasks.
    std::vector<std::shared_ptr<Detail::CoroutineState>> coroutines;

    // Hooks.
    template <class F> struct Hook {
        int id;
        F fn;
    };
    std::vector<Hook<Runtime::StepHook>> fixedHooks, renderHooks;
    std::vector<Hook<Runtime::FrameHook>> beginHooks;
    int nextHookId = 1;
};

/// The runtime of now, or null.
RuntimeState* CurrentState();
RuntimeState& RequireState(const char* what);

/// Lifecycle transitions; friend of Component, GameObject and Scene.
struct Lifecycle {
    static void Attach(Component& c);
    static void Refresh(Component& c);
    static void RefreshTree(GameObject& root);
    static void CollectComponents(GameObject& root, std::vector<Component*>& out);
    static void RunStarts(RuntimeState& s);
    static void DestroyObjectNow(GameObject& o);
    static void DestroyComponentNow(Component& c);
    static void FlushDestroyed(RuntimeState& s);
    /// Puts the component in, or takes it out of, the pass lists its state calls for.
    static void UpdatePasses(Component& c);
    /// The component's own hook for `pass` is the empty default: it leaves that pass for good.
    static void DropPass(Component& c, int pass);
    static void Retire(Component& c);
    static std::unique_ptr<GameObject> Detach(GameObject& o);
    static void SetSceneRecursive(GameObject& o, Scene& scene);
    /// Moves a subtree's scene and tells its components.
    static void MoveToScene(GameObject& o, Scene& scene);
    static void AddRoot(Scene& scene, std::unique_ptr<GameObject> o) { scene.roots.push_back(std::move(o)); }
    static void MarkDestroying(GameObject& o) { o.destroying = true; }
    static void MarkDestroying(Component& c) { c.destroying = true; }
    static void UnloadNow(RuntimeState& s, Scene& scene);
    static Scene* MakeScene(RuntimeState& s, std::string name, int buildIndex);
    static void EndBuild(RuntimeState& s);
    static Scene* MakePersistentScene();
    static bool Alive(const Component& c) { return !c.destroyed; }
    static bool Live(const Component& c) { return c.live; }
    static bool Started(const Component& c) { return c.started; }
    static void CallFixedUpdate(Component& c) {
        CallHook(c, "FixedUpdate", [&c] { c.FixedUpdate(); });
    }
    static void CallUpdate(Component& c) {
        CallHook(c, "Update", [&c] { c.Update(); });
    }
    static void CallLateUpdate(Component& c) {
        CallHook(c, "LateUpdate", [&c] { c.LateUpdate(); });
    }
    /// After a hook threw: the component stops getting frames (OnDisable runs
    /// if it was live); a component on its way out is left to finish going.
    static void DisableAfterThrow(Component& c);
};

namespace Coroutines {
void Stop(Detail::CoroutineState& state);
void StopAllOf(const Component& owner);
void ResumeFramePhase(RuntimeState& s);
void ResumeEndOfFramePhase(RuntimeState& s);
void Step(const std::shared_ptr<Detail::CoroutineState>& state);
} // namespace Coroutines

namespace Invocations {
void RunDue(RuntimeState& s);
}

namespace Scenes {
void ProcessPending(RuntimeState& s);
}

} // namespace Engine
