#pragma once

#include "platform/core/Async.h"

#include <string>

namespace Pups {
/// A platform account the player signs in with.
class IAuthPlatform {
public:
    virtual ~IAuthPlatform() = default;
    virtual std::string PlayerId() const = 0;
    virtual std::string PlayerName() const = 0;
    virtual std::string PlayerEmail() const = 0;
    virtual std::string AvatarUrl() const = 0;
    virtual bool IsAuth() const = 0;
    virtual void Init() = 0;
    virtual Engine::Async<bool> Login() = 0;
    /// The class name the sign-in log lines use.
    virtual std::string ClassName() const = 0;
};
} // namespace Pups
