/*
 * Checks the JSON layer that turns structs into text and back through the field lists they
 * declare. A record's JsonFields returns a tuple pairing JSON names with member pointers;
 * Json::Write and Json::Read follow that tuple, while Json::Parse and Json::Dump handle untyped
 * values. The first tests cover plain records, from member order and nulls to wrong types and
 * broken UTF-8. The later ones add a codec for a single field, a field list extended from a base,
 * name-sorted values and records that accept input other than an object.
 */
#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Engine;

namespace {

struct Link {
    int Id = 0;
    std::optional<std::string> CreatedAt;
    int PuppyLevel = 0;
    // Lets the round trip test compare whole records, including the ones nested in Body's vector
    // and map.
    bool operator==(const Link&) const = default;
    static constexpr auto JsonFields() {
        return std::tuple{Json::Field("id", &Link::Id), Json::Field("created_at", &Link::CreatedAt),
                          Json::Field("puppy_level", &Link::PuppyLevel)};
    }
};

struct Body {
    std::string PlayerId;
    std::optional<int> Starter;
    std::optional<Link> Info;
    std::vector<Link> Roster;
    std::map<std::string, Link> ByIndex;
    std::string Text;
    bool operator==(const Body&) const = default;
    static constexpr auto JsonFields() {
        return std::tuple{Json::Field("player_id", &Body::PlayerId), Json::Field("starter", &Body::Starter),
                          Json::Field("info", &Body::Info),          Json::Field("roster", &Body::Roster),
                          Json::Field("by_index", &Body::ByIndex),   Json::Field("text", &Body::Text)};
    }
};

// Starter and Info stay unset, so the written text has nulls at the top level as well as inside
// the nested records.
Body Sample() {
    Body body;
    body.PlayerId = "device-1";
    body.Roster = {{1, "2026-01-02 03:04:05", 2}, {2, std::nullopt, 0}};
    body.ByIndex["3"] = {0, std::nullopt, 1};
    // Text that is itself JSON, so its quotes must come out escaped and not open a nested object.
    body.Text = R"({"a":"b"})";
    return body;
}

} // namespace

TEST(JsonTest, WritesMembersUnderTheirNamesInListOrder) {
    EXPECT_EQ(Json::Write(Sample()), R"({"player_id":"device-1","starter":null,"info":null,)"
                                     R"("roster":[{"id":1,"created_at":"2026-01-02 03:04:05","puppy_level":2},)"
                                     R"({"id":2,"created_at":null,"puppy_level":0}],)"
                                     R"("by_index":{"3":{"id":0,"created_at":null,"puppy_level":1}},)"
                                     R"("text":"{\"a\":\"b\"}"})");
}

TEST(JsonTest, OmitNullDropsNullMembersAtEveryDepth) {
    EXPECT_EQ(Json::Write(Sample(), {.OmitNull = true}),
              R"({"player_id":"device-1",)"
              R"("roster":[{"id":1,"created_at":"2026-01-02 03:04:05","puppy_level":2},{"id":2,"puppy_level":0}],)"
              R"("by_index":{"3":{"id":0,"puppy_level":1}},)"
              R"("text":"{\"a\":\"b\"}"})");

    struct Case {
        const char* input;
        const char* expected;
    };
    // Only object members may go. A null in an array stays, since dropping it would shift the
    // elements after it, and so does a null that is the whole document. An object emptied this way
    // remains as {}, and false, 0 and empty text do not count as null.
    const std::vector<Case> cases = {
        {R"({"a":null})", "{}"},
        {R"([null,{"a":null,"b":[null,{"c":null,"d":1}]}])", R"([null,{"b":[null,{"d":1}]}])"},
        {R"({"a":{"b":{"c":null}},"e":false,"f":0,"g":""})", R"({"a":{"b":{}},"e":false,"f":0,"g":""})"},
        {"null", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto value = Json::Parse(c.input);
        ASSERT_TRUE(value);
        EXPECT_EQ(Json::Dump(*value, {.OmitNull = true}), c.expected);
    }
}

// With Starter and Info filled, the only nulls left are the CreatedAt of roster entry 2 and of
// by_index "3". They are written as null in one pass and left out in the other, and both forms
// must read back as an unset optional.
TEST(JsonTest, ReadsBackWhatItWrote) {
    Body body = Sample();
    body.Starter = 4;
    body.Info = Link{9, "2026-05-06 07:08:09", 3};
    for (bool omitNull : {false, true}) {
        SCOPED_TRACE(omitNull);
        auto read = Json::Read<Body>(Json::Write(body, {.OmitNull = omitNull}));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, body);
    }
}

