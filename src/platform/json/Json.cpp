/*
 * Removes null members, prints JSON values and parses text, turning parse errors into an empty
 * result. Shared templates serve both the order-keeping and the sorted value type.
 */
#include "platform/json/Json.h"

namespace Engine::Json {

namespace {
template <class BasicJson> void RemoveNulls(BasicJson& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (it->is_null()) {
                // erase returns the member that follows, so stepping on here would skip it.
                it = value.erase(it);
            } else {
                RemoveNulls(*it);
                ++it;
            }
        }
    } else if (value.is_array()) {
        for (auto& element : value) RemoveNulls(element);
    }
}

template <class BasicJson> std::string DumpOf(BasicJson& value, const WriteOptions& options) {
    if (options.OmitNull) RemoveNulls(value);
    // The library takes -1 for compact output; an indent of 0 would still break lines.
    return value.dump(options.Indent > 0 ? options.Indent : -1, ' ', false, BasicJson::error_handler_t::replace);
}
} // namespace

void RemoveNullMembers(Value& value) { RemoveNulls(value); }
void RemoveNullMembers(SortedValue& value) { RemoveNulls(value); }

// Takes the value by copy, so leaving out nulls does not change the caller's value.
std::string Dump(Value value, const WriteOptions& options) { return DumpOf(value, options); }
std::string Dump(SortedValue value, const WriteOptions& options) { return DumpOf(value, options); }

std::optional<Value> Parse(std::string_view text, std::string* error) {
    try {
        return Value::parse(text);
    } catch (const nlohmann::json::exception& e) {
        if (error != nullptr) *error = e.what();
        return std::nullopt;
    }
}

} // namespace Engine::Json
