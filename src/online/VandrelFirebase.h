#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Pups {
/// The analytics reporter. Nothing on the desktop sends analytics yet, so
/// Instance() is null and every caller skips its report; the names below are
/// the events and parameters those callers use.
class VandrelFirebase {
public:
    static constexpr const char* EVENT_LEVEL_START = "level_start";
    static constexpr const char* EVENT_LEVEL_END = "level_end";
    static constexpr const char* EVENT_EARN_VIRTUAL_CURRENCY = "earn_virtual_currency";
    static constexpr const char* EVENT_TUTORIAL_COMPLETE = "tutorial_complete";
    static constexpr const char* PARAMETER_SUCCESS = "success";
    static constexpr const char* PARAMETER_VIRTUAL_CURRENCY_NAME = "virtual_currency_name";
    static constexpr const char* PARAMETER_VALUE = "value";

    /// The one reporter of the process, or null while there is none.
    static VandrelFirebase* Instance() { return nullptr; }

    virtual ~VandrelFirebase() = default;

    virtual bool Ready() const = 0;
    /// Reports the screen shown now, with the active scene's name as its class.
    virtual void SetCurrentScreen(const std::string& ScreenName) = 0;
    /// Reports a screen by its view's class name with every "Controller" taken out.
    void SetCurrentScreenFromController(std::string ControllerClass) {
        for (std::size_t at; (at = ControllerClass.find("Controller")) != std::string::npos;)
            ControllerClass.erase(at, 10);
        SetCurrentScreen(ControllerClass);
    }
    virtual void LogEvent(const std::string& Name) = 0;
    virtual void LogEvent(const std::string& Name, const std::string& ParamName, std::int32_t ParamValue) = 0;
    virtual void LogEvent(const std::string& Name, const std::string& ParamName, std::int64_t ParamValue) = 0;
    virtual void LogEvent(const std::string& Name, const std::string& ParamName, const std::string& ParamValue) = 0;

    struct Parameter {
        std::string Name;
        std::variant<std::string, double, std::int64_t, std::int32_t> Value;
    };
    virtual void LogEvent(const std::string& Name, const std::vector<Parameter>& Params) = 0;
};
} // namespace Pups
