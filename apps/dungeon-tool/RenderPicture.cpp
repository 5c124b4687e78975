/*
 * Draws rooms and their colour key into an in-memory picture with plain pixel loops. The drawing
 * methods of Canvas all end in Put, which drops points outside the picture, so callers may draw
 * past an edge. DrawRoom paints tile colours first and objects on top in a second pass. DrawLegend
 * uses the same colours and marks but keeps its own list, so a new kind of object has to be added
 * to both.
 */
#include "RenderPicture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace Pups::DungeonTool {

namespace KS = KorvanSystem::KS;
using Engine::Rgba;

namespace {

// 3 x 5 glyphs, one row per entry, bit 2 the left column.
struct Glyph {
    char Symbol;
    std::array<uint8_t, 5> Rows;
};
constexpr Glyph FONT[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'-', {0, 0, 7, 0, 0}}, {'>', {4, 2, 1, 2, 4}}, {'^', {2, 5, 0, 0, 0}}, {'.', {0, 0, 0, 0, 2}},
    {'(', {1, 2, 2, 2, 1}}, {')', {4, 2, 2, 2, 4}}, {'/', {1, 1, 2, 4, 4}}, {'#', {5, 7, 5, 7, 5}},
    {':', {0, 2, 0, 2, 0}}, {'+', {0, 2, 7, 2, 0}},
};

// Folds a to z to upper case and searches the table in order. Null means the font lacks the
// character, which Text shows as a blank.
const Glyph* FindGlyph(char c) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (const Glyph& g : FONT) {
        if (g.Symbol == upper) { return &g; }
    }
    return nullptr;
}

// The four corner kinds share one colour, which is why the legend can show them with a single
// entry.
Rgba KindColour(KS::TileEnum kind) {
    switch (kind) {
    case KS::TileEnum::Empty: return {44, 48, 70, 255};
    case KS::TileEnum::Floor: return {150, 104, 60, 255};
    case KS::TileEnum::LeftWall: return {92, 96, 140, 255};
    case KS::TileEnum::RightWall: return {110, 92, 140, 255};
    case KS::TileEnum::CornerTopLeft:
    case KS::TileEnum::CornerTopRight:
    case KS::TileEnum::CornerBottomLeft:
    case KS::TileEnum::CornerBottomRight: return {140, 140, 170, 255};
    case KS::TileEnum::Ceil: return {112, 84, 66, 255};
    case KS::TileEnum::InvisibleWall: return {60, 150, 70, 255};
    case KS::TileEnum::StarterPoint: return {255, 232, 0, 255};
    }
    // Reached by a value that matches no case above.
    return {255, 0, 255, 255};
}

// Object glyphs on a 5 x 5 grid (bit 4 the left column), scaled into a tile.
using Mark = std::array<uint8_t, 5>;
constexpr Mark MOB{0b01110, 0b10101, 0b11111, 0b01110, 0b01010};
constexpr Mark PROP{0b11111, 0b10001, 0b10001, 0b10001, 0b11111};
constexpr Mark KEY{0b01100, 0b10010, 0b01100, 0b00100, 0b00110};
constexpr Mark APPLE{0b00100, 0b01110, 0b11111, 0b11111, 0b01110};
constexpr Mark PIPE{0b01110, 0b10001, 0b10001, 0b10001, 0b01110};
constexpr Mark GROUND_TRAP{0b00000, 0b00000, 0b00100, 0b01110, 0b11111};
constexpr Mark CEIL_TRAP{0b11111, 0b01110, 0b00100, 0b00000, 0b00000};
constexpr Mark AXE{0b10001, 0b01010, 0b00100, 0b01010, 0b10001};
constexpr Mark ROCK{0b01110, 0b11111, 0b11111, 0b11111, 0b01110};

