/*
 * Lists the contents of a dungeon file as text or JSON. Run reads all the bytes into memory and
 * walks them twice: first with a listing that ignores every record, so that a fault throws before
 * anything is printed, then with the listing that prints. Walk drives both passes, turning what
 * the file reader delivers into calls on a Listing: BeginRoom, AddTile for each tile, EndRoom, and
 * End after the last room. The printing listings write their opening in the constructor, so they
 * must not be built before the first pass has succeeded.
 */
#include <array>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Subcommand.h"
#include "dungeon/DungeonFile.h"

namespace Pups::DungeonTool {

namespace {

namespace KS = KorvanSystem::KS;

// The JSON sample mirrors what JsonListing writes, names and order included, so the two have to
// change together.
constexpr std::string_view USAGE =
    "Usage: dungeon-tool inspect FILE [--json]\n"
    "\n"
    "FILE is a regular file, or - for standard input (a pipe). Lists a\n"
    "dungeon file room by room, in the order of its room blocks: key,\n"
    "size, every door (index, room keys, the exit door marked), every object\n"
    "by slot, and the counts of tiles per kind and of objects per slot. Only\n"
    "the tiles the file holds are counted (deleted tiles have no record).\n"
    "\n"
    "  --json   print the same as one JSON object:\n"
    "           {\"rooms\":[{\"key\":0,\"width\":11,\"height\":11,\"tiles\":[{\"x\":0,\"y\":10,\n"
    "           \"kind\":\"CornerTopLeft\",\"door\":null|{\"index\":N,\"roomA\":K|null,\n"
    "           \"roomB\":K|null},\"platform\":null|{\"id\":..,\"params\":..,\"xsize\":..,\n"
    "           \"ysize\":..},\"mob\":..,\"props\":..,\"trap\":..}]}]}\n"
    "           (tiles in file order, kinds by name)\n"
    "  --help   show this text\n"
    "\n"
    "A damaged file gives one error line on stderr and exit status 1; nothing\n"
    "is printed on stdout then.\n";

/// What a room block's records are handed to.
class Listing {
public:
    virtual ~Listing() = default;
    // Walk calls these in a fixed order, and the implementations rely on it: counters and comma
    // flags are reset in BeginRoom, and brackets opened there are closed in EndRoom.
    virtual void BeginRoom(const KS::RoomEntry& room) = 0;
    virtual void AddTile(const KS::TileRecord& tile) = 0;
    virtual void EndRoom() = 0;
    virtual void End() = 0;
};

/// Checks the whole file; no listing is needed for that.
class NoListing final : public Listing {
public:
    void BeginRoom(const KS::RoomEntry&) override {}
    void AddTile(const KS::TileRecord&) override {}
    void EndRoom() override {}
    void End() override {}
};

// Pairs a printed name with a pointer to the member of TileRecord that holds the object, so one
// loop can serve all the slots.
struct Slot {
    const char* Name;
    std::optional<KS::Tile::TileObject> KS::TileRecord::*Member;
};
// Both listings loop over this table, so its order is the output order, and a new entry shows up
// in text and JSON alike.
constexpr std::array<Slot, 4> SLOTS = {{
    {"platform", &KS::TileRecord::Platform},
    {"mob", &KS::TileRecord::Mob},
    {"props", &KS::TileRecord::Props},
    {"trap", &KS::TileRecord::Trap},
}};

// Gives "(0, 10)" for x 0 and y 10.
std::string Place(const KS::TileRecord& tile) {
    std::string place = "(";
    place += std::to_string(tile.X);
    place += ", ";
    place += std::to_string(tile.Y);
    place += ")";
    return place;
}

class TextListing final : public Listing {
public:
    TextListing(std::ostream& out, const std::string& file, std::size_t rooms) : out(out) {
        // The room count comes from the caller, because this line is printed before any room has
        // been walked.
        out << "dungeon " << file << ": " << rooms << (rooms == 1 ? " room\n" : " rooms\n");
    }

    void BeginRoom(const KS::RoomEntry& room) override {
        out << "room " << room.Key << ": " << room.Width << " x " << room.Height << "\n";
        // The counts are per room, so they start again here; EndRoom prints them.
        kinds.fill(0);
        objects.fill(0);
        records = 0;
    }

    void AddTile(const KS::TileRecord& tile) override {
        ++records;
        // The kind serves as an array index, so its value must be below TILE_ENUM_COUNT.
        ++kinds[static_cast<std::size_t>(tile.Kind)];
        if (tile.Door) {
            const KS::DoorRecord& door = *tile.Door;
            out << "  door " << Place(tile) << ": index " << door.Index << ", ";
            // Tests whether a key is present, not whether it is zero: key 0 prints as "room 0". A
            // missing second key is what marks the exit door.
            out << (door.RoomAKey ? "room " + std::to_string(*door.RoomAKey) : std::string("no room")) << " -> ";
            out << (door.RoomBKey ? "room " + std::to_string(*door.RoomBKey) : std::string("outside (exit door)"))
                << "\n";
        }
        for (std::size_t i = 0; i < SLOTS.size(); ++i) {
            // Applies the slot's member pointer to this tile; an empty optional means the tile has
            // no object in that slot.
            const auto& obj = tile.*SLOTS[i].Member;
            if (!obj) continue;
            ++objects[i];
            out << "  " << SLOTS[i].Name << " " << Place(tile) << ": " << obj->ToString() << ", " << obj->XSize << " x "
                << obj->YSize << "\n";
        }
    }

