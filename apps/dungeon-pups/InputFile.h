#pragma once

// The --input file: desktop keys and touches at frames, quitting, and waits
// that hold the script until the game reaches a point.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"

namespace Pups {
struct InputWait {
    enum class KindEnum {
        Scene,  ///< the active scene has this name
        Ready,  ///< the dungeon has been announced
        Screen, ///< an active object tagged "Screen" has this name
        State,  ///< the run's session is in this state (Waiting, Playing, Finish)
    };
    KindEnum Kind = KindEnum::Ready;
    /// The scene, screen or state named.
    std::string Name;
    std::string Text; ///< as written, for messages
};

/// Commands between two waits; frames count from the segment's start.
struct InputSegment {
    struct Key {
        int Frame = 0;
        Engine::KeyCode Code{};
        bool Down = true;
        /// Line of the file: steps of one frame keep the file's order.
        int Line = 0;
    };
    struct Touch {
        enum class PhaseEnum : std::uint8_t { Down, Move, Up };
        int Frame = 0;
        int Id = 0;
        PhaseEnum Phase = PhaseEnum::Down;
        /// Reference pixels (1920 x 1080), y downward.
        Engine::Vector2 At;
        int Line = 0;
    };
    std::vector<Key> Keys;
    std::vector<Touch> Touches;
    std::optional<int> QuitFrame;
    /// What ends this segment; none for the last one.
    std::optional<InputWait> Until;

    /// Where a reference pixel (y downward) is on the screen the input reads
    /// (window pixels, y upward).
    using TouchPlace = std::function<Engine::Vector2(Engine::Vector2 reference)>;

    /// The keys and touches as an input script, frame 0 = the next input update.
    Engine::InputScript Script(const TouchPlace& place) const;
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

    /// Touches land where `place` puts them; unset, on a 1920 x 1080 screen
    /// (the headless game's).
    InputPlayback(std::vector<InputSegment> segments, WaitTest reached, InputSegment::TouchPlace place = {});

    /// The headless game's screen: the reference area itself, y upward.
    static Engine::Vector2 ReferenceScreen(Engine::Vector2 reference);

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
    InputSegment::TouchPlace place;
    std::size_t current = 0;
    int segmentStart = 0;
};
} // namespace Pups
