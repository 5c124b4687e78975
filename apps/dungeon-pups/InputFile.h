#pragma once

// The --input file: desktop keys at frames, quitting, and waits that hold
// the script until the game reaches a point.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
} // namespace Pups
