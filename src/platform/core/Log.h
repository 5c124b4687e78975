#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Debug, Message, Warning, Error };

/// "Debug", "Message", "Warning" or "Error".
std::string_view ToString(LogLevel level);

/// The process-wide log. Lines go to stderr (unless silenced), to the log file
/// once one is set, and to every hook. Safe to call from any thread; hooks run
/// under the log's lock, so a hook must not log itself.
class Log {
public:
    using Hook = std::function<void(LogLevel, std::string_view)>;

    /// Dropped unless debug lines are on (off by default; PUPS_LOG_DEBUG=1
    /// in the environment turns them on from the start).
    static void Debug(std::string_view text);
    static void Message(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    /// Appends to this file from now on (created with its folders if missing);
    /// an empty path closes the file. Returns false, logging why, when the file
    /// cannot be opened.
    static bool SetFilePath(const std::filesystem::path& path);
    static std::filesystem::path FilePath();

    static void SetStderrEnabled(bool enabled);
    static void SetDebugEnabled(bool enabled);
    static bool DebugEnabled();

    /// Returns an id for RemoveHook.
    static int AddHook(Hook hook);
    static void RemoveHook(int id);
};

struct LogEntry {
    LogLevel level;
    std::string text;
};

/// Collects every line logged during its life; tests check exact log lines with it.
/// By default it also keeps stderr quiet while it lives.
class LogCapture {
public:
    explicit LogCapture(bool silenceStderr = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    /// The texts logged at this level, in order.
    std::vector<std::string> Lines(LogLevel level) const;
    /// True when a line of this level contains the text.
    bool Contains(LogLevel level, std::string_view text) const;
    void Clear();

private:
    struct State;
    State* state;
    int hookId;
    bool silenced;
};

} // namespace Engine
