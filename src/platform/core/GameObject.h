#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Layers.h"
#include "platform/core/Message.h"
#include "platform/core/Transform.h"

namespace Engine {

class Scene;

/// A scene object: name, tag, layer, active flag, transform, ordered children
/// and components. Owned by its scene (roots) or its parent (children); hold a
/// Handle<GameObject> across frames. Create with Scene::CreateObject,
/// CreateChild, or Instantiate (templates).
class GameObject : public Trackable {
public:
    ~GameObject() override;

    /// Position, rotation and scale.
    Transform transform{*this};

    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }
    /// Empty by default.
    const std::string& Tag() const { return tag; }
    void SetTag(std::string t) { tag = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag == t; }
    int Layer() const { return layer; }
    void SetLayer(int l) { layer = l; }

    bool ActiveSelf() const { return activeSelf; }
    /// Active itself and every parent active.
    bool ActiveInHierarchy() const;
    /// Deactivating disables the components of the subtree (OnDisable, tasks
    /// stopped); reactivating enables them again.
    void SetActive(bool value);
    /// Destroy was called on it or a parent; it goes at the end of the frame.
    bool IsDestroying() const;

    Scene& GetScene() const { return *scene; }
    Handle<GameObject> GetHandle() { return Handle<GameObject>(this); }

    GameObject* Parent() const { return parent; }
    GameObject& Root();
    /// Moves the object under a new parent (null: a root of its scene), at the
    /// end of the new parent's children. Keeps its world position by default.
    /// Refused, with an error line, when the parent is the object or inside it.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    size_t ChildCount() const { return children.size(); }
    GameObject* Child(size_t index) const { return index < children.size() ? children[index].get() : nullptr; }
    /// A copy: safe to keep iterating while the tree changes.
    std::vector<GameObject*> Children() const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    /// A direct child by name, or a path of names separated by '/'.
    GameObject* FindChild(std::string_view nameOrPath) const;
    bool IsChildOf(const GameObject& ancestor) const;
    /// A new child at the parent's origin.
    GameObject* CreateChild(std::string childName);

    /// Constructs the component with these arguments and attaches it. It wakes
    /// at once when the object is active, unless a template or scene is being
    /// built (then at the end of the build).
    template <class T, class... Args> T* AddComponent(Args&&... args);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    /// Depth first, this object included. Skips inactive objects unless asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// This object, then its parents.
    template <class T> T* GetComponentInParent() const;
    template <class T> std::vector<T*> GetComponentsInParent() const;
    std::vector<Component*> Components() const;

    /// Runs the handler `name` of every component of this object (disabled ones
    /// included), in component order. Nothing runs on an inactive object. With
    /// RequireReceiver, no handler at all logs the error
    /// "No receiver for message <name> sent to <object name>".
    void SendMessage(std::string_view name, const MessageArg& arg = {},
                     SendMessageOptions options = SendMessageOptions::DontRequireReceiver);
    /// This object, then each parent up to the root.
    void SendMessageUpwards(std::string_view name, const MessageArg& arg = {},
                            SendMessageOptions options = SendMessageOptions::DontRequireReceiver);
    /// This object and every active descendant, depth first.
    void BroadcastMessage(std::string_view name, const MessageArg& arg = {},
                          SendMessageOptions options = SendMessageOptions::DontRequireReceiver);

    /// Pointers to scene objects and components travel so that handlers may
    /// take them as any class along their tree (see MessageTable).
    template <class T>
    requires Detail::IsTrackablePointer<T*>
    void SendMessage(std::string_view name, T* arg,
                     SendMessageOptions options = SendMessageOptions::DontRequireReceiver) {
        SendMessage(name, Detail::Box(arg), options);
    }
    template <class T>
    requires Detail::IsTrackablePointer<T*>
    void SendMessageUpwards(std::string_view name, T* arg,
                            SendMessageOptions options = SendMessageOptions::DontRequireReceiver) {
        SendMessageUpwards(name, Detail::Box(arg), options);
    }
    template <class T>
    requires Detail::IsTrackablePointer<T*>
    void BroadcastMessage(std::string_view name, T* arg,
                          SendMessageOptions options = SendMessageOptions::DontRequireReceiver) {
        BroadcastMessage(name, Detail::Box(arg), options);
    }

    /// The first active object of this name in the loaded scenes, or null.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Scene;
    friend struct Lifecycle;

    GameObject(Scene& scene, std::string name);
    Component* Attach(std::unique_ptr<Component> c, const MessageTable* table);
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;
    void Dispatch(const std::vector<GameObject*>& receivers, std::string_view name, const MessageArg& arg,
                  SendMessageOptions options);

    std::string name;
    std::string tag;
    int layer = 0;
    bool activeSelf = true;
    bool destroying = false;
    Scene* scene;
    GameObject* parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> children;
    std::vector<std::unique_ptr<Component>> components;
};

/// Marks the object (with its subtree) or component for destruction at the end
/// of the frame, or after `delay` seconds of game time. Null, repeated or
/// nested calls are harmless.
void Destroy(GameObject* object, float delay = 0);
void Destroy(Component* component);
/// Moves the object (detached from its parent first, keeping its world
/// position) into the scene that outlives scene loads.
void DontDestroyOnLoad(GameObject* object);

template <class T> T* FindObjectOfType(bool includeInactive = false);
template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false);

namespace Detail {
template <class T> const MessageTable* TableOf() {
    if constexpr (requires { T::Messages(); }) {
        return &T::Messages();
    } else {
        return nullptr;
    }
}
} // namespace Detail

template <class T, class... Args> T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c), Detail::TableOf<T>());
    return raw;
}

template <class T> T* GameObject::GetComponent() const {
    for (auto& c : components)
        if (!c->destroyed)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components)
        if (!c->destroyed)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (auto& c : components) {
        if (c->destroyed) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (auto& child : children) {
        child->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T> T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponentsInParent() const {
    std::vector<T*> out;
    for (const GameObject* o = this; o; o = o->parent)
        for (auto* t : o->GetComponents<T>()) out.push_back(t);
    return out;
}

template <class T> T* Component::GetComponent() const { return owner->GetComponent<T>(); }
template <class T> std::vector<T*> Component::GetComponents() const { return owner->GetComponents<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const { return owner->GetComponentInParent<T>(); }

} // namespace Engine
