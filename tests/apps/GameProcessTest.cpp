// The game binary as a process: runs that keep their own clock, the stored
// settings in its dump, and a build moved or installed elsewhere.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/store/SettingsStore.h"

namespace {
namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string err;
};

class GameProcess : public testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        dir = fs::path(PUPS_BINARY_DIR) / "tests" / "apps-process" /
              testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }

    /// Runs `game` headless; `environment` goes before the command ("NAME=value ").
    Outcome Start(const fs::path& game, const std::string& args, const std::string& environment = "") const {
        const fs::path err = dir / "stderr.txt";
        const std::string command = "env -u PUPS_ASSETS_DIR " + environment + "'" + game.string() + "' --headless " +
                                    args + " > '" + (dir / "stdout.txt").string() + "' 2> '" + err.string() + "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Read(err)};
    }

    /// A run into the first room that dumps its state; the dump's text.
    std::string DumpedRun(const fs::path& game, const fs::path& profile, const std::string& args,
                          const std::string& environment = "") {
        const fs::path script = Write("stay.txt", "wait ready\n40 quit\n");
        const fs::path dump = dir / "state.json";
        fs::remove(dump);
        const Outcome r = Start(game,
                                "--frames 20000 --profile-dir '" + profile.string() + "' --input '" + script.string() +
                                    "' --dump-state '" + dump.string() + "' " + args,
                                environment);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        return Read(dump);
    }
};

TEST_F(GameProcess, RunsFromCopiesOfOneProfileWithTheSameClockDumpTheSameState) {
    // A profile with settings of both kinds in it, as a played game leaves one.
    const fs::path profile = dir / "profile";
    {
        Engine::SettingsStore store(profile / "settings.db");
        store.SetString("b.name", "Pip");
        store.SetInt("a.level", 3);
        store.SetString("C.upper", "sorted before the lower case");
    }
    const std::string clock = "--clock 2026-12-25T10:00:00Z";
    std::vector<std::string> dumps;
    for (const char* copy : {"copy-a", "copy-b"}) {
        fs::copy(profile, dir / copy, fs::copy_options::recursive);
        dumps.push_back(DumpedRun(PUPS_GAME_BINARY, dir / copy, clock));
    }
    ASSERT_FALSE(dumps[0].empty());
    EXPECT_EQ(dumps[0], dumps[1]);

    const auto state = nlohmann::ordered_json::parse(dumps[0]);
    EXPECT_EQ(state["scene"], "GamePlayScene");
    // Every stored setting, in key order, each with its own type.
    EXPECT_EQ(state["store"].dump(), R"({"C.upper":"sorted before the lower case","a.level":3,"b.name":"Pip"})");

    // Without --seed the dungeon's seed comes from the clock, so another
    // clock plays another dungeon.
    fs::copy(profile, dir / "copy-c", fs::copy_options::recursive);
    const auto later =
        nlohmann::json::parse(DumpedRun(PUPS_GAME_BINARY, dir / "copy-c", "--clock 2026-12-25T10:00:01Z"));
    EXPECT_NE(later["seed"], state["seed"]);
}

TEST_F(GameProcess, AClockThatIsNoUtcTimeIsRefused) {
    const Outcome r = Start(PUPS_GAME_BINARY, "--frames 2 --clock 2026-12-25T10:00:00");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--clock needs a UTC time like 2026-12-25T10:00:00Z"), std::string::npos) << r.err;
}

TEST_F(GameProcess, AMovedOrInstalledGameFindsItsRooms) {
    const fs::path built = fs::path(PUPS_GAME_BINARY);
    const fs::path assets = fs::path(PUPS_BINARY_DIR) / "assets";
    ASSERT_TRUE(fs::is_directory(assets / "rooms"));
    // The build tree's layout moved elsewhere, and an installed tree.
    const fs::path moved = dir / "moved", installed = dir / "installed", bare = dir / "bare";
    for (const fs::path& prefix : {moved, installed, bare}) {
        fs::create_directories(prefix / "bin");
        fs::copy_file(built, prefix / "bin" / "dungeon-pups");
    }
    fs::copy(assets, moved / "assets", fs::copy_options::recursive);
    fs::create_directories(installed / "share" / "dungeon-pups");
    fs::copy(assets, installed / "share" / "dungeon-pups" / "assets", fs::copy_options::recursive);

    const struct {
        const char* what;
        fs::path game;
        std::string environment;
    } rows[] = {
        {"moved build", moved / "bin" / "dungeon-pups", ""},
        {"installed", installed / "bin" / "dungeon-pups", ""},
        {"PUPS_ASSETS_DIR", bare / "bin" / "dungeon-pups", "PUPS_ASSETS_DIR='" + (moved / "assets").string() + "' "},
    };
    for (const auto& row : rows) {
        const auto state = nlohmann::json::parse(DumpedRun(row.game, dir / "profile", "--seed 7", row.environment));
        EXPECT_EQ(state["room"]["name"], "Room1") << row.what;
        EXPECT_TRUE(state["player"].is_object()) << row.what;
    }

    // Nothing beside it, or an override naming another folder: no rooms.
    const fs::path empty = dir / "empty";
    fs::create_directories(empty);
    for (const std::string& environment : {std::string(), "PUPS_ASSETS_DIR='" + empty.string() + "' "}) {
        const Outcome r = Start(environment.empty() ? bare / "bin" / "dungeon-pups" : moved / "bin" / "dungeon-pups",
                                "--frames 5 --seed 7 --profile-dir '" + (dir / "p").string() + "'", environment);
        EXPECT_EQ(r.status, 1) << environment;
        EXPECT_NE(r.err.find("room template"), std::string::npos) << r.err;
    }
}
} // namespace
