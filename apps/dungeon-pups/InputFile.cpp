/*
 * Reads an input script and plays it into the game's input. ParseInputText cuts the lines into
 * segments, opening a new one after each wait; InputSegment::Script turns one segment into an
 * Engine::InputScript, and InputPlayback hands these to the input system one at a time. Begin has
 * to come before the first frame and AfterFrame after each one with the running total, because a
 * segment's frames are counted from the total at which it was started. A parsed script ends in a
 * segment without a wait, possibly empty, and playback stays on that one.
 */
#include "InputFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

#include "platform/input/KeyBindings.h"
#include "platform/picture/Geometry.h"

namespace Pups {
namespace {
// Splits on whitespace, which includes the carriage return, so files with Windows line ends parse
// the same. A blank line gives an empty list.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

template <class T> bool ParseNumber(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseFrame(const std::string& text, int& frame) { return ParseNumber(text, frame) && frame >= 0; }

// Far more fingers than a screen tells apart; keeps ids in the script's small range.
constexpr int MAX_TOUCH_ID = 99;

} // namespace

Engine::InputScript InputSegment::Script(const TouchPlace& place) const {
    // Keys and touches merged in the file's order within each frame.
    struct Step {
        int Frame, Line;
        const Key* key;
        const Touch* touch;
    };
    // Each step points into Keys or Touches, with the other pointer null. The pointers hold
    // because neither vector changes during this const call.
    std::vector<Step> steps;
    for (const Key& k : Keys) steps.push_back({k.Frame, k.Line, &k, nullptr});
    for (const Touch& t : Touches) steps.push_back({t.Frame, t.Line, nullptr, &t});
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
        return std::tie(a.Frame, a.Line) < std::tie(b.Frame, b.Line);
    });
    Engine::InputScript script;
    for (const Step& s : steps) {
        script.At(s.Frame);
        if (s.key) {
            if (s.key->Down)
                script.KeyDown(s.key->Code);
            else
                script.KeyUp(s.key->Code);
            continue;
        }
        // Places are worked out when the segment is handed over, not when the file is parsed, so
        // all touches of a segment use the mapping in force at that moment.
        const Engine::Vector2 at = place(s.touch->At);
        switch (s.touch->Phase) {
        case Touch::PhaseEnum::Down: script.Press(s.touch->Id, at); break;
        case Touch::PhaseEnum::Move: script.Move(s.touch->Id, at); break;
        // Lifted where the line says, which may be a step from the last move.
        case Touch::PhaseEnum::Up: script.Move(s.touch->Id, at).Release(s.touch->Id); break;
        }
    }
    return script;
}

bool ParseInputText(const std::string& text, const std::string& name, std::vector<InputSegment>& segments,
                    std::string& error) {
    // Collected in a local list and moved to the caller only at the end, so a failed parse leaves
    // `segments` as it was. It starts with one segment, which makes back() valid from the first
    // line on.
    std::vector<InputSegment> parsed(1);
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Cuts the remark but keeps the line counted, so error messages still give the line number
        // of the file.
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
            else if (w.size() == 3 && (w[1] == "scene" || w[1] == "screen")) {
                wait.Kind = w[1] == "scene" ? InputWait::KindEnum::Scene : InputWait::KindEnum::Screen;
                wait.Name = w[2];
            } else if (w.size() == 3 && w[1] == "state" &&
                       (w[2] == "Waiting" || w[2] == "Playing" || w[2] == "Finish")) {
                wait.Kind = InputWait::KindEnum::State;
                wait.Name = w[2];
            } else
                return fail("expected \"wait ready\", \"wait scene NAME\", \"wait screen NAME\" or \"wait state "
                            "Waiting|Playing|Finish\"");
            // The wait closes the current segment, and the commands after it go into a fresh one
            // whose frames start again at 0.
            parsed.back().Until = wait;
            parsed.emplace_back();
            continue;
        }
        int frame = 0;
        if (!ParseFrame(w[0], frame)) return fail("expected a frame number, \"wait\" or \"#\", not \"" + w[0] + "\"");
        if (w.size() == 2 && w[1] == "quit") {
            // Several quit lines may stand in one segment; the earliest frame wins, whatever their
            // order.
            if (!parsed.back().QuitFrame || frame < *parsed.back().QuitFrame) parsed.back().QuitFrame = frame;
            continue;
        }
        if (w.size() >= 2 && w[1] == "touch") {
            InputSegment::Touch touch{frame, 0, InputSegment::Touch::PhaseEnum::Down, {}, number};
            static const std::pair<const char*, InputSegment::Touch::PhaseEnum> phases[] = {
                {"down", InputSegment::Touch::PhaseEnum::Down},
                {"move", InputSegment::Touch::PhaseEnum::Move},
                {"up", InputSegment::Touch::PhaseEnum::Up},
            };
            // The words are FRAME, touch, ID, phase, X, Y. Any other count yields the end marker,
            // and the condition below tests that first, so w[2], w[4] and w[5] are read only when
            // they exist.
            const auto phase = w.size() == 6 ? std::find_if(std::begin(phases), std::end(phases),
                                                            [&](const auto& p) { return w[3] == p.first; })
                                             : std::end(phases);
            if (phase == std::end(phases) || !ParseNumber(w[2], touch.Id) || touch.Id < 0 || touch.Id > MAX_TOUCH_ID ||
                !ParseNumber(w[4], touch.At.x) || !ParseNumber(w[5], touch.At.y) || !std::isfinite(touch.At.x) ||
                !std::isfinite(touch.At.y))
                return fail("expected \"FRAME touch ID down|move|up X Y\" (ID from 0 to " +
                            std::to_string(MAX_TOUCH_ID) + ", X and Y reference pixels)");
            touch.Phase = phase->second;
            parsed.back().Touches.push_back(touch);
            continue;
        }
        if (w.size() < 3 || (w.back() != "down" && w.back() != "up"))
            return fail("expected \"FRAME KEY down|up\", \"FRAME touch ID down|move|up X Y\" or \"FRAME quit\"");
        // Key names may hold spaces: in "10 left shift down" the words between the frame and the
        // last one are joined again to "left shift". Runs of blanks shrink to one.
        std::string keyName = w[1];
        for (std::size_t i = 2; i + 1 < w.size(); ++i) keyName += " " + w[i];
        const std::optional<Engine::KeyCode> key = Engine::KeyFromName(keyName);
        if (!key) return fail("unknown key \"" + keyName + "\"");
        parsed.back().Keys.push_back({frame, *key, w.back() == "down", number});
    }
    segments = std::move(parsed);
    return true;
}

