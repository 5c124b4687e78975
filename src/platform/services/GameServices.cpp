/*
 * Stands in for a game-services account on the desktop, with an identity taken from the
 * environment or the settings store. Initialize reads the account, Authenticate decides the
 * sign-in from it and reports through the main thread's queue, and Activate makes the object the
 * one that ActiveGameServices returns. Initialize has to come first, or signing in ends in
 * InternalError.
 */
#include "platform/services/GameServices.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"

#include <cstdlib>

namespace Engine {
namespace {
// Not owned; the destructor of the active provider clears it.
IGameServices* active = nullptr;

std::string Setting(SettingsStore& store, const char* variable, const char* key) {
    // A variable that is set but empty counts as unset, so the store's key is used.
    if (const char* value = std::getenv(variable); value && *value) return value;
    return store.GetString(key);
}
} // namespace

std::string_view ToString(SignInStatus status) {
    switch (status) {
    case SignInStatus::Success: return "Success";
    case SignInStatus::Canceled: return "Canceled";
    case SignInStatus::NetworkError: return "NetworkError";
    case SignInStatus::InternalError: return "InternalError";
    }
    // Reached only by a value outside the enumeration.
    return "Unknown";
}

IGameServices* ActiveGameServices() { return active; }

DesktopGameServices::DesktopGameServices(SettingsStore* store) : store(store) {}

DesktopGameServices::~DesktopGameServices() {
    // Leaderboard code asks ActiveGameServices later; it must not find a dead provider.
    if (active == this) active = nullptr;
}

void DesktopGameServices::Initialize(const GameServicesConfig& value) {
    config = value;
    SettingsStore& settings = store ? *store : SettingsStore::Shared();
    id = Setting(settings, "PUPS_SERVICES_ID", "Services.Id");
    name = Setting(settings, "PUPS_SERVICES_NAME", "Services.Name");
    email = Setting(settings, "PUPS_SERVICES_EMAIL", "Services.Email");
    avatar = Setting(settings, "PUPS_SERVICES_AVATAR", "Services.Avatar");
    const char* refuseVariable = std::getenv("PUPS_SERVICES_REFUSE");
    // Either source can refuse; a variable other than "1" does not overrule the key.
    refuse = (refuseVariable && std::string(refuseVariable) == "1") || settings.GetInt("Services.Refuse", 0) == 1;
    initialized = true;
    if (debugLogging) Log::Message("Desktop game services ready, account " + (id.empty() ? std::string("none") : id));
}

void DesktopGameServices::Activate() { active = this; }

void DesktopGameServices::Authenticate(bool allowPrompt, std::function<void(SignInStatus)> done) {
    SignInStatus status = SignInStatus::Success;
    if (!initialized)
        status = SignInStatus::InternalError;
    else if (!authenticated) {
        // The desktop "prompt" is the configured answer; a refusal stands for a
        // player who dismissed it.
        if (allowPrompt && promptsShown == 0) ++promptsShown;
        // The result does not depend on `allowPrompt`, which only affects the prompt count. A
        // refused attempt leaves `authenticated` false, so a later call decides afresh.
        if (refuse || id.empty())
            status = SignInStatus::Canceled;
        else
            authenticated = true;
    }
    if (debugLogging) Log::Message("Desktop game services sign-in: " + std::string(ToString(status)));
    MainThread::Post([done = std::move(done), status] { done(status); });
}
} // namespace Engine