constexpr Rgba MOB_COLOUR{255, 90, 40, 255};
constexpr Rgba PROP_COLOUR{220, 190, 140, 255};
constexpr Rgba KEY_COLOUR{255, 255, 120, 255};
constexpr Rgba RED_APPLE{235, 30, 40, 255};
constexpr Rgba GOLD_APPLE{255, 200, 0, 255};
constexpr Rgba ARRIVAL_PIPE{80, 200, 255, 255};
constexpr Rgba RETURN_PIPE{190, 120, 255, 255};
constexpr Rgba TRAP_COLOUR{230, 230, 230, 255};
constexpr Rgba AXE_COLOUR{255, 120, 200, 255};
constexpr Rgba PLATFORM_COLOUR{255, 170, 0, 255};
constexpr Rgba DOOR_COLOUR{255, 0, 255, 255};
constexpr Rgba EXIT_COLOUR{255, 40, 40, 255};

// Draws a mark within a scale x scale tile. Below 5 pixels the grid has no room, so a plain block
// stands in: at scale 4 it is 2 x 2 and inset by 1, at scale 1 a single pixel.
void DrawMark(Canvas& canvas, const Mark& mark, int left, int top, int scale, Rgba colour) {
    if (scale < 5) {
        canvas.Fill(left + scale / 4, top + scale / 4, std::max(1, scale / 2), std::max(1, scale / 2), colour);
        return;
    }
    // Whole pixels per grid cell keep the mark even, and the remainder is split around it. Scale 6
    // gives cell 1 and offset 0; scale 13 gives cell 2 and offset 1.
    const int cell = scale / 5;
    const int offset = (scale - cell * 5) / 2;
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 5; ++col) {
            // Bit 4 is column 0, so the shift is 4 - col: a row of 0b01110 fills columns 1 to 3.
            if ((mark[static_cast<size_t>(row)] >> (4 - col)) & 1) {
                canvas.Fill(left + offset + col * cell, top + offset + row * cell, cell, cell, colour);
            }
        }
    }
}

struct Legend {
    // Null asks for a plain colour square instead of a mark.
    const Mark* Glyph;
    Rgba Colour;
    const char* Text;
};

// An object's size as drawn: a file may hold any size, but only the tiles
// between the object and the room's edge are the room's to show.
int TilesWithin(std::int32_t size, std::int32_t left) { return std::clamp(size, 0, std::max(left, 0)); }

} // namespace

// The fill matters because DrawRoom skips tiles that Get returns as null, and the background has
// to show there.
Canvas::Canvas(int width, int height, Rgba background) : image(width, height) {
    std::fill(image.TopDownPixels().begin(), image.TopDownPixels().end(), background);
}

// Every drawing method writes its pixels through here. Without the bounds test, an x past the
// right edge would land in the next row, since the index is y * width + x.
void Canvas::Put(int x, int y, Rgba colour) {
    if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) { return; }
    image.TopDownPixels()[static_cast<size_t>(y) * static_cast<size_t>(image.Width()) + static_cast<size_t>(x)] =
        colour;
}

// A width or height of zero or less draws nothing, as the loops never start.
void Canvas::Fill(int x, int y, int w, int h, Rgba colour) {
    for (int dy = 0; dy < h; ++dy) {
        for (int dx = 0; dx < w; ++dx) { Put(x + dx, y + dy, colour); }
    }
}

// The far edges sit at x + w - 1 and y + h - 1, so for sizes of 1 or more the outline stays inside
// the w x h box.
void Canvas::Frame(int x, int y, int w, int h, Rgba colour) {
    Fill(x, y, w, 1, colour);
    Fill(x, y + h - 1, w, 1, colour);
    Fill(x, y, 1, h, colour);
    Fill(x + w - 1, y, 1, h, colour);
}

