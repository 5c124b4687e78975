#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

/// Where window settings live between runs. Kept this small so the game's
/// settings store can stand behind it through a thin adapter.
class WindowSettingsStore {
public:
    virtual ~WindowSettingsStore() = default;
    virtual std::optional<int> GetInt(const std::string& key) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void Flush() {}
};

/// Settings kept in memory only: tests, and runs that must not touch the disk.
class MemoryWindowSettings : public WindowSettingsStore {
public:
    std::optional<int> GetInt(const std::string& key) override;
    void SetInt(const std::string& key, int value) override { values[key] = value; }

private:
    std::unordered_map<std::string, int> values;
};

/// The usable area of one monitor, in desktop coordinates.
struct DisplayArea {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

struct WindowPlacement {
    static constexpr int MIN_WIDTH = 480;
    static constexpr int MIN_HEIGHT = 270;
    static constexpr int DEFAULT_WIDTH = 1280;
    static constexpr int DEFAULT_HEIGHT = 720;

    int Display = 0;
    /// Desktop position of the top-left corner; unused while `Centered`.
    int X = 0, Y = 0;
    int Width = DEFAULT_WIDTH, Height = DEFAULT_HEIGHT;
    bool Centered = true;
    bool Fullscreen = false;

    bool operator==(const WindowPlacement&) const = default;
};

/// The default placement on a display: 1280 x 720, or 16:9 at most 90% of a
/// smaller display, centred.
WindowPlacement DefaultPlacement(const std::vector<DisplayArea>& displays, int display = 0);

/// The stored placement when the displays can honour it. Anything missing,
/// a monitor that is gone, a size that does not fit or a position that would
/// leave the title bar off every screen gives the defaults instead.
WindowPlacement LoadPlacement(WindowSettingsStore& store, const std::vector<DisplayArea>& displays);
void SavePlacement(WindowSettingsStore& store, const WindowPlacement& placement);

} // namespace Engine
