#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Message.h"
#include "platform/core/Task.h"

namespace Engine {

class GameObject;
class Transform;
class Scene;

/// Behaviour attached to a GameObject. Derive from it and override the hooks
/// you need. For one component the hooks run in this order:
///
///   Awake      once, when its object is first active in the hierarchy (at
///              AddComponent, or when a template or scene finishes building,
///              so fields set by the builder are already in place)
///   OnEnable   each time it becomes enabled and its object active
///   Start      once, before its first FixedUpdate or Update
///   FixedUpdate  every physics step (Time::DeltaTime() is the step length)
///   Update     every frame
///   LateUpdate every frame, after all Updates and the frame's tasks
///   OnDisable  each time it stops being enabled-and-active, and before OnDestroy
///   OnDestroy  once, at the end of the frame in which it (or its object) was
///              destroyed, if Awake had run
///
/// A component is constructed by AddComponent; its constructor must not look
/// at its object (use Awake). Every hook runs on the main thread.
class Component : public Trackable {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& Object() const { return *owner; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    /// The object's name.
    const std::string& Name() const;
    bool CompareTag(std::string_view tag) const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    /// Enabled and its object active in the hierarchy (OnEnable has run).
    bool IsActiveAndEnabled() const { return live; }
    /// Destroy was called on it or its object; it goes at the end of the frame.
    bool IsDestroying() const;

    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    /// Sends to the components of this component's object.
    void SendMessage(std::string_view name, const MessageArg& arg = {},
                     SendMessageOptions options = SendMessageOptions::DontRequireReceiver) const;
    void SendMessageUpwards(std::string_view name, const MessageArg& arg = {},
                            SendMessageOptions options = SendMessageOptions::DontRequireReceiver) const;
    void BroadcastMessage(std::string_view name, const MessageArg& arg = {},
                          SendMessageOptions options = SendMessageOptions::DontRequireReceiver) const;

    /// Pointers to scene objects and components travel so that handlers may
    /// take them as any class along their tree (see MessageTable).
    template <class T>
    requires Detail::IsTrackablePointer<T*>
    void SendMessage(std::string_view name, T* arg,
                     SendMessageOptions options = SendMessageOptions::DontRequireReceiver) const {
        SendMessage(name, Detail::Box(arg), options);
    }
    template <class T>
    requires Detail::IsTrackablePointer<T*>
    void SendMessageUpwards(std::string_view name, T* arg,
                            SendMessageOptions options = SendMessageOptions::DontRequireReceiver) const {
        SendMessageUpwards(name, Detail::Box(arg), options);
    }
    template <class T>
    requires Detail::IsTrackablePointer<T*>
    void BroadcastMessage(std::string_view name, T* arg,
                          SendMessageOptions options = SendMessageOptions::DontRequireReceiver) const {
        BroadcastMessage(name, Detail::Box(arg), options);
    }

    /// Calls this component's handler `method` (from its MessageTable, with no
    /// argument) after `delay` seconds of game time; repeated every `rate`
    /// seconds for InvokeRepeating. Pending calls keep running while the
    /// component is disabled and die with it.
    void Invoke(std::string_view method, float delay);
    void InvokeRepeating(std::string_view method, float delay, float rate);
    void CancelInvoke();
    void CancelInvoke(std::string_view method);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view method) const;

    /// Runs the task now up to its first wait. Refused (with an error line)
    /// while the component is disabled or its object inactive; allowed from
    /// Awake.
    Coroutine StartCoroutine(Task task);
    void StopCoroutine(const Coroutine& coroutine);
    void StopAllCoroutines();

    /// The handlers this component answers by name; null when it has none.
    const MessageTable* Messages() const { return table; }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The defaults take the component out of their pass, so components
    // without these hooks cost the frame nothing. An override therefore
    // calls a base class's hook only where that class has one of its own.
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// After its object moved to another scene (DontDestroyOnLoad, or a new
    /// parent in another scene). Components that registered with a service of
    /// the previous scene move their registration here.
    virtual void OnSceneChanged(Scene& previous) { (void)previous; }

private:
    friend class GameObject;
    friend struct Lifecycle;

    GameObject* owner = nullptr;
    const MessageTable* table = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool live = false;
    bool started = false;
    bool destroying = false;
    bool destroyed = false;
    bool startQueued = false;
    bool waitingForBuild = false;
    uint8_t inPasses = 0; // bit per pass list it is in
    uint8_t hookless = 0; // bit per pass whose hook it does not override
    uint64_t order = 0;   // when it was added, among all components
};

namespace Detail {
void HookThrew(Component& component, std::string_view hook, std::exception_ptr error);
}

/// Runs one hook of `component`; `hook` names it in the log. An exception the
/// hook lets out stops at this call: it is logged with the object's and the
/// component's names and the component is disabled, so one broken component
/// does not end the frame, nor the game. The core calls every lifecycle hook,
/// message and scheduled call through it; subsystems that call hooks of their
/// own (contacts) do the same.
template <class F> void CallHook(Component& component, std::string_view hook, F&& call) {
    try {
        std::forward<F>(call)();
    } catch (...) { Detail::HookThrew(component, hook, std::current_exception()); }
}

/// The component's class as written in the source ("Pups::GameManager").
std::string TypeName(const Component& component);

} // namespace Engine

#include "platform/core/GameObject.h"
