// The game binary as a process: runs that keep their own clock, the stored
// settings in its dump, a build moved or installed elsewhere, and the test
// interface's options, input lines, waits and dump.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "platform/store/SettingsStore.h"

namespace {
namespace fs = std::filesystem;

// How a run ended: its exit code, or -1 when there was no normal exit, and all it wrote to stderr.
struct Outcome {
    int status = -1;
    std::string err;
};

class GameProcess : public testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        // One folder per test, named after the running test, so tests do not meet in each other's
        // files.
        dir = fs::path(PUPS_BINARY_DIR) / "tests" / "apps-process" /
              testing::UnitTest::GetInstance()->current_test_info()->name();
        // Cleared at the start and not at the end, so the files of the last run stay for a look
        // after a failure.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    // A file that is absent reads as an empty string, with no error. Callers build on this: a run
    // without a dump gives "", and a log can be polled before it exists.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path Write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a game is started with the path.
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }

    /// Runs `game` headless; `environment` goes before the command ("NAME=value ").
    Outcome Start(const fs::path& game, const std::string& args, const std::string& environment = "") const {
        const fs::path err = dir / "stderr.txt";
        // A PUPS_ASSETS_DIR of the calling shell is removed first, so it cannot decide which rooms
        // the game finds. `environment` follows the removal, so a test can still set the variable
        // itself. Paths are in single quotes to keep spaces whole.
        const std::string command = "env -u PUPS_ASSETS_DIR " + environment + "'" + game.string() + "' --headless " +
                                    args + " > '" + (dir / "stdout.txt").string() + "' 2> '" + err.string() + "'";
        // Blocks until the game has ended. The result is a wait status and not the exit code: on
        // Linux an exit with 3 comes back as 768, which WEXITSTATUS turns into 3 again.
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Read(err)};
    }

    /// A run into the first room that dumps its state; the dump's text.
    std::string DumpedRun(const fs::path& game, const fs::path& profile, const std::string& args,
                          const std::string& environment = "", const std::string& until = "wait ready") {
        // `until` holds the script until the game is where the test wants it; the quit then ends
        // the run long before the 20000 frames are used up.
        const fs::path script = Write("stay.txt", until + "\n40 quit\n");
        const fs::path dump = dir / "state.json";
        // Some tests call this several times in one folder. Without the removal, a run that writes
        // no dump would be judged by the dump of the run before.
        fs::remove(dump);
        const Outcome r = Start(game,
                                "--frames 20000 --profile-dir '" + profile.string() + "' --input '" + script.string() +
                                    "' --dump-state '" + dump.string() + "' " + args,
                                environment);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a
        // failure the caller may get "", which the JSON parser refuses with an exception.
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        return Read(dump);
    }
};

TEST_F(GameProcess, RunsFromCopiesOfOneProfileWithTheSameClockDumpTheSameState) {
    // A profile with settings of both kinds in it, as a played game leaves one.
    const fs::path profile = dir / "profile";
    {
        // The store lives in this block alone, so it is destroyed before the folder is copied. The
        // keys go in out of order, to show that the dump sorts them.
        Engine::SettingsStore store(profile / "settings.db");
        store.SetString("b.name", "Pip");
        store.SetInt("a.level", 3);
        store.SetString("C.upper", "sorted before the lower case");
    }
    const std::string clock = "--clock 2026-12-25T10:00:00Z";
    std::vector<std::string> dumps;
    for (const char* copy : {"copy-a", "copy-b"}) {
        // Each run gets its own copy, because a run writes into its profile and would change what
        // the next one starts from.
        fs::copy(profile, dir / copy, fs::copy_options::recursive);
        dumps.push_back(DumpedRun(PUPS_GAME_BINARY, dir / copy, clock));
    }
    // Two absent dumps would both be "" and compare equal, so emptiness is ruled out first.
    ASSERT_FALSE(dumps[0].empty());
    EXPECT_EQ(dumps[0], dumps[1]);

    // ordered_json keeps the keys in the order of the text. The plain json type sorts them, which
    // would hide a wrong order in the store.
    const auto state = nlohmann::ordered_json::parse(dumps[0]);
    EXPECT_EQ(state["scene"], "GamePlayScene");
    // Every stored setting, in key order, each with its own type.
    EXPECT_EQ(state["store"].dump(), R"({"C.upper":"sorted before the lower case","a.level":3,"b.name":"Pip"})");

    // Without --seed the dungeon's seed comes from the clock, so another
    // clock plays another dungeon.
    fs::copy(profile, dir / "copy-c", fs::copy_options::recursive);
    // One second later is enough to ask for another seed; the profile is again an equal copy.
    const auto later =
        nlohmann::json::parse(DumpedRun(PUPS_GAME_BINARY, dir / "copy-c", "--clock 2026-12-25T10:00:01Z"));
    EXPECT_NE(later["seed"], state["seed"]);
}