bool ParseInputFile(const std::string& path, std::vector<InputSegment>& segments, std::string& error) {
    // Only a regular file of a bounded size: a directory read as an empty
    // script, a device was read until memory ran out, a FIFO without a
    // writer blocked the game before its first frame.
    std::error_code ec;
    // The error-code overloads keep these checks from throwing. A path that does not exist passes
    // both of them and is reported when opening fails below.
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
        // An empty file copies nothing, which leaves an empty string and parses into a single
        // empty segment, not an error.
        text << file.rdbuf();
    } catch (const std::ios_base::failure&) {
        error = path + ":0: cannot be read";
        return false;
    }
    return ParseInputText(text.str(), path, segments, error);
}

Engine::Vector2 InputPlayback::ReferenceScreen(Engine::Vector2 reference) {
    // Flips the axis only: on a screen 1080 high a script's y of 100, near the top, becomes 980
    // counted from the bottom.
    return {reference.x, static_cast<float>(Engine::REFERENCE_HEIGHT) - reference.y};
}

// The parameters hide the members of the same names, so the initialisers test and move the
// arguments. With no `place` given, the static ReferenceScreen is stored, so the member can be
// called without a check.
InputPlayback::InputPlayback(std::vector<InputSegment> segments, WaitTest reached, InputSegment::TouchPlace place)
    : segments(std::move(segments)),
      reached(std::move(reached)),
      place(place ? std::move(place) : InputSegment::TouchPlace(ReferenceScreen)) {}

void InputPlayback::Begin(Engine::InputSystem& input) {
    current = 0;
    segmentStart = 0;
    if (!segments.empty()) input.SetScript(segments[0].Script(place));
}

bool InputPlayback::AfterFrame(int framesRun, Engine::InputSystem& input) {
    if (current >= segments.size()) return true;
    const InputSegment& segment = segments[current];
    // The quit frame itself still runs: in a segment started at total 50, "10 quit" lets the total
    // reach 60 and returns false at 61. It is tested before the wait, so quitting wins when both
    // fall due together.
    if (segment.QuitFrame && framesRun - segmentStart > *segment.QuitFrame) return false;
    // The wait is asked about only once the segment's own keys and touches have been played, so a
    // condition that already holds does not cut them short.
    if (segment.Until && input.ScriptFinished() && reached(*segment.Until)) {
        ++current;
        // The new segment counts from this total, so its frame 0 is the next input update. At most
        // one wait is passed per call, even if the next one is met already.
        segmentStart = framesRun;
        if (current < segments.size()) input.SetScript(segments[current].Script(place));
    }
    return true;
}

const InputWait* InputPlayback::UnmetWait() const {
    if (current >= segments.size() || !segments[current].Until) return nullptr;
    const InputWait& wait = *segments[current].Until;
    // Asks the game again instead of remembering an answer, so the result can change between
    // calls. The pointer refers into `segments` and lasts as long as this object.
    return reached(wait) ? nullptr : &wait;
}
} // namespace Pups
