#pragma once

#include "online/Records.h"

#include "platform/core/Async.h"
#include "platform/http/HttpClient.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class SettingsStore;
}

namespace Pups {
class VandrelAuth;

/// The game's client of the backend. Every POST only queues a request; the
/// sign-in component's tick drains the queue with TickSend, one action at a
/// time, until the server accepts each.
class VandrelApi {
public:
    struct Settings {
        /// Ends in "api/"; endpoint paths are appended unchanged.
        std::string BaseAddress;
        std::string ProductName;
        std::string ProductVersion;
        long ConnectTimeoutMs = 10000;
        long TotalTimeoutMs = 30000;
        /// The first wait before an action is sent again; each failure in a
        /// row doubles it, up to MaxRetryDelayMs (unscaled engine seconds
        /// while an engine runs, so headless runs wait the same every time).
        int RetryDelayMs = 100;
        int MaxRetryDelayMs = 30000;
        /// The store of "api_background"; the shared one when null.
        Engine::SettingsStore* Store = nullptr;
        /// Actions the server ended with 404 or 405 are kept under
        /// "api_dead_letters" (a wrong base address answers every action so);
        /// beyond this many the oldest goes, with a warning.
        std::size_t DeadLetterLimit = 200;
    };

    /// The build's settings (product name and version of the device layer),
    /// with the base address taken from the PUPS_BACKEND_URL environment
    /// variable when it is set.
    static Settings DefaultSettings();

    /// Takes the place of PUPS_BACKEND_URL in DefaultSettings (the game's
    /// --backend); empty gives it back. Set before Singleton is first used.
    static void SetBaseAddressOverride(std::string address);

    /// The process-wide instance, created on first use with DefaultSettings.
    static VandrelApi& Singleton();
    /// Makes `instance` what Singleton returns (null goes back to the
    /// process-wide one); for tools and tests that run their own client.
    static void UseInstance(VandrelApi* instance);

    /// Loads the stored queue. A stored queue that cannot be read is kept under
    /// a backup key (logged) and the client starts with an empty one.
    explicit VandrelApi(Settings settings);
    VandrelApi(const VandrelApi&) = delete;
    VandrelApi& operator=(const VandrelApi&) = delete;

    /// Supplies the player identifiers of every body; set by the sign-in component.
    const VandrelAuth* Auth = nullptr;
    /// "S" and the tick count of the session's start; empty before the first action.
    std::string Session;
    std::int32_t SessionCounter = 0;

    /// True unless the server answers a success status with a body other than "OK".
    Engine::Async<bool> CheckVersion();

    void UpdatePlayerInfo();
    void SelectStarter(std::int32_t ServerStarterIndex);
    void RequestUnlockPuppy(std::int32_t PuppyServerIndex, std::int32_t UnlockState, std::int32_t PaidApple);
    void SendGameResult(const GameResultHistory& history);
    /// Queues the deletion of the player, then starts a new session.
    void DestroyPlayer();

    /// Drains the queue; ends at once while another drain runs. A queue that
    /// could not be stored before is stored again first.
    Engine::Async<void> TickSend();

    void StartNewSession();
    void RegisterBackground(VDPendingAction action);
    std::string SerializeData(BaseRequest& request) const;

    /// The actions not yet accepted, in sending order (the one being sent first).
    std::vector<VDPendingAction> PendingActions() const;
    bool IsSending() const { return isSending; }
    /// The last request got no answer at all (no connection, time-out).
    bool BackendUnreachable() const { return unreachable; }
    const Settings& GetSettings() const { return settings; }

private:
    struct Drain;

    void Queue(const std::string& url, BaseRequest& body);
    /// False (logged unless `quiet`) when the store could not commit the
    /// queue; the queue stays in memory and the next tick stores it again.
    bool StoreQueue(bool quiet = false);
    void KeepDeadLetter(const VDPendingAction& action, int status);
    void NextAction(const std::shared_ptr<Drain>& drain);
    void SendAttempt(const std::shared_ptr<Drain>& drain);
    void EndDrain(const std::shared_ptr<Drain>& drain, const std::string& error);
    void RetryLater(const std::shared_ptr<Drain>& drain);
    /// A request that got no answer: the first of an outage is told, once.
    void NoteUnreachable(const std::string& error);
    /// A request that got an answer, whatever its status.
    void NoteAnswered();
    Engine::SettingsStore& Store() const;

    Settings settings;
    Engine::HttpClient client;
    mutable std::mutex queueMutex;
    std::deque<VDPendingAction> BackgroundActions;
    // Taken out of the queue for sending; stays first in the stored queue
    // until the server has accepted it.
    std::optional<VDPendingAction> inFlight;
    bool isSending = false;
    std::atomic<bool> queueUnstored = false;
    // Both only touched on the main thread, in the requests' continuations.
    bool unreachable = false;
    int retryDelayMs = 0;
    // Continuations hold it weakly: work that finishes after this client is
    // gone (a test's, or one cancelled at exit) finds it expired and stops.
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
};
} // namespace Pups
