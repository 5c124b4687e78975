#pragma once

#include <nlohmann/json.hpp>

#include <concepts>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace Engine::Json {

/// The JSON value type of these helpers: objects keep their members in the
/// order they were written, so records come out in declaration order.
using Value = nlohmann::ordered_json;

/// Objects whose members come out sorted by name, whatever order they were
/// written in: for texts whose form was fixed that way before records listed
/// their fields.
using SortedValue = nlohmann::json;

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

template <class BasicJson, class T> BasicJson ToValue(const T& value) {
    if constexpr (IsOptional<T>::value) {
        return value ? BasicJson(*value) : BasicJson(nullptr);
    } else {
        return BasicJson(value);
    }
}

template <class BasicJson, class T> void FromValue(const BasicJson& json, T& value) {
    if constexpr (IsOptional<T>::value) {
        if (json.is_null()) {
            value.reset();
        } else {
            value = json.template get<typename T::value_type>();
        }
    } else {
        json.get_to(value);
    }
}

/// How a member is written and read unless its field names another codec: an
/// empty std::optional is written as null; on reading, a missing member leaves
/// the field as it is, null empties an optional and leaves any other field as
/// it is, and a member of the wrong type fails.
///
/// Another codec is a type with the same two static functions, for members
/// whose text is not the field's own conversion (a date in a fixed form, an
/// identifier that comes as a number or a text). Read gets the whole record, so
/// a codec decides for itself what a missing member means; it refuses a member
/// by throwing std::invalid_argument or a nlohmann::json::exception.
struct Plain {
    template <class BasicJson, class T> static BasicJson Write(const T& value) { return ToValue<BasicJson>(value); }
    template <class BasicJson, class T> static void Read(const BasicJson& object, const char* name, T& value) {
        const auto found = object.find(name);
        if (found == object.end()) return;
        if (found->is_null() && !IsOptional<T>::value) return;
        FromValue(*found, value);
    }
};

/// One member of a record: its JSON name, the field it maps to, and how.
template <class Record, class Member, class MemberCodec = Plain> struct FieldRef {
    using Codec = MemberCodec;
    const char* name;
    Member Record::*member;
};

template <class Record, class Member>
constexpr FieldRef<Record, Member> Field(const char* name, Member Record::*member) {
    return {name, member};
}

template <class Record, class Member, class Codec>
constexpr FieldRef<Record, Member, Codec> Field(const char* name, Member Record::*member, Codec) {
    return {name, member};
}

/// A record maps to a JSON object when it lists its fields:
///
///     struct VDPuppyLink {
///         int Id = 0;
///         std::optional<std::string> CreatedAt;
///         static constexpr auto JsonFields() {
///             return std::tuple{Engine::Json::Field("id", &VDPuppyLink::Id),
///                               Engine::Json::Field("created_at", &VDPuppyLink::CreatedAt)};
///         }
///     };
///
/// Members are written in list order (a SortedValue sorts them by name) and
/// read as Plain says unless their field names a codec. A derived record
/// lists its base's fields first with std::tuple_cat.
///
/// Reading a value that is not an object fails, unless the record declares
/// `static constexpr bool JsonOtherValuesAreEmpty = true;`: such a value then
/// reads as an object with no members, and the record keeps its defaults.
template <class T>
concept Described = requires {
    T::JsonFields();
};

template <class T>
concept OtherValuesAreEmpty = requires {
    requires T::JsonOtherValuesAreEmpty;
};

struct WriteOptions {
    /// Leave out object members whose value is null, at every depth (array
    /// elements that are null stay, so positions keep their meaning).
    bool OmitNull = false;
    /// 0 writes the compact form, with no white space between tokens.
    int Indent = 0;
};

/// Removes null members from every object in the value, recursively.
void RemoveNullMembers(Value& value);
void RemoveNullMembers(SortedValue& value);

/// The text of a JSON value. Invalid UTF-8 in texts is replaced rather than
/// thrown on, so writing never fails.
std::string Dump(Value value, const WriteOptions& options = {});
std::string Dump(SortedValue value, const WriteOptions& options = {});

/// Any value nlohmann-json can convert (Described records, their vectors and
/// maps, plain values) as JSON text.
template <class T> std::string Write(const T& value, const WriteOptions& options = {}) {
    return Dump(Value(value), options);
}

/// Parses text into a value; nullopt, with the reason in *error when given,
/// for text that is not JSON or does not fit the type (a codec that refuses a
/// member throws std::invalid_argument).
template <class T> std::optional<T> Read(std::string_view text, std::string* error = nullptr) {
    try {
        return Value::parse(text).get<T>();
    } catch (const nlohmann::json::exception& e) {
        if (error != nullptr) *error = e.what();
    } catch (const std::invalid_argument& e) {
        if (error != nullptr) *error = e.what();
    }
    return std::nullopt;
}

/// Parses text into a JSON value; nullopt (with the reason) when it is not JSON.
std::optional<Value> Parse(std::string_view text, std::string* error = nullptr);

} // namespace Engine::Json

namespace nlohmann {

template <class T>
requires Engine::Json::Described<T>
struct adl_serializer<T> {
    template <class BasicJson> static void to_json(BasicJson& out, const T& record) {
        out = BasicJson::object();
        std::apply(
            [&](const auto&... field) {
                auto writeOne = [&](const auto& f) {
                    using Codec = typename std::remove_cvref_t<decltype(f)>::Codec;
                    out[f.name] = Codec::template Write<BasicJson>(record.*f.member);
                };
                (writeOne(field), ...);
            },
            T::JsonFields());
    }
    template <class BasicJson> static void from_json(const BasicJson& in, T& record) {
        if (!in.is_object() && !Engine::Json::OtherValuesAreEmpty<T>) {
            throw detail::type_error::create(302, "type must be object, but is " + std::string(in.type_name()), &in);
        }
        // find() on a value that is not an object finds nothing, so every
        // codec sees such a value as an object with no members.
        std::apply(
            [&](const auto&... field) {
                auto readOne = [&](const auto& f) {
                    using Codec = typename std::remove_cvref_t<decltype(f)>::Codec;
                    Codec::Read(in, f.name, record.*f.member);
                };
                (readOne(field), ...);
            },
            T::JsonFields());
    }
};

} // namespace nlohmann
