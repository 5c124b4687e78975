/*
 * Keeps named builders in RuntimeState and creates objects from them. Instantiate makes an empty
 * root, places it and lets the builder fill it inside a BuildScope, which counts nested builds so
 * that Lifecycle::EndBuild runs once, when the outermost one closes.
 */
#include "platform/core/Templates.h"

#include "platform/core/Internal.h"
#include "platform/core/Log.h"

namespace Engine {

void Templates::Register(std::string name, TemplateBuilder builder) {
    // Registering a name again replaces its builder.
    RequireState("Templates::Register").templates[std::move(name)] = std::move(builder);
}

bool Templates::Has(std::string_view name) {
    auto& t = RequireState("Templates::Has").templates;
    return t.find(name) != t.end();
}

std::vector<std::string> Templates::Names() {
    std::vector<std::string> out;
    for (auto& [name, builder] : RequireState("Templates::Names").templates) out.push_back(name);
    return out;
}

GameObject* Instantiate(std::string_view templateName, GameObject* parent, Vector3 position, Quaternion rotation) {
    RuntimeState& s = RequireState("Instantiate");
    auto it = s.templates.find(templateName);
    if (it == s.templates.end()) {
        Log::Error("Instantiate: no template named " + std::string(templateName));
        return nullptr;
    }
    // Copied: a builder may register templates and so invalidate the map entry.
    TemplateBuilder builder = it->second;
    BuildScope build;
    std::string name(templateName);
    GameObject* root = parent ? parent->CreateChild(name) : SceneManager::GetActiveScene().CreateObject(name);
    // Placed before the builder runs, so the builder already sees the final position and rotation.
    root->transform.SetPosition(position);
    root->transform.SetRotation(rotation);
    // The builder may destroy the root; the handle then yields null instead of a dangling pointer.
    Handle<GameObject> alive(root);
    builder(*root);
    return alive.Get();
}

GameObject* Instantiate(const Prefab& prefab, GameObject* parent, Vector3 position, Quaternion rotation) {
    if (!prefab) {
        Log::Error("Instantiate: the template is not set");
        return nullptr;
    }
    return Instantiate(prefab.name, parent, position, rotation);
}

BuildScope::BuildScope() { ++RequireState("BuildScope").buildDepth; }

BuildScope::~BuildScope() {
    // The runtime may be gone by now, in which case there is no count to lower.
    RuntimeState* s = CurrentState();
    if (!s) return;
    // A template instantiated by a scene builder takes the depth 1, 2, 1, 0, and only the last
    // step ends the build.
    if (--s->buildDepth == 0) Lifecycle::EndBuild(*s);
}

} // namespace Engine
