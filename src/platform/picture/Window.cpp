/*
 * Opens the SDL window with a renderer, turns SDL events into quit, pause and fullscreen state,
 * and converts between window, output and reference coordinates. Opening takes a placement from
 * the settings or the defaults, tries an accelerated renderer, falls back to software, and applies
 * fullscreen last. Each event goes to the listeners and then to the window's own switch.
 * `windowed` holds the last normal position and size: move and resize events refresh it, and both
 * the return from a covered display and the save at destruction read it.
 */
#include "platform/picture/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#ifdef PUPS_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include "platform/core/Log.h"

namespace Engine {

namespace {

// The position in the result is SDL's display index, which placements store. A display whose
// bounds cannot be read therefore stays in as an empty area, so that those after it keep their
// index.
std::vector<DisplayArea> Displays() {
    std::vector<DisplayArea> out;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) r = {0, 0, 0, 0};
        out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

// The accelerated renderer's GL implementation, as the driver names it; empty
// when the renderer is not on GL.
std::string GlRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    // A prefix match, so "opengl" and "opengles2" both count as GL.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string_view(info.name).find("opengl") != 0)
        return {};
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned GL_RENDERER_NAME = 0x1F01;
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(GL_RENDERER_NAME) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : std::string();
}

// A machine without a render node has no GPU the GL driver could use.
bool HasGpuDevice() {
    std::error_code error;
    // With the error code passed in, a missing directory gives an empty loop and false instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

} // namespace

bool IsSoftwareGl(std::string_view glRenderer) {
    std::string lower(glRenderer);
    // The parameter is unsigned because std::tolower is undefined for negative values, which a
    // plain char above 127 can be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (std::string_view cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(cpu) != std::string::npos) return true;
    return false;
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("Cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    // A fullscreen game that minimises whenever another window takes focus is
    // hard to come back to; pausing is enough.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<Window> w(new Window());
    w->settings = options.Settings;
    std::vector<DisplayArea> displays = Displays();
    WindowPlacement p = options.Settings ? LoadPlacement(*options.Settings, displays) : DefaultPlacement(displays);
    int x = p.Centered ? int(SDL_WINDOWPOS_CENTERED_DISPLAY(p.Display)) : p.X;
    int y = p.Centered ? int(SDL_WINDOWPOS_CENTERED_DISPLAY(p.Display)) : p.Y;
    w->window = SDL_CreateWindow(options.Title.c_str(), x, y, p.Width, p.Height,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // The destructor skips both its save and its SDL shutdown while `window` is null, so the
    // subsystem started above has to be released here.
    if (!w->window) {
        Log::Error(std::string("Cannot open a window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(w->window, WindowPlacement::MIN_WIDTH, WindowPlacement::MIN_HEIGHT);
    w->windowed = p;
    // `windowed` describes the state to go back to; CurrentPlacement works out the fullscreen flag
    // afresh.
    w->windowed.Fullscreen = false;

    // GL drawn by the processor costs a thread per core and tens of
    // megabytes for what SDL's own software renderer does on one thread, so
    // only a real GPU gets the accelerated path.
    std::string why = options.ForceSoftware ? "asked for" : "";
    // `why` is both the log text and the switch: while it is empty, the accelerated renderer is
    // still worth trying.
    if (why.empty() && !HasGpuDevice()) why = "no GPU";
    if (why.empty()) {
        uint32_t flags = SDL_RENDERER_ACCELERATED | (options.VSync ? SDL_RENDERER_PRESENTVSYNC : 0);
        w->renderer = SDL_CreateRenderer(w->window, -1, flags);
        if (!w->renderer) {
            why = std::string("no hardware renderer: ") + SDL_GetError();
        } else if (std::string gl = GlRendererName(w->renderer); IsSoftwareGl(gl)) {
            why = "the GL driver is " + gl;
            // SDL allows one renderer per window, so this one must go before the software renderer
            // can be created.
            SDL_DestroyRenderer(w->renderer);
            w->renderer = nullptr;
        }
    }
    // Must be read before the fallback below, which fills `renderer` as well.
    w->hardware = w->renderer != nullptr;
    if (!w->renderer) {
        // Straight into the window's own pixels, not through a GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (w->renderer) {
        SDL_RendererInfo info;
        const char* name = SDL_GetRendererInfo(w->renderer, &info) == 0 && info.name ? info.name : "?";
        Log::Message(w->hardware ? std::string("Drawing with the accelerated renderer (") + name + ")"
                                 : "Drawing with the software renderer (" + why + ")");
    }
    if (!w->renderer) {
        Log::Error(std::string("Cannot create a renderer: ") + SDL_GetError());
        SDL_DestroyWindow(w->window);
        // Cleared so that the destructor, which runs on return, neither saves a placement nor
        // destroys the window and quits the subsystem a second time.
        w->window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    w->graphics = std::make_unique<Graphics>(w->renderer);
    // Done last, with the window at its normal size, because SetFullscreen first records that
    // placement for the way back.
    if (p.Fullscreen) w->SetFullscreen(true);
    return w;
}

// The order matters: the placement is read from the live window, then the graphics go before the
// renderer they were built on, and the renderer before its window.
Window::~Window() {
    if (settings && window) {
        WindowPlacement p = CurrentPlacement();
        SavePlacement(*settings, p);
    }
    graphics.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // With nothing else of SDL running, let it release what the video driver started.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
}

// Both kinds of listener draw ids from the same counter, so no id is handed out twice, but each
// must be removed through the method for its own kind.
int Window::AddEventListener(EventListener listener) {
    listeners.emplace_back(nextId, std::move(listener));
    return nextId++;
}

void Window::RemoveEventListener(int id) {
    std::erase_if(listeners, [id](const auto& l) { return l.first == id; });
}

int Window::AddPauseListener(PauseListener listener) {
    pauseListeners.emplace_back(nextId, std::move(listener));
    return nextId++;
}

void Window::RemovePauseListener(int id) {
    std::erase_if(pauseListeners, [id](const auto& l) { return l.first == id; });
}

void Window::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
}

void Window::HandleEvent(const SDL_Event& e) {
    // A copy, so a listener may add or remove listeners while it runs.
    auto snapshot = listeners;
    for (auto& [id, fn] : snapshot) {
        // Looks in the live list, so a listener removed by an earlier one during this event is not
        // called. One added meanwhile first hears the next event.
        bool stillThere = std::any_of(listeners.begin(), listeners.end(), [id = id](auto& l) { return l.first == id; });
        if (stillThere) fn(e);
    }
    switch (e.type) {
    case SDL_QUIT: quit = true; break;
    case SDL_KEYDOWN:
        // Holding the keys down would otherwise flip fullscreen back and forth with every repeat.
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_F11 ||
            ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))
            ToggleFullscreen();
        break;
    case SDL_WINDOWEVENT:
        if (e.window.windowID != SDL_GetWindowID(window)) break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused = false;
            SetPaused(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused = true;
            // The game runs only when the window is both focused and not minimised. Gaining focus
            // while still minimised keeps the pause, just as being restored without focus does
            // below.
            SetPaused(minimized);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized = true;
            SetPaused(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            minimized = false;
            SetPaused(!focused);
            RememberWindowedPlacement();
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: RememberWindowedPlacement(); break;
        case SDL_WINDOWEVENT_CLOSE: quit = true; break;
        default: break;
        }
        break;
    default: break;
    }
}

void Window::SetPaused(bool pause) {
    // Only real changes pass, so holds and releases stay paired even when focus loss and
    // minimising arrive one after the other, and listeners hear each change once.
    if (pause == paused) return;
    paused = pause;
    if (paused)
        pauseHold.Hold();
    else
        pauseHold.Release();
    auto snapshot = pauseListeners;
    for (auto& [_, fn] : snapshot) fn(paused);
}

bool Window::IsFullscreen() const {
    // A window covering the display by hand carries no SDL fullscreen flag, so both ways have to
    // be checked.
    return coveringDisplay || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

namespace {
// Fullscreen is a request to the window manager; on an X display without
// one (a kiosk, a virtual display) nobody answers it and the window keeps
// its size, or takes the new one only at some later moment.
bool UnmanagedX11Display(SDL_Window* window) {
#ifdef PUPS_HAVE_X11
    SDL_SysWMinfo info;
    // SDL reads this version to learn the layout of the struct, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    // True means look up only. If the atom does not exist, no client of this X server has ever
    // named it, so no window manager can have set the property.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return true;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &after, &data);
    // A window manager following the EWMH convention puts the id of one window in this root
    // property; a missing or differently typed value counts as unmanaged.
    const bool managed = status == Success && type == XA_WINDOW && items == 1;
    if (data) XFree(data);
    return !managed;
#else
    (void)window;
    return false;
#endif
}
} // namespace

void Window::SetCoveringDisplay(bool cover) {
    // Set before the window is moved and resized, so that the resulting events do not overwrite
    // `windowed` with the display's own bounds.
    coveringDisplay = cover;
    SDL_SetWindowBordered(window, cover ? SDL_FALSE : SDL_TRUE);
    if (cover) {
        SDL_Rect bounds{};
        // SDL returns a negative index on failure; the first display is used then.
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds) != 0) {
            Log::Warning(std::string("Cannot read the display's size: ") + SDL_GetError());
            return;
        }
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
    } else {
        SDL_SetWindowSize(window, windowed.Width, windowed.Height);
        SDL_SetWindowPosition(window, windowed.X, windowed.Y);
    }
    SDL_RaiseWindow(window);
}

void Window::SetFullscreen(bool fullscreen) {
    if (fullscreen == IsFullscreen()) return;
    // Has to come before any change to the window, while its normal position and size can still be
    // read.
    if (fullscreen) RememberWindowedPlacement();
    // Testing `coveringDisplay` first makes the window leave fullscreen the same way it entered,
    // without asking the X server again.
    if (coveringDisplay || (fullscreen && UnmanagedX11Display(window))) {
        SetCoveringDisplay(fullscreen);
        return;
    }
    // Desktop fullscreen keeps the monitor's mode and takes the monitor the window is on.
    if (SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(std::string("Cannot change fullscreen: ") + SDL_GetError());
}

void Window::RememberWindowedPlacement() {
    uint32_t flags = SDL_GetWindowFlags(window);
    // In these states the position and size are not the ones to return to, so the last normal
    // placement is kept.
    if (coveringDisplay || (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))) return;
    WindowPlacement p;
    p.Display = std::max(0, SDL_GetWindowDisplayIndex(window));
    SDL_GetWindowPosition(window, &p.X, &p.Y);
    SDL_GetWindowSize(window, &p.Width, &p.Height);
    p.Centered = false;
    windowed = p;
}

// Position and size come from the windowed state even in fullscreen. Only the display is read live
// then, so the next start goes fullscreen on the same monitor.
WindowPlacement Window::CurrentPlacement() const {
    WindowPlacement p = windowed;
    p.Fullscreen = IsFullscreen();
    if (p.Fullscreen) p.Display = std::max(0, SDL_GetWindowDisplayIndex(window));
    return p;
}

Vector2 Window::WindowToReference(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    const Letterbox& lb = graphics->GetLetterbox();
    // With high-DPI the renderer has more pixels than the window has points.
    float sx = float(lb.OutputWidth) / float(std::max(1, ww)), sy = float(lb.OutputHeight) / float(std::max(1, wh));
    return lb.ToReference({x * sx, y * sy});
}

Vector2 Window::ReferenceToWindow(Vector2 reference) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    const Letterbox& lb = graphics->GetLetterbox();
    const Vector2 output = lb.ToOutput(reference);
    const float sx = float(std::max(1, ww)) / float(std::max(1, lb.OutputWidth));
    const float sy = float(std::max(1, wh)) / float(std::max(1, lb.OutputHeight));
    // Output y runs downward, hence the flip: in a window 720 points high with sy = 0.5, output y
    // 200 becomes 720 - 100 = 620.
    return {output.x * sx, float(wh) - output.y * sy};
}

// Normalised positions scale straight to output pixels, so the window's size in points is not
// needed: 0.5 across an output of 2560 is pixel 1280.
Vector2 Window::NormalizedToReference(float nx, float ny) const {
    const Letterbox& lb = graphics->GetLetterbox();
    return lb.ToReference({nx * float(lb.OutputWidth), ny * float(lb.OutputHeight)});
}

} // namespace Engine
