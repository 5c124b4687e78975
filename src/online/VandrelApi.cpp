/*
 * Keeps a stored first-in, first-out queue of JSON requests and posts them one at a time. A
 * request method freezes its body as text, numbers it within the session and stores the whole
 * queue; only TickSend starts sending. It moves the front action into inFlight, and the response
 * either drops that action and takes the next, or posts the same one again after a growing wait.
 * Queue and inFlight need queueMutex, which is not recursive and must be free before StoreQueue,
 * PendingActions or SendAttempt is called. inFlight is stored too, so the next start sends it
 * again.
 */
#include "online/VandrelApi.h"

#include "online/DamagedSetting.h"
#include "online/PlayerDataProvider.h"
#include "online/VandrelAuth.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/store/SettingsStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>

#ifndef PUPS_BACKEND_URL
#define PUPS_BACKEND_URL "http://127.0.0.1:8642/api/"
#endif

namespace Pups {
namespace {
// Both keys name data already in players' stores; under a changed key, actions queued earlier
// would no longer be found.
const char* const QUEUE_KEY = "api_background";
const char* const DEAD_LETTER_KEY = "api_dead_letters";
const std::string PREFIX = "[VandrelAPI] ";

void Message(const std::string& text) { Engine::Log::Message(PREFIX + text); }
void Warning(const std::string& text) { Engine::Log::Warning(PREFIX + text); }
void Error(const std::string& text) { Engine::Log::Error(PREFIX + text); }

DateTime Now() { return DateTime::FromSystem(Engine::Time::UtcNow()); }

// The backend drops a packet whose id it has seen, and the time alone does not
// tell runs apart: two runs may start at the same given clock, from copies of
// one profile folder (one device id). So a session is named by its start and
// by 64 random bits.
std::string NewSessionName() {
    // One draw fills the high 32 bits and the second the low 32.
    std::random_device entropy;
    const std::uint64_t noise = (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
    // Sixteen hex digits and the terminating zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(noise));
    return "S" + std::to_string(Now().Ticks) + "-" + hex;
}
} // namespace

// State of one TickSend run. Each continuation holds it by shared pointer, so the result can still
// be completed after TickSend has returned.
struct VandrelApi::Drain {
    Engine::Async<void> Done;
};

void BaseRequest::AttachData(const VandrelAuth& auth, const PlayerProfileData& player) {
    PlayerId = auth.PlayerId();
    GoogleId = auth.GoogleId();
    AppleId = auth.AppleId();
    Name = player.Name;
    Email = player.Email;
    AvatarUrl = player.AvatarUrl;
    Roster = WriteRoster(player.Puppies);
}

namespace {
// A local static is built at the first call, so the override can be set even during static
// initialisation.
std::string& BaseAddressOverride() {
    static std::string address;
    return address;
}
} // namespace

void VandrelApi::SetBaseAddressOverride(std::string address) { BaseAddressOverride() = std::move(address); }

VandrelApi::Settings VandrelApi::DefaultSettings() {
    Settings defaults;
    // The quoted name is the environment variable, not the macro of the same name. The order is
    // override, then variable, then macro; a variable that is set but empty counts as not set.
    const char* address = std::getenv("PUPS_BACKEND_URL");
    if (!BaseAddressOverride().empty())
        defaults.BaseAddress = BaseAddressOverride();
    else
        defaults.BaseAddress = address && *address ? address : PUPS_BACKEND_URL;
    defaults.ProductName = Engine::Device::ProductName();
    defaults.ProductVersion = Engine::Device::Version();
    return defaults;
}

namespace {
VandrelApi* chosenInstance = nullptr;
}

// While an instance is chosen, the process-wide client is not built here, so its stored queue is
// not read either.
VandrelApi& VandrelApi::Singleton() {
    if (chosenInstance) return *chosenInstance;
    static VandrelApi instance(DefaultSettings());
    return instance;
}

// The pointer is not owned: pass null before the chosen instance is destroyed, or Singleton
// returns a dangling reference.
void VandrelApi::UseInstance(VandrelApi* instance) { chosenInstance = instance; }

namespace {
std::string HostOf(const std::string& address) {
    const auto scheme = address.find("://");
    const auto start = scheme == std::string::npos ? 0 : scheme + 3;
    // An IPv6 literal keeps its brackets; its colons are not the port's.
    const auto end =
        address.compare(start, 1, "[") == 0 ? address.find(']', start) + 1 : address.find_first_of(":/", start);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
} // namespace

// The parameter hides the member and has been moved from, so the body must read this->settings.
VandrelApi::VandrelApi(Settings settings) : settings(std::move(settings)) {
    retryDelayMs = this->settings.RetryDelayMs;
    client.SetDefaultHeader("GameName", this->settings.ProductName);
    client.SetDefaultHeader("GameVersion", this->settings.ProductVersion);
    client.SetTimeouts(std::chrono::milliseconds(this->settings.ConnectTimeoutMs),
                       std::chrono::milliseconds(this->settings.TotalTimeoutMs));
    // A backend on this machine is reachable even with no network at all.
    Engine::Device::SetReachabilityHost(HostOf(this->settings.BaseAddress));
    const std::string stored = Store().GetString(QUEUE_KEY);
    if (stored.empty()) {
        Message("Queue is empty");
        return;
    }
    try {
        const auto actions = ReadQueue(stored);
        // Loaded actions keep their old ids. Session stays empty, so the first new action opens a
        // session of its own.
        BackgroundActions.assign(actions.begin(), actions.end());
        Message("Loaded " + std::to_string(actions.size()) + " from the queue");
    } catch (const std::exception& e) {
        // Queued actions may be the only record of a purchase: keep the text.
        const std::string backup = KeepDamagedSetting(Store(), QUEUE_KEY, stored);
        Error("Stored queue cannot be read (" + std::string(e.what()) + "); kept under " + backup +
              ", starting with an empty queue");
        // Replaces the unreadable text, so the next start does not meet it again. This must follow
        // the backup above, since it overwrites the original.
        Store().SetStringNow(QUEUE_KEY, WriteQueue({}));
    }
}

Engine::SettingsStore& VandrelApi::Store() const {
    return settings.Store ? *settings.Store : Engine::SettingsStore::Shared();
}

// Returns a copy made under the lock. The action being sent comes first, which keeps the sending
// order when this list is stored and loaded again.
std::vector<VDPendingAction> VandrelApi::PendingActions() const {
    std::lock_guard lock(queueMutex);
    std::vector<VDPendingAction> all;
    if (inFlight) all.push_back(*inFlight);
    all.insert(all.end(), BackgroundActions.begin(), BackgroundActions.end());
    return all;
}

bool VandrelApi::StoreQueue(bool quiet) {
    const auto actions = PendingActions();
    if (Store().SetStringNow(QUEUE_KEY, WriteQueue(actions))) {
        // The exchange clears the flag and tells whether it was set, so the recovery is logged
        // once and ordinary stores stay silent.
        if (queueUnstored.exchange(false))
            Message("Queue stored again with " + std::to_string(actions.size()) + " actions");
        return true;
    }
    queueUnstored = true;
    if (!quiet)
        Error("Queue of " + std::to_string(actions.size()) +
              " actions kept in memory only: it could not be stored, and storing is tried again at every tick");
    return false;
}

// Adds the action to the dead letters but leaves the commit to the StoreQueue call that must
// follow.
void VandrelApi::KeepDeadLetter(const VDPendingAction& action, int status) {
    const std::string id = action.Id.value_or("");
    nlohmann::json letters = nlohmann::json::array();
    const std::string stored = Store().GetString(DEAD_LETTER_KEY);
    if (!stored.empty()) {
        try {
            letters = nlohmann::json::parse(stored);
            // Valid JSON of another kind, such as an object, is thrown into the same handler as
            // text that does not parse.
            if (!letters.is_array()) throw std::invalid_argument("not a JSON array");
        } catch (const std::exception& e) {
            const std::string backup = KeepDamagedSetting(Store(), DEAD_LETTER_KEY, stored);
            Error("Stored dead letters cannot be read (" + std::string(e.what()) + "); kept under " + backup);
            // After a failed array check, letters still holds the parsed value, so it has to be
            // made an array again before the append.
            letters = nlohmann::json::array();
        }
    }
    // The stored form of a queued action, so that one can be queued again by hand.
    letters.push_back({{"status", status},
                       {"ended_at", FormatIsoTime(Now())},
                       {"action", nlohmann::json::parse(WriteQueue({action})).at(0)}});
    // A loop, because the limit may be lower than when the list was stored: 5 old letters and a
    // new one under a limit of 3 drop the 3 oldest. A limit of 0 drops the new one too.
    while (letters.size() > settings.DeadLetterLimit) {
        Warning("Dead letter " + letters.front()["action"].value("Id", std::string()) + " dropped: only the last " +
                std::to_string(settings.DeadLetterLimit) + " are kept");
        letters.erase(letters.begin());
    }
    // Pending until the queue without the action is stored: both go in one commit.
    Store().SetString(DEAD_LETTER_KEY, letters.dump());
    Warning("Background action " + id + " to " + action.URL.value_or("") + " ended by status " +
            std::to_string(status) + " (is the base address " + settings.BaseAddress + " right?); kept under " +
            DEAD_LETTER_KEY + " with " + std::to_string(letters.size()) + " in all");
}

// Fills the player's fields of the request passed in, then writes it as text. Without Auth or a
// registered provider the error is logged and the body is still returned, lacking those fields.
std::string VandrelApi::SerializeData(BaseRequest& request) const {
    const IPlayerDataProvider* profile = IPlayerDataProvider::Registered();
    if (Auth && profile)
        request.AttachData(*Auth, profile->PlayerData());
    else
        Error("Request built without the player's data");
    return WriteBody(request);
}

void VandrelApi::StartNewSession() {
    // The name must be set before Queue runs: RegisterBackground opens a session when it finds
    // none, and would otherwise call back here without end.
    Session = NewSessionName();
    SessionCounter = 0;
    BaseRequest body;
    Queue("players/session", body);
}

void VandrelApi::RegisterBackground(VDPendingAction action) {
    // The session packet enters the queue ahead of the action that caused it. For the first action
    // of a run, the packet gets number 1 and the action number 2.
    if (Session.empty()) StartNewSession();
    SessionCounter += 1;
    // Replaces any id the caller has set. The id is stored with the action, so a repeat after a
    // restart still carries it.
    action.Id = Session + "\t" + std::to_string(SessionCounter);
    std::size_t length = 0;
    {
        // The block frees the mutex before StoreQueue, which locks it again through PendingActions
        // and would otherwise deadlock.
        std::lock_guard lock(queueMutex);
        BackgroundActions.push_back(std::move(action));
        length = BackgroundActions.size();
    }
    if (StoreQueue()) Message("Queue updated with " + std::to_string(length) + " actions");
}

// The body is written out now, so it carries the player's data as of this call, however late it is
// sent.
void VandrelApi::Queue(const std::string& url, BaseRequest& body) {
    VDPendingAction action;
    action.URL = url;
    action.CreatedAt = Now();
    action.Data = SerializeData(body);
    RegisterBackground(std::move(action));
}

void VandrelApi::UpdatePlayerInfo() {
    BaseRequest body;
    Queue("players/client/me", body);
}

// Uses the same body type as an unlock, with payment and state at zero; the endpoint is the one
// for plain player updates.
void VandrelApi::SelectStarter(std::int32_t ServerStarterIndex) {
    StarterRequest body;
    body.Starter = ServerStarterIndex;
    body.PaidApples = 0;
    body.UnlockState = 0;
    Queue("players/client/me", body);
}

void VandrelApi::RequestUnlockPuppy(std::int32_t PuppyServerIndex, std::int32_t UnlockState, std::int32_t PaidApple) {
    StarterRequest body;
    body.Starter = PuppyServerIndex;
    body.PaidApples = PaidApple;
    body.UnlockState = UnlockState;
    Queue("players/client/me/unlock", body);
}

void VandrelApi::SendGameResult(const GameResultHistory& history) {
    GameResultRequest body;
    body.History = history;
    Queue("players/client/me", body);
}

// Nothing is removed from the queue. Earlier actions still go first, then the deletion under the
// old session, then the packet that opens the new one.
void VandrelApi::DestroyPlayer() {
    BaseRequest body;
    Queue("players/client/me/delete", body);
    StartNewSession();
}

Engine::Async<bool> VandrelApi::CheckVersion() {
    Engine::Async<bool> result;
    const std::weak_ptr<int> alive = lifetime;
    client.Get(settings.BaseAddress + "players/client")
        .Then([this, alive, result](const Engine::HttpResponse& response) {
            // A check that cannot be made counts as passed: playing offline is normal.
            if (response.Failed()) {
                if (!alive.expired()) NoteUnreachable(response.Error);
                // Set even when the client is gone, so that whoever awaits the check is not left
                // waiting.
                result.SetResult(true);
                return;
            }
            if (!alive.expired()) NoteAnswered();
            if (!response.IsSuccessStatusCode()) {
                Warning("Version check failed: " + response.Reason);
                result.SetResult(true);
                return;
            }
            Message(response.Text);
            // The comparison is exact: "OK" followed by a line break would count as a failed
            // check.
            result.SetResult(response.Text == "OK");
        });
    return result;
}

Engine::Async<void> VandrelApi::TickSend() {
    Engine::Async<void> done;
    // The flag stays set through the waits between attempts, so a tick neither shortens a wait nor
    // posts the same action twice.
    if (isSending) {
        done.SetResult();
        return done;
    }
    isSending = true;
    // Quiet, because the failure that set the flag has been logged already and would otherwise be
    // repeated by later ticks.
    if (queueUnstored) StoreQueue(true);
    auto drain = std::make_shared<Drain>();
    drain->Done = done;
    std::size_t length = 0;
    {
        std::lock_guard lock(queueMutex);
        // inFlight counts too: a drain that stopped on an exception may have left an action there,
        // and NextAction takes it up before the queue.
        length = BackgroundActions.size() + (inFlight ? 1 : 0);
    }
    if (length == 0) {
        EndDrain(drain, {});
        return done;
    }
    Message("Background found " + std::to_string(length) + " actions");
    NextAction(drain);
    return done;
}

void VandrelApi::EndDrain(const std::shared_ptr<Drain>& drain, const std::string& error) {
    // Cleared before the result is completed, so a continuation that calls TickSend at once can
    // start a new drain.
    isSending = false;
    if (error.empty())
        drain->Done.SetResult();
    else
        drain->Done.SetFailed(error);
}

// Passes over actions that already carry a SentDate, then sends the first one without, or ends the
// drain when none is left. An exception ends the drain as failed, so isSending does not stay set.
void VandrelApi::NextAction(const std::shared_ptr<Drain>& drain) {
    try {
        for (;;) {
            {
                std::lock_guard lock(queueMutex);
                if (!inFlight) {
                    if (BackgroundActions.empty()) break;
                    inFlight = std::move(BackgroundActions.front());
                    BackgroundActions.pop_front();
                }
                if (!inFlight->SentDate) break;
                inFlight.reset();
            }
            Message("Background action is already sent ");
            // Stores the queue without the passed-over action, so that it is not loaded again.
            StoreQueue();
        }
        bool sending = false;
        {
            std::lock_guard lock(queueMutex);
            sending = inFlight.has_value();
        }
        if (sending)
            SendAttempt(drain);
        else
            EndDrain(drain, {});
    } catch (const std::exception& e) {
        Error(std::string("Background drain stopped: ") + e.what());
        EndDrain(drain, e.what());
    }
}

// Needs inFlight to be filled. The fields are copied under the lock and posted without it, so
// other actions can be queued meanwhile. Each repeat comes through here with the same PacketId, by
// which the backend knows a packet it has seen.
void VandrelApi::SendAttempt(const std::shared_ptr<Drain>& drain) {
    std::string url, body, packetId;
    {
        std::lock_guard lock(queueMutex);
        packetId = inFlight->Id.value_or("");
        url = settings.BaseAddress + inFlight->URL.value_or("");
        body = inFlight->Data.value_or("");
    }
    Message("Background sending " + packetId);

    const std::weak_ptr<int> alive = lifetime;
    // `endedBy` is the 404 or 405 that ended an action the server did not take.
    const auto accepted = [this, drain](const char* text, int endedBy) {
        // An answer that ends an action also ends the run of failures, so the next one starts from
        // the shortest wait.
        retryDelayMs = settings.RetryDelayMs;
        std::size_t pending = 0;
        std::optional<VDPendingAction> ended;
        {
            std::lock_guard lock(queueMutex);
            // Copied before SentDate is set: a dead letter marked as sent would be passed over by
            // NextAction if it were queued again.
            if (endedBy != 0) ended = *inFlight;
            inFlight->SentDate = Now();
            inFlight.reset();
            pending = BackgroundActions.size();
        }
        Message(text + std::to_string(pending) + " more actions");
        try {
            // Must come before StoreQueue, whose commit writes the letter and the shortened queue
            // together.
            if (ended) KeepDeadLetter(*ended, endedBy);
            StoreQueue();
        } catch (const std::exception& e) {
            Error(std::string("Background drain stopped: ") + e.what());
            EndDrain(drain, e.what());
            return;
        }
        NextAction(drain);
    };

    client.PostText(url, body, "application/json; charset=utf-8", {{"PacketId", packetId}})
        .Then([this, drain, alive, accepted](const Engine::HttpResponse& response) {
            // Comes first, since everything below uses the client.
            if (alive.expired()) return;
            if (response.Failed())
                NoteUnreachable(response.Error);
            else
                NoteAnswered();
            if (response.IsSuccessStatusCode())
                accepted("Background OK! Pending ", 0);
            else if (!response.Failed() && (response.StatusCode == 404 || response.StatusCode == 405))
                accepted("Background OK but not found. Pending ", response.StatusCode);
            else {
                // A 503 is retried without a line in the log. Other refusals, 400 and 500 alike,
                // are logged at each attempt; in all these cases the action stays in inFlight, so
                // later ones cannot overtake it.
                if (!response.Failed() && response.StatusCode != 503)
                    Message("Background server fails False " + response.Reason);
                RetryLater(drain);
            }
        });
}

// Logs only the change of state. Version checks and queued sends share the flag, so either can
// report an outage or its end.
void VandrelApi::NoteUnreachable(const std::string& error) {
    if (unreachable) return;
    unreachable = true;
    Warning("Backend " + settings.BaseAddress + " unreachable (" + error +
            "); queued actions wait and are sent again, at most every " +
            std::to_string(settings.MaxRetryDelayMs / 1000) + " s");
}

void VandrelApi::NoteAnswered() {
    if (!unreachable) return;
    unreachable = false;
    Message("Backend " + settings.BaseAddress + " answers again");
}

void VandrelApi::RetryLater(const std::shared_ptr<Drain>& drain) {
    const int delayMs = retryDelayMs;
    // With the defaults the waits run 100, 200, 400 and so on to 25600 ms, then stay at 30000. The
    // lower bound of 1 lets a first wait of 0 grow to 2, then 4. A maximum below the first wait is
    // ignored: 500 with a maximum of 100 stays at 500.
    retryDelayMs = std::min(std::max(1, retryDelayMs) * 2, std::max(settings.RetryDelayMs, settings.MaxRetryDelayMs));
    const std::weak_ptr<int> alive = lifetime;
    Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
    if (!runtime) {
        // Tools and tests without an engine wait on a worker thread.
        Engine::RunAsync([delayMs] {
            // The worker uses only its copy of the delay, so the client may be destroyed while it
            // sleeps; the continuation checks for that before sending.
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        }).Finally([this, drain, alive] {
            if (!alive.expired()) SendAttempt(drain);
        });
        return;
    }
    // Unscaled engine time: a paused game still sends, and a headless run of
    // fixed-length frames retries at the same frames every time.
    const double due = Engine::Time::UnscaledTime() + delayMs / 1000.0;
    // The id is known only once AddFrameBeginHook returns, yet the hook needs it to remove itself,
    // so both share this holder.
    auto hook = std::make_shared<Engine::Runtime::HookId>();
    *hook = runtime->AddFrameBeginHook([this, drain, alive, due, hook, runtime] {
        // The small tolerance keeps rounding in the summed frame times from delaying the retry by
        // a frame. When the client is gone, the hook does not wait for the due time and removes
        // itself at the next frame.
        if (!alive.expired() && Engine::Time::UnscaledTime() + 1e-9 < due) return;
        runtime->RemoveHook(*hook);
        if (!alive.expired()) SendAttempt(drain);
    });
}
} // namespace Pups