    void EndRoom() override {
        out << "  tiles: " << records;
        // The separator opens the bracket at the first kind and turns into a comma after it: five
        // tiles of two kinds give "tiles: 5 (A 3, B 2)". Kinds that do not occur are left out.
        const char* separator = " (";
        for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
            if (kinds[kind] == 0) continue;
            out << separator << KS::ToString(static_cast<KS::TileEnum>(kind)) << " " << kinds[kind];
            separator = ", ";
        }
        // Each record adds to exactly one kind, so a bracket was opened just when records is above
        // zero; an empty room prints "tiles: 0".
        out << (records > 0 ? ")\n" : "\n");
        out << "  objects:";
        // Unlike the kinds, slots are listed even at zero, so this line has the same shape for
        // every room.
        for (std::size_t i = 0; i < SLOTS.size(); ++i)
            out << (i == 0 ? " " : ", ") << SLOTS[i].Name << " " << objects[i];
        out << "\n";
    }

    void End() override {}

private:
    std::ostream& out;
    std::array<std::size_t, KS::TILE_ENUM_COUNT> kinds{};
    std::array<std::size_t, SLOTS.size()> objects{};
    std::size_t records = 0;
};

// Every value written is an integer or a kind name, so nothing needs escaping.
class JsonListing final : public Listing {
public:
    // Opens the object and the rooms array, which End closes; a file without rooms gives
    // {"rooms":[]}.
    explicit JsonListing(std::ostream& out) : out(out) { out << "{\"rooms\":["; }

    void BeginRoom(const KS::RoomEntry& room) override {
        // The comma goes before each room but the first, since a room cannot tell whether another
        // follows. firstTile starts afresh because each room has its own tiles array.
        out << (firstRoom ? "" : ",") << "{\"key\":" << room.Key << ",\"width\":" << room.Width
            << ",\"height\":" << room.Height << ",\"tiles\":[";
        firstRoom = false;
        firstTile = true;
    }

    void AddTile(const KS::TileRecord& tile) override {
        out << (firstTile ? "" : ",") << "{\"x\":" << tile.X << ",\"y\":" << tile.Y << ",\"kind\":\""
            << KS::ToString(tile.Kind) << "\",\"door\":";
        firstTile = false;
        if (tile.Door) {
            out << "{\"index\":" << tile.Door->Index << ",\"roomA\":";
            Key(tile.Door->RoomAKey);
            out << ",\"roomB\":";
            Key(tile.Door->RoomBKey);
            out << "}";
        } else {
            out << "null";
        }
        // Every slot is written, null when empty, so each tile object has the same set of keys.
        for (const Slot& slot : SLOTS) {
            out << ",\"" << slot.Name << "\":";
            const auto& obj = tile.*slot.Member;
            if (obj) {
                out << "{\"id\":" << obj->Id << ",\"params\":" << obj->Params << ",\"xsize\":" << obj->XSize
                    << ",\"ysize\":" << obj->YSize << "}";
            } else {
                out << "null";
            }
        }
        out << "}";
    }

    void EndRoom() override { out << "]}"; }
    void End() override { out << "]}\n"; }

private:
    // Writes null for a missing key, which keeps it apart from room key 0.
    void Key(const std::optional<std::int32_t>& key) {
        if (key) {
            out << *key;
        } else {
            out << "null";
        }
    }

    std::ostream& out;
    bool firstRoom = true;
    bool firstTile = true;
};

// The file's bytes, read once: standard input may be a pipe, which cannot
// be read a second time.
std::string ReadInput(const std::string& path) {
    // "-" selects standard input; a file really called that can be given as "./-".
    const std::vector<std::uint8_t> bytes =
        path == "-" ? KS::ReadDungeonDescriptor(STDIN_FILENO, "standard input") : KS::ReadDungeonFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Reads the file from the start, handing each record to the listing; throws
// at the first fault, like Dungeon::Load, whose checks these are.
void Walk(std::istream& in, Listing& listing) {
    KS::DungeonFileReader file(in);
    while (file.HasNextBlock()) {
        // NextBlock gives the position in the header of the room whose block comes next, so rooms
        // are listed in block order, whatever the order of the header.
        listing.BeginRoom(file.Header()[file.NextBlock()]);
        while (auto tile = file.NextTile()) listing.AddTile(*tile);
        listing.EndRoom();
    }
    listing.End();
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream&) {
    std::optional<std::string> path;
    bool json = false;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            // A lone "-" is let through as the path for standard input. Options may stand before
            // or after FILE.
            json = true;
        } else if (arg.starts_with("-") && arg != "-") {
            throw UsageError("unknown option " + arg);
        } else if (path) {
            throw UsageError("more than one FILE");
        } else {
            path = arg;
        }
    }
    if (!path) throw UsageError("FILE is missing");

    // Check everything first, so a damaged file prints nothing but the error,
    // then walk the same bytes again to list them.
    const std::string bytes = ReadInput(*path);
    std::size_t rooms = 0;
    {
        std::istringstream in(bytes);
        NoListing check;
        // Throws on a damaged file while `out` is still untouched.
        Walk(in, check);
        // The walk may have left the end-of-file or fail flag set, and seekg does nothing on a
        // failed stream, so the flags are cleared before going back to the start.
        in.clear();
        in.seekg(0);
        // A second reader takes the header again just for the number of rooms, which the text
        // listing's headline needs.
        rooms = KS::DungeonFileReader(in).Header().size();
    }
    // A fresh stream over the same bytes, so this walk starts at the beginning and sees exactly
    // what was checked.
    std::istringstream in(bytes);
    if (json) {
        JsonListing listing(out);
        Walk(in, listing);
    } else {
        TextListing listing(out, *path, rooms);
        Walk(in, listing);
    }
    return 0;
}

const Registration registered({"inspect", "lists a dungeon file room by room (--json for JSON)", USAGE, &Run});

} // namespace

} // namespace Pups::DungeonTool
