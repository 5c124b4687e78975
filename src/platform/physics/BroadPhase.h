#pragma once

// Uniform hash grid over collider bounds. A room of tiles fills each cell
// with a handful of entries, and a query touches only the cells under the
// asked box, so a step costs little however many tiles stand around.

#include "platform/physics/Geometry.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Engine::Solver {

class BroadPhase {
public:
    explicit BroadPhase(double cellSize = 5.12);

    void Insert(uint32_t proxy, const Aabb& box);
    /// Cheap when the box still covers the same cells.
    void Update(uint32_t proxy, const Aabb& box);
    void Remove(uint32_t proxy);
    bool Contains(uint32_t proxy) const;

    /// Appends every proxy whose cells meet box, each once, in ascending order.
    void Query(const Aabb& box, std::vector<uint32_t>& out) const;

    double CellSize() const { return cellSize; }

private:
    struct CellRange {
        int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool oversize = false;
        bool present = false;
    };

    CellRange RangeOf(const Aabb& box) const;
    static uint64_t Key(int32_t x, int32_t y);
    void Add(uint32_t proxy, const CellRange& r);
    void Drop(uint32_t proxy, const CellRange& r);

    double cellSize;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
    std::vector<uint32_t> oversize;
    std::vector<CellRange> ranges;
    mutable std::vector<uint32_t> stamps;
    mutable uint32_t stamp = 0;
};

} // namespace Engine::Solver
