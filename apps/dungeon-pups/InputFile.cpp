#include "InputFile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/input/KeyBindings.h"

namespace Pups {
namespace {
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool ParseFrame(const std::string& text, int& frame) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), frame);
    return ec == std::errc() && end == text.data() + text.size() && frame >= 0;
}
} // namespace

Engine::InputScript InputSegment::Script() const {
    Engine::InputScript script;
    std::vector<Key> keys = Keys;
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.Frame < b.Frame; });
    for (const Key& k : keys) {
        script.At(k.Frame);
        if (k.Down)
            script.KeyDown(k.Code);
        else
            script.KeyUp(k.Code);
    }
    return script;
}

bool ParseInputText(const std::string& text, const std::string& name, std::vector<InputSegment>& segments,
                    std::string& error) {
    std::vector<InputSegment> parsed(1);
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        if (w[0] == "wait") {
            InputWait wait;
            wait.Text = line;
            if (w.size() == 2 && w[1] == "ready")
                wait.Kind = InputWait::KindEnum::Ready;
            else if (w.size() == 3 && w[1] == "scene") {
                wait.Kind = InputWait::KindEnum::Scene;
                wait.SceneName = w[2];
            } else
                return fail("expected \"wait ready\" or \"wait scene NAME\"");
            parsed.back().Until = wait;
            parsed.emplace_back();
            continue;
        }
        int frame = 0;
        if (!ParseFrame(w[0], frame)) return fail("expected a frame number, \"wait\" or \"#\", not \"" + w[0] + "\"");
        if (w.size() == 2 && w[1] == "quit") {
            if (!parsed.back().QuitFrame || frame < *parsed.back().QuitFrame) parsed.back().QuitFrame = frame;
            continue;
        }
        if (w.size() < 3 || (w.back() != "down" && w.back() != "up"))
            return fail("expected \"FRAME KEY down|up\" or \"FRAME quit\"");
        std::string keyName = w[1];
        for (std::size_t i = 2; i + 1 < w.size(); ++i) keyName += " " + w[i];
        const std::optional<Engine::KeyCode> key = Engine::KeyFromName(keyName);
        if (!key) return fail("unknown key \"" + keyName + "\"");
        parsed.back().Keys.push_back({frame, *key, w.back() == "down"});
    }
    segments = std::move(parsed);
    return true;
}

bool ParseInputFile(const std::string& path, std::vector<InputSegment>& segments, std::string& error) {
    // Only a regular file of a bounded size: a directory read as an empty
    // script, a device was read until memory ran out, a FIFO without a
    // writer blocked the game before its first frame.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = path + ":0: not a regular file";
        return false;
    }
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > MAX_INPUT_FILE_BYTES) {
        error = path + ":0: " + std::to_string(size) + " bytes, more than the " + std::to_string(MAX_INPUT_FILE_BYTES) +
                " an input script may have";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ":0: cannot be read";
        return false;
    }
    std::ostringstream text;
    try {
        text << file.rdbuf();
    } catch (const std::ios_base::failure&) {
        error = path + ":0: cannot be read";
        return false;
    }
    return ParseInputText(text.str(), path, segments, error);
}

InputPlayback::InputPlayback(std::vector<InputSegment> segments, WaitTest reached)
    : segments(std::move(segments)), reached(std::move(reached)) {}

void InputPlayback::Begin(Engine::InputSystem& input) {
    current = 0;
    segmentStart = 0;
    if (!segments.empty()) input.SetScript(segments[0].Script());
}

bool InputPlayback::AfterFrame(int framesRun, Engine::InputSystem& input) {
    if (current >= segments.size()) return true;
    const InputSegment& segment = segments[current];
    if (segment.QuitFrame && framesRun - segmentStart > *segment.QuitFrame) return false;
    if (segment.Until && input.ScriptFinished() && reached(*segment.Until)) {
        ++current;
        segmentStart = framesRun;
        if (current < segments.size()) input.SetScript(segments[current].Script());
    }
    return true;
}

const InputWait* InputPlayback::UnmetWait() const {
    if (current >= segments.size() || !segments[current].Until) return nullptr;
    const InputWait& wait = *segments[current].Until;
    return reached(wait) ? nullptr : &wait;
}
} // namespace Pups
