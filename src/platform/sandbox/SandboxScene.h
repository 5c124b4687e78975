#pragma once

namespace Engine {

class Scene;
class GameObject;

/// Registers the scene "Sandbox" with the scene manager.
void RegisterSandboxScene();
/// Fills a scene with the sandbox's objects (what the registered builder does).
void BuildSandbox(Scene& scene);

/// The input layer's corner of the sandbox: it fills `panel` (a stretched UI
/// element in the lower right of the screen) with its own readouts. Lives
/// in SandboxInputPanel.cpp.
void BuildSandboxInputPanel(GameObject& panel);

} // namespace Engine
