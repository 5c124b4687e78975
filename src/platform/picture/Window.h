#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Time.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/WindowPlacement.h"

struct SDL_Window;
union SDL_Event;

namespace Engine {

/// Whether a GL renderer string names a driver that draws on the processor.
bool IsSoftwareGl(std::string_view glRenderer);

struct WindowOptions {
    std::string Title = "Dungeon Pups";
    bool VSync = true;
    /// Skip the hardware renderer (it is also used when no hardware one starts).
    bool ForceSoftware = false;
    /// Where the placement is read from and saved to; none means defaults, not saved.
    WindowSettingsStore* Settings = nullptr;
};

/// The desktop window: resizable, letterboxing the reference resolution,
/// F11 and Alt+Enter toggling fullscreen on the monitor it is on, paused while
/// it has no focus (holding a PauseHold then: the game stands still, frames go on). Owns the SDL event pump: every
/// event goes to the listeners first (input reads touches, mouse and keys there), then to the window's own handling.
class Window {
public:
    using EventListener = std::function<void(const SDL_Event&)>;
    using PauseListener = std::function<void(bool paused)>;

    /// Null, with a log line, when no display or renderer is available.
    static std::unique_ptr<Window> Open(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Graphics& GetGraphics() { return *graphics; }
    bool IsHardwareAccelerated() const { return hardware; }

    /// Returns an id for RemoveEventListener. Listeners may be added or
    /// removed while events are being delivered.
    int AddEventListener(EventListener listener);
    void RemoveEventListener(int id);
    /// Called with true when the window loses focus or is minimised, false when it is back.
    int AddPauseListener(PauseListener listener);
    void RemovePauseListener(int id);

    /// Delivers every pending event; call once per frame.
    void PumpEvents();
    /// Handles one event as if it came from the pump (tests feed events here).
    void HandleEvent(const SDL_Event& event);

    bool QuitRequested() const { return quit; }
    void RequestQuit() { quit = true; }
    bool IsPaused() const { return paused; }
    bool IsFullscreen() const;
    void SetFullscreen(bool fullscreen);
    void ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }

    /// Window coordinates (mouse events) to reference pixels. Points in the
    /// bars map outside [0, 1920) x [0, 1080).
    Vector2 WindowToReference(float x, float y) const;
    /// The other way: reference pixels to window coordinates with y upward,
    /// as touches reach the input (scripted touches are placed so).
    Vector2 ReferenceToWindow(Vector2 reference) const;
    /// A touch event's normalised window position to reference pixels.
    Vector2 NormalizedToReference(float nx, float ny) const;

    /// The placement as it would be saved now.
    WindowPlacement CurrentPlacement() const;
    SDL_Window* Native() const { return window; }

private:
    Window() = default;
    void SetPaused(bool pause);
    void RememberWindowedPlacement();
    /// Fullscreen without a window manager: a borderless window over the display.
    void SetCoveringDisplay(bool cover);

    SDL_Window* window = nullptr;
    struct SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Graphics> graphics;
    WindowSettingsStore* settings = nullptr;
    WindowPlacement windowed;
    bool hardware = false;
    bool quit = false;
    bool paused = false;
    bool minimized = false;
    bool focused = true;
    bool coveringDisplay = false;
    PauseHold pauseHold;
    int nextId = 1;
    std::vector<std::pair<int, EventListener>> listeners;
    std::vector<std::pair<int, PauseListener>> pauseListeners;
};

} // namespace Engine