// Bresenham's line in integers, for any direction, with both ends drawn. dy is held negative so
// that one error term serves both axes. From (0, 0) to (3, 1) the error starts at 3 - 1 = 2, and
// the points are (0, 0), (1, 0), (2, 1) and (3, 1).
void Canvas::Line(int x0, int y0, int x1, int y1, Rgba colour) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    while (true) {
        Put(x0, y0, colour);
        // The test follows Put, so a line whose ends coincide still draws its one point.
        if (x0 == x1 && y0 == y1) { return; }
        // Both tests use this one value, so the x step cannot change whether y moves; when both
        // hold, the step is diagonal.
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

// Each character takes 4 * size pixels, 3 for the glyph and 1 for the gap, so two characters at
// size 2 return 16, the same as TextWidth.
int Canvas::Text(int x, int y, std::string_view text, Rgba colour, int size) {
    int cursor = x;
    for (const char c : text) {
        if (const Glyph* g = FindGlyph(c)) {
            for (int row = 0; row < 5; ++row) {
                for (int col = 0; col < 3; ++col) {
                    // Bit 2 is the left column. A row value of 6 is binary 110, so the shifts by
                    // 2, 1 and 0 fill the left and middle columns only.
                    if ((g->Rows[static_cast<size_t>(row)] >> (2 - col)) & 1) {
                        Fill(cursor + col * size, y + row * size, size, size, colour);
                    }
                }
            }
        }
        // The cursor also moves on for a character without a glyph. That is how a space works, as
        // the font has no entry for it.
        cursor += 4 * size;
    }
    return cursor - x;
}

// The grid is walked twice because platforms and axe areas reach over neighbouring tiles; in a
// single pass, tiles painted later would cover them.
void DrawRoom(Canvas& canvas, const KS::Room& room, int left, int top, int scale) {
    for (int y = 0; y < room.Height; ++y) {
        for (int x = 0; x < room.Width; ++x) {
            const KS::Tile* t = room.Get(x, y);
            if (t == nullptr) { continue; }
            canvas.Fill(left + x * scale, top + y * scale, scale, scale, KindColour(t->TileType));
        }
    }
    for (int y = 0; y < room.Height; ++y) {
        for (int x = 0; x < room.Width; ++x) {
            const KS::Tile* t = room.Get(x, y);
            if (t == nullptr) { continue; }
            const int px = left + x * scale;
            const int py = top + y * scale;
            if (t->Door) {
                canvas.Fill(px, py, scale, scale, t->Door->RoomB == nullptr ? EXIT_COLOUR : DOOR_COLOUR);
                // The frame lies one pixel outside the tile on each side, over the neighbours the
                // first pass has already painted.
                if (t->Door->RoomB == nullptr) { canvas.Frame(px - 1, py - 1, scale + 2, scale + 2, LABEL); }
            }
            if (t->Platform && t->Platform->XSize > 0) {
                // The bar is a third of a tile high: at scale 6 it starts 2 pixels down and is 2
                // high, and 3 tiles span 18 pixels. The max keeps it visible at scales 1 and 2,
                // where scale / 3 is 0.
                canvas.Fill(px, py + scale / 3, TilesWithin(t->Platform->XSize, room.Width - x) * scale,
                            std::max(1, scale / 3), PLATFORM_COLOUR);
            }
            if (t->Mob) { DrawMark(canvas, MOB, px, py, scale, MOB_COLOUR); }
            if (t->Props) {
                const auto& p = *t->Props;
                // The tests run from the highest range down, so each needs only a lower bound:
                // 90000 and up is a pipe, 9000 to 89999 an apple, 0 a key and anything else a
                // prop. Reordering them would turn pipes into apples.
                if (p.Id >= 90000) {
                    DrawMark(canvas, PIPE, px, py, scale, p.Params == 0 ? ARRIVAL_PIPE : RETURN_PIPE);
                } else if (p.Id >= 9000) {
                    DrawMark(canvas, APPLE, px, py, scale, p.Params == 1 ? GOLD_APPLE : RED_APPLE);
                } else if (p.Id == 0) {
                    DrawMark(canvas, KEY, px, py, scale, KEY_COLOUR);
                } else {
                    DrawMark(canvas, PROP, px, py, scale, PROP_COLOUR);
                }
            }
            if (t->Trap) {
                const auto& trap = *t->Trap;
                // Again from high to low. The last bound is strict, so 1001 to 1999 is a ceiling
                // trap while exactly 1000 is drawn as a ground trap.
                if (trap.Params >= 3000) {
                    DrawMark(canvas, ROCK, px, py, scale, TRAP_COLOUR);
                } else if (trap.Params >= 2000) {
                    DrawMark(canvas, AXE, px, py, scale, AXE_COLOUR);
                    // The area starts at the axe's own tile and is cut at the room's edge, so a
                    // large size in the file does not run across other rooms on the sheet.
                    canvas.Frame(px, py, TilesWithin(trap.XSize, room.Width - x) * scale,
                                 TilesWithin(trap.YSize, room.Height - y) * scale, AXE_COLOUR);
                } else if (trap.Params > 1000) {
                    DrawMark(canvas, CEIL_TRAP, px, py, scale, TRAP_COLOUR);
                } else {
                    DrawMark(canvas, GROUND_TRAP, px, py, scale, TRAP_COLOUR);
                }
            }
        }
    }
}

int DrawLegend(Canvas& canvas, int left, int top) {
    // The 23 entries make DrawLegend return 276. Run builds its lowest sheet height from the same
    // count, so an entry added here must be counted there too.
    const Legend objects[] = {
        {nullptr, KindColour(KS::TileEnum::Empty), "OPEN"},
        {nullptr, KindColour(KS::TileEnum::Floor), "FLOOR"},
        {nullptr, KindColour(KS::TileEnum::Ceil), "CEILING"},
        {nullptr, KindColour(KS::TileEnum::LeftWall), "LEFT WALL"},
        {nullptr, KindColour(KS::TileEnum::RightWall), "RIGHT WALL"},
        {nullptr, KindColour(KS::TileEnum::CornerTopLeft), "CORNER"},
        {nullptr, KindColour(KS::TileEnum::InvisibleWall), "INVISIBLE WALL"},
        {nullptr, KindColour(KS::TileEnum::StarterPoint), "START POINT"},
        {nullptr, DOOR_COLOUR, "DOOR"},
        {nullptr, EXIT_COLOUR, "EXIT DOOR"},
        {nullptr, LINK, "DOOR LINK"},
        {nullptr, PLATFORM_COLOUR, "PLATFORM"},
        {&PIPE, ARRIVAL_PIPE, "ARRIVAL LOG"},
        {&PIPE, RETURN_PIPE, "RETURN LOG"},
        {&APPLE, RED_APPLE, "RED APPLE"},
        {&APPLE, GOLD_APPLE, "GOLDEN APPLE"},
        {&MOB, MOB_COLOUR, "MOB"},
        {&PROP, PROP_COLOUR, "PROP"},
        {&KEY, KEY_COLOUR, "DOOR KEY"},
        {&GROUND_TRAP, TRAP_COLOUR, "GROUND TRAP"},
        {&CEIL_TRAP, TRAP_COLOUR, "CEILING TRAP"},
        {&AXE, AXE_COLOUR, "AXE"},
        {&ROCK, TRAP_COLOUR, "BIG ROCK"},
    };
    constexpr int ROW = 12;
    int y = top;
    for (const Legend& entry : objects) {
        if (entry.Glyph == nullptr) {
            canvas.Fill(left, y, 10, 10, entry.Colour);
        } else {
            // Marks get the open-tile colour behind them. At 10 pixels each grid cell is 2 x 2.
            canvas.Fill(left, y, 10, 10, KindColour(KS::TileEnum::Empty));
            DrawMark(canvas, *entry.Glyph, left, y, 10, entry.Colour);
        }
        // The text is 5 pixels high, so starting 2 down puts it near the middle of the 10-pixel
        // square.
        canvas.Text(left + 14, y + 2, entry.Text, LABEL);
        y += ROW;
    }
    return y - top;
}

} // namespace Pups::DungeonTool
