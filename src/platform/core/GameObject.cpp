/*
 * Keeps the tree of scene objects, delivers messages through it and queues destruction. Each
 * object is owned through a unique_ptr, by its parent's child list or its scene's root list, so
 * moving one means taking that pointer out of one list and putting it into another. Active and
 * destroying states are worked out by walking up the parents, which is why a change high in the
 * tree needs Lifecycle to refresh what lies below. All three ways of sending a message build a
 * list of receivers and share Dispatch.
 */
#include <algorithm>
#include <array>

#include "platform/core/Internal.h"
#include "platform/core/Log.h"

namespace Engine {

GameObject::GameObject(Scene& s, std::string n) : name(std::move(n)), scene(&s) {}

GameObject::~GameObject() {
    // Children first, then components, so nothing outlives what it points at.
    children.clear();
    components.clear();
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent)
        if (!o->activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool value) {
    if (activeSelf == value) return;
    activeSelf = value;
    Lifecycle::RefreshTree(*this);
}

bool GameObject::IsDestroying() const {
    for (const GameObject* o = this; o; o = o->parent)
        if (o->destroying) return true;
    return false;
}

GameObject& GameObject::Root() {
    GameObject* o = this;
    while (o->parent) o = o->parent;
    return *o;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent) return;
    // IsChildOf starts at the parent and so does not count the object itself, which is why
    // equality is tested separately. Either case would close a loop, and the walks up the parents
    // would never end.
    if (newParent && (newParent == this || newParent->IsChildOf(*this))) {
        Log::Error("SetParent: " + name + " cannot become a child of " + newParent->name + ", which is inside it");
        return;
    }
    // The world pose and active state are read while the old parent is still in place, since both
    // depend on it.
    Vector3 worldPos = transform.Position();
    Quaternion worldRot = transform.Rotation();
    Vector3 worldScale = transform.LossyScale();
    bool wasActive = ActiveInHierarchy();

    // From here until it joins the new list, this local pointer is the object's owner.
    std::unique_ptr<GameObject> owned = Lifecycle::Detach(*this);
    if (!owned) return;
    Scene* previousScene = scene;
    if (newParent) {
        parent = newParent;
        newParent->children.push_back(std::move(owned));
    } else {
        scene->roots.push_back(std::move(owned));
    }
    transform.Touch();
    if (worldPositionStays) {
        transform.SetPosition(worldPos);
        transform.SetRotation(worldRot);
        Vector3 ps = newParent ? newParent->transform.LossyScale() : Vector3::One();
        // Local scale is world scale divided by the parent's, per axis: 6 under a parent of 2
        // becomes 3. For a parent axis near zero the world value is used undivided.
        auto div = [](float a, float b) { return std::fabs(b) > Mathf::EPSILON ? a / b : a; };
        transform.SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    }
    if (newParent && newParent->scene != previousScene) { Lifecycle::MoveToScene(*this, *newParent->scene); }
    // Components need a refresh only if the move changed the effective state, for example from an
    // active parent to an inactive one.
    if (wasActive != ActiveInHierarchy()) Lifecycle::RefreshTree(*this);
}

std::vector<GameObject*> GameObject::Children() const {
    std::vector<GameObject*> out;
    out.reserve(children.size());
    for (auto& c : children) out.push_back(c.get());
    return out;
}

int GameObject::SiblingIndex() const {
    const auto& list = parent ? parent->children : scene->roots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::SetSiblingIndex(int index) {
    auto& list = parent ? parent->children : scene->roots;
    int from = SiblingIndex();
    if (from < 0) return;
    // The index is the final position. In A B C D, moving A to 2 first leaves B C D and then gives
    // B C A D. An index of 9 becomes 3, which is still a valid insert position after the erase,
    // and negative ones become 0.
    int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    auto owned = std::move(list[from]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(owned));
}

// Takes one name per pass: "Arm/Hand" finds Arm, shortens the path to "Hand" and searches Arm's
// children. The first sibling that matches is followed without going back, so a second Arm is not
// tried. An empty path gives null.
GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& c : at->children)
            if (c->name == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return at == this ? nullptr : const_cast<GameObject*>(at);
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (const GameObject* o = parent; o; o = o->parent)
        if (o == &ancestor) return true;
    return false;
}

