/*
 * Registers the render subcommand, which turns a dungeon file into one PNG sheet. Run parses the
 * arguments, loads the dungeon and has Arrange flow the rooms into rows, lowering the scale until
 * the sheet fits the PNG height limit. It then draws each room's caption, door targets and tiles
 * at the place Arrange chose, and puts the legend in the strip kept free on the right. Places and
 * rooms share one index, so both loops must follow the order of Rooms().
 */
#include "RenderPicture.h"
#include "Subcommand.h"

#include "dungeon/Dungeon.h"
#include "dungeon/DungeonFile.h"
#include "platform/image/Png.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace Pups::DungeonTool {

namespace {

namespace KS = KorvanSystem::KS;

constexpr std::string_view USAGE = "Usage: dungeon-tool render FILE -o PICTURE\n"
                                   "\n"
                                   "Draws the rooms of a dungeon file as a labelled sheet (a file does not\n"
                                   "store where rooms stand): each room with its key, its size and the keys\n"
                                   "of the rooms its doors lead to; tiles by kind, doors, the exit door and a\n"
                                   "glyph per object, with a colour key.\n";

constexpr int MARGIN = 8;
constexpr int LABEL_HEIGHT = 16;
constexpr int GAP = 10;

struct Placement {
    int Left = 0;
    int Top = 0;
};

/// Lays the rooms out in rows at a scale; returns the sheet's height.
int Arrange(const KS::Dungeon& dungeon, int scale, int sheetWidth, std::vector<Placement>& places) {
    places.clear();
    int x = MARGIN;
    int y = MARGIN;
    int rowHeight = 0;
    for (const auto& room : dungeon.Rooms()) {
        // A room narrower than its caption still takes the caption's width: 16 characters at 4
        // pixels give 64, so at scale 6 a 5-tile room (30 pixels) is spaced as 64.
        const int w = std::max(room->Width * scale, Canvas::TextWidth("ROOM 000 000X000"));
        const int h = room->Height * scale + LABEL_HEIGHT;
        // The first room of a row stays there however wide it is; wrapping it would only add an
        // empty row.
        if (x > MARGIN && x + w > sheetWidth - MARGIN) {
            x = MARGIN;
            y += rowHeight + GAP;
            rowHeight = 0;
        }
        places.push_back({x, y});
        x += w + GAP;
        rowHeight = std::max(rowHeight, h);
    }
    // y is still the top of the last row, so that row's height has to be added.
    return y + rowHeight + MARGIN;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
    std::string input;
    std::string picture;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size()) { throw UsageError("-o needs a value"); }
            picture = args[++i];
        } else if (input.empty() && !args[i].starts_with("-")) {
            // Only the first bare argument is taken as the file; a second one ends in the error
            // below.
            input = args[i];
        } else {
            throw UsageError("unknown argument '" + args[i] + "'");
        }
    }
    if (input.empty() || picture.empty()) { throw UsageError("FILE and -o PICTURE are required"); }
    const std::vector<std::uint8_t> bytes = KS::ReadDungeonFile(input);
    std::istringstream file(std::string(bytes.begin(), bytes.end()));
    const KS::Dungeon dungeon = KS::Dungeon::Load(file);
    if (dungeon.Rooms().empty()) { throw std::runtime_error(input + " holds no rooms"); }
    // Doors point at rooms by address, so this maps an address back to the number shown in the
    // captions.
    std::map<const KS::Room*, size_t> keys;
    for (size_t i = 0; i < dungeon.Rooms().size(); ++i) { keys[dungeon.Rooms()[i].get()] = i; }

    const int sheetWidth = Engine::MAX_PNG_SIDE - LEGEND_WIDTH - MARGIN;
    std::vector<Placement> places;
    int scale = 6;
    int height = Arrange(dungeon, scale, sheetWidth, places);
    // A smaller scale can also fit more rooms in a row, so the layout is redone from the start
    // each time. It stops at 1, since a tile needs at least one pixel.
    while (scale > 1 && height > Engine::MAX_PNG_SIDE) { height = Arrange(dungeon, --scale, sheetWidth, places); }
    if (height > Engine::MAX_PNG_SIDE) {
        throw std::runtime_error("too many rooms for one " + std::to_string(Engine::MAX_PNG_SIDE) + "-pixel sheet");
    }
    // The legend's 23 entries of 12 pixels and two margins need 276 + 16 = 292 pixels, even when
    // the rooms need less.
    Canvas canvas(Engine::MAX_PNG_SIDE, std::max(height, 23 * 12 + 2 * MARGIN), BACKGROUND);
    for (size_t i = 0; i < dungeon.Rooms().size(); ++i) {
        const KS::Room& room = *dungeon.Rooms()[i];
        const Placement& p = places[i];
        canvas.Text(p.Left, p.Top,
                    "ROOM " + std::to_string(i) + " " + std::to_string(room.Width) + "X" + std::to_string(room.Height),
                    LABEL);
        // The set merges doors that lead to the same room. It sorts as text, so 10 comes before 2
        // and EXIT follows the numbers.
        std::set<std::string> targets;
        for (const KS::Tile& t : room.SequenceTiles()) {
            if (t.Door) {
                targets.insert(t.Door->RoomB == nullptr       ? "EXIT"
                               : keys.contains(t.Door->RoomB) ? std::to_string(keys[t.Door->RoomB])
                                                              : "?");
            }
        }
        std::string doors = "TO";
        for (const std::string& target : targets) { doors += " " + target; }
        // The caption is 5 pixels high, so a list starting at 7 ends at 12, inside the 16 pixels
        // of LABEL_HEIGHT.
        canvas.Text(p.Left, p.Top + 7, doors, LINK);
        DrawRoom(canvas, room, p.Left, p.Top + LABEL_HEIGHT, scale);
    }
    DrawLegend(canvas, Engine::MAX_PNG_SIDE - LEGEND_WIDTH, MARGIN);
    std::string error;
    if (!Engine::WritePngFile(canvas.Image(), picture, error)) { throw std::runtime_error(error); }
    out << "rendered " << dungeon.Rooms().size() << " rooms to " << picture << "\n";
    return 0;
}

// The constructor runs during static initialisation and adds the entry, so RunTool can find render
// by name.
const Registration registered({"render", "draws the rooms of a dungeon file as a labelled PNG sheet", USAGE, &Run});

} // namespace

} // namespace Pups::DungeonTool
