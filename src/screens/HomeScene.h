#pragma once

namespace Engine {
class GameObject;
class Scene;
} // namespace Engine

namespace Pups {
inline constexpr const char* HOME_SCENE = "VandrelHUD";
/// Every screen and window object carries this tag.
inline constexpr const char* SCREEN_TAG = "Screen";

/// Registers the home scene "VandrelHUD".
void RegisterHomeScene();
void BuildHomeScene(Engine::Scene& scene);
/// The freed-puppy screen over a gameplay scene, hidden until a cage opens it.
void AddUnlockedPupScreen(Engine::Scene& scene);

/// The two end-of-run summaries share one layout; `name` is the slot's.
Engine::GameObject* BuildSummaryScreen(Engine::GameObject& canvas, const char* name, Engine::GameObject* next);
} // namespace Pups