TEST_F(GameProcess, AClockThatIsNoUtcTimeIsRefused) {
    // The time lacks its closing Z. Two frames keep the run short should the option be accepted
    // after all.
    const Outcome r = Start(PUPS_GAME_BINARY, "--frames 2 --clock 2026-12-25T10:00:00");
    // Status 2 stands for refused input here and in the tests below; missing rooms end with 1, and
    // a wait that is never met with 3.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--clock needs a UTC time like 2026-12-25T10:00:00Z"), std::string::npos) << r.err;
}

TEST_F(GameProcess, AMovedOrInstalledGameFindsItsRooms) {
    const fs::path built = fs::path(PUPS_GAME_BINARY);
    const fs::path assets = fs::path(PUPS_BINARY_DIR) / "assets";
    ASSERT_TRUE(fs::is_directory(assets / "rooms"));
    // The build tree's layout moved elsewhere, and an installed tree.
    const fs::path moved = dir / "moved", installed = dir / "installed", bare = dir / "bare";
    // All three get the binary in bin. `bare` gets nothing more, so it depends on the environment
    // variable.
    for (const fs::path& prefix : {moved, installed, bare}) {
        fs::create_directories(prefix / "bin");
        fs::copy_file(built, prefix / "bin" / "dungeon-pups");
    }
    // The moved tree has its assets next to bin, the installed one under share/dungeon-pups, so
    // two different places relative to the binary are tried.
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
        // A fixed seed gives the three runs the same dungeon, so the room's name can be compared
        // with one constant.
        const auto state = nlohmann::json::parse(DumpedRun(row.game, dir / "profile", "--seed 7", row.environment));
        EXPECT_EQ(state["room"]["name"], "Room1") << row.what;
        EXPECT_TRUE(state["player"].is_object()) << row.what;
    }

    // Nothing beside it, or an override naming another folder: no rooms.
    const fs::path empty = dir / "empty";
    fs::create_directories(empty);
    // The first round starts the bare game with no override. The second starts the moved game,
    // which has rooms of its own, with the override naming an empty folder: the override must win,
    // without falling back to the rooms beside the binary.
    for (const std::string& environment : {std::string(), "PUPS_ASSETS_DIR='" + empty.string() + "' "}) {
        const Outcome r = Start(environment.empty() ? bare / "bin" / "dungeon-pups" : moved / "bin" / "dungeon-pups",
                                "--frames 5 --seed 7 --profile-dir '" + (dir / "p").string() + "'", environment);
        // Status 1 and not 2: the options were good, but the game could not start.
        EXPECT_EQ(r.status, 1) << environment;
        EXPECT_NE(r.err.find("room template"), std::string::npos) << r.err;
    }
}

int Lines(const std::string& text) {
    int n = 0;
    // The comparison adds 1 for a newline and 0 for another character, so a last line without a
    // newline is not counted.
    for (char c : text) n += c == '\n';
    return n;
}