TEST(JsonTest, ReadingIsLenientAboutAbsenceAndStrictAboutTypes) {
    struct Case {
        const char* text;
        bool ok;
        int id;
        std::optional<std::string> createdAt;
    };
    // Absent, null and unknown members are accepted. A member of the wrong type, a top-level
    // array, an object cut off before its brace and empty input all fail.
    const std::vector<Case> cases = {
        {R"({"id":5})", true, 5, std::nullopt},
        {R"({})", true, 0, std::nullopt},
        {R"({"id":null,"created_at":null})", true, 0, std::nullopt},
        {R"({"id":1,"created_at":"x","unknown":[1,2]})", true, 1, "x"},
        {R"({"id":"5"})", false, 0, std::nullopt},
        {R"({"created_at":7})", false, 0, std::nullopt},
        {R"([1,2])", false, 0, std::nullopt},
        {R"({"id":5)", false, 0, std::nullopt},
        {"", false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto link = Json::Read<Link>(c.text, &error);
        ASSERT_EQ(link.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(link->Id, c.id);
            EXPECT_EQ(link->CreatedAt, c.createdAt);
        } else {
            // A failed read has to say why through the error argument.
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(JsonTest, InvalidUtf8IsReplacedRatherThanThrown) {
    Link link;
    // 0xC3 opens a two-byte sequence, but a space follows, so that one byte becomes U+FFFD (EF BF
    // BD) and the text around it is kept.
    link.CreatedAt = std::string("bad \xC3 byte");
    std::string text;
    ASSERT_NO_THROW(text = Json::Write(link));
    EXPECT_EQ(text, "{\"id\":0,\"created_at\":\"bad \xEF\xBF\xBD byte\",\"puppy_level\":0}");
}

namespace {

// A count kept as text with a prefix, that must be present: a codec decides
// what a missing member means.
struct PrefixedCount {
    template <class J> static J Write(int value) { return J("n" + std::to_string(value)); }
    // Reports bad input by throwing, which Json::Read turns into an empty result with an error
    // text. The codec receives the whole object and the name, not the member's value, so it can
    // tell that the member is missing.
    template <class J> static void Read(const J& object, const char* name, int& value) {
        const auto text = object.at(name).template get<std::string>();
        // At least one character must follow the prefix: "n5" passes and gives 5, while "5" and a
        // lone "n" are refused.
        if (text.size() < 2 || text[0] != 'n') throw std::invalid_argument(text);
        value = std::stoi(text.substr(1));
    }
};

struct Counted {
    std::optional<std::string> Label;
    int Count = 0;
    virtual ~Counted() = default;
    static constexpr auto JsonFields() {
        return std::tuple{Json::Field("label", &Counted::Label),
                          Json::Field("count", &Counted::Count, PrefixedCount{})};
    }
};

// Members of the base come first, then its own.
struct Tagged : Counted {
    std::string Tag = "t";
    static constexpr auto JsonFields() {
        // Pointers to Counted's members also work on a Tagged, so the base list is reused as it
        // is. The name a_tag is listed last but sorts first, which lets the tests tell list order
        // from name order.
        return std::tuple_cat(Counted::JsonFields(), std::tuple{Json::Field("a_tag", &Tagged::Tag)});
    }
};

// The defaults are neither zero nor empty, so a test can tell an untouched member from one that
// was reset.
struct Forgiving {
    int Id = 7;
    std::optional<std::string> Name = "keep";
    static constexpr bool JsonOtherValuesAreEmpty = true;
    static constexpr auto JsonFields() {
        return std::tuple{Json::Field("id", &Forgiving::Id), Json::Field("name", &Forgiving::Name)};
    }
};

} // namespace

TEST(JsonTest, FieldCodecsWriteAndReadTheirOwnForm) {
    Tagged tagged;
    tagged.Count = 12;
    EXPECT_EQ(Json::Write(tagged), R"({"label":null,"count":"n12","a_tag":"t"})");

    struct Case {
        const char* text;
        bool ok;
        int count;
    };
    // Label and a_tag may be missing, but count goes through the codec, so its absence, a null, a
    // bare number and text without the prefix each fail the whole read.
    const std::vector<Case> cases = {
        {R"({"count":"n5"})", true, 5}, {R"({"count":"n5","label":null,"a_tag":"x"})", true, 5},
        {R"({"label":"l"})", false, 0}, {R"({"count":null})", false, 0},
        {R"({"count":5})", false, 0},   {R"({"count":"5"})", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto read = Json::Read<Tagged>(c.text, &error);
        ASSERT_EQ(read.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(read->Count, c.count);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(JsonTest, SortedValuesComeOutInNameOrder) {
    Tagged tagged;
    tagged.Label = "l";
    const Json::SortedValue sorted = tagged;
    EXPECT_EQ(Json::Dump(sorted), R"({"a_tag":"t","count":"n0","label":"l"})");
    Json::SortedValue withNulls = Json::SortedValue::parse(R"({"z":null,"b":{"c":null,"a":[null,1]},"a":""})");
    EXPECT_EQ(Json::Dump(withNulls, {.OmitNull = true}), R"({"a":"","b":{"a":[null,1]}})");
    // Changes the value in place, after which a plain dump gives the text that OmitNull produced
    // above.
    Json::RemoveNullMembers(withNulls);
    EXPECT_EQ(withNulls.dump(), R"({"a":"","b":{"a":[null,1]}})");
    EXPECT_EQ(Json::Dump(Json::SortedValue("bad \xC3"), {}), "\"bad \xEF\xBF\xBD\"");
}

TEST(JsonTest, RecordsThatSaySoReadOtherValuesAsNoMembers) {
    for (const char* text : {"5", "[1,2]", "null", R"("text")", "true", "{}"}) {
        SCOPED_TRACE(text);
        const auto read = Json::Read<Forgiving>(text);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Id, 7);
        EXPECT_EQ(read->Name, "keep");
    }
    // Link does not set the flag, so the same inputs are refused. The empty object is left out
    // here because Link accepts it.
    for (const char* text : {"5", "[1,2]", "null", R"("text")", "true"}) EXPECT_FALSE(Json::Read<Link>(text)) << text;
    const auto named = Json::Read<Forgiving>(R"({"name":null,"id":2})");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Id, 2);
    // An explicit null clears the optional, whereas an absent member left "keep" in place above.
    EXPECT_FALSE(named->Name);
    // The leniency covers only the value as a whole; a member of the wrong type still fails.
    EXPECT_FALSE(Json::Read<Forgiving>(R"({"id":"2"})"));
}
