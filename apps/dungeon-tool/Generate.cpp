/*
 * Generates a dungeon from a seed and a folder of room template images, saves it as a dungeon file
 * and, if asked, draws it as a PNG. Run parses the arguments, feeds the images and the seed to the
 * generator, saves the result and passes the same dungeon to DrawLayout, which measures the rooms,
 * paints them and joins their doors with the help of FindTwin. The seed in use goes to the
 * generator, the picture and the printed summary alike. Bad arguments throw UsageError before any
 * template is read.
 */
#include "RenderPicture.h"
#include "Subcommand.h"

#include "dungeon/Dungeon.h"
#include "generation/KorvanDungeonGenerator.h"
#include "platform/core/Assets.h"
#include "platform/image/Png.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>

namespace Pups::DungeonTool {

namespace {

namespace KS = KorvanSystem::KS;
using KS::Builder::KorvanDungeonGenerator;

// The default of 20 is written out by hand here; it has to follow maxRooms in Run.
constexpr std::string_view USAGE =
    "Usage: dungeon-tool generate [--seed S] [--max-rooms N] [--templates DIR] -o FILE [--png PICTURE]\n"
    "\n"
    "Generates a dungeon and writes it as a dungeon file.\n"
    "\n"
    "  --seed S         the seed (a 32-bit signed integer); without it the seed\n"
    "                   comes from the clock, as in the game\n"
    "  --max-rooms N    the generator's room bound (default 20, as in the game)\n"
    "  --templates DIR  the room template images, read in file-name order\n"
    "                   (default: the game's assets/rooms)\n"
    "  -o FILE          the dungeon file to write\n"
    "  --png PICTURE    also draw the layout on the world grid: rooms at their\n"
    "                   cells, tiles by kind, doors and their links, the start\n"
    "                   point, the exit door and a glyph per object\n"
    "\n"
    "Prints the seed, the number of attempts and the number of rooms.\n";

// Takes the text only if stoll consumes all of it and the value lies from min to max, both
// included. Text that stoll cannot read, or a number too big for long long, ends in the catch
// branch.
int32_t ParseInt(const std::string& text, const std::string& option, int32_t min, int32_t max) {
    size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) { throw UsageError(option + " needs an integer, not '" + text + "'"); }
    // stoll stops at the first character that is no digit: "12x" gives 12 with used at 2 while the
    // size is 3, so it is refused. Reading into a long long lets 3000000000 arrive whole and fail
    // the range test instead of being cut down by the cast below.
    if (used != text.size() || value < min || value > max) {
        throw UsageError(option + " needs an integer from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not '" + text + "'");
    }
    return static_cast<int32_t>(value);
}

std::string DefaultTemplates() { return (Engine::AssetsFolder() / "rooms").string(); }

/// The twin of a linked door: the door of RoomB that leads back, numbered next to it.
const KS::Tile* FindTwin(const KS::Room& from, const KS::Door& door) {
    const KS::Tile* fallback = nullptr;
    // Reads door.RoomB without a test, so the caller must have skipped doors that lead to no room.
    for (const KS::Tile& t : door.RoomB->SequenceTiles()) {
        if (t.Door && t.Door->RoomB == &from) {
            // Several doors of RoomB may lead back to the same room, so the number decides: for
            // door 3, one numbered 2 or 4 is taken at once.
            if (t.Door->Index == door.Index + 1 || t.Door->Index == door.Index - 1) { return &t; }
            fallback = fallback ? fallback : &t;
        }
    }
    // Without a neighbouring number the first door leading back stands in; null means there is
    // none, and DrawLayout then draws no line.
    return fallback;
}

// Needs at least one room, since the bounds, the divisions by the spans and the start marker all
// rest on one. Paints in layers, grid first, then rooms, start marker and links, so later layers
// stay visible over earlier ones.
void DrawLayout(const KS::Dungeon& dungeon, int32_t seed, int attempts, const std::filesystem::path& picture) {
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (const auto& room : dungeon.Rooms()) {
        minX = std::min(minX, room->X);
        minY = std::min(minY, room->Y);
        // X and Y count cells while Width and Height count tiles, hence the division. The maxima
        // lie one past the last cell, so max minus min is the number of cells.
        maxX = std::max(maxX, room->X + room->Width / KS::Room::CELL_SIZE);
        maxY = std::max(maxY, room->Y + room->Height / KS::Room::CELL_SIZE);
    }
    constexpr int MARGIN = 8;
    constexpr int HEADER = 20;
    const int spanX = (maxX - minX) * KS::Room::CELL_SIZE;
    const int spanY = (maxY - minY) * KS::Room::CELL_SIZE;
    // Pixels per tile: the largest whole number from 1 to 8 with which layout, legend and margins
    // fit the PNG limit. A layout too big even at 1 keeps scale 1, and the canvas sides are capped
    // below.
    const int scale = std::clamp(std::min((Engine::MAX_PNG_SIDE - LEGEND_WIDTH - 3 * MARGIN) / spanX,
                                          (Engine::MAX_PNG_SIDE - HEADER - 2 * MARGIN) / spanY),
                                 1, 8);
    const int width = std::min(Engine::MAX_PNG_SIDE, spanX * scale + LEGEND_WIDTH + 3 * MARGIN);
    // The drawing area is at least 23 * 12 = 276 pixels high, however small the dungeon; with
    // header and margins that makes 312.
    const int height = std::min(Engine::MAX_PNG_SIDE, std::max(spanY * scale, 23 * 12) + HEADER + 2 * MARGIN);
    Canvas canvas(width, height, BACKGROUND);
    canvas.Text(MARGIN, MARGIN,
                "SEED " + std::to_string(seed) + "  ROOMS " + std::to_string(dungeon.Rooms().size()) + "  ATTEMPTS " +
                    std::to_string(attempts),
                LABEL, 2);
    const int originX = MARGIN;
    const int originY = MARGIN + HEADER;
    const int cellPixels = KS::Room::CELL_SIZE * scale;
    for (int cx = 0; cx < maxX - minX; ++cx) {
        for (int cy = 0; cy < maxY - minY; ++cy) {
            canvas.Frame(originX + cx * cellPixels, originY + cy * cellPixels, cellPixels, cellPixels,
                         {40, 40, 46, 255});
        }
    }
    // Both take the smallest X and Y off first, so rooms with negative cell positions still land
    // inside the picture.
    auto roomLeft = [&](const KS::Room& r) { return originX + (r.X - minX) * cellPixels; };
    auto roomTop = [&](const KS::Room& r) { return originY + (r.Y - minY) * cellPixels; };
    for (const auto& room : dungeon.Rooms()) {
        DrawRoom(canvas, *room, roomLeft(*room), roomTop(*room), scale);
        canvas.Frame(roomLeft(*room), roomTop(*room), room->Width * scale, room->Height * scale, {200, 200, 200, 255});
        canvas.Text(roomLeft(*room) + scale + 2, roomTop(*room) + scale + 2, std::to_string(room->Id), LABEL);
    }
    const KS::Room& start = *dungeon.Rooms().front();
    // Frames tile (2, 2) of the first room with two pixels to spare on each side: at scale 4 the
    // tile covers pixels 8 to 11 and the frame 6 to 13.
    canvas.Frame(roomLeft(start) + 2 * scale - 2, roomTop(start) + 2 * scale - 2, scale + 4, scale + 4,
                 {255, 232, 0, 255});
    for (const auto& room : dungeon.Rooms()) {
        for (const KS::Tile& t : std::as_const(*room).SequenceTiles()) {
            // Neighbouring numbers are one odd and one even, so starting from odd doors alone
            // draws such a pair once. Doors without a RoomB have nothing to link to.
            if (!t.Door || t.Door->RoomB == nullptr || t.Door->Index % 2 == 0) { continue; }
            if (const KS::Tile* twin = FindTwin(*room, *t.Door)) {
                canvas.Line(roomLeft(*room) + t.X * scale + scale / 2, roomTop(*room) + t.Y * scale + scale / 2,
                            roomLeft(*t.Door->RoomB) + twin->X * scale + scale / 2,
                            roomTop(*t.Door->RoomB) + twin->Y * scale + scale / 2, LINK);
            }
        }
    }
    // Measured from the right edge, so the legend stays on the canvas when the width was capped.
    DrawLegend(canvas, width - LEGEND_WIDTH - MARGIN + 8, originY);
    std::string error;
    if (!Engine::WritePngFile(canvas.Image(), picture, error)) { throw std::runtime_error(error); }
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
    std::optional<int32_t> seed;
    int32_t maxRooms = 20;
    std::string templates = DefaultTemplates();
    std::string output;
    std::string picture;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves i onto the value, so the loop's own step then passes it. `arg` stays bound to the
        // option's name, which the error messages need. The next argument is taken as it is, so
        // "--seed -5" works.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) { throw UsageError(arg + " needs a value"); }
            return args[++i];
        };
        if (arg == "--seed") {
            seed = ParseInt(value(), arg, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        } else if (arg == "--max-rooms") {
            maxRooms = ParseInt(value(), arg, 0, 1000);
        } else if (arg == "--templates") {
            templates = value();
        } else if (arg == "-o") {
            output = value();
        } else if (arg == "--png") {
            picture = value();
        } else {
            throw UsageError("unknown argument '" + arg + "'");
        }
    }
    if (output.empty()) { throw UsageError("-o FILE is required"); }