TEST_F(GameProcess, BadOptionsAndInputLinesAreRefusedWithStatusTwoNamingTheLine) {
    const struct {
        const char* what;
        std::string args;   // given as they are
        std::string script; // or written to an input file
        std::string says;
    } rows[] = {
        {"integer key given text", "--set TotalGames=lots", "", "--set TotalGames needs a whole number"},
        {"no key", "--set =5", "", "--set needs KEY=VALUE"},
        {"no time", "--time-limit 0", "", "--time-limit needs a number of seconds above 0"},
        {"no backend address", "--backend mailto:pup@example.org", "", "--backend needs an http:// or https://"},
        {"touch without place", "", "0 Left down\n3 touch 1 down 100\n", ":2: expected \"FRAME touch ID"},
        {"touch phase", "", "3 touch 1 press 100 200\n", ":1: expected \"FRAME touch ID"},
        {"touch id", "", "# a comment\n3 touch -1 down 100 200\n", ":2: expected \"FRAME touch ID"},
        {"touch id too high", "", "3 touch 100 down 100 200\n", ":1: expected \"FRAME touch ID"},
        {"touch place", "", "3 touch 1 up left 200\n", ":1: expected \"FRAME touch ID"},
        {"state", "", "wait ready\nwait state Sleeping\n", ":2: expected \"wait ready\", \"wait scene NAME\""},
        {"screen without name", "", "wait screen\n", ":1: expected \"wait ready\""},
    };
    for (const auto& row : rows) {
        std::string args = row.args;
        fs::path script;
        if (!row.script.empty()) {
            script = Write("bad.txt", row.script);
            args += " --input '" + script.string() + "'";
        }
        const Outcome r = Start(PUPS_GAME_BINARY, "--frames 2 --profile-dir '" + (dir / "p").string() + "' " + args);
        EXPECT_EQ(r.status, 2) << row.what;
        // For script rows this looks for the file's path directly followed by the line number, as
        // in "bad.txt:2: expected". For option rows the path is empty, and `says` is searched for
        // alone.
        EXPECT_NE(r.err.find(script.string() + row.says), std::string::npos) << row.what << ": " << r.err;
        // A bad script must give one message and no follow-up errors from later lines.
        if (!script.empty()) { EXPECT_EQ(Lines(r.err), 1) << row.what << ": " << r.err; }
    }
}

TEST_F(GameProcess, SetValuesAreStoredTypedBeforeTheRunReadsThem) {
    const fs::path profile = dir / "profile";
    // The played puppy's experience is read from the profile when the run starts.
    const std::string puppies = R"({"3":{"id":0,"id_player":"d","id_puppy":3,"unlocked":2,)"
                                R"("created_at":"2026-01-01 00:00:00","updated_at":"2026-01-01 00:00:00",)"
                                R"("info":null,"puppy_exp":450,"puppy_level":2}})";
    // The puppies' JSON is full of double quotes, so the whole setting is in single quotes to pass
    // the shell unchanged.
    const auto state =
        nlohmann::json::parse(DumpedRun(PUPS_GAME_BINARY, profile,
                                        "--seed 5 --set CurrentPuppyIndex=3 --set 'PlayersPuppiesDict=" + puppies +
                                            "' --set PlayerName=42 --set TotalGames=3 --set "
                                            "Bunny.Name=007 --set odd.number=-12 --set odd.text=1.5 "
                                            "--set odd.empty= --set odd.huge=9999999999"));
    // 450 is the puppy_exp of puppy 3, which CurrentPuppyIndex selects. It can only be here if
    // both settings were stored before the run read its profile.
    EXPECT_EQ(state["player"]["start_exp"], 450);
    // Known keys keep their kind, so PlayerName is the text "42". For the odd ones the value
    // decides: -12 is an integer, 1.5 is text, and 9999999999 is text because it does not fit in
    // 32 bits.
    const nlohmann::json expected = {{"CurrentPuppyIndex", 3},  {"PlayersPuppiesDict", puppies},
                                     {"PlayerName", "42"},      {"TotalGames", 3},
                                     {"Bunny.Name", "007"},     {"odd.number", -12},
                                     {"odd.text", "1.5"},       {"odd.empty", ""},
                                     {"odd.huge", "9999999999"}};
    // Looks at the listed keys alone, so settings that the game adds by itself do not disturb the
    // test. JSON text and JSON numbers never compare equal, which checks the kinds as well.
    for (const auto& [key, value] : expected.items()) EXPECT_EQ(state["store"][key], value) << key;
    // Committed to the profile's file, not only held by the running game.
    Engine::SettingsStore stored(profile / "settings.db");
    EXPECT_EQ(stored.GetInt("TotalGames"), 3);
    EXPECT_EQ(stored.GetString("PlayerName"), "42");
}

