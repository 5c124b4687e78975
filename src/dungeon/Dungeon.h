#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dungeon/BinaryStream.h"
#include "dungeon/Room.h"
#include "dungeon/Tile.h"

namespace KorvanSystem::KS {

/// The generated dungeon: its rooms in order, the first one the start room.
/// Owns the rooms; doors only refer to rooms of the same dungeon.
class Dungeon {
public:
    /// Throws std::invalid_argument "Le stanze devono essere specificate" when
    /// an entry is null. An empty list is a valid (empty) dungeon.
    explicit Dungeon(std::vector<std::unique_ptr<Room>> rooms);

    Dungeon(Dungeon&&) noexcept = default;
    Dungeon& operator=(Dungeon&&) noexcept = default;

    const std::vector<std::unique_ptr<Room>>& Rooms() const noexcept { return rooms; }
    /// Hands the rooms over (for building a new dungeon from some of them);
    /// this dungeon is left empty.
    std::vector<std::unique_ptr<Room>> TakeRooms() noexcept;

    /// Writes the dungeon file: rooms are keyed by their index in Rooms().
    /// Flushes the stream and closes it when it is a file stream. Throws
    /// std::logic_error, before writing anything, when a door refers to a room
    /// outside this dungeon or a tile's kind is outside TileEnum, and
    /// std::runtime_error when the stream fails.
    void Save(std::ostream& stream) const;

    /// Reads a dungeon file; the stream stays open, positioned after the
    /// dungeon. Any byte string either gives a dungeon or throws (a
    /// DungeonFormatError, or std::invalid_argument for a room under 11 x 11);
    /// memory stays proportional to the result
    /// (bounds in DungeonFileReader). The rooms have Id, X, Y and
    /// Depth 0, no anchors, and doors with Direction Left.
    static Dungeon Load(std::istream& stream);

    /// One object record: flag, then Id, Params, XSize, YSize.
    static void WriteTileObject(const std::optional<Tile::TileObject>& obj, BinaryWriter& writer);
    /// None for an absent object.
    static std::optional<Tile::TileObject> ReadTileObject(BinaryReader& reader);

private:
    std::vector<std::unique_ptr<Room>> rooms;
};

} // namespace KorvanSystem::KS
