// The game binary's test interface, run as a process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include <SDL_image.h>

#include "dungeon/Dungeon.h"

namespace {
namespace fs = std::filesystem;

// Runs the game as a separate process and judges it from outside, by exit status, stderr, log,
// state dump and screenshot. A test writes its input script or dungeon file into a directory of
// its own, hands the paths to Start, and reads back what the run left there. Start puts the
// profile, and so game.log, under the same directory. Status 2 stands for refused arguments or
// input, 3 for a wait still unmet at the last frame, 0 for a normal end. Later runs within one
// test share the directory and its profile, so a test that looks for something new must first
// remove the old file.
struct Outcome {
    int status = -1;
    std::string err;
};

class GameBinary : public testing::Test {
protected:
    fs::path dir;

    // The directory is named after the running test, so two tests of this fixture do not write
    // over each other's files. It is emptied before the test and not after it, which leaves the
    // last run's output on disk to look at.
    void SetUp() override {
        dir = fs::path(PUPS_BINARY_DIR) / "tests" / "level-binary" /
              testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    fs::path Write(const std::string& name, const std::string& text) const {
        const fs::path p = dir / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a game process opens the path. Binary mode keeps the bytes as given, which the dungeon
        // files need.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // A file that cannot be opened reads as an empty string, not as an error. Parsing that as JSON
    // throws, so a dump the game did not write still fails its test.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    /// `env`: assignments put before the command, as a shell takes them.
    Outcome Start(const std::string& args, const std::string& env = "") const {
        const fs::path err = dir / "stderr.txt";
        // The shell splits this line, so `args` must quote its own paths, and a path holding a
        // single quote would end the quoting early. `env` stands in front of the binary, so it can
        // also carry a wrapping command such as "timeout 60 ". Both redirections truncate, so
        // stdout.txt and stderr.txt hold the latest run.
        const std::string command = env + " " + std::string(PUPS_GAME_BINARY) + " --headless --profile-dir '" +
                                    (dir / "profile").string() + "' " + args + " > '" + (dir / "stdout.txt").string() +
                                    "' 2> '" + err.string() + "'";
        const int raw = std::system(command.c_str());
        Outcome r;
        // std::system gives a wait status, not the exit code: exit code 2 arrives as a raw value
        // that WEXITSTATUS turns back into 2. A shell ended by a signal has no exit code and stays
        // at -1, which matches none of the expected values.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = Read(err);
        return r;
    }
};

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1 and an
// empty text gives 0.
int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}
} // namespace

TEST_F(GameBinary, RefusesBadArgumentsAndBadInputLinesWithOneMessage) {
    const fs::path badKey = Write("bad-key.txt", "# keys\nwait ready\n5 Sideways down\n");
    const fs::path badLine = Write("bad-line.txt", "0 Left down\nsoon quit\n");
    const fs::path badWait = Write("bad-wait.txt", "wait forever\n");
    const fs::path damaged = Write("damaged.dungeon", "not a dungeon at all");
    // Sparse: one byte over the bound without the disk space.
    const fs::path longScript = Write("long.txt", "");
    // 16 << 20 is 16777216, and one more makes 16777217. Both numbers appear in the expected
    // message, so a changed bound must be changed there as well.
    fs::resize_file(longScript, (std::uintmax_t{16} << 20) + 1);
    const struct {
        std::string args;
        std::string says;
    } rows[] = {
        {"--frames none", "--frames"},
        {"--max-rooms 0", "--max-rooms"},
        {"--input '" + badKey.string() + "'", badKey.string() + ":3: unknown key \"Sideways\""},
        {"--input '" + badLine.string() + "'", badLine.string() + ":2:"},
        {"--input '" + badWait.string() + "'", badWait.string() + ":1:"},
        {"--input '" + (dir / "missing.txt").string() + "'", "missing.txt"},
        {"--input '" + dir.string() + "'", dir.string() + ":0: not a regular file"},
        {"--input /dev/zero", "/dev/zero:0: not a regular file"},
        {"--input '" + longScript.string() + "'", ":0: 16777217 bytes, more than the 16777216"},
        {"--dungeon '" + (dir / "missing.dungeon").string() + "'", "missing.dungeon"},
        {"--dungeon '" + damaged.string() + "'", damaged.string() + ": not a dungeon file"},
    };
    for (const auto& row : rows) {
        // The first row ends up with two --frames options, and the bad one must still be refused.
        // For the other rows the short limit ends the run soon if the game accepts what it should
        // refuse.
        const Outcome r = Start(row.args + " --frames 2");
        EXPECT_EQ(r.status, 2) << row.args;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << row.args << ": " << r.err;
        // rfind with position 0 tests for a prefix. The one-line rule is checked for the --input
        // rows and the damaged dungeon; the remaining rows are held to status and text alone.
        if (row.args.rfind("--input", 0) == 0 || row.args.find("damaged") != std::string::npos) {
            EXPECT_EQ(Lines(r.err), 1) << r.err;
        }
    }
}

// The little-endian int32s of a hand-made dungeon file.
std::string Ints(std::initializer_list<std::int32_t> values) {
    std::string bytes;
    // Lowest byte first: 1024 is 0x400 and becomes 00 04 00 00. The cast to unsigned makes the
    // shift of a negative value plain bit movement.
    for (const std::int32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(v) >> shift));
    return bytes;
}

