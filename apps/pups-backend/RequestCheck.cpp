/*
 * Screens JSON text with a streaming parser before anything builds it in memory. Checker keeps one
 * frame per open container, and Inside derives from the parent frame which kind of record a new
 * container is, so a number can be judged by its place and key. The first violation fills Problem
 * and stops the parse; a syntax error stops it too but leaves Problem empty, which is why text
 * that is not JSON passes. CheckBody and NestingWithin differ only in the root place they start
 * from.
 */
#include "RequestCheck.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace Pups::Backend {
using nlohmann::json;

namespace {
// Where a value sits in the records the game sends, as far as integer
// members are concerned.
enum class Place {
    Elsewhere,
    Body,
    History,
    Links,
    Link,
    Info,
};

bool IsOneOf(std::string_view key, std::initializer_list<std::string_view> names) {
    for (const auto name : names)
        if (key == name) return true;
    return false;
}

bool IsIntegerMember(Place place, std::string_view key) {
    switch (place) {
    case Place::Body: return IsOneOf(key, {"starter", "paid_apples", "unlock"});
    case Place::History:
        return IsOneOf(key, {"id_puppy", "game_state", "apple", "golden_apple", "game_time", "gained_exp"});
    case Place::Link: return IsOneOf(key, {"id", "id_puppy", "unlocked", "puppy_exp", "puppy_level"});
    case Place::Info: return key == "id";
    default: return false;
    }
}

// Tracks the path {"history": {...}} in a body and [{"info": {...}}] in a roster. A container
// anywhere else is Elsewhere, and so is all that it holds, so an "id" deep in an unknown member is
// not checked.
Place Inside(Place parent, bool inObject, std::string_view key) {
    if (parent == Place::Body && inObject && key == "history") return Place::History;
    if (parent == Place::Links && !inObject) return Place::Link;
    if (parent == Place::Link && inObject && key == "info") return Place::Info;
    return Place::Elsewhere;
}

// Walks a text without building it, so a hostile one costs neither stack
// nor memory beyond the bound.
class Checker : public nlohmann::json_sax<json> {
public:
    // `root` is where a container at the top of the text sits.
    explicit Checker(Place root) : root_(root) {}

    // Empty means no violation so far; callers read this and not the result of sax_parse, which is
    // also false for a syntax error.
    std::string Problem;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t value) override {
        return InRange(value >= std::numeric_limits<std::int32_t>::min() &&
                       value <= std::numeric_limits<std::int32_t>::max());
    }
    // The parser reports integers without a minus sign here, so 2147483647 is accepted and
    // 2147483648 is not.
    bool number_unsigned(number_unsigned_t value) override {
        return InRange(value <= static_cast<number_unsigned_t>(std::numeric_limits<std::int32_t>::max()));
    }
    bool number_float(number_float_t, const string_t& text) override {
        // An integer too long for 64 bits arrives here; a real fraction is
        // the store's to refuse.
        return InRange(text.find_first_of(".eE") != string_t::npos);
    }
    // The body's roster is JSON inside a string, so it gets a checker of its own with a fresh
    // nesting count. That checker starts from Links and never reaches Body, so this recursion goes
    // one level deep at most.
    bool string(string_t& text) override {
        if (frames_.empty() || frames_.back().PlaceOf != Place::Body || !frames_.back().Object ||
            frames_.back().Key != "roster")
            return true;
        Checker roster(Place::Links);
        json::sax_parse(text, &roster);
        if (roster.Problem.empty()) return true;
        Problem = "\"roster\": " + roster.Problem;
        return false;
    }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Open(true); }
    bool key(string_t& key) override {
        // A key arrives only inside an open object, so there is a frame to write to. Repeated keys
        // are each checked with their own value.
        frames_.back().Key = key;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Frame {
        Place PlaceOf;
        bool Object;
        std::string Key;
    };

    bool Open(bool object) {
        // The test comes before the push: with a bound of 64, the 64th open container is accepted
        // and the 65th refused.
        if (frames_.size() >= static_cast<std::size_t>(MAX_NESTING)) {
            Problem = "nested deeper than " + std::to_string(MAX_NESTING) + " levels";
            return false;
        }
        const Place place =
            frames_.empty() ? root_ : Inside(frames_.back().PlaceOf, frames_.back().Object, frames_.back().Key);
        frames_.push_back({place, object, {}});
        return true;
    }

    bool Close() {
        frames_.pop_back();
        return true;
    }

    // Returning true lets the parse go on. Numbers at the top level, in arrays or under keys that
    // are not integer members pass whatever their size.
    bool InRange(bool inRange) {
        if (inRange || frames_.empty() || !frames_.back().Object) return true;
        const Frame& frame = frames_.back();
        if (!IsIntegerMember(frame.PlaceOf, frame.Key)) return true;
        Problem = "\"" + frame.Key + "\" is out of range";
        return false;
    }

    Place root_;
    std::vector<Frame> frames_;
};
} // namespace

std::optional<std::string> CheckBody(const std::string& body) {
    Checker checker(Place::Body);
    json::sax_parse(body, &checker);
    if (checker.Problem.empty()) return std::nullopt;
    return checker.Problem;
}

bool NestingWithin(const std::string& text) {
    // From Elsewhere no container gets a place with integer members or a roster, so depth is the
    // only thing that can fill Problem.
    Checker checker(Place::Elsewhere);
    json::sax_parse(text, &checker);
    return checker.Problem.empty();
}

json ReadStoredRecord(const std::string& text) {
    // Has to come before the parse, which builds the whole tree. Text that is not JSON gets past
    // this test and makes json::parse throw.
    if (!NestingWithin(text))
        return json{{"unreadable", "nested deeper than " + std::to_string(MAX_NESTING) + " levels"},
                    {"bytes", text.size()}};
    return json::parse(text);
}
} // namespace Pups::Backend
