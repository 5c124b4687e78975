// Dungeon Pups on the desktop: a window (or an offscreen picture), the frame
// loop, and the scene named on the command line.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "GameOptions.h"
#include "GameScenes.h"
#include "InputFile.h"
#include "StateDump.h"
#include "game/GamePlayScene.h"
#include "game/LoadingScreen.h"
#include "level/KorvanDungeonGenerator.h"
#include "level/KorvanDungeonRenderer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/input/GameInput.h"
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
// Behind the loading overlay frames run as fast as the work allows; the
// picture is still shown at most this often, so the overlay moves smoothly
// without a present (and its wait for the display) on every frame.
constexpr std::chrono::microseconds LOADING_PRESENT_INTERVAL{16'600};

bool WaitMet(const Pups::InputWait& wait) {
    if (wait.Kind == Pups::InputWait::KindEnum::Scene)
        return Engine::SceneManager::GetActiveScene().Name() == wait.SceneName;
    auto* renderer = Engine::FindObjectOfType<Pups::KorvanDungeonRenderer>();
    return renderer && renderer->RendererdDungeon();
}

int Refuse(const std::string& message) {
    std::fprintf(stderr, "dungeon-pups: %s\n", message.c_str());
    return 2;
}
constexpr double SOFTWARE_FRAME_SECONDS = 1.0 / 60.0;

} // namespace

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

    auto extra = [&options](const char* name) -> std::string {
        auto it = options.Extra.find(name);
        return it == options.Extra.end() ? std::string() : it->second;
    };
    if (const std::string dir = extra("--profile-dir"); !dir.empty()) {
        Engine::SetDataFolder(std::filesystem::path(dir));
        Engine::Log::SetFilePath(std::filesystem::path(dir) / "game.log");
    }
    std::vector<Pups::InputSegment> segments;
    if (const std::string path = extra("--input"); !path.empty()) {
        if (!Pups::ParseInputFile(path, segments, error)) return Refuse(error);
    }
    Pups::GamePlaySceneOptions& play = Pups::GamePlaySceneOptions::Next();
    // Given but empty is an error, not a generated dungeon.
    if (const auto given = options.Extra.find("--dungeon"); given != options.Extra.end()) {
        try {
            play.Dungeon = Pups::KorvanDungeonGenerator::ReadPlayable(given->second);
        } catch (const std::exception& e) { return Refuse(e.what()); }
    }
    if (options.Seed) play.Seed = static_cast<std::int32_t>(*options.Seed);
    if (const std::string rooms = extra("--max-rooms"); !rooms.empty()) play.MaxRooms = std::stoi(rooms);
    const std::string dumpPath = extra("--dump-state");

    int errorsLogged = 0;
    Engine::Log::AddHook([&errorsLogged](Engine::LogLevel level, std::string_view) {
        if (level == Engine::LogLevel::Error) ++errorsLogged;
    });

    Engine::Runtime runtime;
    runtime.SetHeadless(options.Headless);
    uint32_t seed =
        options.Seed ? *options.Seed : uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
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
        // A played game keeps its log; headless runs (tests, tools) leave the
        // data folder alone. A profile folder keeps its log as game.log either way.
        if (extra("--profile-dir").empty()) Engine::Log::SetFilePath(Engine::DataFolder() / "dungeon-pups.log");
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

    // Headless, only the frame that is saved needs drawing.
    bool drawHeadlessFrame = false;
    if (!window && picture) picture->DrawGate = [&drawHeadlessFrame] { return drawHeadlessFrame; };
    if (window && picture) {
        auto lastPresent = std::make_shared<std::chrono::steady_clock::time_point>();
        picture->DrawGate = [lastPresent] {
            const auto now = std::chrono::steady_clock::now();
            if (Pups::LoadingScreen::IsShown() && now - *lastPresent < LOADING_PRESENT_INTERVAL) return false;
            *lastPresent = now;
            return true;
        };
    }

    Engine::SceneManager::LoadScene(options.Scene);
    Engine::Log::Message("Started scene " + options.Scene + " (seed " + std::to_string(seed) + ")");

    // The input file plays segment by segment; a wait holds the next one back.
    std::size_t segment = 0;
    int segmentStart = 0;
    if (!segments.empty()) input.Input().SetScript(segments[0].Script());
    bool waitUnmet = false;

    int frame = 0;
    auto lastFrame = [&] { return options.Frames > 0 && frame == options.Frames - 1; };
    while (options.Frames < 0 || frame < options.Frames) {
        if (picture && !options.Screenshot.empty() && lastFrame()) {
            picture->RequestScreenshot(options.Screenshot);
            drawHeadlessFrame = true;
        }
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
            // fallback) the loop would spin, so it sleeps to about 60 frames a
            // second. Not behind the loading overlay: those frames run as fast
            // as the work allows (the draw gate keeps the picture at 60).
            if (!window->IsHardwareAccelerated() && !Pups::LoadingScreen::IsShown()) {
                double spent = double(SDL_GetPerformanceCounter() - started) / double(SDL_GetPerformanceFrequency());
                if (spent < SOFTWARE_FRAME_SECONDS) SDL_Delay(uint32_t((SOFTWARE_FRAME_SECONDS - spent) * 1000));
            }
        } else {
            runtime.RunFrame(HEADLESS_FRAME_SECONDS);
            if (runtime.QuitRequested()) break;
        }
        ++frame;
        if (segment < segments.size()) {
            const Pups::InputSegment& current = segments[segment];
            if (current.QuitFrame && frame - segmentStart > *current.QuitFrame) break;
            if (current.Until && input.Input().ScriptFinished() && WaitMet(*current.Until)) {
                ++segment;
                segmentStart = frame;
                if (segment < segments.size()) input.Input().SetScript(segments[segment].Script());
            }
        }
    }
    // A run that quit before its last frame still leaves its picture.
    if (picture && !options.Screenshot.empty() && !picture->ScreenshotResult()) {
        picture->RequestScreenshot(options.Screenshot);
        picture->DrawFrame(picture->LastAlpha());
    }
    if (segment < segments.size() && segments[segment].Until && !WaitMet(*segments[segment].Until)) {
        std::fprintf(stderr, "dungeon-pups: the input's \"%s\" was still waiting at the last frame\n",
                     segments[segment].Until->Text.c_str());
        waitUnmet = true;
    }
    if (!dumpPath.empty()) {
        // The window stores its placement when it closes, after the dump; the
        // dump shows every stored key, so the placement is stored now.
        if (window) Engine::SavePlacement(windowSettings, window->CurrentPlacement());
        if (!Pups::WriteStateDump(dumpPath, frame, seed, error)) {
            std::fprintf(stderr, "dungeon-pups: %s\n", error.c_str());
            return 1;
        }
    }

    if (!options.Screenshot.empty()) {
        if (!picture || !picture->ScreenshotResult().value_or(false)) {
            std::fprintf(stderr, "dungeon-pups: the screenshot %s was not written\n", options.Screenshot.c_str());
            return 1;
        }
        Engine::Log::Message("Screenshot written to " + options.Screenshot);
    }
    if (waitUnmet) return 3;
    return errorsLogged > 0 ? 1 : 0;
}
