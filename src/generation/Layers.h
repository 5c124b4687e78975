#pragma once

#include "dungeon/Room.h"
#include "dungeon/Sequence.h"
#include "dungeon/Tile.h"
#include "generation/Actions.h"
#include "generation/BuildContext.h"
#include "generation/Random.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace KorvanSystem::KS::Builder {

using ActionPtr = std::shared_ptr<Actions::AbstractBuildAction>;

/// A generation pass. Pass reads the produced actions, reapplies every action
/// of the context and undoes them all when the layer's rules fail.
class AbstractLayerBuilder {
public:
    virtual ~AbstractLayerBuilder() = default;

    virtual void Pass(BuildContext& context);
    virtual bool CheckRules(BuildContext& context);
    /// True: one round.
    virtual bool Ends();
    /// True for a pass that changes no tile's kind and no platform, so the
    /// landing tiles the context remembers stay true across it.
    virtual bool KeepsLandingSurface() const { return false; }
    /// A null entry ends the reading early.
    virtual Sequence<ActionPtr> Actions(BuildContext& context) = 0;
};

/// Rules checked in order; the first false one stops the evaluation.
class Ruleset {
public:
    /// A callable returning bool. A small one that is trivially copyable (a
    /// lambda capturing references, pointers and spans) is kept inline, so
    /// adding a rule allocates nothing; any other is kept on the heap.
    class Rule {
    public:
        template <class F> Rule(F rule) {
            if constexpr (sizeof(F) <= INLINE_BYTES && alignof(F) <= alignof(std::max_align_t) &&
                          std::is_trivially_copyable_v<F>) {
                ::new (static_cast<void*>(storage)) F(rule);
                call = [](void* f) { return static_cast<bool>((*static_cast<F*>(f))()); };
            } else {
                other = std::make_shared<std::function<bool()>>(std::move(rule));
            }
        }
        bool operator()() const { return call != nullptr ? call(storage) : (*other)(); }

    private:
        static constexpr std::size_t INLINE_BYTES = 48;
        alignas(std::max_align_t) mutable unsigned char storage[INLINE_BYTES];
        bool (*call)(void*) = nullptr;
        std::shared_ptr<std::function<bool()>> other;
    };

    template <class F> void Add(F rule) { Rules.emplace_back(std::move(rule)); }
    bool IsValid() const;
    /// Drops the rules, keeping the room for the next ones.
    void Clear() noexcept { Rules.clear(); }

    std::vector<Rule> Rules;
};

/// A cell of a room: (x, y).
using Cell = std::pair<std::int32_t, std::int32_t>;

namespace Utils {

/// Calls f on every tile in SequenceTiles order (bottom row first, left to
/// right), reading the grid as it goes exactly like the lazy sequence, without
/// a coroutine per scan: the passes scan whole rooms many times.
template <class RoomT, class F> void ForEachTile(RoomT& room, F f) {
    for (std::int32_t y = room.Height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < room.Width; ++x) {
            if (auto* tile = room.Get(x, y)) { f(*tile); }
        }
    }
}

/// The first tile of tiles that carries a door.
bool HasDoor(Sequence<Tile&> tiles, Tile*& tileWithDoor);
/// Empty tiles without a platform standing on a Floor tile or on the first
/// tile of a platform; kinds and slots are read as each tile is reached.
Sequence<Tile&> LandingSurface(Room& room);
/// The same tiles at once, for readers that take the whole surface before
/// changing anything.
std::vector<Tile*> LandingTiles(Room& room);
/// One tile's landing test.
bool IsLanding(const Room& room, const Tile& tile);
/// The tile just under every Ceil tile that has no platform, whatever its kind.
Sequence<Tile&> CeilSurface(Room& room);
/// The same tiles at once.
std::vector<Tile*> CeilTiles(Room& room);

/// Weighted choice: one draw Next(0, total) when the total is not 0, none
/// (and no draw) when it is.
template <class T, class GetChance> T* PickRandomItem(IRandomSource& random, std::span<T> items, GetChance getChance) {
    std::int64_t total = 0;
    for (T& item : items) { total += getChance(item); }
    std::int64_t r = 1;
    if (total != 0) { r = static_cast<std::int64_t>(random.Next(0, static_cast<std::int32_t>(total))) + 1; }
    std::int64_t sum = 0;
    for (T& item : items) {
        sum += getChance(item);
        if (total != 0 && sum >= r) { return &item; }
    }
    return nullptr;
}