GameObject* GameObject::CreateChild(std::string childName) {
    // The constructor is private, so std::make_unique could not call it.
    auto child = std::unique_ptr<GameObject>(new GameObject(*scene, std::move(childName)));
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

Component* GameObject::Attach(std::unique_ptr<Component> c, const MessageTable* table) {
    Component* raw = c.get();
    raw->owner = this;
    raw->table = table;
    components.push_back(std::move(c));
    // Comes after the owner, table and list entry are set, because the component may wake here and
    // its Awake may use its object.
    Lifecycle::Attach(*raw);
    return raw;
}

// Components marked for destruction but not yet destroyed are still included.
std::vector<Component*> GameObject::Components() const {
    std::vector<Component*> out;
    for (auto& c : components)
        if (!c->destroyed) out.push_back(c.get());
    return out;
}

void GameObject::Dispatch(const std::vector<GameObject*>& receivers, std::string_view message, const MessageArg& arg,
                          SendMessageOptions options) {
    // Handles, because a handler may destroy or move what comes after it; the
    // list was taken before the first handler ran, so a tree changed by a
    // handler does not change who receives this message.
    std::vector<Handle<GameObject>> objects(receivers.begin(), receivers.end());
    int handled = 0;
    for (auto& h : objects) {
        GameObject* o = h.Get();
        // Checked when the object's turn comes, so an object that an earlier handler deactivated
        // or destroyed is skipped.
        if (!o || !o->ActiveInHierarchy()) continue;
        std::vector<Handle<Component>> comps;
        comps.reserve(o->components.size());
        // Taken when this object's turn comes: components added by handlers of earlier objects are
        // included, those added by this object's own handlers are not.
        for (auto& c : o->components)
            if (c->table && c->table->Find(message)) comps.emplace_back(c.get());
        for (auto& ch : comps) {
            Component* c = ch.Get();
            if (!c || c->destroyed) continue;
            if (auto* call = c->table->Find(message)) {
                // Counted before the call, so a handler that throws still counts as a receiver.
                // CallHook stops the exception and the remaining handlers run.
                ++handled;
                CallHook(*c, message, [call, c, &arg] { (*call)(*c, arg); });
            }
        }
    }
    if (handled == 0 && options == SendMessageOptions::RequireReceiver)
        Log::Error("No receiver for message " + std::string(message) + " sent to " + name);
}

void GameObject::SendMessage(std::string_view message, const MessageArg& arg, SendMessageOptions options) {
    Dispatch({this}, message, arg, options);
}

void GameObject::SendMessageUpwards(std::string_view message, const MessageArg& arg, SendMessageOptions options) {
    std::vector<GameObject*> chain;
    // Inactive objects are collected too and left for Dispatch to skip, so an active parent above
    // an inactive child still gets the message.
    for (GameObject* o = this; o; o = o->parent) chain.push_back(o);
    Dispatch(chain, message, arg, options);
}

namespace {
void CollectActive(GameObject& o, std::vector<GameObject*>& out) {
    // Returning here leaves out the whole subtree, since nothing below an inactive object is
    // active.
    if (!o.ActiveInHierarchy()) return;
    out.push_back(&o);
    for (GameObject* c : o.Children()) CollectActive(*c, out);
}
} // namespace

void GameObject::BroadcastMessage(std::string_view message, const MessageArg& arg, SendMessageOptions options) {
    std::vector<GameObject*> all;
    CollectActive(*this, all);
    Dispatch(all, message, arg, options);
}

namespace {
std::vector<Scene*> SearchOrder() {
    std::vector<Scene*> scenes = SceneManager::LoadedScenes();
    // Searched last, so an object in a loaded scene is found before one of the same name in the
    // persistent scene.
    scenes.push_back(&SceneManager::PersistentScene());
    return scenes;
}
} // namespace

GameObject* GameObject::Find(std::string_view objectName) {
    for (Scene* s : SearchOrder())
        if (GameObject* o = s->Find(objectName)) return o;
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view t) {
    for (Scene* s : SearchOrder()) {
        auto all = s->FindAllWithTag(t);
        if (!all.empty()) return all.front();
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
    std::vector<GameObject*> out;
    for (Scene* s : SearchOrder())
        for (GameObject* o : s->FindAllWithTag(t)) out.push_back(o);
    return out;
}

void Destroy(GameObject* object, float delay) {
    if (!object || object->IsDestroying()) return;
    RuntimeState& s = RequireState("Destroy");
    if (delay > 0) {
        // A delay of 3 at game time 20 is stored as 23. The object is not marked until then, so an
        // immediate Destroy in the meantime still takes effect.
        s.delayedDestroys.push_back({Handle<GameObject>(object), s.gameTime + delay});
        return;
    }
    // Marking at once makes IsDestroying true for the whole subtree, so later calls on the object
    // or its descendants return early.
    Lifecycle::MarkDestroying(*object);
    s.destroyObjects.emplace_back(object);
}

void Destroy(Component* component) {
    // Also returns when the component's object is already being destroyed, as it goes with the
    // object.
    if (!component || component->IsDestroying()) return;
    RuntimeState& s = RequireState("Destroy");
    Lifecycle::MarkDestroying(*component);
    s.destroyComponents.emplace_back(component);
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Scene& persistent = SceneManager::PersistentScene();
    // Becoming a root comes before the scene test, so a child of a persistent object is still
    // detached, and then nothing more is needed.
    if (object->Parent()) object->SetParent(nullptr, true);
    if (&object->GetScene() == &persistent) return;
    std::unique_ptr<GameObject> owned = Lifecycle::Detach(*object);
    if (!owned) return;
    // The persistent scene takes ownership first, which keeps the object alive for MoveToScene.
    Lifecycle::AddRoot(persistent, std::move(owned));
    Lifecycle::MoveToScene(*object, persistent);
}

} // namespace Engine
