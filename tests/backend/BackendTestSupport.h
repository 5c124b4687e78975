#pragma once

#include "BackendStore.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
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
} // namespace BackendTest
