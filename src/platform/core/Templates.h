#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace Engine {

class GameObject;
class Scene;

/// Builds an object tree from a template: gets the new root (already named
/// after the template and placed), adds its components and children.
using TemplateBuilder = std::function<void(GameObject& root)>;

/// Named object templates ("prefabs"), written in C++ by content code.
class Templates {
public:
    /// Replaces a template of the same name.
    static void Register(std::string name, TemplateBuilder builder);
    static bool Has(std::string_view name);
    static std::vector<std::string> Names();
};

/// A reference to a template in a component's fields; empty means none.
struct Prefab {
    std::string name;
    bool IsSet() const { return !name.empty(); }
    explicit operator bool() const { return IsSet(); }
    bool operator==(const Prefab&) const = default;
};

/// Creates an object tree from a template, named after the template, under
/// `parent` (a root of the active scene when null) at a world position and
/// rotation. Its components wake (Awake, OnEnable) once the whole tree is
/// built. Null, with an error line, for an unknown template.
GameObject* Instantiate(std::string_view templateName, GameObject* parent = nullptr, Vector3 position = Vector3::Zero(),
                        Quaternion rotation = Quaternion::Identity());
GameObject* Instantiate(const Prefab& prefab, GameObject* parent = nullptr, Vector3 position = Vector3::Zero(),
                        Quaternion rotation = Quaternion::Identity());

/// While one exists, components added anywhere wait to wake until the
/// (outermost) scope ends, then wake in the order they were added. Templates
/// and scene builders use it so builders can set fields before Awake.
class BuildScope {
public:
    BuildScope();
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};

} // namespace Engine
