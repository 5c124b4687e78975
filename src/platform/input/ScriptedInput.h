#pragma once

#include "platform/input/DesktopControls.h"
#include "platform/input/TouchTracker.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Touches and keys by frame, for tests and the headless bot. Fingers are
// numbered by the script; the touches the game reads get their finger ids
// from the tracker as usual.
//
// Text form, one step a line, '#' starts a comment:
//   <frame> press <finger> <x> <y>
//   <frame> move <finger> <x> <y>
//   <frame> release <finger>
//   <frame> cancel <finger>
//   <frame> keydown <key name>      e.g. "12 keydown Left Ctrl"
//   <frame> keyup <key name>
class InputScript {
public:
    struct Step {
        enum class KindEnum : std::uint8_t { Press, Move, Release, Cancel, KeyDown, KeyUp };
        int Frame = 0;
        KindEnum Kind = KindEnum::Press;
        int Finger = 0;
        ScreenPoint At;
        KeyCode Key = 0;
    };

    /// Following calls add steps to this frame (frames count from 0).
    InputScript& At(int frame);
    InputScript& Press(int finger, ScreenPoint at);
    InputScript& Move(int finger, ScreenPoint to);
    InputScript& Release(int finger);
    InputScript& Cancel(int finger);
    InputScript& KeyDown(KeyCode key);
    InputScript& KeyUp(KeyCode key);
    /// Press here, slide evenly to `to` over `frames` frames, release on the last.
    InputScript& Drag(int finger, ScreenPoint from, ScreenPoint to, int frames);

    /// Throws std::invalid_argument naming the line on a bad step.
    static InputScript Parse(std::string_view text);
    /// Parse of a file's text; also throws std::invalid_argument when the file cannot be read.
    static InputScript Load(const std::string& path);

    const std::vector<Step>& Steps() const { return steps; }
    /// The last frame with a step, or -1 for an empty script.
    int LastFrame() const;

private:
    InputScript& Add(Step step);
    std::vector<Step> steps; // kept sorted by frame, stable within a frame
    int cursor = 0;
};

// Plays an InputScript into the tracker and the desktop controls, one frame
// per call, before their Update.
class ScriptedInput {
public:
    explicit ScriptedInput(InputScript script);

    /// Applies the steps of the current frame and moves to the next one.
    void Step(TouchTracker& touches, DesktopControls& desktop);
    int Frame() const { return frame; }
    bool Finished() const { return frame > script.LastFrame(); }

    /// Contact keys of scripted fingers, apart from those of real devices.
    static TouchTracker::ContactKey FingerKey(int finger);

private:
    InputScript script;
    std::size_t next = 0;
    int frame = 0;
};

} // namespace Engine
