/*
 * Sends each log line to stderr, an optional file and the registered hooks, all from one shared
 * state behind one mutex. The level functions all go through Write, which holds that mutex until
 * every output has the line. LogCapture is built on the same pieces: it registers a hook that
 * copies lines into its own state and can raise a counter that mutes stderr.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace Engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::ofstream file;
    std::filesystem::path filePath;
    bool toStderr = true;
    // Read once, when the shared state is first used. Any value other than exactly "1" leaves
    // debug lines off.
    bool debug = [] {
        const char* flag = std::getenv("PUPS_LOG_DEBUG");
        return flag && std::string_view(flag) == "1";
    }();
    // A count and not a flag, so that with two silencing captures alive, ending one leaves stderr
    // muted until the other ends too.
    int silenceCount = 0;
    int nextHookId = 1;
    std::map<int, Log::Hook> hooks;
};

LogState& Shared() {
    static LogState state;
    return state;
}

} // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "Debug";
    case LogLevel::Message: return "Message";
    case LogLevel::Warning: return "Warning";
    case LogLevel::Error: return "Error";
    }
    return "Message";
}

void Log::Debug(std::string_view text) { Write(LogLevel::Debug, text); }
void Log::Message(std::string_view text) { Write(LogLevel::Message, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = Shared();
    std::lock_guard lock(s.mutex);
    if (level == LogLevel::Debug && !s.debug) return;
    if (s.toStderr && s.silenceCount == 0) {
        // A string_view need not end in a null, so the text is printed by length. The level name
        // can go through %s because ToString returns views of string literals.
        std::fprintf(stderr, "[%s] %.*s\n", ToString(level).data(), static_cast<int>(text.size()), text.data());
    }
    if (s.file.is_open()) {
        s.file << '[' << ToString(level) << "] " << text << '\n';
        // Flushed per line so that what was logged just before a crash has already left the
        // stream's buffer.
        s.file.flush();
    }
    for (auto& [id, hook] : s.hooks) hook(level, text);
}

bool Log::SetFilePath(const std::filesystem::path& path) {
    auto& s = Shared();
    // The message is kept until the lock is released, because Error takes the same non-recursive
    // mutex and would deadlock inside the block.
    std::string failure;
    {
        std::lock_guard lock(s.mutex);
        if (s.file.is_open()) s.file.close();
        // Cleared up front, so FilePath is empty after a close or a failed open.
        s.filePath.clear();
        if (path.empty()) return true;
        // Taking the error code stops create_directories from throwing on a file system error; a
        // folder that could not be made shows up as a failed open below.
        std::error_code ec;
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
        s.file.open(path, std::ios::app);
        if (s.file.is_open()) {
            s.filePath = path;
            return true;
        }
        failure = "Cannot open the log file " + path.string();
    }
    Error(failure);
    return false;
}

std::filesystem::path Log::FilePath() {
    auto& s = Shared();
    std::lock_guard lock(s.mutex);
    return s.filePath;
}

void Log::SetStderrEnabled(bool enabled) {
    auto& s = Shared();
    std::lock_guard lock(s.mutex);
    s.toStderr = enabled;
}

void Log::SetDebugEnabled(bool enabled) {
    auto& s = Shared();
    std::lock_guard lock(s.mutex);
    s.debug = enabled;
}

bool Log::DebugEnabled() {
    auto& s = Shared();
    std::lock_guard lock(s.mutex);
    return s.debug;
}

int Log::AddHook(Hook hook) {
    auto& s = Shared();
    std::lock_guard lock(s.mutex);
    // Ids only rise and the map is sorted by id, so hooks run in the order they were added.
    int id = s.nextHookId++;
    s.hooks.emplace(id, std::move(hook));
    return id;
}

void Log::RemoveHook(int id) {
    auto& s = Shared();
    std::lock_guard lock(s.mutex);
    s.hooks.erase(id);
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

LogCapture::LogCapture(bool silenceStderr) : state(new State), silenced(silenceStderr) {
    // The hook captures the state pointer, not the capture object. It runs with the log's mutex
    // held and then takes the state's, so code holding the state's mutex must not log.
    State* captured = state;
    hookId = Log::AddHook([captured](LogLevel level, std::string_view text) {
        std::lock_guard lock(captured->mutex);
        captured->entries.push_back({level, std::string(text)});
    });
    if (silenced) {
        auto& s = Shared();
        std::lock_guard lock(s.mutex);
        ++s.silenceCount;
    }
}

LogCapture::~LogCapture() {
    // Must come before the delete. RemoveHook waits for the log's mutex, so once it returns no
    // Write is still inside the hook or can enter it.
    Log::RemoveHook(hookId);
    if (silenced) {
        auto& s = Shared();
        std::lock_guard lock(s.mutex);
        --s.silenceCount;
    }
    delete state;
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(state->mutex);
    // Copied while the lock is held, so the caller can walk the result as other threads keep
    // logging.
    return state->entries;
}

std::vector<std::string> LogCapture::Lines(LogLevel level) const {
    std::lock_guard lock(state->mutex);
    std::vector<std::string> out;
    for (auto& e : state->entries)
        if (e.level == level) out.push_back(e.text);
    return out;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(state->mutex);
    // A substring is enough: "full" is found in "disk full" when the level matches too.
    for (auto& e : state->entries)
        if (e.level == level && e.text.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(state->mutex);
    state->entries.clear();
}

} // namespace Engine
