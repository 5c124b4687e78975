/*
 * Builds a list of touch and key steps, each tied to a frame, from chained calls or from text, and
 * plays it into the touch tracker and the desktop controls. Chained calls and parsed lines both
 * end in Add, which stamps a step with the cursor frame and keeps the list sorted. Playback can
 * therefore walk the list with a single index that never goes back. Load hands a file's text to
 * Parse and puts the path in front of any error it throws.
 */
#include "platform/input/ScriptedInput.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Engine {

InputScript& InputScript::At(int frame) {
    if (frame < 0) throw std::invalid_argument("input script frame must not be negative");
    cursor = frame;
    return *this;
}

InputScript& InputScript::Add(Step step) {
    step.Frame = cursor;
    // The search lands behind the steps already at this frame, so steps of one frame play in the
    // order they were added. With frames 0, 5, 5, 9 and the cursor at 5, the new step goes in at
    // index 3, before the 9.
    auto after =
        std::upper_bound(steps.begin(), steps.end(), step.Frame, [](int f, const Step& s) { return f < s.Frame; });
    steps.insert(after, step);
    return *this;
}

InputScript& InputScript::Press(int finger, ScreenPoint at) { return Add({0, Step::KindEnum::Press, finger, at, 0}); }

InputScript& InputScript::Move(int finger, ScreenPoint to) { return Add({0, Step::KindEnum::Move, finger, to, 0}); }

InputScript& InputScript::Release(int finger) { return Add({0, Step::KindEnum::Release, finger, {}, 0}); }

InputScript& InputScript::Cancel(int finger) { return Add({0, Step::KindEnum::Cancel, finger, {}, 0}); }

InputScript& InputScript::KeyDown(KeyCode key) { return Add({0, Step::KindEnum::KeyDown, 0, {}, key}); }

InputScript& InputScript::KeyUp(KeyCode key) { return Add({0, Step::KindEnum::KeyUp, 0, {}, key}); }

InputScript& InputScript::Drag(int finger, ScreenPoint from, ScreenPoint to, int frames) {
    if (frames < 1) throw std::invalid_argument("a drag lasts at least one frame");
    int start = cursor;
    Press(finger, from);
    for (int i = 1; i <= frames; ++i) {
        // Counting from 1 makes the last fraction exactly 1, so the slide ends on the target. From
        // x = 0 to x = 100 over 4 frames the moves are 25, 50, 75 and 100, at start + 1 to start +
        // 4.
        float f = static_cast<float>(i) / static_cast<float>(frames);
        At(start + i).Move(finger, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    // The cursor still stands on the last move's frame, so the release is played right after that
    // move.
    Release(finger);
    // Puts the cursor back, so a call chained after the drag adds to the frame where the drag
    // began.
    return At(start);
}

// The list is sorted, so the last element has the highest frame. The -1 makes a player of an empty
// script finished from the start, as its frame 0 is already past it.
int InputScript::LastFrame() const { return steps.empty() ? -1 : steps.back().Frame; }

namespace {

[[noreturn]] void Fail(int line, const std::string& what) {
    throw std::invalid_argument("input script line " + std::to_string(line) + ": " + what);
}

} // namespace

InputScript InputScript::Parse(std::string_view text) {
    InputScript script;
    std::istringstream in{std::string(text)};
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream words(line);
        int frame = 0;
        std::string verb;
        if (!(words >> frame)) {
            // Reading the number also fails on a blank or comment-only line, which is skipped. The
            // carriage return of a Windows line ending counts as blank here, since getline leaves
            // it in place.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            Fail(lineNo, "expected a frame number");
        }
        if (frame < 0) Fail(lineNo, "negative frame");
        if (!(words >> verb)) Fail(lineNo, "missing step");
        script.At(frame);
        if (verb == "press" || verb == "move") {
            int finger = 0;
            float x = 0, y = 0;
            if (!(words >> finger >> x >> y)) Fail(lineNo, verb + " needs a finger and a position");
            verb == "press" ? script.Press(finger, {x, y}) : script.Move(finger, {x, y});
        } else if (verb == "release" || verb == "cancel") {
            int finger = 0;
            if (!(words >> finger)) Fail(lineNo, verb + " needs a finger");
            verb == "release" ? script.Release(finger) : script.Cancel(finger);
        } else if (verb == "keydown" || verb == "keyup") {
            std::string name;
            std::getline(words, name);
            std::string trimmed = name.substr(0, name.find_last_not_of(" \t\r") + 1);
            auto key = KeyFromName(trimmed);
            if (!key) Fail(lineNo, "unknown key \"" + trimmed + "\"");
            verb == "keydown" ? script.KeyDown(*key) : script.KeyUp(*key);
        } else {
            Fail(lineNo, "unknown step \"" + verb + "\"");
        }
        std::string extra;
        if (verb != "keydown" && verb != "keyup" && (words >> extra)) Fail(lineNo, "unexpected \"" + extra + "\"");
    }
    return script;
}

InputScript InputScript::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::invalid_argument("input script " + path + " cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return Parse(text.str());
    } catch (const std::invalid_argument& e) { throw std::invalid_argument(path + ": " + e.what()); }
}

ScriptedInput::ScriptedInput(InputScript script) : script(std::move(script)) {}

TouchTracker::ContactKey ScriptedInput::FingerKey(int finger) {
    // Bit 62 marks scripted fingers: device keys have it cleared and the mouse key has every bit
    // set. The cast to 32 bits stops a negative finger from spreading its sign into the upper
    // half.
    return (TouchTracker::ContactKey{1} << 62) | static_cast<std::uint32_t>(finger);
}

void ScriptedInput::Step(TouchTracker& touches, DesktopControls& desktop) {
    const auto& steps = script.Steps();
    // Leaves next on the first step that is still to come, so the following call resumes there.
    while (next < steps.size() && steps[next].Frame <= frame) {
        const InputScript::Step& s = steps[next++];
        using K = InputScript::Step::KindEnum;
        switch (s.Kind) {
        case K::Press: touches.Press(FingerKey(s.Finger), s.At, TouchSource::Script); break;
        case K::Move: touches.Move(FingerKey(s.Finger), s.At); break;
        case K::Release: touches.Release(FingerKey(s.Finger)); break;
        case K::Cancel: touches.Cancel(FingerKey(s.Finger)); break;
        case K::KeyDown: desktop.KeyDown(s.Key); break;
        case K::KeyUp: desktop.KeyUp(s.Key); break;
        }
    }
    // Counts frames without steps too. With a last step at frame 12, Finished turns true after the
    // 13th call.
    ++frame;
}

} // namespace Engine
