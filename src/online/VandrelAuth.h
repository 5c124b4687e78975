#pragma once

#include "online/IAuthPlatform.h"
#include "online/Records.h"

#include "platform/core/Async.h"
#include "platform/core/Component.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Engine {
class IGameServices;
}

namespace Pups {
class VandrelApi;

/// The process-wide sign-in component: the player's identifiers for every
/// backend request, the push of the profile after sign-in, and the
/// once-a-second tick that drains the backend queue.
class VandrelAuth : public Engine::Component {
public:
    static VandrelAuth* Instance;

    struct Options {
        /// The player's identity towards the backend; the device's unique
        /// identifier when empty.
        std::string DeviceId;
        /// The backend client; VandrelApi::Singleton when null.
        VandrelApi* Api = nullptr;
        /// The game services the platform signs in with; none when null.
        Engine::IGameServices* Services = nullptr;
        /// Whether the device has any network; the device's reachability when empty.
        std::function<bool()> IsReachable;
    };

    explicit VandrelAuth(Options options);
    ~VandrelAuth() override;

    static const Engine::MessageTable& Messages();

    VDAPIPlayers RemotePlayer;
    std::unique_ptr<IAuthPlatform> Platform;

    std::optional<std::string> PlayerId() const { return RemotePlayer.PlayerId; }
    std::optional<std::string> GoogleId() const { return RemotePlayer.GoogleId; }
    std::optional<std::string> AppleId() const { return RemotePlayer.AppleId; }

    Engine::Async<void> Login();
    /// True when the client may go on; a failed check counts as passed.
    Engine::Async<bool> CheckVersion();
    Engine::Async<void> ReadMyData();
    void DestroyData();
    /// One drain of the backend queue when online, then the next tick in a second.
    void TickBackground();

    /// What creation does; false, doing nothing, when another instance is in
    /// charge. Awake calls it; code outside a scene may call it directly, and
    /// then drives the ticks itself.
    bool Initialize(bool scheduleTicks = true);

    VandrelApi& Api() const;

protected:
    void Awake() override;

private:
    VDAPIPlayers NewRemotePlayer(bool withApples) const;

    Options options;
};
} // namespace Pups
