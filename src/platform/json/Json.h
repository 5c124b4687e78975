#pragma once

#include <nlohmann/json.hpp>

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace Engine::Json {

/// The JSON value type of these helpers: objects keep their members in the
/// order they were written, so records come out in declaration order.
using Value = nlohmann::ordered_json;

/// One member of a record: its JSON name and the field it maps to.
template <class Record, class Member> struct FieldRef {
    const char* name;
    Member Record::*member;
};

template <class Record, class Member>
constexpr FieldRef<Record, Member> Field(const char* name, Member Record::*member) {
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
/// An empty std::optional field is written as null (see WriteOptions to leave
/// it out); on reading, a missing or null member leaves an optional empty and
/// any other field at its default, while a member of the wrong type fails.
template <class T>
concept Described = requires {
    T::JsonFields();
};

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

struct WriteOptions {
    /// Leave out object members whose value is null, at every depth (array
    /// elements that are null stay, so positions keep their meaning).
    bool OmitNull = false;
    /// 0 writes the compact form, with no white space between tokens.
    int Indent = 0;
};

/// Removes null members from every object in the value, recursively.
void RemoveNullMembers(Value& value);

/// The text of a JSON value. Invalid UTF-8 in texts is replaced rather than
/// thrown on, so writing never fails.
std::string Dump(Value value, const WriteOptions& options = {});

/// Any value nlohmann-json can convert (Described records, their vectors and
/// maps, plain values) as JSON text.
template <class T> std::string Write(const T& value, const WriteOptions& options = {}) {
    return Dump(Value(value), options);
}

/// Parses text into a value; nullopt, with the reason in *error when given,
/// for text that is not JSON or does not fit the type.
template <class T> std::optional<T> Read(std::string_view text, std::string* error = nullptr) {
    try {
        return Value::parse(text).get<T>();
    } catch (const nlohmann::json::exception& e) {
        if (error != nullptr) *error = e.what();
        return std::nullopt;
    }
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
                ((out[field.name] = Engine::Json::ToValue<BasicJson>(record.*field.member)), ...);
            },
            T::JsonFields());
    }
    template <class BasicJson> static void from_json(const BasicJson& in, T& record) {
        if (!in.is_object()) {
            throw detail::type_error::create(302, "type must be object, but is " + std::string(in.type_name()), &in);
        }
        std::apply(
            [&](const auto&... field) {
                auto readOne = [&](const auto& f) {
                    auto it = in.find(f.name);
                    if (it == in.end()) return;
                    using Member = std::remove_cvref_t<decltype(record.*f.member)>;
                    if (it->is_null() && !Engine::Json::IsOptional<Member>::value) return;
                    Engine::Json::FromValue(*it, record.*f.member);
                };
                (readOne(field), ...);
            },
            T::JsonFields());
    }
};

} // namespace nlohmann
