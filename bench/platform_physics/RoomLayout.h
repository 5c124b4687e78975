#pragma once

// The benchmark room: 33 x 22 tiles with border walls, floor and ceiling,
// and broken platform rows every four rows.

namespace BenchRoom {

constexpr float TILE = 5.12f;
constexpr int COLS = 33;
constexpr int ROWS = 22;

constexpr bool Solid(int col, int row) {
    if (col == 0 || row == 0 || col == COLS - 1 || row == ROWS - 1) { return true; }
    return row % 4 == 0 && (col / 3) % 3 != 1;
}

} // namespace BenchRoom
