// Dungeon Pups on the desktop: a window (or an offscreen picture), the frame
// loop, and the scene named on the command line.
#include <SDL_hints.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <variant>

#include "GameOptions.h"
#include "GameScenes.h"
#include "InputFile.h"
#include "StateDump.h"
#include "game/BixGameSession.h"
#include "game/GamePlayScene.h"
#include "game/LoadingScreen.h"
#include "level/KorvanDungeonGenerator.h"
#include "level/KorvanDungeonRenderer.h"
#include "online/VandrelApi.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/http/HttpClient.h"
#include "platform/input/GameInput.h"
#include "platform/picture/PictureSystem.h"
#include "platform/picture/Window.h"
#include "platform/store/DataFolder.h"
#include "platform/store/SettingsStore.h"

namespace {

// SIGTERM or SIGINT asks the game to stop; the loop ends at the end of the
// frame it arrives in and the run ends as a quit in its input does.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) { stopSignal = signal; }

void CatchStopSignals() {
    // SDL would turn them into a quit event that only a window's events
    // deliver, so a headless run would never hear them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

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
// A headless frame waits for the HTTP transfers it started; each has its own
// time-outs, so this only guards against a transfer that never ends.
constexpr std::chrono::seconds HEADLESS_TRANSFER_WAIT{120};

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
    using K = Pups::InputWait::KindEnum;
    switch (wait.Kind) {
    case K::Scene: return Engine::SceneManager::GetActiveScene().Name() == wait.Name;
    case K::Screen: {
        const std::vector<std::string> shown = Pups::ShownScreens();
        return std::find(shown.begin(), shown.end(), wait.Name) != shown.end();
    }
    case K::State: return Pups::SessionStateName() == wait.Name;
    case K::Ready: break;
    }
    auto* renderer = Engine::FindObjectOfType<Pups::KorvanDungeonRenderer>();
    return renderer && renderer->RendererdDungeon();
}

/// --set's keys, stored and committed before any scene reads the store.
bool StoreGivenSettings(const std::vector<Pups::StoredSetting>& settings) {
    if (settings.empty()) return true;
    Engine::SettingsStore& store = Engine::SettingsStore::Shared();
    for (const Pups::StoredSetting& setting : settings) {
        if (const auto* number = std::get_if<std::int32_t>(&setting.Value))
            store.SetInt(setting.Key, *number);
        else
            store.SetString(setting.Key, std::get<std::string>(setting.Value));
    }
    return store.Flush();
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

    /// Where a reference pixel (y down) lies on the screen the input reads
    /// (window pixels, y up); headless the screen is the reference area.
    Engine::Vector2 ReferenceToScreen(Engine::Vector2 reference) const {
        return window ? window->ReferenceToWindow(reference) : Pups::InputPlayback::ReferenceScreen(reference);
    }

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
        // Without focus the window holds a pause, as a pausing window does:
        // frames go on (menus still answer), game time does not. Such a window
        // may not be paced by the display, so its frames are kept at 60; so are
        // a software renderer's, but not those behind the loading overlay,
        // which run as fast as the work allows (the draw gate keeps the
        // picture at 60).
        loop.TargetFps = SOFTWARE_TARGET_FPS;
        loop.Pace = [this] {
            return window->IsPaused() || (!window->IsHardwareAccelerated() && !Pups::LoadingScreen::IsShown());
        };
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
    CatchStopSignals();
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
    if (!ReadDungeon(options, error)) return Refuse(error);
    if (!StoreGivenSettings(options.Settings)) {
        std::fprintf(stderr, "dungeon-pups: the settings given with --set could not be stored\n");
        return 1;
    }
    // Before anything makes the backend client, which reads its address once.
    if (options.Backend) Pups::VandrelApi::SetBaseAddressOverride(*options.Backend);
    if (options.TimeLimit) Pups::BixGameSession::RunTimeLimit = *options.TimeLimit;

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
    Pups::InputPlayback playback(std::move(segments), WaitMet, [&display](Engine::Vector2 reference) {
        return display.ReferenceToScreen(reference);
    });
    // Touches, keys and pads reach the game and the UI; sound time follows the frames.
    Engine::GameInput input(runtime, display.window.get(), display.picture ? &display.picture->Events() : nullptr);
    Engine::AudioSystem::Main().AttachTo(runtime);

    Engine::SceneManager::LoadScene(options.Scene);
    Engine::Log::Message("Started scene " + options.Scene + " (seed " + std::to_string(seed) + ")");

    Engine::LoopOptions loop;
    loop.Frames = options.Frames;
    display.Drive(loop, options);
    playback.Begin(input.Input());
    loop.AfterFrame = [&](int framesRun) {
        if (stopSignal) {
            Engine::Log::Message(std::string("Stopping: ") + (stopSignal == SIGINT ? "SIGINT" : "SIGTERM"));
            return false;
        }
        // The answers then reach the next frame, whatever the network's pace.
        if (options.Headless && !Engine::HttpClient::WaitForTransfersInFlight(HEADLESS_TRANSFER_WAIT))
            Engine::Log::Warning("HTTP transfers still running after " +
                                 std::to_string(HEADLESS_TRANSFER_WAIT.count()) + " s; the frame goes on");
        return playback.AfterFrame(framesRun, input.Input());
    };
    const int frames = runtime.Run(loop);
    display.SaveLastPicture(options.Screenshot);
    if (!Engine::SettingsStore::Shared().Flush()) Engine::Log::Error("The settings could not be stored at the end");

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
