#include "platform/json/Json.h"

namespace Engine::Json {

void RemoveNullMembers(Value& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (it->is_null()) {
                it = value.erase(it);
            } else {
                RemoveNullMembers(*it);
                ++it;
            }
        }
    } else if (value.is_array()) {
        for (auto& element : value) RemoveNullMembers(element);
    }
}

std::string Dump(Value value, const WriteOptions& options) {
    if (options.OmitNull) RemoveNullMembers(value);
    return value.dump(options.Indent > 0 ? options.Indent : -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Value> Parse(std::string_view text, std::string* error) {
    try {
        return Value::parse(text);
    } catch (const nlohmann::json::exception& e) {
        if (error != nullptr) *error = e.what();
        return std::nullopt;
    }
}

} // namespace Engine::Json
