// Dungeon Pups on the desktop: a window (or an offscreen picture), the frame
// loop, and the scene named on the command line.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "GameOptions.h"
#include "GameScenes.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/input/GameInput.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/picture/PictureSystem.h"
#include "platform/picture/Window.h"
#include "platform/store/DataFolder.h"
#include "platform/store/SettingsStore.h"

namespace {

// The window keeps its placement in the game's settings store.
class StoredWindowSettings : public Engine::WindowSettingsStore {
public:
    std::optional<int> GetInt(const std::string& key) override {
        auto& s = Engine::SettingsStore::Shared();
        if (!s.HasKey(key)) return std::nullopt;
        return s.GetInt(key);
    }
    void SetInt(const std::string& key, int value) override { Engine::SettingsStore::Shared().SetInt(key, value); }
    void Flush() override { Engine::SettingsStore::Shared().Flush(); }
};

bool SceneIsRegistered(const std::string& name) {
    for (int i = 0; i < Engine::SceneManager::SceneCountInBuildSettings(); ++i)
        if (Engine::SceneManager::SceneNameAt(i) == name) return true;
    return false;
}

constexpr float HEADLESS_FRAME_SECONDS = 1.0f / 60.0f;
constexpr double SOFTWARE_FRAME_SECONDS = 1.0 / 60.0;

}  // namespace

int main(int argc, char** argv) {
    Pups::OptionTable table;
    Pups::RegisterGameOptions(table);
    std::vector<std::string> args(argv + 1, argv + argc);
    for (auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(table.Usage("dungeon-pups").c_str(), stdout);
            return 0;
        }
    Pups::GameOptions options;
    std::string error;
    if (!table.Parse(args, options, error)) {
        std::fprintf(stderr, "dungeon-pups: %s\n\n%s", error.c_str(), table.Usage("dungeon-pups").c_str());
        return 2;
    }

    Engine::Runtime runtime;
    runtime.SetHeadless(options.Headless);
    uint32_t seed = options.Seed ? *options.Seed
                                 : uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
    Engine::Random::InitState(seed);
    Pups::RegisterGameScenes(options);
    if (!SceneIsRegistered(options.Scene)) {
        std::fprintf(stderr, "dungeon-pups: no scene named \"%s\"\n", options.Scene.c_str());
        return 2;
    }

    StoredWindowSettings windowSettings;
    std::unique_ptr<Engine::Window> window;
    std::unique_ptr<Engine::Graphics> offscreen;
    Engine::Graphics* graphics = nullptr;
    if (options.Headless) {
        if (!options.Screenshot.empty()) {
            offscreen = Engine::Graphics::CreateOffscreen();
            if (!offscreen) return 1;
            graphics = offscreen.get();
        }
    } else {
        // A played game keeps its log; headless runs (tests, tools) leave the data folder alone.
        Engine::Log::SetFilePath(Engine::DataFolder() / "dungeon-pups.log");
        Engine::WindowOptions wo;
        wo.ForceSoftware = options.SoftwareRenderer;
        wo.Settings = &windowSettings;
        window = Engine::Window::Open(wo);
        if (!window) {
            std::fprintf(stderr, "dungeon-pups: no window could be opened; --headless runs without one\n");
            return 1;
        }
        graphics = &window->GetGraphics();
    }

    std::unique_ptr<Engine::PictureSystem> picture;
    if (graphics) picture = std::make_unique<Engine::PictureSystem>(*graphics);
    if (window && picture) {
        Engine::Window* w = window.get();
        window->AddEventListener([w, p = picture.get()](const SDL_Event& e) {
            p->Events().HandleSdlEvent(e, [w](float x, float y) { return w->WindowToReference(x, y); });
        });
    }

    // Touches, keys and pads reach the game and the UI; sound time follows the frames.
    Engine::GameInput input(runtime, window.get(), picture ? &picture->Events() : nullptr);
    Engine::AudioSystem::Main().AttachTo(runtime);

    Engine::SceneManager::LoadScene(options.Scene);
    Engine::Log::Message("Started scene " + options.Scene + " (seed " + std::to_string(seed) + ")");

    int frame = 0;
    auto lastFrame = [&] { return options.Frames > 0 && frame == options.Frames - 1; };
    while (options.Frames < 0 || frame < options.Frames) {
        if (picture && !options.Screenshot.empty() && lastFrame()) picture->RequestScreenshot(options.Screenshot);
        if (window) {
            window->PumpEvents();
            if (window->QuitRequested() || runtime.QuitRequested()) break;
            if (window->IsPaused()) {
                // The game stands still without focus; the picture is kept up to date.
                if (picture) picture->DrawFrame(picture->LastAlpha());
                SDL_Delay(50);
                continue;
            }
            uint64_t started = SDL_GetPerformanceCounter();
            runtime.RunFrame();
            // Vsync paces a hardware renderer; without it (the software
            // fallback) the loop would spin, so it sleeps to about 60 frames a second.
            if (!window->IsHardwareAccelerated()) {
                double spent = double(SDL_GetPerformanceCounter() - started) / double(SDL_GetPerformanceFrequency());
                if (spent < SOFTWARE_FRAME_SECONDS) SDL_Delay(uint32_t((SOFTWARE_FRAME_SECONDS - spent) * 1000));
            }
        } else {
            runtime.RunFrame(HEADLESS_FRAME_SECONDS);
            if (runtime.QuitRequested()) break;
        }
        ++frame;
    }

    if (!options.Screenshot.empty()) {
        if (!picture || !picture->ScreenshotResult().value_or(false)) {
            std::fprintf(stderr, "dungeon-pups: the screenshot %s was not written\n", options.Screenshot.c_str());
            return 1;
        }
        Engine::Log::Message("Screenshot written to " + options.Screenshot);
    }
    return 0;
}