TEST_F(GameBinary, RefusesWhatIsNoDungeonFileOrNoPlayedDungeonWithOneLineAndStatusTwo) {
    const fs::path fifo = dir / "no-writer.fifo";
    // mkfifo fails when the path already exists, so this relies on SetUp having emptied the
    // directory.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A count, one room entry, its block key and the end of its tiles: 21 bytes.
    const fs::path huge = Write("huge-room.dungeon", Ints({1, 0, 1024, 1024, 0}) + std::string(1, '\0'));
    // The layout is the room count, then an id, width and height for each room, then a key and an
    // end byte for each room, which gives 4 + 1001 * 12 + 1001 * 5 = 17021 bytes. At 11 x 11 each
    // room is well within the side limit, so the count is what gets refused.
    std::string many = Ints({1001});
    for (std::int32_t i = 0; i < 1001; ++i) many += Ints({i, 11, 11});
    // std::string(1, '\0') is needed for the end byte; a "\0" literal would be taken as an empty C
    // string and add nothing.
    for (std::int32_t i = 0; i < 1001; ++i) many += Ints({i}) + std::string(1, '\0');
    const fs::path crowded = Write("crowded.dungeon", many);
    // The directory, the FIFO and the devices are refused for their kind. /proc/self/mem presents
    // itself as a regular file but fails when read from its start, so it reaches a different
    // message. The last two can be read and are refused for their sizes.
    const struct {
        std::string path;
        std::string says;
    } rows[] = {
        {"", "an empty path names no dungeon file"},
        {dir.string(), dir.string() + ": not a regular file"},
        {fifo.string(), ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {"/dev/urandom", "/dev/urandom: not a regular file"},
        {"/proc/self/mem", "/proc/self/mem: cannot be read"},
        {huge.string(), "room 0 is 1024 x 1024 tiles, more than the 352"},
        {crowded.string(), "1001 rooms, more than the 1000"},
    };
    for (const auto& row : rows) {
        // The hang guard: a FIFO without a writer used to block the game for good.
        const Outcome r = Start("--frames 2 --dungeon '" + row.path + "'", "timeout 60 ");
        // timeout exits with 124 when it has to stop the game, so a hang shows up here as a wrong
        // status.
        EXPECT_EQ(r.status, 2) << row.path;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << row.path << ": " << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
    }
}

TEST_F(GameBinary, AHostilePlatformSizeIsPlayedCutToItsRoom) {
    std::ifstream in(fs::path(PUPS_SOURCE_DIR) / "tests/level/data/seed9-small.dungeon", std::ios::binary);
    KorvanSystem::KS::Dungeon dungeon = KorvanSystem::KS::Dungeon::Load(in);
    // The loop runs on over all tiles, and this flag keeps the change to the first platform found.
    // The test for a positive XSize picks a tile that carries a platform's size.
    bool changed = false;
    for (KorvanSystem::KS::Tile& tile : dungeon.Rooms()[0]->SequenceTiles())
        if (!changed && tile.Platform && tile.Platform->XSize > 0) {
            tile.Platform->XSize = INT32_MAX;
            changed = true;
        }
    ASSERT_TRUE(changed);
    std::ostringstream bytes;
    // Saving through Dungeon itself keeps the rest of the file well formed, so the width is the
    // one thing the game has to cope with.
    dungeon.Save(bytes);
    const fs::path file = Write("wide-platform.dungeon", bytes.str());
    // Without the cut the first room never finishes loading, memory growing all the while.
    const Outcome r = Start("--frames 600 --dungeon '" + file.string() + "'", "timeout 300 ");
    // No script quits this run, so status 0 also shows that reaching the frame limit is a normal
    // end.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Read(dir / "profile" / "game.log").find("object sizes beyond their room"), std::string::npos);
}

TEST_F(GameBinary, AWaitStillUnmetAtTheLastFrameExitsWithThree) {
    // The quit stands behind a wait that is not met within 30 frames, so it does not end the run.
    const fs::path script = Write("wait.txt", "wait scene VandrelHUD\n0 quit\n");
    EXPECT_EQ(Start("--frames 30 --seed 4 --input '" + script.string() + "'").status, 3);
    // Met waits and a quit end the run normally, before the frame limit.
    const fs::path met = Write("met.txt", "wait scene GamePlayScene\nwait ready\n10 quit\n");
    const fs::path dump = dir / "state.json";
    EXPECT_EQ(
        Start("--frames 20000 --seed 4 --input '" + met.string() + "' --dump-state '" + dump.string() + "'").status, 0);
    const auto state = nlohmann::json::parse(Read(dump));
    // Status 0 alone would not tell a quit from a run that used up its frames; the frame number
    // does.
    EXPECT_LT(state["frame"].get<int>(), 20000);
}

TEST_F(GameBinary, DumpsTheStateAfterAScriptedWalk) {
    const fs::path script =
        Write("walk.txt", "wait ready\n# run right for a quarter second\n30 Right down\n45 Right up\n100 quit\n");
    const fs::path dump = dir / "state.json";
    const Outcome r =
        Start("--frames 20000 --seed 9 --input '" + script.string() + "' --dump-state '" + dump.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    // ordered_json keeps the keys in file order. The plain json type sorts them by name, and the
    // comparison below would then no longer check the order the game writes.
    const auto state = nlohmann::ordered_json::parse(Read(dump));
    std::vector<std::string> keys;
    for (auto it = state.begin(); it != state.end(); ++it) keys.push_back(it.key());
    // The whole list is compared, so a key added, dropped or moved in the dump fails here until
    // this list follows.
    EXPECT_EQ(keys, (std::vector<std::string>{"frame", "scene", "screens", "seed", "session", "room", "player",
                                              "actors", "pickups", "hud", "minimap", "time_scale", "store"}));
    EXPECT_EQ(state["scene"], "GamePlayScene");
    EXPECT_EQ(state["seed"], 9);
    // Room ids count every room the generator made, retries included.
    EXPECT_GE(state["room"]["id"].get<int>(), 1);
    EXPECT_EQ(state["room"]["name"], "Room" + std::to_string(state["room"]["id"].get<int>()));
    const auto& player = state["player"];
    for (const char* k : {"x", "y", "hp", "state", "grounded", "apples", "golden_apples", "has_key"})
        EXPECT_TRUE(player.contains(k)) << k;
    // A quarter second of running right moved the puppy off the start point.
    EXPECT_GT(player["x"].get<double>(), 10.24 + 2);
    EXPECT_TRUE(state["actors"].is_array());
    EXPECT_TRUE(state["store"].is_object());
    EXPECT_NE(Read(dir / "profile" / "game.log").find("Started scene GamePlayScene"), std::string::npos);
}

TEST_F(GameBinary, TheDumpTellsWhereThePlayerIsWhetherItStandsAndWhichSeedPlays) {
    const std::string stored = std::string(PUPS_SOURCE_DIR) + "/tests/level/data/seed9-small.dungeon";
    // An empty `state` skips both the state and the grounded check, so `grounded` in those rows
    // has no effect. The seed is a long long because 3000000000 is above the int32 maximum of
    // 2147483647.
    const struct {
        const char* what;
        std::string args;
        std::string script;
        // Expected: player's place (NaN: not checked), state, grounded, seed.
        double x, y;
        std::string state;
        bool grounded;
        long long seed;
    } rows[] = {
        // Announced, not yet switched in: held at the spawn point, not falling.
        {"at the announcement", "--seed 7", "wait ready\n0 quit\n", 10.24, 10.24, "", false, 7},
        {"standing", "--seed 7", "wait ready\n80 quit\n", 10.24, NAN, "OnTheGround", true, 7},
        // Jumps are held back for a moment after the first warp.
        {"jumping", "--seed 7", "wait ready\n90 Space down\n100 Space up\n110 quit\n", 10.24, NAN, "Rising", false, 7},
        {"a seed above 2^31", "--seed 3000000000", "wait ready\n0 quit\n", NAN, NAN, "", false, 3000000000LL},
        // A stored dungeon has no seed of its own: the run's seed is reported.
        {"a stored dungeon", "--seed 5 --dungeon '" + stored + "'", "wait ready\n80 quit\n", NAN, NAN, "OnTheGround",
         true, 5},
    };
    for (const auto& row : rows) {
        const fs::path script = Write("script.txt", row.script);
        const fs::path dump = dir / "state.json";
        // Each row dumps to the same path. Without this a run that wrote no dump would be judged
        // by the row before it.
        fs::remove(dump);
        const Outcome r = Start("--frames 20000 " + row.args + " --input '" + script.string() + "' --dump-state '" +
                                dump.string() + "'");
        ASSERT_EQ(r.status, 0) << row.what << ": " << r.err;
        const auto state = nlohmann::json::parse(Read(dump));
        EXPECT_EQ(state["seed"].get<long long>(), row.seed) << row.what;
        EXPECT_EQ(state["room"]["name"], "Room" + std::to_string(state["room"]["id"].get<int>())) << row.what;
        const auto& player = state["player"];
        ASSERT_TRUE(player.is_object()) << row.what;
        // NaN compares false with everything, so EXPECT_NEAR would fail on it; the guard turns it
        // into "not checked".
        if (!std::isnan(row.x)) { EXPECT_NEAR(player["x"].get<double>(), row.x, 0.05) << row.what; }
        if (!std::isnan(row.y)) { EXPECT_NEAR(player["y"].get<double>(), row.y, 0.05) << row.what; }
        if (!row.state.empty()) {
            EXPECT_EQ(player["state"], row.state) << row.what;
            EXPECT_EQ(player["grounded"].get<bool>(), row.grounded) << row.what;
        }
    }
}

TEST_F(GameBinary, ASideDoorwayTakesAPuppyThatSlidDownTheWallAboveIt) {
    const std::string data = std::string(PUPS_SOURCE_DIR) + "/tests/level/data/";
    const fs::path dump = dir / "state.json";
    const Outcome r = Start("--frames 20000 --seed 9 --dungeon '" + data + "seed9-small.dungeon' --input '" + data +
                            "slide-into-left-doorway.in' --dump-state '" + dump.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto state = nlohmann::json::parse(Read(dump));
    // The room and the state together show that the puppy went through the doorway and came to
    // stand on the other side.
    EXPECT_EQ(state["room"]["name"], "Room4");
    EXPECT_EQ(state["player"]["state"], "OnTheGround");
}

TEST_F(GameBinary, TheDumpsRoomIsTheOneThePlayerIsInWhileATransitionRuns) {
    // Seed 7: running right from the spawn point reaches the start room's right
    // doorway; the next room is asked for some frames before the player is
    // moved to its left doorway. Dumps on both sides of that moment.
    const fs::path dump = dir / "state.json";
    std::set<std::string> rooms;
    // Eight separate runs, quitting at 158, 162 and so on up to 186, sample the transition. They
    // replay the same seed and keys, so they differ in the moment of the dump alone.
    for (int quit = 158; quit <= 186; quit += 4) {
        const fs::path script = Write("run.txt", "wait ready\n30 Right down\n75 Space down\n85 Space up\n" +
                                                     std::to_string(quit) + " quit\n");
        const Outcome r =
            Start("--frames 20000 --seed 7 --input '" + script.string() + "' --dump-state '" + dump.string() + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto state = nlohmann::json::parse(Read(dump));
        const std::string room = state["room"]["name"];
        const double x = state["player"]["x"];
        // The set gathers the names seen over all runs for the check after the loop.
        rooms.insert(room);
        // In the start room the puppy is at its right doorway; in the next, at its left one.
        EXPECT_EQ(room == "Room1", x > 25) << "quit at " << quit << ": " << room << " x " << x;
    }
    // Both rooms must turn up, or the samples lie on one side of the move and the loop proves
    // nothing about it. A change in running speed or transition timing means choosing new quit
    // frames.
    EXPECT_EQ(rooms.size(), 2u);
}

TEST_F(GameBinary, TheSameSeedDrawsTheSamePicture) {
    const fs::path a = dir / "a.png", b = dir / "b.png";
    ASSERT_EQ(Start("--frames 1600 --seed 21 --screenshot '" + a.string() + "'").status, 0);
    // This run starts on the profile the first one left behind, so the picture must not depend on
    // that either.
    ASSERT_EQ(Start("--frames 1600 --seed 21 --screenshot '" + b.string() + "'").status, 0);
    // The files are compared byte by byte, so the PNG encoding has to repeat as well as the
    // pixels.
    EXPECT_EQ(Read(a), Read(b));
    EXPECT_GT(Read(a).size(), 10000u); // a picture, not an empty frame
}

TEST_F(GameBinary, EachFrameOfARunQuitAtGivesAPictureMovedOnFromTheLast) {
    // A run ended by its input draws its last picture after the loop; that
    // picture stands where the last frame stood between two physics steps,
    // so a frame without a step still moves on from the one before.
    // Each picture's pixels, read back as 32-bit RGBA.
    std::vector<std::vector<std::uint32_t>> pictures;
    // Seven runs give seven pictures and so six differences between neighbours.
    for (int quit = 120; quit <= 126; ++quit) {
        const fs::path script = Write("run.txt", "wait ready\n60 Right down\n" + std::to_string(quit) + " quit\n");
        const fs::path png = dir / ("frame-" + std::to_string(quit) + ".png");
        ASSERT_EQ(Start("--frames 20000 --seed 1 --input '" + script.string() + "' --screenshot '" + png.string() + "'")
                      .status,
                  0);
        SDL_Surface* loaded = IMG_Load(png.string().c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        // With one fixed format a pixel is four bytes whatever the PNG stored, so it fits a uint32
        // and can be compared whole.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(rgba, nullptr);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(rgba->w) * rgba->h);
        // Rows are copied one at a time because a surface's pitch may be larger than its width
        // times four; one large copy would take in the padding and shift the rows after it.
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(&pixels[static_cast<std::size_t>(y) * rgba->w],
                        static_cast<const char*>(rgba->pixels) + y * rgba->pitch,
                        static_cast<std::size_t>(rgba->w) * 4);
        SDL_FreeSurface(rgba);
        pictures.push_back(std::move(pixels));
    }
    // The first room is seen whole, so only the puppy moves: count the rows
    // of the floor it runs along, below the torches, which flicker.
    std::vector<long> changes;
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        ASSERT_EQ(pictures[i].size(), pictures[i - 1].size());
        long changed = 0;
        // Pixels lie row after row, so a share of the pixel count is a band of rows: in a picture
        // 1000 rows high these are rows 800 to 949.
        for (std::size_t k = pictures[i].size() * 80 / 100; k < pictures[i].size() * 95 / 100; ++k)
            changed += pictures[i][k] != pictures[i - 1][k];
        changes.push_back(changed);
    }
    std::vector<long> sorted = changes;
    std::sort(sorted.begin(), sorted.end());
    // Of six sorted values this takes the fourth, the upper of the middle two. One odd frame
    // hardly moves it, as it would an average.
    const long median = sorted[sorted.size() / 2];
    EXPECT_GT(median, 1000) << "the puppy is drawn moving while it runs";
    // The bound follows the median: with 1500 pixels changed in a typical frame, each frame needs
    // more than 300. A repeated picture changes next to nothing and fails, while uneven steps
    // pass.
    for (std::size_t i = 0; i < changes.size(); ++i)
        EXPECT_GT(changes[i], median / 5) << "frames " << 120 + i << " and " << 121 + i;
}

TEST_F(GameBinary, TheTreeOfRoomsGoesToTheLogOnlyWhenDebugLinesAreOn) {
    const fs::path script = Write("stay.txt", "wait ready\n0 quit\n");
    const std::string args = "--frames 20000 --seed 1 --input '" + script.string() + "'";
    ASSERT_EQ(Start(args).status, 0);
    EXPECT_EQ(Read(dir / "stdout.txt").find("BaseRoom"), std::string::npos);
    EXPECT_EQ(Read(dir / "profile" / "game.log").find("BaseRoom"), std::string::npos);
    // Without this the search below could not tell the second run's lines from the first's.
    fs::remove(dir / "profile" / "game.log");
    ASSERT_EQ(Start(args, "PUPS_LOG_DEBUG=1").status, 0);
    EXPECT_EQ(Read(dir / "stdout.txt").find("BaseRoom"), std::string::npos);
    const std::string log = Read(dir / "profile" / "game.log");
    const auto tree = log.find("[Debug] The dungeon's rooms:");
    ASSERT_NE(tree, std::string::npos) << log;
    // The search starts at the heading, so a BaseRoom logged earlier does not count as part of the
    // tree.
    EXPECT_NE(log.find("BaseRoom", tree), std::string::npos);
}