TEST_F(GameProcess, WaitsForTheRunsStateAndScreensHoldTheScriptUntilMet) {
    // Status 3 is expected where the frames run out while the script still waits. At 60 frames a
    // second, 300 frames are the five seconds of play that outlast a limit of two.
    const struct {
        const char* what;
        std::string args;
        std::string script;
        int status;
        std::string state; // the run's state at the end; empty: no dump checked
    } rows[] = {
        {"playing", "--frames 20000", "wait state Playing\n0 quit\n", 0, "Playing"},
        {"a time limit ends the run", "--frames 20000 --time-limit 2", "wait state Finish\n0 quit\n", 0, "Finish"},
        // Five seconds of play: past a limit of two, within none.
        {"played past the limit", "--frames 20000 --time-limit 2", "wait state Playing\n300 quit\n", 0, "Finish"},
        {"played without a limit", "--frames 20000", "wait state Playing\n300 quit\n", 0, "Playing"},
        {"no run ends without a limit", "--frames 1500", "wait state Finish\n0 quit\n", 3, ""},
        {"no pause window opened", "--frames 1500", "wait ready\nwait screen PauseMenu\n0 quit\n", 3, ""},
    };
    for (const auto& row : rows) {
        const fs::path script = Write("wait.txt", row.script);
        const fs::path dump = dir / "state.json";
        // The rows share one folder, so the dump of the row before must go first.
        fs::remove(dump);
        const Outcome r =
            Start(PUPS_GAME_BINARY, row.args + " --seed 5 --profile-dir '" + (dir / "p").string() + "' --input '" +
                                        script.string() + "' --dump-state '" + dump.string() + "'");
        EXPECT_EQ(r.status, row.status) << row.what << ": " << r.err;
        if (row.state.empty()) continue;
        const auto state = nlohmann::json::parse(Read(dump));
        EXPECT_EQ(state["session"]["state"], row.state) << row.what;
        // Running out of time ends the run without a win.
        EXPECT_FALSE(state["session"]["has_won"].get<bool>()) << row.what;
    }
}

TEST_F(GameProcess, ATouchOnTheJumpButtonJumpsAsTheKeyDoes) {
    // The jump button sits 170 px from the right and bottom edges of the
    // reference screen; the stick's side of the screen is far from it.
    const struct {
        const char* what;
        std::string press, release;
        // 1750 is 1920 - 170 and 910 is 1080 - 170, the button's place on a 1920 by 1080 screen.
        // The touch at 1500, 500 is well away from it and must leave the puppy on the ground.
        std::string state;
    } rows[] = {
        {"the jump key", "90 Space down", "100 Space up", "Rising"},
        {"a touch on the jump button", "90 touch 0 down 1750 910", "100 touch 0 up 1750 910", "Rising"},
        {"a touch that slides onto it", "90 touch 2 down 1500 500\n90 touch 2 move 1750 910", "100 touch 2 up 1750 910",
         "Rising"},
        {"a touch beside it", "90 touch 0 down 1500 500", "100 touch 0 up 1500 500", "OnTheGround"},
    };
    for (const auto& row : rows) {
        // `press` may hold two lines, as in the sliding touch, which goes down beside the button
        // and moves onto it in the same frame. The quit at 110 comes 20 frames after the press,
        // while the jump still rises.
        const fs::path script = Write("jump.txt", "wait ready\n" + row.press + "\n" + row.release + "\n110 quit\n");
        const fs::path dump = dir / "state.json";
        fs::remove(dump);
        const Outcome r =
            Start(PUPS_GAME_BINARY, "--frames 20000 --seed 7 --profile-dir '" + (dir / "p").string() + "' --input '" +
                                        script.string() + "' --dump-state '" + dump.string() + "'");
        // ASSERT, because there may be no dump to parse after a failed run.
        ASSERT_EQ(r.status, 0) << row.what << ": " << r.err;
        const auto state = nlohmann::json::parse(Read(dump));
        EXPECT_EQ(state["player"]["state"], row.state) << row.what;
    }
}

