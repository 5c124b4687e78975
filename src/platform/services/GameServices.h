#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Engine {
class SettingsStore;

enum class SignInStatus {
    Success,
    Canceled,
    NetworkError,
    InternalError,
};

std::string_view ToString(SignInStatus status);

struct GameServicesConfig {
    bool EnableSavedGames = false;
    bool RequestEmail = false;
};

/// The phone platform's game-services account, as far as the game uses it.
class IGameServices {
public:
    virtual ~IGameServices() = default;

    virtual void Initialize(const GameServicesConfig& config) = 0;
    virtual void SetDebugLogging(bool enabled) = 0;
    /// Makes this the provider the rest of the game (leaderboards) talks to.
    virtual void Activate() = 0;
    virtual bool IsInitialized() const = 0;

    /// Signs in, showing the sign-in prompt at most once per process when
    /// `allowPrompt` is set; `done` runs on the main thread.
    virtual void Authenticate(bool allowPrompt, std::function<void(SignInStatus)> done) = 0;
    virtual bool IsAuthenticated() const = 0;

    virtual std::string UserId() const = 0;
    virtual std::string UserName() const = 0;
    virtual std::string Email() const = 0;
    virtual std::string AvatarUrl() const = 0;
};

/// The provider made active last, or null.
IGameServices* ActiveGameServices();

/// A desktop stand-in for the account. The account is read at Initialize from
/// the environment (PUPS_SERVICES_ID, PUPS_SERVICES_NAME, PUPS_SERVICES_EMAIL,
/// PUPS_SERVICES_AVATAR) or else the settings store keys "Services.Id",
/// "Services.Name", "Services.Email", "Services.Avatar". Sign-in is refused
/// (Canceled, like a dismissed prompt) when PUPS_SERVICES_REFUSE is "1" or the
/// key "Services.Refuse" is 1, or when no account identifier is set.
class DesktopGameServices : public IGameServices {
public:
    /// `store` defaults to the shared settings store.
    explicit DesktopGameServices(SettingsStore* store = nullptr);
    /// Stops being the active provider.
    ~DesktopGameServices() override;

    void Initialize(const GameServicesConfig& config) override;
    void SetDebugLogging(bool enabled) override { debugLogging = enabled; }
    void Activate() override;
    bool IsInitialized() const override { return initialized; }

    void Authenticate(bool allowPrompt, std::function<void(SignInStatus)> done) override;
    bool IsAuthenticated() const override { return authenticated; }

    std::string UserId() const override { return authenticated ? id : std::string(); }
    std::string UserName() const override { return authenticated ? name : std::string(); }
    std::string Email() const override { return authenticated && config.RequestEmail ? email : std::string(); }
    std::string AvatarUrl() const override { return authenticated ? avatar : std::string(); }

    /// How many sign-in prompts were shown (at most one).
    int PromptsShown() const { return promptsShown; }

private:
    SettingsStore* store;
    GameServicesConfig config;
    bool initialized = false;
    bool debugLogging = false;
    bool authenticated = false;
    bool refuse = false;
    int promptsShown = 0;
    std::string id, name, email, avatar;
};
} // namespace Engine
