#pragma once

// The --input file: desktop keys at frames, quitting, and waits that hold
// the script until the game reaches a point.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"

namespace Pups {
struct InputWait {
    enum class KindEnum {
        Scene, ///< the active scene has this name
        Ready, ///< the dungeon has been announced
    };
    KindEnum Kind = KindEnum::Ready;
    std::string SceneName;
    std::string Text; ///< as written, for messages
};

/// Commands between two waits; frames count from the segment's start.
struct InputSegment {
    struct Key {
        int Frame = 0;
        Engine::KeyCode Code{};
        bool Down = true;
    };
    std::vector<Key> Keys;
    std::optional<int> QuitFrame;
    /// What ends this segment; none for the last one.
    std::optional<InputWait> Until;

    /// The keys as an input script, frame 0 = the next input update.
    Engine::InputScript Script() const;
};

/// Longest input script read: far beyond any hand-written or recorded one.
inline constexpr std::uintmax_t MAX_INPUT_FILE_BYTES = std::uintmax_t{16} << 20;

/// Parses the file (a regular file up to MAX_INPUT_FILE_BYTES); false with
/// "FILE:LINE: why" in `error`.
bool ParseInputFile(const std::string& path, std::vector<InputSegment>& segments, std::string& error);
bool ParseInputText(const std::string& text, const std::string& name, std::vector<InputSegment>& segments,
                    std::string& error);

/// Plays the segments one after the other into the game's input: a segment's
/// keys count frames from its start, its wait holds the next one back until
/// the game gets there, and a segment's quit frame ends the run.
class InputPlayback {
public:
    /// Tells whether the game has reached the point a wait names.
    using WaitTest = std::function<bool(const InputWait&)>;

    InputPlayback(std::vector<InputSegment> segments, WaitTest reached);

    /// Hands the first segment to the input, before the first frame.
    void Begin(Engine::InputSystem& input);
    /// After each frame, with the frames run so far; false once the segment
    /// being played has passed its quit frame.
    bool AfterFrame(int framesRun, Engine::InputSystem& input);
    /// The wait the script is still held at (checked now), or null.
    const InputWait* UnmetWait() const;

private:
    std::vector<InputSegment> segments;
    WaitTest reached;
    std::size_t current = 0;
    int segmentStart = 0;
};
} // namespace Pups