TEST_F(GameProcess, TheDumpHoldsTheRunScreensAndPlayerInItsKeyOrder) {
    // The empty environment is passed just to reach the last parameter, which waits for the run to
    // be playing and not merely ready.
    const auto state = nlohmann::ordered_json::parse(
        DumpedRun(PUPS_GAME_BINARY, dir / "profile", "--seed 5", "", "wait state Playing"));
    // Iterates in the order of the dump's text, which ordered_json keeps, so the comparisons below
    // check the order as well as the names. A key added to the dump has to be added here at its
    // place.
    const auto keysOf = [](const nlohmann::ordered_json& object) {
        std::vector<std::string> keys;
        for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
        return keys;
    };
    EXPECT_EQ(keysOf(state), (std::vector<std::string>{"frame", "scene", "screens", "seed", "session", "room", "player",
                                                       "actors", "pickups", "hud", "minimap", "time_scale", "store"}));
    EXPECT_TRUE(state["screens"].is_array());
    const auto& session = state["session"];
    EXPECT_EQ(keysOf(session), (std::vector<std::string>{"state", "has_won", "is_tutorial", "real_gameplay_time",
                                                         "game_stats", "total_stats"}));
    EXPECT_EQ(session["state"], "Playing");
    // The run has not ended: nothing handed to its end yet.
    EXPECT_TRUE(session["game_stats"].is_null());
    // The profile is new, so the totals start at zero.
    EXPECT_EQ(session["total_stats"].dump(), R"({"apple":0,"golden_apple":0})");
    EXPECT_GT(session["real_gameplay_time"].get<double>(), 0);
    const auto& player = state["player"];
    for (const char* k : {"max_hp", "dead", "gained_exp", "start_exp", "unlocked_puppies", "power_up", "ammo"})
        EXPECT_TRUE(player.contains(k)) << k;
    // An unhurt puppy: its health is still at the maximum.
    EXPECT_EQ(player["max_hp"], player["hp"]);
    EXPECT_FALSE(player["dead"].get<bool>());
    EXPECT_TRUE(player["unlocked_puppies"].is_array());
    EXPECT_TRUE(state["pickups"].is_array());
    // The map has every room's picture; the room the puppy stands in is revealed.
    const auto& minimap = state["minimap"];
    EXPECT_EQ(keysOf(minimap), (std::vector<std::string>{"rooms", "shown"}));
    // With two rooms or more, a `shown` list of one name proves that the other rooms are still
    // hidden.
    EXPECT_GE(minimap["rooms"].get<int>(), 2);
    EXPECT_EQ(minimap["shown"], nlohmann::ordered_json::array({state["room"]["name"]}));
    const double scale = state["time_scale"].get<double>();
    // 0 is a stopped game and 1 one that runs; either may be met here, but nothing in between.
    EXPECT_TRUE(scale == 0 || scale == 1) << scale;
}

TEST_F(GameProcess, TheMapKeyShowsTheMinimapScreenWhichPausesTheRun) {
    // Presses and releases the map key, then waits for the screen. The numbers in the rows start
    // again after that wait, which is why the scripts go from 12 back to 5.
    const std::string open = "wait state Playing\n10 M down\n12 M up\nwait screen MinimapPanel\n";
    // A time scale of -1 marks the row whose wait is never met; it ends with status 3 and its dump
    // is not looked at.
    const struct {
        const char* what;
        std::string script;
        int status;
        std::vector<std::string> screens;
        double timeScale;
    } rows[] = {
        {"opened", open + "5 quit\n", 0, {"MinimapPanel"}, 0},
        {"opened and closed", open + "5 M down\n7 M up\n30 quit\n", 0, {}, 1},
        {"never opened", "wait state Playing\nwait screen MinimapPanel\n0 quit\n", 3, {}, -1},
    };
    for (const auto& row : rows) {
        const fs::path script = Write("map.txt", row.script);
        const fs::path dump = dir / "state.json";
        fs::remove(dump);
        const Outcome r =
            Start(PUPS_GAME_BINARY, "--frames 1500 --seed 5 --profile-dir '" + (dir / "p").string() + "' --input '" +
                                        script.string() + "' --dump-state '" + dump.string() + "'");
        EXPECT_EQ(r.status, row.status) << row.what << ": " << r.err;
        if (row.timeScale < 0) continue;
        const auto state = nlohmann::json::parse(Read(dump));
        // Compares the whole list, so another screen left open would fail the row too.
        EXPECT_EQ(state["screens"].get<std::vector<std::string>>(), row.screens) << row.what;
        EXPECT_EQ(state["time_scale"].get<double>(), row.timeScale) << row.what;
    }
}