    KorvanDungeonGenerator::Images images;
    std::string error;
    if (!Engine::ReadPngFolder(templates, images, error)) { throw std::runtime_error(error); }
    // Kept in a variable because a seed from the clock must be reported too.
    const int32_t used = seed ? *seed : KorvanDungeonGenerator::SeedFromTicks(KorvanDungeonGenerator::UtcTicksNow());
    KorvanDungeonGenerator::InternalGenerator generator(used, images);
    generator.Trace = nullptr;
    generator.MaxRoom = maxRooms;
    const KS::Dungeon dungeon = generator.Generate();

    // Written beside the target and renamed, so a failure never leaves half a file.
    const std::filesystem::path target(output);
    std::filesystem::path partial = target;
    // += extends the file name itself, where /= would add a folder level: "a.bin" becomes
    // "a.bin.partial" in the same folder, which also keeps the rename within one file system.
    partial += ".partial";
    {
        // The inner block closes the stream, and so flushes it, before the file is renamed.
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        if (!file) { throw std::runtime_error("cannot create " + partial.string()); }
        dungeon.Save(file);
    }
    std::filesystem::rename(partial, target);
    // Drawn once the dungeon file is in place: if the picture fails, the dungeon file stays, but
    // the summary below is not printed.
    if (!picture.empty()) { DrawLayout(dungeon, used, generator.Attempts, picture); }
    out << "seed " << used << "\n"
        << "attempts " << generator.Attempts << "\n"
        << "rooms " << dungeon.Rooms().size() << "\n";
    return 0;
}

// Run is reached through this object alone. USAGE is constexpr, so it is ready whenever this
// constructor runs.
const Registration registered({"generate", "generates a dungeon file from a seed and the room templates", USAGE, &Run});

} // namespace

} // namespace Pups::DungeonTool