/// True when a tile of the room at (x, y) carries a door.
bool DoorAt(const Room& room, std::int32_t x, std::int32_t y);
/// True when the tile holds none of Mob, Props, Platform, Trap.
bool IsFree(const Tile& tile);
/// True when any tile of column x is a StarterPoint.
bool ColumnHasStarter(const Room& room, std::int32_t x);
/// True when the tile (x, y) exists and is a StarterPoint.
bool IsStarterAt(const Room& room, std::int32_t x, std::int32_t y);
/// Far from a marked tile: at least 2 apart in X and in Y.
bool FarFrom(const Tile& a, const Tile& b);
/// True when the tile itself carries a door.
bool CarriesDoor(const Tile& tile);

} // namespace Utils

/// The standard placement loop of the object-placing passes.
class AbstractGenerateObjectsLayer : public AbstractLayerBuilder {
public:
    /// A candidate tile; Probability 0 marks it used.
    struct TileInfo {
        explicit TileInfo(KS::Tile& tile) : Tile(&tile) {}
        KS::Tile* Tile;
        double Probability = 100;
        /// The cells the object would cover: the tile's own.
        std::vector<Cell> Area() const { return {{Tile->X, Tile->Y}}; }
    };

    Sequence<ActionPtr> Actions(BuildContext& context) override;

    virtual std::int32_t CalcHowMany(BuildContext& context, std::span<TileInfo> tiles);
    virtual bool IsValidTile(BuildContext& context, Room& room, Tile& t);
    virtual std::vector<Room*> GetRooms(BuildContext& context);
    virtual Sequence<Tile&> GetTiles(BuildContext& context, Room& room);
    virtual void AddRules(Ruleset& rules, TileInfo& randomTile, std::span<TileInfo> allTiles, Room& room) = 0;
    virtual void SetObjectIdOnTile(BuildContext& context, Tile& tile, std::int32_t objectId) = 0;
    /// The object passes fill the Mob, Props and Trap slots only; a pass
    /// that changes kinds or platforms says otherwise.
    bool KeepsLandingSurface() const override { return true; }

    /// The running object number; 0 when the loop starts.
    std::int32_t ObjectId = 0;

protected:
    /// The base validity test, for subclasses that extend it.
    bool BaseIsValidTile(Room& room, Tile& t) const;
    /// Utils::ColumnHasStarter, remembered per column while the placement
    /// loop works on that room (no pass changes a start point meanwhile).
    bool ColumnHasStarter(const Room& room, std::int32_t x) const;
    /// The candidates' tiles that lie in any 3 x 3 unit holding the candidate;
    /// fails (returns false) when one of them passes held.
    /// While a placement loop runs, the unit's nine cells are looked up in a
    /// grid of the candidates' places instead of walking every candidate.
    bool OnePerUnit(const Room& room, const Tile& candidate, std::span<TileInfo> allTiles,
                    bool (*held)(const Tile&)) const;
    /// Fails when a tile of the candidate set that passes marked is within
    /// one row or column of the pick (see Utils::FarFrom). While a placement
    /// loop runs, the marked tiles of its candidates are counted once per
    /// row and column: the marks asked for (doors, pipes) never change then.
    bool FarFromMarked(const Tile& pick, std::span<TileInfo> allTiles, bool (*marked)(const Tile&)) const;

    /// Called by placement loops when they start on a room's candidates and
    /// when they are done with them.
    void BeginCandidates() noexcept;
    void EndCandidates() noexcept;

private:
    /// Marked candidates per column and per row, for one mark test.
    struct MarkCount {
        const TileInfo* Candidates = nullptr;
        bool (*Marked)(const Tile&) = nullptr;
        std::vector<std::int32_t> Columns;
        std::vector<std::int32_t> Rows;
    };
    const MarkCount& CountMarks(std::span<TileInfo> allTiles, bool (*marked)(const Tile&)) const;

    /// Where the candidates lie in their room: one byte per cell, row by row.
    const std::vector<std::uint8_t>& CandidateGrid(const Room& room, std::span<TileInfo> allTiles) const;

    bool placing = false;
    mutable std::vector<MarkCount> markCounts;
    mutable std::vector<std::uint8_t> candidateGrid;
    mutable const TileInfo* gridCandidates = nullptr;

    const Room* starterRoom = nullptr;
    mutable std::vector<std::int8_t> starterColumns;
};

} // namespace KorvanSystem::KS::Builder
