/*
 * Signs the player in through the game services and caches the identity that VandrelAuth reads
 * afterwards. Init configures and activates the services; Login polls for that in WaitForInit, and
 * Authenticate then makes the sign-in call and fills the cached fields on success. Both
 * asynchronous steps watch lifetime weakly, so a result arriving after destruction becomes false
 * without touching the members.
 */
#include "online/VandrelAuthAndroid.h"

#include "platform/core/Log.h"
#include "platform/services/GameServices.h"

#include <chrono>
#include <thread>

namespace Pups {
VandrelAuthAndroid::VandrelAuthAndroid(Engine::IGameServices& services) : services(services) {}

bool VandrelAuthAndroid::IsAuth() const { return services.IsAuthenticated(); }

void VandrelAuthAndroid::Init() {
    if (IsInitialized) return;
    Engine::GameServicesConfig config;
    config.EnableSavedGames = true;
    config.RequestEmail = true;
    services.Initialize(config);
    services.SetDebugLogging(true);
    services.Activate();
    // Set last, because WaitForInit takes it as leave to authenticate.
    IsInitialized = true;
}

Engine::Async<bool> VandrelAuthAndroid::Login() {
    Engine::Async<bool> result;
    WaitForInit(result, 10);
    return result;
}

// Checks first and pauses after, so 10 pauses allow 11 checks; at 1000 ms each the refusal comes
// after about ten seconds.
void VandrelAuthAndroid::WaitForInit(Engine::Async<bool> result, int pausesLeft) {
    if (IsInitialized) {
        Authenticate(result);
        return;
    }
    if (pausesLeft == 0) {
        Engine::Log::Message(ClassName() + " login refused, not init!");
        result.SetResult(false);
        return;
    }
    // Copied to a local because the sleeping task may outlive this object.
    const int pause = InitWaitMs;
    Engine::RunAsync([pause] {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }).Finally([this, result, pausesLeft, alive = std::weak_ptr<int>(lifetime)] {
        // Must be tested before WaitForInit is called, as this may no longer exist.
        if (alive.expired())
            result.SetResult(false);
        else
            WaitForInit(result, pausesLeft - 1);
    });
}

void VandrelAuthAndroid::Authenticate(Engine::Async<bool> result) {
    Engine::Log::Message(ClassName() + " login .. ");
    services.Authenticate(true, [this, result, alive = std::weak_ptr<int>(lifetime)](Engine::SignInStatus status) {
        if (alive.expired()) {
            result.SetResult(false);
            return;
        }
        if (status != Engine::SignInStatus::Success) {
            avatarUrl.clear();
            playerId.clear();
            Engine::Log::Message(ClassName() + " login failed!");
            result.SetResult(false);
            return;
        }
        playerId = services.UserId();
        playerName = services.UserName();
        Engine::Log::Message(ClassName() + " login ret True PLAYER ID=" + playerId + "   PLAYER NAME=" + playerName);
        playerEmail = services.Email();
        avatarUrl = services.AvatarUrl();
        result.SetResult(true);
    });
}
} // namespace Pups
