#pragma once

#include "online/IAuthPlatform.h"

#include <memory>

namespace Engine {
class IGameServices;
}

namespace Pups {
/// Sign-in over the platform's game services.
class VandrelAuthAndroid : public IAuthPlatform {
public:
    /// `services` must outlive this object.
    explicit VandrelAuthAndroid(Engine::IGameServices& services);

    std::string PlayerId() const override { return playerId; }
    std::string PlayerName() const override { return playerName; }
    std::string PlayerEmail() const override { return playerEmail; }
    std::string AvatarUrl() const override { return avatarUrl; }
    bool IsAuth() const override;
    void Init() override;
    /// Waits up to ten seconds for Init, then signs in with at most one prompt.
    Engine::Async<bool> Login() override;
    std::string ClassName() const override { return "VandrelAuthAndroid"; }

    bool IsInitialized = false;
    /// Pause between the checks for Init; a second on a phone, shorter in tests.
    int InitWaitMs = 1000;

private:
    void WaitForInit(Engine::Async<bool> result, int pausesLeft);
    void Authenticate(Engine::Async<bool> result);

    Engine::IGameServices& services;
    std::string playerId, playerName, playerEmail, avatarUrl;
    // Held weakly by the waits and the sign-in callback, which may end after this object.
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
};
} // namespace Pups
