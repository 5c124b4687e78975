#pragma once

#include "BackendStore.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace BackendTest {
// A database file of its own for each test, removed afterwards.
class TempDatabase {
public:
    TempDatabase() {
        folder = std::filesystem::temp_directory_path() /
                 ("pups-backend-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~TempDatabase() { std::filesystem::remove_all(folder); }
    std::string File() const { return (folder / "backend.sqlite").string(); }
    std::filesystem::path Folder() const { return folder; }

private:
    static inline int counter = 0;
    std::filesystem::path folder;
};

inline std::string Body(const nlohmann::json& members) { return members.dump(); }

// A vector, not a json: a braced list of one object would make the object itself.
inline std::string Roster(const std::vector<nlohmann::json>& links) { return nlohmann::json(links).dump(); }

inline nlohmann::json Link(int idPuppy, int unlocked, int exp = 0) {
    return {{"id", 0},
            {"id_player", "device-1"},
            {"id_puppy", idPuppy},
            {"unlocked", unlocked},
            {"created_at", "2026-05-01 10:00:00"},
            {"updated_at", "2026-05-01 10:00:00"},
            {"info", nullptr},
            {"puppy_exp", exp},
            {"puppy_level", 1}};
}

inline nlohmann::json Result(int state, int apple, int golden) {
    return {{"tag", "RESULT"},
            {"level_seed", "1234"},
            {"id_puppy", 1},
            {"game_state", state},
            {"apple", apple},
            {"golden_apple", golden},
            {"game_time", 61},
            {"game_starts_at", "2026-05-01 10:00:00"},
            {"game_ends_at", "2026-05-01 10:01:01"},
            {"gained_exp", 120}};
}
// Runs a shell command; its standard output, and its exit status in `status`.
inline std::string RunCommand(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    status = ::pclose(pipe);
    return output;
}

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A pups-backend process on a free port, its standard error in a file;
// killed when the object goes, unless it ended before.
class ServerProcess {
public:
    ServerProcess(const std::string& exe, std::vector<std::string> args, const std::filesystem::path& log) : log_(log) {
        args.insert(args.begin(), {exe, "--port", "0"});
        pid_ = ::fork();
        if (pid_ == 0) {
            const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            std::vector<char*> argv;
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        // The listening line names the port; bounded, so a server that never
        // comes up fails the test instead of hanging it.
        for (int i = 0; i < 1000 && port_ == 0; ++i) {
            const std::string text = ReadFile(log_);
            const auto at = text.find("listening on http://127.0.0.1:");
            if (at != std::string::npos) port_ = std::stoi(text.substr(at + 30));
            int status = 0;
            if (port_ == 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int Port() const { return port_; }
    // -1 once it ended.
    pid_t Pid() const { return pid_; }
    // Sends the signal and waits for the end; returns the exit status (-1 when killed).
    int Signal(int signal) {
        if (pid_ <= 0) return -1;
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const { return ReadFile(log_); }

private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
};
} // namespace BackendTest
