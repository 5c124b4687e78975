/*
 * Finds the proxies that may meet a box by filing each under the square grid cells its box covers.
 * The ranges list remembers where a proxy is filed, so Update and Remove can clear the same cells
 * without the old box. Query compares cells and not boxes, so it can return proxies that miss the
 * box. It writes the mutable stamps although it is const, so two queries must not run on one
 * object at once.
 */
#include "platform/physics/BroadPhase.h"

#include <algorithm>
#include <cmath>

namespace Engine::Solver {

namespace {
// A box covering more cells than this (a long floor slab, a huge query) is
// kept in one list that every query scans instead of in thousands of cells.
constexpr int64_t kMaxCells = 256;

int32_t CellOf(double v, double size) {
    const double c = std::floor(v / size);
    return static_cast<int32_t>(std::clamp(c, -1.0e9, 1.0e9));
}
} // namespace

BroadPhase::BroadPhase(double size) : cellSize(size > 0.0 ? size : 1.0) {}

uint64_t BroadPhase::Key(int32_t x, int32_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

BroadPhase::CellRange BroadPhase::RangeOf(const Aabb& box) const {
    CellRange r;
    r.x0 = CellOf(box.min.x, cellSize);
    r.y0 = CellOf(box.min.y, cellSize);
    r.x1 = CellOf(box.max.x, cellSize);
    r.y1 = CellOf(box.max.y, cellSize);
    // Both ends are included, hence the + 1. The 64-bit sums matter at the clamp limits, where one
    // axis can span about two billion cells.
    const int64_t count = (int64_t{r.x1} - r.x0 + 1) * (int64_t{r.y1} - r.y0 + 1);
    r.oversize = count > kMaxCells;
    r.present = true;
    return r;
}

void BroadPhase::Add(uint32_t proxy, const CellRange& r) {
    if (r.oversize) {
        oversize.push_back(proxy);
        return;
    }
    for (int32_t y = r.y0; y <= r.y1; ++y) {
        for (int32_t x = r.x0; x <= r.x1; ++x) { cells[Key(x, y)].push_back(proxy); }
    }
}

void BroadPhase::Drop(uint32_t proxy, const CellRange& r) {
    auto eraseFrom = [proxy](std::vector<uint32_t>& v) {
        auto it = std::find(v.begin(), v.end(), proxy);
        if (it != v.end()) {
            *it = v.back();
            v.pop_back();
        }
    };
    if (r.oversize) {
        eraseFrom(oversize);
        return;
    }
    for (int32_t y = r.y0; y <= r.y1; ++y) {
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            auto it = cells.find(Key(x, y));
            if (it != cells.end()) {
                eraseFrom(it->second);
                if (it->second.empty()) { cells.erase(it); }
            }
        }
    }
}

void BroadPhase::Insert(uint32_t proxy, const Aabb& box) {
    if (proxy >= ranges.size()) {
        ranges.resize(proxy + 1);
        stamps.resize(proxy + 1, 0);
    }
    // A repeated Insert acts as a move; adding again would leave old entries behind with no range
    // pointing to them.
    if (ranges[proxy].present) {
        Update(proxy, box);
        return;
    }
    ranges[proxy] = RangeOf(box);
    Add(proxy, ranges[proxy]);
}

void BroadPhase::Update(uint32_t proxy, const Aabb& box) {
    if (proxy >= ranges.size() || !ranges[proxy].present) {
        Insert(proxy, box);
        return;
    }
    const CellRange next = RangeOf(box);
    CellRange& cur = ranges[proxy];
    if (next.x0 == cur.x0 && next.y0 == cur.y0 && next.x1 == cur.x1 && next.y1 == cur.y1 &&
        next.oversize == cur.oversize) {
        return;
    }
    // Drop needs the old range, so it must run before cur is overwritten.
    Drop(proxy, cur);
    cur = next;
    Add(proxy, cur);
}

void BroadPhase::Remove(uint32_t proxy) {
    if (proxy >= ranges.size() || !ranges[proxy].present) { return; }
    Drop(proxy, ranges[proxy]);
    ranges[proxy] = CellRange{};
}

bool BroadPhase::Contains(uint32_t proxy) const { return proxy < ranges.size() && ranges[proxy].present; }

void BroadPhase::Query(const Aabb& box, std::vector<uint32_t>& out) const {
    const size_t first = out.size();
    // A stamp equal to the current number means already reported, which spares clearing the stamps
    // per query. When the number wraps to 0, old stamps could match by chance, so all are reset
    // and counting restarts at 1.
    if (++stamp == 0) {
        std::fill(stamps.begin(), stamps.end(), 0);
        stamp = 1;
    }
    auto visit = [&](uint32_t p) {
        if (stamps[p] != stamp) {
            stamps[p] = stamp;
            out.push_back(p);
        }
    };
    for (uint32_t p : oversize) { visit(p); }
    const CellRange r = RangeOf(box);
    if (r.oversize) {
        // A query wider than the grid is worth walking: scan every entry.
        for (const auto& [key, list] : cells) {
            for (uint32_t p : list) { visit(p); }
        }
    } else {
        for (int32_t y = r.y0; y <= r.y1; ++y) {
            for (int32_t x = r.x0; x <= r.x1; ++x) {
                auto it = cells.find(Key(x, y));
                if (it != cells.end()) {
                    for (uint32_t p : it->second) { visit(p); }
                }
            }
        }
    }
    // Sorts just the entries this call appended, so their order does not depend on the hash map.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

} // namespace Engine::Solver
