#pragma once

#include <vector>

#include "level/LevelLinks.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Task.h"

namespace Engine {
class Image;
}

namespace Pups {
/// The loading overlay: the component of the additive scene
/// "LoadingScene". Loaders write Progress; the bar follows it smoothly.
class LoadingScreen : public Engine::Component {
public:
    static constexpr const char* SCENE_NAME = "LoadingScene";

    /// The overlay shown now, or none.
    static Engine::Handle<LoadingScreen> Instance;
    /// Which of Screens the next overlay shows.
    static int NextScreenToShow;

    std::vector<Engine::Handle<Engine::GameObject>> Screens;
    Engine::Handle<Engine::Image> LoadingBar;
    float Progress = 0;

    static void Open();
    static void Open(int Screen);
    /// Unloads the overlay; ends once it is gone.
    static Engine::Task Close();

    /// Whether any overlay is up (the frame loop then runs frames unthrottled).
    static bool IsShown() { return Instance.Get() != nullptr; }

    /// The overlay as the dungeon renderer uses it.
    static ILoadingOverlay& Overlay();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
};
} // namespace Pups
