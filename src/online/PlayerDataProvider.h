#pragma once

#include "online/Records.h"

#include <cstdint>
#include <map>
#include <string>

namespace Pups {
/// The profile stored on this device, as the backend client sends it.
struct PlayerProfileData {
    std::string Name;
    std::string Email;
    std::string AvatarUrl;
    /// Red apples.
    std::int32_t Apple = 0;
    std::int32_t GoldenApple = 0;
    /// Keyed by the puppy's server index.
    std::map<std::int32_t, VDPuppyLink> Puppies;
};

/// Where the backend client and the sign-in read the player's profile. The
/// profile lives above this library, so it registers itself here; with none
/// registered, requests go out without the player's data.
class IPlayerDataProvider {
public:
    virtual ~IPlayerDataProvider() = default;
    virtual PlayerProfileData PlayerData() const = 0;
    /// Writes the profile back to its store (the sign-in does after pushing it).
    virtual void SavePlayerData() = 0;

    static IPlayerDataProvider* Registered() { return registered; }
    /// Null withdraws the one registered.
    static void Register(IPlayerDataProvider* provider) { registered = provider; }

private:
    inline static IPlayerDataProvider* registered = nullptr;
};
} // namespace Pups