// A stopped game ends at the end of the frame the signal arrives in and
// leaves what a quit in its input leaves: its dump and its picture.
TEST_F(GameProcess, TerminateAndInterruptEndTheRunAsAQuitDoes) {
    using namespace std::chrono_literals;
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // A folder for each signal number, so the second run cannot find the log, dump or picture
        // of the first.
        const fs::path run = dir / std::to_string(signal);
        fs::create_directories(run / "p");
        // All paths are made into strings before the fork, so the child has no memory to allocate
        // between fork and exec.
        const std::string profile = (run / "p").string(), dump = (run / "state.json").string(),
                          png = (run / "last.png").string(), out = (run / "out.txt").string();
        // Forks by hand, as Start waits for the game to end and gives no process id to send a
        // signal to.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Standard output and standard error both go to out.txt, which the checks below print
            // when the game ended badly.
            dup2(fd, 1);
            dup2(fd, 2);
            // The frame limit is far beyond what the test waits for, so it cannot be what ends the
            // run. execl returns only when it fails.
            execl(PUPS_GAME_BINARY, PUPS_GAME_BINARY, "--headless", "--frames", "100000000", "--seed", "5",
                  "--profile-dir", profile.c_str(), "--dump-state", dump.c_str(), "--screenshot", png.c_str(),
                  static_cast<char*>(nullptr));
            // Leaves at once with the shell's code for a command that cannot be run. Returning
            // would let the child go on as a second copy of the test program.
            _exit(127);
        }
        const fs::path log = run / "p" / "game.log";
        // Waits up to a minute, 600 times 100 ms, for the log to tell that a scene has started.
        // Until the log exists Read gives "", so the loop simply goes on.
        for (int i = 0; i < 600 && Read(log).find("Started scene") == std::string::npos; ++i)
            std::this_thread::sleep_for(100ms);
        // Gives the run time to play some frames, since the dump must show a frame above 0.
        std::this_thread::sleep_for(500ms);
        ASSERT_EQ(::kill(pid, signal), 0);
        int status = 0;
        pid_t ended = 0;
        // A guard, not a measure: a game that ignores the signal would run for days.
        for (int i = 0; i < 600 && ended == 0; ++i) {
            // With WNOHANG the call returns 0 while the game runs and its process id once it has
            // ended, which stops the loop.
            ended = waitpid(pid, &status, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(100ms);
        }
        if (ended == 0) {
            ::kill(pid, SIGKILL);
            // Collects the killed game, so it does not remain as a zombie while the other tests
            // run.
            waitpid(pid, &status, 0);
            FAIL() << "still running a minute after the signal";
        }
        // False if the signal itself killed the game. A normal exit shows that the game caught it
        // and ended by its own path.
        ASSERT_TRUE(WIFEXITED(status)) << Read(out);
        EXPECT_EQ(WEXITSTATUS(status), 0) << Read(out);
        EXPECT_NE(Read(log).find(signal == SIGINT ? "Stopping: SIGINT" : "Stopping: SIGTERM"), std::string::npos);
        const nlohmann::json state = nlohmann::json::parse(Read(dump));
        EXPECT_GT(state["frame"].get<long>(), 0);
        // Below the frame limit, so the signal ended the run and not the count.
        EXPECT_LT(state["frame"].get<long>(), 100000000);
        // file_size throws when there is no file, so a picture that was never written fails the
        // test as well as an empty one.
        EXPECT_GT(fs::file_size(png), 0u);
    }
}
} // namespace
