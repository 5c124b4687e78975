// Dungeon Pups on the desktop: a window (or an offscreen picture), the frame
// loop, and the scene named on the command line.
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
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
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

constexpr float HEADLESS_FRAME_SECONDS = 1.0f / 60.0f;
// Vsync paces a hardware renderer; the software fallback would spin without this.
constexpr int SOFTWARE_TARGET_FPS = 60;
// Behind the loading overlay frames run as fast as the work allows; the
// picture is still shown at most this often, so the overlay moves smoothly
// without a present (and its wait for the display) on every frame.
constexpr std::chrono::microseconds LOADING_PRESENT_INTERVAL{16'600};

int Refuse(const std::string& message) {
    std::fprintf(stderr, "dungeon-pups: %s\n", message.c_str());
    return 2;
}

bool SceneIsRegistered(const std::string& name) {
    for (int i = 0; i < Engine::SceneManager::SceneCountInBuildSettings(); ++i)
        if (Engine::SceneManager::SceneNameAt(i) == name) return true;
    return false;
}

bool WaitMet(const Pups::InputWait& wait) {
    if (wait.Kind == Pups::InputWait::KindEnum::Scene)
        return Engine::SceneManager::GetActiveScene().Name() == wait.SceneName;
    auto* renderer = Engine::FindObjectOfType<Pups::KorvanDungeonRenderer>();
    return renderer && renderer->RendererdDungeon();
}

/// The exit status when the command line ends the program before it starts.
std::optional<int> ParseCommandLine(int argc, char** argv, Pups::GameOptions& options) {
    Pups::OptionTable table;
    Pups::RegisterGameOptions(table);
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(table.Usage("dungeon-pups").c_str(), stdout);
            return 0;
        }
    std::string error;
    if (table.Parse(args, options, error)) return std::nullopt;
    std::fprintf(stderr, "dungeon-pups: %s\n\n%s", error.c_str(), table.Usage("dungeon-pups").c_str());
    return 2;
}

