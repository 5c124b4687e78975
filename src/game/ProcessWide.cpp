#include "game/ProcessWide.h"

#include "game/CharactersDatabase.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/services/GameServices.h"

namespace Pups {
ProcessWideOptions& ProcessWideOptions::Next() {
    static ProcessWideOptions options;
    return options;
}

namespace {
/// The desktop account the sign-in talks to; it lives as long as the sign-in.
class DesktopServicesKeeper : public Engine::Component {
public:
    explicit DesktopServicesKeeper(Engine::SettingsStore* store) : services(store) {}
    Engine::DesktopGameServices services;
};
} // namespace

void EnsureProcessWideComponents(Engine::Scene& scene) {
    const ProcessWideOptions& options = ProcessWideOptions::Next();
    if (!GameManager::Singleton) {
        Engine::GameObject* manager = scene.CreateObject("GameManager");
        auto* made = manager->AddComponent<GameManager>(
            options.Roster ? options.Roster : IllustratedCharactersDatabase(), options.Store);
        // Now rather than when the scene's build ends, so the scene's own
        // builder can read the profile.
        made->Initialize();
        Engine::DontDestroyOnLoad(manager);
    }
    if (!VandrelAuth::Instance) {
        Engine::GameObject* signIn = scene.CreateObject("VandrelAuth");
        VandrelAuth::Options auth = options.Auth;
        if (!auth.Services) auth.Services = &signIn->AddComponent<DesktopServicesKeeper>(options.Store)->services;
        signIn->AddComponent<VandrelAuth>(std::move(auth));
        Engine::DontDestroyOnLoad(signIn);
    }
}

void InstallProcessWideStep() { Engine::SceneManager::SetSceneOpening(EnsureProcessWideComponents); }
} // namespace Pups
