/*
 * Runs the game's online client against a real backend inside one test process. LocalBackend
 * serves from a store in a given folder, and Client signs in and sends to its base address.
 * Replies come back through the main thread's dispatcher, so a test has to wait with PumpUntil or
 * Await; a plain blocking wait would leave them undelivered. Client installs its api as the shared
 * instance, so clients should live one after another, not side by side.
 */
#pragma once

#include "BackendServer.h"
#include "BackendStore.h"

#include "game/GameManager.h"
#include "online/VandrelApi.h"
#include "online/VandrelAuth.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/services/GameServices.h"
#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace OnlineTest {
// The process id keeps parallel test runs apart and the counter keeps calls within one run apart.
// An earlier process may have had the same id, so leftovers are removed first.
inline std::filesystem::path FreshFolder(const std::string& name) {
    static int counter = 0;
    auto folder = std::filesystem::temp_directory_path() /
                  ("pups-online-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

/// Runs the main thread's dispatcher until the condition holds; false after
/// `limit` (a guard against a hang, not a measurement).
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the clock, so one that already holds succeeds even with a
    // limit of zero. The thread sleeps only when the dispatcher had nothing to run.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (Engine::MainThread::Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// True means finished, not succeeded; the caller still has to ask Failed().
template <class T> bool Await(const Engine::Async<T>& async) {
    return PumpUntil([&] { return async.IsDone(); });
}

/// The real backend on a free loopback port, its request log kept for checks.
class LocalBackend {
public:
    /// `port` 0 takes a free one.
    explicit LocalBackend(const std::filesystem::path& folder, std::string minVersion = {}, int port = 0)
        : store((folder / "backend.sqlite").string()) {
        Pups::Backend::ServerOptions options;
        options.Port = port;
        options.MinVersion = std::move(minVersion);
        // Lines may arrive from the server's own threads while a test reads them, hence the lock
        // here and the copy returned by Requests.
        options.Log = [this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        };
        server = std::make_unique<Pups::Backend::BackendServer>(store, options);
        // A failed start does not throw here; tests see it through Started().
        started = server->Start();
    }
    // Members go in reverse order, so lines and mutex would be destroyed before the server.
    // Stopping it first keeps the log callback from using them afterwards.
    ~LocalBackend() { server->Stop(); }

    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(server->Port()) + "/api/"; }
    int Port() const { return server->Port(); }
    bool Started() const { return started; }
    void SetFaults(const Pups::Backend::FaultPlan& faults) { server->SetFaults(faults); }
    nlohmann::json Show(const std::string& player) { return store.Show(player); }
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex);
        return lines;
    }

private:
    Pups::Backend::BackendStore store;
    std::unique_ptr<Pups::Backend::BackendServer> server;
    bool started = false;
    std::mutex mutex;
    std::vector<std::string> lines;
};

/// A client as the game builds it: profile, backend client and sign-in,
/// on a settings store of its own.
class Client {
public:
    /// With `withServices` the sign-in uses desktop game services reading
    /// their account from this client's store.
    Client(const std::filesystem::path& folder, const std::string& baseAddress, bool withServices = false,
           const std::string& deviceId = "device-test")
        : store(folder / "settings.db") {
        if (withServices) services = std::make_unique<Engine::DesktopGameServices>(&store);
        // The constructing thread becomes the main one, so the same thread should do the pumping.
        Engine::MainThread::MarkCurrentAsMain();
        manager = std::make_unique<Pups::GameManager>(nullptr, &store);
        manager->Initialize();
        Pups::VandrelApi::Settings settings = Pups::VandrelApi::DefaultSettings();
        settings.BaseAddress = baseAddress;
        settings.Store = &store;
        settings.ConnectTimeoutMs = 2000;
        // Well under PumpUntil's 20 seconds, so one request that times out ends before the wait
        // gives up.
        settings.TotalTimeoutMs = 5000;
        api = std::make_unique<Pups::VandrelApi>(settings);
        Pups::VandrelApi::UseInstance(api.get());
        Pups::VandrelAuth::Options options;
        options.DeviceId = deviceId;
        options.Api = api.get();
        options.Services = services.get();
        auth = std::make_unique<Pups::VandrelAuth>(options);
        auth->Initialize(false);
    }
    // The wait's result is ignored: after 20 seconds teardown goes on regardless.
    ~Client() {
        // Nothing of this client may still be running when it goes.
        PumpUntil([this] { return !api->IsSending(); });
        Engine::MainThread::Drain();
        // Sign-in holds a pointer to the api, so it goes first; the shared instance is cleared
        // before the api it points to is deleted.
        auth.reset();
        Pups::VandrelApi::UseInstance(nullptr);
        api.reset();
        manager.reset();
    }

    // One send pass; false if it failed or did not finish in time.
    bool Drain() {
        auto done = api->TickSend();
        return Await(done) && !done.Failed();
    }

    // Declared first so that it is destroyed last: the services, manager and api all hold its
    // address.
    Engine::SettingsStore store;
    std::unique_ptr<Engine::DesktopGameServices> services;
    std::unique_ptr<Pups::GameManager> manager;
    std::unique_ptr<Pups::VandrelApi> api;
    std::unique_ptr<Pups::VandrelAuth> auth;
};

// Counts lines, not occurrences: a line holding the text twice adds one.
inline std::size_t CountContaining(const std::vector<std::string>& lines, const std::string& text) {
    std::size_t count = 0;
    for (const auto& line : lines) count += line.find(text) != std::string::npos;
    return count;
}

// The start and end stamps stay five minutes apart whatever gameTime is.
inline Pups::GameResultHistory Result(int gameTime, int state = 1) {
    Pups::GameResultHistory history;
    history.LevelSeed = "777";
    history.PuppyId = 1;
    history.GameState = state;
    history.Apple = 2;
    history.GameTime = gameTime;
    history.GameStartsAt = "2026-01-01 10:00:00";
    history.GameEndsAt = "2026-01-01 10:05:00";
    history.GainedExp = 40;
    return history;
}
} // namespace OnlineTest