/// The stored dungeon to play, when --dungeon names one; false with `error`
/// set when it is no playable dungeon, refused before a scene starts without
/// one to play.
bool ReadDungeon(const Pups::GameOptions& options, std::string& error) {
    if (!options.DungeonFile) return true;
    try {
        Pups::GamePlaySceneOptions::Next().Dungeon =
            Pups::KorvanDungeonGenerator::ReadPlayable(options.DungeonFile->string());
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

/// The generated dungeon: its seed (the run's), its size and its rooms.
void PrepareDungeon(const Pups::GameOptions& options, std::uint32_t seed) {
    Pups::GamePlaySceneOptions& play = Pups::GamePlaySceneOptions::Next();
    play.Seed = static_cast<std::int32_t>(seed);
    if (options.MaxRooms) play.MaxRooms = *options.MaxRooms;
    play.RoomsFolder = (Engine::AssetsFolder() / "rooms").string();
}

/// Where frames are drawn: a window, an offscreen picture (a headless run
/// that saves a screenshot) or nowhere.
struct Display {
    StoredWindowSettings windowSettings;
    std::unique_ptr<Engine::Window> window;
    std::unique_ptr<Engine::Graphics> offscreen;
    std::unique_ptr<Engine::PictureSystem> picture;
    // Headless, only the frame that is saved needs drawing.
    bool drawHeadlessFrame = false;

    /// False (with the reason told) when the picture cannot be made.
    bool Open(const Pups::GameOptions& options) {
        Engine::Graphics* graphics = nullptr;
        if (options.Headless) {
            if (options.Screenshot.empty()) return true;
            offscreen = Engine::Graphics::CreateOffscreen();
            if (!offscreen) return false;
            graphics = offscreen.get();
        } else {
            // A played game keeps its log; headless runs (tests, tools) leave the
            // data folder alone. A profile folder keeps its log as game.log either way.
            if (options.ProfileDir.empty()) Engine::Log::SetFilePath(Engine::DataFolder() / "dungeon-pups.log");
            Engine::WindowOptions wo;
            wo.ForceSoftware = options.SoftwareRenderer;
            wo.Settings = &windowSettings;
            window = Engine::Window::Open(wo);
            if (!window) {
                std::fprintf(stderr, "dungeon-pups: no window could be opened; --headless runs without one\n");
                return false;
            }
            graphics = &window->GetGraphics();
        }
        picture = std::make_unique<Engine::PictureSystem>(*graphics);
        if (!window) {
            picture->DrawGate = [this] { return drawHeadlessFrame; };
        } else {
            auto lastPresent = std::make_shared<std::chrono::steady_clock::time_point>();
            picture->DrawGate = [lastPresent] {
                const auto now = std::chrono::steady_clock::now();
                if (Pups::LoadingScreen::IsShown() && now - *lastPresent < LOADING_PRESENT_INTERVAL) return false;
                *lastPresent = now;
                return true;
            };
        }
        return true;
    }

    /// The loop's part of the display: window events, pacing, pause, and the
    /// last frame's screenshot.
    void Drive(Engine::LoopOptions& loop, const Pups::GameOptions& options) {
        loop.BeforeFrame = [this, &options](int frame) {
            if (picture && !options.Screenshot.empty() && frame == options.Frames - 1) {
                picture->RequestScreenshot(options.Screenshot);
                drawHeadlessFrame = true;
            }
            if (!window) return true;
            window->PumpEvents();
            return !window->QuitRequested();
        };
        if (!window) {
            loop.FrameSeconds = HEADLESS_FRAME_SECONDS;
            return;
        }
        // The game stands still without focus; the picture is kept up to date.
        loop.Paused = [this] { return window->IsPaused(); };
        loop.WhilePaused = [this] { picture->DrawFrame(picture->LastAlpha()); };
        // Not behind the loading overlay: those frames run as fast as the work
        // allows (the draw gate keeps the picture at 60).
        loop.TargetFps = SOFTWARE_TARGET_FPS;
        loop.Pace = [this] { return !window->IsHardwareAccelerated() && !Pups::LoadingScreen::IsShown(); };
    }

    /// A run that quit before its last frame still leaves its picture.
    void SaveLastPicture(const std::string& path) {
        if (path.empty() || !picture || picture->ScreenshotResult()) return;
        picture->RequestScreenshot(path);
        picture->DrawFrame(picture->LastAlpha());
    }

    /// False when a screenshot was asked for and not written.
    bool ScreenshotWritten(const std::string& path) const {
        if (path.empty()) return true;
        if (!picture || !picture->ScreenshotResult().value_or(false)) {
            std::fprintf(stderr, "dungeon-pups: the screenshot %s was not written\n", path.c_str());
            return false;
        }
        Engine::Log::Message("Screenshot written to " + path);
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    Pups::GameOptions options;
    if (const std::optional<int> status = ParseCommandLine(argc, argv, options)) return *status;
    if (!options.ProfileDir.empty()) {
        Engine::SetDataFolder(options.ProfileDir);
        Engine::Log::SetFilePath(options.ProfileDir / "game.log");
    }
    std::string error;
    std::vector<Pups::InputSegment> segments;
    if (!options.InputFile.empty() && !Pups::ParseInputFile(options.InputFile.string(), segments, error))
        return Refuse(error);
    Pups::InputPlayback playback(std::move(segments), WaitMet);
    if (!ReadDungeon(options, error)) return Refuse(error);

    int errorsLogged = 0;
    Engine::Log::AddHook([&errorsLogged](Engine::LogLevel level, std::string_view) {
        if (level == Engine::LogLevel::Error) ++errorsLogged;
    });

    Engine::Runtime runtime;
    runtime.SetHeadless(options.Headless);
    // A run of a given length keeps a clock of its own, so the same run
    // (same --clock) sees the same dates.
    if (options.Frames > 0 || options.Clock)
        runtime.StartClockAt(options.Clock.value_or(std::chrono::system_clock::now()));
    const std::uint32_t seed =
        options.Seed ? *options.Seed : static_cast<std::uint32_t>(Engine::Time::UtcNow().time_since_epoch().count());
    PrepareDungeon(options, seed);
    Engine::Random::InitState(seed);
    Pups::RegisterGameScenes(options);
    if (!SceneIsRegistered(options.Scene)) return Refuse("no scene named \"" + options.Scene + "\"");

    Display display;
    if (!display.Open(options)) return 1;
    // Touches, keys and pads reach the game and the UI; sound time follows the frames.
    Engine::GameInput input(runtime, display.window.get(), display.picture ? &display.picture->Events() : nullptr);
    Engine::AudioSystem::Main().AttachTo(runtime);

    Engine::SceneManager::LoadScene(options.Scene);
    Engine::Log::Message("Started scene " + options.Scene + " (seed " + std::to_string(seed) + ")");

    Engine::LoopOptions loop;
    loop.Frames = options.Frames;
    display.Drive(loop, options);
    playback.Begin(input.Input());
    loop.AfterFrame = [&](int framesRun) { return playback.AfterFrame(framesRun, input.Input()); };
    const int frames = runtime.Run(loop);
    display.SaveLastPicture(options.Screenshot);

    bool waitUnmet = false;
    if (const Pups::InputWait* wait = playback.UnmetWait()) {
        std::fprintf(stderr, "dungeon-pups: the input's \"%s\" was still waiting at the last frame\n",
                     wait->Text.c_str());
        waitUnmet = true;
    }
    if (!options.DumpState.empty()) {
        // The window stores its placement when it closes, after the dump; the
        // dump shows every stored key, so the placement is stored now.
        if (display.window) Engine::SavePlacement(display.windowSettings, display.window->CurrentPlacement());
        if (!Pups::WriteStateDump(options.DumpState, frames, seed, error)) {
            std::fprintf(stderr, "dungeon-pups: %s\n", error.c_str());
            return 1;
        }
    }
    if (!display.ScreenshotWritten(options.Screenshot)) return 1;
    if (waitUnmet) return 3;
    return errorsLogged > 0 ? 1 : 0;
}
