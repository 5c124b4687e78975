/*
 * Chooses where the window opens and stores that choice between runs. Loading starts from the
 * defaults for the stored display and takes over the saved size, then the saved position, as each
 * passes its check against that display.
 */
#include "platform/picture/WindowPlacement.h"

#include <algorithm>

namespace Engine {

namespace {

const char* const KEY_DISPLAY = "Window.Display";
const char* const KEY_X = "Window.X";
const char* const KEY_Y = "Window.Y";
const char* const KEY_WIDTH = "Window.Width";
const char* const KEY_HEIGHT = "Window.Height";
const char* const KEY_FULLSCREEN = "Window.Fullscreen";
const char* const KEY_CENTERED = "Window.Centered";

// This much of the window's top edge must be on its display to be grabbed.
constexpr int GRAB_MARGIN = 64;

} // namespace

// An empty result keeps a missing key apart from a stored 0.
std::optional<int> MemoryWindowSettings::GetInt(const std::string& key) {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

WindowPlacement DefaultPlacement(const std::vector<DisplayArea>& displays, int display) {
    WindowPlacement p;
    if (display < 0 || size_t(display) >= displays.size()) display = 0;
    p.Display = display;
    if (displays.empty()) return p;
    const DisplayArea& d = displays[size_t(display)];
    int maxW = d.Width * 9 / 10, maxH = d.Height * 9 / 10;
    if (p.Width > maxW || p.Height > maxH) {
        // On a 1024 x 768 display the limits are 921 and 691; 691 * 16 / 9 is 1228, so the width
        // becomes 921 and the height 518. The minimum size wins over the 90% limit.
        p.Width = std::max(WindowPlacement::MIN_WIDTH, std::min(maxW, maxH * 16 / 9));
        p.Height = std::max(WindowPlacement::MIN_HEIGHT, p.Width * 9 / 16);
    }
    return p;
}

WindowPlacement LoadPlacement(WindowSettingsStore& store, const std::vector<DisplayArea>& displays) {
    auto display = store.GetInt(KEY_DISPLAY);
    auto width = store.GetInt(KEY_WIDTH);
    auto height = store.GetInt(KEY_HEIGHT);
    if (!display || !width || !height || *display < 0 || size_t(*display) >= displays.size())
        return DefaultPlacement(displays);
    const DisplayArea& d = displays[size_t(*display)];
    WindowPlacement p = DefaultPlacement(displays, *display);
    // Read before the size check, so fullscreen survives a rejected size.
    p.Fullscreen = store.GetInt(KEY_FULLSCREEN).value_or(0) != 0;
    if (*width < WindowPlacement::MIN_WIDTH || *height < WindowPlacement::MIN_HEIGHT || *width > d.Width ||
        *height > d.Height)
        return p;
    p.Width = *width;
    p.Height = *height;
    auto x = store.GetInt(KEY_X), y = store.GetInt(KEY_Y);
    bool centered = store.GetInt(KEY_CENTERED).value_or(1) != 0;
    // For a 1280 wide window on a 1920 wide display at 0, x may run from -1216 to 1856, leaving 64
    // pixels to grab.
    if (!centered && x && y && *x >= d.X - p.Width + GRAB_MARGIN && *x <= d.X + d.Width - GRAB_MARGIN && *y >= d.Y &&
        *y <= d.Y + d.Height - GRAB_MARGIN) {
        p.Centered = false;
        p.X = *x;
        p.Y = *y;
    }
    return p;
}

void SavePlacement(WindowSettingsStore& store, const WindowPlacement& p) {
    store.SetInt(KEY_DISPLAY, p.Display);
    store.SetInt(KEY_X, p.X);
    store.SetInt(KEY_Y, p.Y);
    store.SetInt(KEY_WIDTH, p.Width);
    store.SetInt(KEY_HEIGHT, p.Height);
    store.SetInt(KEY_CENTERED, p.Centered ? 1 : 0);
    store.SetInt(KEY_FULLSCREEN, p.Fullscreen ? 1 : 0);
    store.Flush();
}

} // namespace Engine
