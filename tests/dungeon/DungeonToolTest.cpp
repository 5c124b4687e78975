/*
 * Runs the dungeon-tool executable as a child process and checks what a caller sees: exit status,
 * standard output and standard error. A test takes a fixture or writes its own input into a
 * scratch directory, passes the arguments to Run, and compares the captured ToolRun with expected
 * text, with JSON built from the in-memory model, or with another run's output. Status 0 stands
 * for success, 1 for input that cannot be used and 2 for a wrong command line. The scratch
 * directory lives for one test, so paths in it must not be kept beyond that.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ByteBuilder.h"
#include "SampleDungeons.h"

using namespace KorvanSystem::KS;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Status stays -1 when the shell could not be started or did not exit normally. No test expects
// -1, so such a run cannot pass for a tool result.
struct ToolRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// A file that cannot be opened gives an empty string, not an error, so a caller comparing two
// results must first check that one of them holds something.
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Inside single quotes the shell leaves all characters but the quote itself alone. A quote in the
// argument closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'. An
// empty argument becomes '' and still reaches the tool as an argument.
std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class DungeonTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's
        // directory. Tests within one process share the name but run in turn, each removing the
        // directory when it ends.
        dir = std::filesystem::temp_directory_path() / ("pups-dungeon-tool-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    /// Runs the tool under a hang guard; with `pipedFrom`, that file's bytes
    /// reach its standard input through a pipe.
    ToolRun Run(const std::vector<std::string>& args, const std::string& pipedFrom = "") {
        // A tool that hangs is stopped after 60 seconds, and timeout then exits with 124, which no
        // test here accepts.
        std::string command = "timeout 60 " + Quote(DUNGEON_TOOL);
        // The tool must stay last in the pipeline: the shell reports the status of the last
        // command, and the arguments and the redirection appended below belong to it, not to cat.
        if (!pipedFrom.empty()) command = "cat " + Quote(pipedFrom) + " | " + command;
        for (const auto& arg : args) command += " " + Quote(arg);
        const auto errPath = dir / "stderr.txt";
        // popen carries one stream, so standard error goes to a file. Each run truncates that
        // file, which is why its text is copied into the result before returning.
        command += " 2>" + Quote(errPath.string());
        ToolRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        char buffer[4096];
        // Output is drained until end of file before pclose. Closing earlier would lose text and
        // could stop a tool that is still writing.
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.Out.append(buffer, got);
        // pclose waits for the shell to finish, so the error file is complete when it is read two
        // lines below.
        const int status = ::pclose(pipe);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.Err = Slurp(errPath);
        return run;
    }

    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is handed to the tool. Writing the same name again replaces the file.
    std::string Write(const std::string& name, const std::string& bytes) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    static std::string Fixture(const std::string& name) { return Samples::DataDir() + "/" + name; }

    std::filesystem::path dir;
};

// An absent object becomes JSON null instead of a missing member, so each tile has the same set of
// members.
nlohmann::json ObjectJson(const std::optional<Tile::TileObject>& obj) {
    if (!obj) return nullptr;
    return {{"id", obj->Id}, {"params", obj->Params}, {"xsize", obj->XSize}, {"ysize", obj->YSize}};
}

// The JSON the tool must print for a dungeon as Save writes it, built from
// the model in memory.
nlohmann::json ExpectedJson(const Dungeon& dungeon) {
    // The model links doors to rooms by pointer while the JSON uses the room's position in the
    // list, so the position is found by comparing addresses. Null, an exit, stays null. A pointer
    // to a room outside this dungeon gives a string, which cannot equal a numeric key and so shows
    // up as a mismatch.
    auto keyOf = [&dungeon](const Room* room) -> nlohmann::json {
        if (room == nullptr) return nullptr;
        for (std::size_t i = 0; i < dungeon.Rooms().size(); ++i) {
            if (dungeon.Rooms()[i].get() == room) return i;
        }
        return "stranger";
    };
    nlohmann::json rooms = nlohmann::json::array();
    for (std::size_t r = 0; r < dungeon.Rooms().size(); ++r) {
        const Room& room = *dungeon.Rooms()[r];
        nlohmann::json tiles = nlohmann::json::array();
        // SequenceTiles skips deleted tiles, so they have no entry here, and its order becomes the
        // order of the array.
        for (const Tile& tile : room.SequenceTiles()) {
            nlohmann::json door = nullptr;
            if (tile.Door)
                door = {{"index", tile.Door->Index},
                        {"roomA", keyOf(tile.Door->RoomA)},
                        {"roomB", keyOf(tile.Door->RoomB)}};
            tiles.push_back({{"x", tile.X},
                             {"y", tile.Y},
                             {"kind", std::string(ToString(tile.TileType))},
                             {"door", door},
                             {"platform", ObjectJson(tile.Platform)},
                             {"mob", ObjectJson(tile.Mob)},
                             {"props", ObjectJson(tile.Props)},
                             {"trap", ObjectJson(tile.Trap)}});
        }
        rooms.push_back({{"key", r}, {"width", room.Width}, {"height", room.Height}, {"tiles", tiles}});
    }
    return {{"rooms", rooms}};
}

} // namespace

TEST_F(DungeonTool, InspectJsonListsEveryStoredTileInFileOrder) {
    for (const auto& sample : Samples::Files()) {
        const ToolRun run = Run({"inspect", Fixture(sample.Name), "--json"});
        // Stops here on failure, since parsing empty output would throw and hide the tool's own
        // message.
        ASSERT_EQ(run.Status, 0) << sample.Name << ": " << run.Err;
        EXPECT_EQ(run.Err, "");
        const nlohmann::json printed = nlohmann::json::parse(run.Out);
        const Dungeon dungeon = sample.Make();
        // Objects in nlohmann::json are sorted by key, so this comparison ignores member order;
        // the order of array elements, and so of rooms and tiles, does count.
        EXPECT_EQ(printed, ExpectedJson(dungeon)) << sample.Name;
        // One tile's text exactly, to pin the member names and their order.
        if (sample.Name == "single-room.dungeon") {
            EXPECT_THAT(run.Out,
                        StartsWith("{\"rooms\":[{\"key\":0,\"width\":11,\"height\":11,\"tiles\":[{\"x\":0,\"y\":10,"
                                   "\"kind\":\"CornerTopLeft\",\"door\":null,\"platform\":null,\"mob\":null,"
                                   "\"props\":null,\"trap\":null},"));
        }
    }
}

TEST_F(DungeonTool, InspectTextShowsSizesDoorsObjectsAndCounts) {
    const ToolRun run = Run({"inspect", Fixture("linked-pair.dungeon")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_THAT(run.Out, HasSubstr("2 rooms\n"));
    EXPECT_THAT(run.Out, HasSubstr("room 0: 22 x 11\n"));
    EXPECT_THAT(run.Out, HasSubstr("room 1: 11 x 22\n"));
    // A door is listed under the room it stands in, so the link between the two rooms appears
    // twice, once from each side with its own index.
    EXPECT_THAT(run.Out, HasSubstr("  door (21, 5): index 1, room 0 -> room 1\n"));
    EXPECT_THAT(run.Out, HasSubstr("  door (0, 5): index 2, room 1 -> room 0\n"));
    EXPECT_THAT(run.Out, HasSubstr("  door (5, 21): index 3, room 1 -> outside (exit door)\n"));
    EXPECT_THAT(run.Out, HasSubstr("  trap (13, 1): 0[P=1500], 1 x 1\n"));
    // Room 1 lost tile (5, 10), so it has 241 records; kinds it lacks are left out.
    EXPECT_THAT(run.Out, HasSubstr("  tiles: 241 (Empty 179, Floor 9, LeftWall 20, RightWall 20, CornerTopLeft 1, "
                                   "CornerTopRight 1, CornerBottomLeft 1, CornerBottomRight 1, Ceil 9)\n"
                                   "  objects: platform 1, mob 1, props 1, trap 1\n"));
}

TEST_F(DungeonTool, DamagedFileGivesOneErrorLineAndStatusOne) {
    const std::string real = Samples::Bytes(Samples::LinkedPair());
    struct Case {
        std::string Name;
        std::string Path;
    };
    // The inputs are written while this table is built. The huge count is a file of four bytes
    // that announces INT32_MAX rooms; the door case declares a single room, key 0, and a door that
    // refers to room 3; the last path is left without a file.
    const std::vector<Case> cases = {
        {"truncated", Write("truncated.dungeon", real.substr(0, real.size() / 2))},
        {"huge count", Write("count.dungeon", Samples::ByteBuilder().Int(INT32_MAX).Str())},
        {"undeclared door room", Write("door.dungeon", Samples::ByteBuilder()
                                                           .Int(1)
                                                           .Int(0)
                                                           .Int(11)
                                                           .Int(11)
                                                           .Int(0)
                                                           .Byte(1)
                                                           .Int(0)
                                                           .Int(5)
                                                           .Byte(2)
                                                           .Byte(1)
                                                           .Int(1)
                                                           .Byte(1)
                                                           .Int(3)
                                                           .Byte(0)
                                                           .Bytes({0, 0, 0, 0})
                                                           .Byte(0)
                                                           .Str())},
        {"missing", (dir / "absent.dungeon").string()},
    };
    for (const Case& c : cases) {
        for (const bool json : {false, true}) {
            std::vector<std::string> args = {"inspect", c.Path};
            if (json) args.push_back("--json");
            const ToolRun run = Run(args);
            EXPECT_EQ(run.Status, 1) << c.Name;
            // Empty output in both formats means that the tool may not print rooms as it reads
            // them: the whole file has to be accepted first.
            EXPECT_EQ(run.Out, "") << c.Name;
            EXPECT_THAT(run.Err, StartsWith("dungeon-tool inspect: ")) << c.Name;
            // Exactly one newline means a single line that is also terminated.
            EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.Name << ": " << run.Err;
        }
    }
}

TEST_F(DungeonTool, EverySubcommandAnswersHelp) {
    const ToolRun overview = Run({"--help"});
    ASSERT_EQ(overview.Status, 0);
    // 13 is the length of the heading with its newline, so reading starts at the first listed
    // subcommand. Taking the names from the help text brings a new subcommand under this test
    // without a change here.
    std::istringstream lines(overview.Out.substr(overview.Out.find("Subcommands:\n") + 13));
    std::vector<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        // The first word of a line counts as a name and blank lines are passed over, so a
        // description wrapped onto a second line would be taken for a subcommand.
        if (words >> name) names.push_back(name);
    }
    // Without this, an empty list would let the loop below pass without checking anything.
    ASSERT_THAT(names, ::testing::Contains("inspect"));
    for (const std::string& name : names) {
        for (const char* flag : {"--help", "-h"}) {
            const ToolRun run = Run({name, flag});
            EXPECT_EQ(run.Status, 0) << name;
            EXPECT_THAT(run.Out, StartsWith("Usage: dungeon-tool " + name)) << name;
        }
    }
}

TEST_F(DungeonTool, BadCommandLinesAreUsageErrors) {
    const std::vector<std::vector<std::string>> lines = {
        {}, {"nonsense"}, {"inspect"}, {"inspect", "--frobnicate", "x"}, {"inspect", "a", "b"}};
    for (const auto& args : lines) {
        const ToolRun run = Run(args);
        EXPECT_EQ(run.Status, 2) << ::testing::PrintToString(args);
        EXPECT_FALSE(run.Err.empty()) << ::testing::PrintToString(args);
    }
}

TEST_F(DungeonTool, SpecialFilesGiveOneErrorLineAndStatusOne) {
    const auto fifo = dir / "no-writer.fifo";
    // Opening a fifo for reading normally blocks until a writer appears, and none does here, so
    // the tool has to recognise the file type before such an open or it runs into the time limit.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The two devices never reach an end of file, so they must be refused by type as well.
    // /proc/self/mem reports itself as a regular file and fails when read from address 0, which
    // exercises the read error instead.
    const struct {
        std::string Path;
        std::string Says;
    } cases[] = {
        {dir.string(), "not a regular file"}, {fifo.string(), "not a regular file"},
        {"/dev/zero", "not a regular file"},  {"/dev/urandom", "not a regular file"},
        {"/proc/self/mem", "cannot be read"},
    };
    for (const auto& c : cases) {
        for (const std::string subcommand : {"inspect", "render"}) {
            std::vector<std::string> args = {subcommand, c.Path};
            // The output path is given so that render fails over its input with status 1, not over
            // its arguments with status 2.
            if (subcommand == "render") args.insert(args.end(), {"-o", (dir / "out.png").string()});
            const ToolRun run = Run(args);
            EXPECT_EQ(run.Status, 1) << subcommand << " " << c.Path << ": " << run.Err;
            EXPECT_THAT(run.Err, StartsWith("dungeon-tool " + subcommand + ": ")) << c.Path;
            EXPECT_THAT(run.Err, HasSubstr(c.Says)) << c.Path;
            EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.Path << ": " << run.Err;
        }
    }
}

TEST_F(DungeonTool, InspectReadsStandardInputOnceSoAPipeWorks) {
    for (const std::string& name : {std::string("linked-pair.dungeon"), std::string("single-room.dungeon")}) {
        const ToolRun fromFile = Run({"inspect", Fixture(name), "--json"});
        // A pipe cannot be rewound, so a tool that went over its input twice would find nothing
        // the second time and its output would differ from the file's.
        const ToolRun fromPipe = Run({"inspect", "-", "--json"}, Fixture(name));
        ASSERT_EQ(fromPipe.Status, 0) << name << ": " << fromPipe.Err;
        EXPECT_EQ(fromPipe.Out, fromFile.Out) << name;
    }
    // A damaged dungeon on a pipe still prints nothing but the error.
    const std::string cut = Write("cut.dungeon", Samples::Bytes(Samples::LinkedPair()).substr(0, 100));
    const ToolRun damaged = Run({"inspect", "-"}, cut);
    EXPECT_EQ(damaged.Status, 1);
    EXPECT_EQ(damaged.Out, "");
    EXPECT_THAT(damaged.Err, HasSubstr("unexpected end"));
}

TEST_F(DungeonTool, InspectNamesTheRoomUnderTheMinimumSizeAndWhereItIs) {
    // The room count takes 4 bytes and the first room's key and sides 12, so the second record
    // starts at byte 16. Its key is 5 although it is second in the list, which shows that the
    // message names the key. The zero bytes after it keep the input from ending right at the bad
    // size.
    const std::string small =
        Write("small.dungeon",
              Samples::ByteBuilder().Int(2).Int(0).Int(11).Int(11).Int(5).Int(11).Int(9).Str() + std::string(10, '\0'));
    const ToolRun run = Run({"inspect", small});
    EXPECT_EQ(run.Status, 1);
    EXPECT_THAT(run.Err, HasSubstr("Dimensione minima non rispettata. room 5 at byte 16 is 11 x 9 tiles"));
}

// Object sizes from a file are any int32: drawn, they stop at the room's
// edge, as if the file had held the size that reaches it (and multiplying
// them by the scale once overflowed).
TEST_F(DungeonTool, RenderDrawsHostileObjectSizesUpToTheRoomsEdge) {
    // Builds the sample afresh with other sizes and the rest the same for each call, so pictures
    // can differ through the sizes alone. A platform whose width is not positive gets 0 and does
    // not take part.
    auto withSizes = [](std::int32_t platform, std::int32_t trapX, std::int32_t trapY) {
        Dungeon dungeon = Samples::SingleRoom();
        for (Tile& tile : dungeon.Rooms()[0]->SequenceTiles()) {
            if (tile.Platform) tile.Platform->XSize = tile.Platform->XSize > 0 ? platform : 0;
            if (tile.Trap) {
                tile.Trap = Tile::TileObject(tile.Trap->Id, 2500);
                tile.Trap->XSize = trapX;
                tile.Trap->YSize = trapY;
            }
        }
        return dungeon;
    };
    // Where the sample's platform and trap stand, and the room's edges from there.
    std::int32_t platformX = -1, trapX = -1, trapY = -1;
    const Dungeon sample = Samples::SingleRoom();
    for (const Tile& tile : std::as_const(*sample.Rooms()[0]).SequenceTiles()) {
        if (tile.Platform && tile.Platform->XSize > 0) platformX = tile.X;
        if (tile.Trap) {
            trapX = tile.X;
            trapY = tile.Y;
        }
    }
    ASSERT_GE(platformX, 0);
    ASSERT_GE(trapX, 0);
    // Each name gives its own input and picture, so no run can read an earlier result. The status
    // uses EXPECT because the ASSERT macros return void and this lambda returns a string.
    auto render = [this](const Dungeon& dungeon, const std::string& name) {
        const std::string file = Write(name + ".dungeon", Samples::Bytes(dungeon));
        const std::string picture = (dir / (name + ".png")).string();
        const ToolRun run = Run({"render", file, "-o", picture});
        EXPECT_EQ(run.Status, 0) << name << ": " << run.Err;
        return Slurp(picture);
    };
    // The room is 11 tiles wide and high, so an object at x 4 would reach the edge with 11 - 4 = 7
    // tiles, columns 4 to 10.
    const std::string fitted = render(withSizes(11 - platformX, 11 - trapX, 11 - trapY), "fitted");
    ASSERT_FALSE(fitted.empty());
    EXPECT_EQ(render(withSizes(INT32_MAX, INT32_MAX, INT32_MAX), "largest"), fitted);
    // 1 << 30 times 4 is 2^32, which wraps to 0 in 32 bits, so a wrapped product can look like a
    // harmless small size where INT32_MAX would not.
    EXPECT_EQ(render(withSizes(1 << 30, 1 << 30, 1 << 30), "wrapping"), fitted);
    // Shows that sizes change the picture at all; if they were ignored, the equalities above would
    // hold too.
    EXPECT_NE(render(withSizes(1, 1, 1), "small"), fitted);
}
