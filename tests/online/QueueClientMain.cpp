// A game client in a process of its own, so tests can kill it in the middle of
// a drain: queues labelled game results (printing each label once it is
// stored), drains the queue, queues more while draining, and prints "drained"
// when nothing is left. With --clock (seconds since 1970) its engine's clock
// starts there and stands nearly still, as two game runs given one --clock.
#include "game/GameManager.h"
#include "online/VandrelApi.h"
#include "online/VandrelAuth.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/store/SettingsStore.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using namespace Pups;

namespace {
void Queue(VandrelApi& api, int label) {
    GameResultHistory history;
    history.LevelSeed = "42";
    history.PuppyId = 1;
    history.GameState = 1;
    history.Apple = 1;
    history.GameTime = label;
    api.SendGameResult(history);
    std::printf("queued %d\n", label);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    std::string folder, url;
    int labelBase = 1, before = 0, during = 0;
    long long clock = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--folder")
            folder = value;
        else if (option == "--url")
            url = value;
        else if (option == "--label-base")
            labelBase = std::atoi(value.c_str());
        else if (option == "--queue")
            before = std::atoi(value.c_str());
        else if (option == "--queue-during")
            during = std::atoi(value.c_str());
        else if (option == "--clock")
            clock = std::atoll(value.c_str());
    }
    if (folder.empty() || url.empty()) {
        std::fprintf(stderr,
                     "usage: pups-queue-client --folder DIR --url BASE [--label-base N] [--queue N] [--queue-during N] "
                     "[--clock SECONDS]\n");
        return 2;
    }
    Engine::Log::SetStderrEnabled(false);
    Engine::MainThread::MarkCurrentAsMain();
    std::unique_ptr<Engine::Runtime> runtime;
    if (clock >= 0) {
        runtime = std::make_unique<Engine::Runtime>();
        runtime->StartClockAt(std::chrono::system_clock::time_point(std::chrono::seconds(clock)));
    }
    // Frames of a millisecond, or the bare dispatcher without an engine.
    const auto turn = [&runtime] {
        if (!runtime) return Engine::MainThread::Drain();
        runtime->RunFrame(0.001f);
        return 1;
    };
    Engine::SettingsStore store(std::filesystem::path(folder) / "settings.db");
    GameManager manager(nullptr, &store);
    manager.Initialize();
    VandrelApi::Settings settings = VandrelApi::DefaultSettings();
    settings.BaseAddress = url;
    settings.Store = &store;
    VandrelApi api(settings);
    VandrelApi::UseInstance(&api);
    VandrelAuth::Options options;
    options.DeviceId = "device-killed";
    options.Api = &api;
    VandrelAuth auth(options);
    auth.Initialize(false);

    int label = labelBase;
    for (int i = 0; i < before; ++i) Queue(api, label++);

    auto lastQueued = std::chrono::steady_clock::now();
    for (;;) {
        auto drain = api.TickSend();
        while (!drain.IsDone()) {
            if (during > 0 && std::chrono::steady_clock::now() - lastQueued > std::chrono::milliseconds(30)) {
                Queue(api, label++);
                --during;
                lastQueued = std::chrono::steady_clock::now();
            }
            if (turn() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (drain.Failed()) return 1;
        if (during == 0 && api.PendingActions().empty()) break;
    }
    std::printf("drained\n");
    std::fflush(stdout);
    return 0;
}
