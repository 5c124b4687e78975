/*
 * Runs the loading overlay as an additive scene that can be opened and closed from anywhere
 * through static methods. Open stores the wanted screen before the scene loads, Awake publishes
 * the component as Instance, and Start shows that screen. Progress written through the Overlay
 * adapter reaches the bar gradually in Update.
 */
#include "game/LoadingScreen.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/picture/Image.h"

namespace Pups {
Engine::Handle<LoadingScreen> LoadingScreen::Instance;
int LoadingScreen::NextScreenToShow = 0;

void LoadingScreen::Open() { Engine::SceneManager::LoadScene(SCENE_NAME, Engine::LoadSceneMode::Additive); }

void LoadingScreen::Open(int Screen) {
    NextScreenToShow = Screen;
    Open();
}

Engine::Task LoadingScreen::Close() {
    co_await Engine::EndOfFrame();
    // Closing when no overlay is loaded only waits for the end of the frame.
    if (Engine::SceneManager::GetSceneByName(SCENE_NAME)) co_await Engine::SceneManager::UnloadSceneAsync(SCENE_NAME);
}

namespace {
class ScreenOverlay final : public ILoadingOverlay {
public:
    void Open(int screen) override { LoadingScreen::Open(screen); }
    bool IsShown() const override { return LoadingScreen::IsShown(); }
    void SetProgress(float progress) override {
        // Progress sent before Awake or after OnDisable finds no instance and is dropped.
        if (LoadingScreen* shown = LoadingScreen::Instance.Get()) shown->Progress = progress;
    }
    Engine::Task Close() override { return LoadingScreen::Close(); }
};
} // namespace

ILoadingOverlay& LoadingScreen::Overlay() {
    static ScreenOverlay overlay;
    return overlay;
}

void LoadingScreen::Awake() {
    Instance = this;
    Progress = 0;
}

void LoadingScreen::Start() {
    for (std::size_t i = 0; i < Screens.size(); ++i)
        if (Engine::GameObject* screen = Screens[i].Get()) screen->SetActive(static_cast<int>(i) == NextScreenToShow);
    // Back to 0, so a later Open without a number shows the plain screen.
    NextScreenToShow = 0;
}

void LoadingScreen::Update() {
    // One full bar per second of real frames, however long the frames are.
    if (Engine::Image* bar = LoadingBar.Get()) {
        const float step = Engine::Time::UnscaledDeltaTime();
        const float target = std::clamp(Progress, 0.0f, 1.0f);
        if (bar->FillAmount < target)
            bar->FillAmount = std::min(target, bar->FillAmount + step);
        else
            bar->FillAmount = std::max(target, bar->FillAmount - step);
    }
}

void LoadingScreen::OnDisable() {
    // Cleared only if it is still this one, so an old overlay can't wipe out a newer one's entry.
    if (Instance.Get() == this) Instance = {};
}
} // namespace Pups
