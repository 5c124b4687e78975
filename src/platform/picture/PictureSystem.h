#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/art/Color.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/SpriteRenderer.h"
#include "platform/picture/UiEventSystem.h"

namespace Engine {

/// Whether any of the item (turned, if it is) falls on the reference screen;
/// items that do not are not drawn.
bool OnScreen(const SpriteDrawItem& item);

/// Draws every loaded scene at the end of each frame: the world through the
/// main camera (sprites sorted, positions smoothed between physics steps),
/// then the canvases. Hooks itself into the running Runtime for its life
/// and owns the UI event system.
class PictureSystem {
public:
    struct FrameStats {
        int Sprites = 0; ///< world items drawn (particles included)
        int Culled = 0;  ///< world items off screen, not drawn
        int Canvases = 0;
    };

    explicit PictureSystem(Graphics& graphics);
    ~PictureSystem();
    PictureSystem(const PictureSystem&) = delete;
    PictureSystem& operator=(const PictureSystem&) = delete;

    /// The one alive now, or null.
    static PictureSystem* Current();

    Graphics& GetGraphics() { return graphics; }
    UiEventSystem& Events() { return events; }
    /// What the frame loop's render hook does; callable directly (a redraw while paused).
    void DrawFrame(float alpha);
    const FrameStats& LastFrame() const { return stats; }
    /// Saves the next drawn frame as a PNG file (read back before it is shown,
    /// when the picture is still there). ScreenshotResult tells how it went.
    void RequestScreenshot(std::string path) { screenshotPath = std::move(path), screenshotResult.reset(); }
    std::optional<bool> ScreenshotResult() const { return screenshotResult; }
    /// Keeps the next drawn frame's pixels for CapturedFrame (tests).
    void RequestCapture() { captureWanted = true, captured.reset(); }
    const std::optional<Bitmap>& CapturedFrame() const { return captured; }
    /// The interpolation fraction of the latest frame, drawn or not.
    float LastAlpha() const { return lastAlpha; }

    /// Asked before each frame's drawing; when set and false the frame loop's
    /// drawing is skipped (frames that need not be shown).
    std::function<bool()> DrawGate;

    /// The screen colour when no camera is there.
    Color EmptyBackground = Color::FromBytes(20, 20, 28);

private:
    Graphics& graphics;
    UiEventSystem events;
    FrameStats stats;
    float lastAlpha = 1;
    int hookId = 0;
    std::string screenshotPath;
    std::optional<bool> screenshotResult;
    bool captureWanted = false;
    std::optional<Bitmap> captured;
};

} // namespace Engine
