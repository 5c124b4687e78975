/*
 * Paints the level's pictures pixel by pixel in code and keeps them as sprites for the rest of the
 * run. The first call of Get runs Paint, which calls a painter for each picture and wraps the
 * returned bitmap as a sprite with its pivot and scale. Painters work in layers, so the order of
 * calls matters: stone comes first, then moss, shadow or rims over it. Irregular detail comes from
 * Hash, which depends only on coordinates and a seed, so the art is the same on each run. Rows
 * count down from the top.
 */
#include "level/content/LevelArt.h"

#include <cstdint>
#include <iterator>

#include "platform/art/Paint.h"

namespace Pups::LevelArt {
namespace {
using Engine::Bitmap;
using Engine::Color;
namespace Art = Engine::Art;

// Many shapes below use plain pixel positions chosen for a 32 pixel cell, such as the arrow at row
// 40 in Doorway, so changing T alone would pull the drawings apart.
constexpr int T = 32; // pixels of one cell

// The dungeon's palette: violet-grey stone, green moss, warm wood.
const Color MORTAR = Color::FromHex("#221c2c");
const Color STONE = Color::FromHex("#5a5070");
const Color STONE_LIGHT = Color::FromHex("#7a6e92");
const Color STONE_DARK = Color::FromHex("#40384f");
const Color STONE_RIM = Color::FromHex("#9a8fb0");
const Color MOSS = Color::FromHex("#5f9036");
const Color MOSS_LIGHT = Color::FromHex("#93c657");
const Color MOSS_DARK = Color::FromHex("#3d6426");
const Color WOOD = Color::FromHex("#94633a");
const Color WOOD_LIGHT = Color::FromHex("#c08a52");
const Color WOOD_DARK = Color::FromHex("#5a3a22");
const Color IRON = Color::FromHex("#3b3a48");
const Color IRON_LIGHT = Color::FromHex("#6d6c80");
const Color VOID_DEEP = Color::FromHex("#0b0812");
const Color VOID_EDGE = Color::FromHex("#2b2140");
const Color GOLD = Color::FromHex("#f2c14e");
const Color GOLD_DARK = Color::FromHex("#a8741a");

// Mixes a position and a seed into a repeatable number. The arithmetic is unsigned, so overflow
// wraps by definition. Callers take a remainder: "% 7 == 0" picks about one position in seven, and
// a different seed or second argument gives an unrelated pattern.
std::uint32_t Hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Drops pixels outside the bitmap, which lets callers draw shapes that run over an edge. It
// replaces the pixel, alpha included; translucent paint that should mix with what lies beneath
// goes through Blend instead.
void Put(Bitmap& b, int x, int y, const Color& c) {
    if (b.Contains(x, y)) b.Set(x, y, Engine::ToRgba8(c));
}

/// Running-bond bricks over a rectangle; brick coordinates count from
/// (ox, oy) so neighbouring tiles join without seams.
void Bricks(Bitmap& b, int x0, int y0, int w, int h, int brickW, int brickH, int seed, int ox = 0, int oy = 0) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            // Division and remainder round toward zero, so x + ox and y + oy must not be negative
            // or the pattern would mirror at zero.
            const int gy = y + oy, gx = x + ox;
            const int row = gy / brickH;
            // Odd rows move by half a brick. With 16 x 8 bricks, row 0 has its upright joint at x
            // = 15 and row 1 at x = 7, since (7 + 8) % 16 is 15.
            const int shift = (row % 2) * (brickW / 2);
            const int col = (gx + shift) / brickW;
            const int inX = (gx + shift) % brickW, inY = gy % brickH;
            if (inY == brickH - 1 || inX == brickW - 1) {
                Put(b, x, y, MORTAR);
                continue;
            }
            // Hashing the brick's column and row gives the whole brick one tone; the speck further
            // down hashes the pixel itself, so it varies inside a brick.
            const std::uint32_t tone = Hash(col, row, seed) % 5;
            Color c = tone == 0 ? Art::Shade(STONE, 0.88f) : tone == 1 ? Art::Shade(STONE, 1.08f) : STONE;
            // Light falls from the upper left: the first row and column are brightened, the last
            // ones before the mortar darkened. The mortar takes the final row and column, hence
            // the - 2 in the next test.
            if (inY == 0 || inX == 0) c = Art::Shade(c, 1.22f);
            if (inY == brickH - 2 || inX == brickW - 2) c = Art::Shade(c, 0.8f);
            const std::uint32_t speck = Hash(gx, gy, seed + 7) % 29;
            if (speck == 0) c = STONE_DARK;
            if (speck == 1) c = STONE_LIGHT;
            // A crack now and then.
            if (Hash(col, row, seed + 3) % 11 == 0 && inX == (inY + 3) % (brickW - 2)) c = MORTAR;
            Put(b, x, y, c);
        }
}

// A cell holds two bricks across and four rows, so the mortar lines of adjacent cells meet
// although each cell counts from zero.
Bitmap StoneCell(int seed) {
    Bitmap b(T, T);
    Bricks(b, 0, 0, T, T, 16, 8, seed);
    return b;
}

/// Moss on the top face with blades hanging into the stone.
void MossTop(Bitmap& b, int seed) {
    for (int x = 0; x < T; ++x) {
        // The depth is 3 to 5 pixels and is shared by three neighbouring columns, which makes the
        // lower edge ragged in steps. Rows 0 to 2 are therefore moss in each column.
        const int depth = 3 + static_cast<int>(Hash(x / 3, 0, seed) % 3);
        for (int y = 0; y < depth; ++y) Put(b, x, y, y == 0 ? MOSS_LIGHT : y == depth - 1 ? MOSS_DARK : MOSS);
        // About one column in seven grows a blade 3 to 6 pixels long below its moss.
        if (Hash(x, 1, seed) % 7 == 0)
            for (int y = depth; y < depth + 3 + static_cast<int>(Hash(x, 2, seed) % 4); ++y) Put(b, x, y, MOSS_DARK);
        if (Hash(x, 3, seed) % 9 == 0) Put(b, x, 1, Color::FromHex("#d8f08a"));
    }
}

/// Shadowed underside with drips.
void DarkUnderside(Bitmap& b, int seed) {
    // Darkens the pixels already in the bitmap, so the stone has to be painted first. The factor
    // falls from 0.85 in row 28 to 0.55 in row 31.
    for (int x = 0; x < T; ++x) {
        for (int y = T - 4; y < T; ++y) {
            Engine::Rgba8 p = b.Get(x, y);
            Put(b, x, y, Art::Shade(Engine::ToColor(p), 0.55f + 0.1f * static_cast<float>(T - 1 - y)));
        }
        if (Hash(x, 5, seed) % 8 == 0) {
            Put(b, x, T - 1, STONE_DARK);
            Put(b, x, T - 2, STONE_DARK);
        }
    }
    Put(b, 9, T - 1, Color::FromHex("#7fb4d8")); // a water drop catching the light
}

/// A lit rim along the face that looks into the room (left or right edge).
void SideRim(Bitmap& b, bool rightEdge) {
    // The three columns run from the edge inward: a dark line, the bright rim, then a slightly
    // dimmer one. A left wall uses the right edge because the room lies on that side.
    for (int y = 0; y < T; ++y) {
        const int x0 = rightEdge ? T - 1 : 0;
        const int x1 = rightEdge ? T - 2 : 1;
        const int x2 = rightEdge ? T - 3 : 2;
        Put(b, x0, y, STONE_DARK);
        Put(b, x1, y, STONE_RIM);
        Put(b, x2, y, Art::Shade(STONE_RIM, 0.85f));
    }
}

// Pivots are fractions of the bitmap, with y = 0 at its top edge. The default puts the pivot in
// the middle of the picture.
Engine::SpritePtr Cell(Bitmap b, const char* name, float pivotX = 0.5f, float pivotY = 0.5f) {
    return Engine::Sprite::FromBitmap(std::move(b), pivotX, pivotY, PIXELS_PER_UNIT, name);
}

/// A doorway two cells tall: a stone arch around a dark passage with
/// a pale arrow pointing out of the room.
Bitmap Doorway(bool leftWall) {
    Bitmap b(T, 2 * T);
    for (int y = 0; y < 2 * T; ++y)
        for (int x = 0; x < T; ++x) {
            // The passage is darkest at its outer side, which is the left column for a left wall
            // and the right column otherwise, and lightens toward the room.
            const float depth = leftWall ? static_cast<float>(x) / T : static_cast<float>(T - 1 - x) / T;
            Put(b, x, y, Engine::Lerp(VOID_DEEP, VOID_EDGE, depth * 0.9f));
        }
    // The arch: a ring of lighter stones over the passage.
    for (int y = 0; y < 2 * T; ++y)
        for (int x = 0; x < T; ++x) {
            // Above row 16 the arch is a ring around (16, 16) with radius 13 up to 17; below it
            // the arch is a straight jamb three pixels wide on each side.
            const int dx = x - T / 2, dy = y - T / 2;
            const bool arch =
                y < T / 2 ? (dx * dx + dy * dy >= 13 * 13 && dx * dx + dy * dy < 17 * 17) : (x < 3 || x > T - 4);
            // The corners beyond the ring are bricked one pixel at a time. Bricks works from
            // absolute coordinates, so these single pixels still form a continuous pattern.
            if (y < T / 2 && dx * dx + dy * dy >= 17 * 17) Bricks(b, x, y, 1, 1, 16, 8, 11);
            if (!arch) continue;
            const std::uint32_t tone = Hash(x / 4, y / 5, 4) % 3;
            Put(b, x, y, tone == 0 ? STONE_RIM : tone == 1 ? STONE_LIGHT : Art::Shade(STONE_RIM, 0.9f));
        }
    // Threshold stone.
    Art::FillRect(b, 0, 2 * T - 4, T, 4, STONE_LIGHT);
    Art::FillRect(b, 0, 2 * T - 4, T, 1, STONE_RIM);
    // Arrow toward the outside.
    const Color arrow = Color::FromHex("#e8dcff").WithAlpha(0.55f);
    // Each step widens the column by a pixel on both sides, so the tip is where i is 0: x = 10
    // pointing left, or x = 21 pointing right. The colour is translucent and has to be blended to
    // let the passage show through.
    for (int i = 0; i < 6; ++i) {
        const int ax = leftWall ? 10 + i : T - 11 - i;
        for (int k = -i; k <= i; ++k) b.Blend(ax, 40 + k, arrow);
    }
    return b;
}

Bitmap Hatch() {
    Bitmap b = StoneCell(21);
    // Wooden trapdoor flush with the floor's top, the moss parted
    // around it, so it reads as a way down and not as buried planks.
    MossTop(b, 21);
    // Painted over the moss, which survives only in the four columns on each side. The dark panel
    // is a pixel larger than the planks at the left, right and bottom, and that margin reads as
    // the frame.
    Art::FillRect(b, 4, 0, T - 8, 17, WOOD_DARK);
    for (int x = 5; x < T - 5; ++x)
        for (int y = 0; y < 16; ++y) Put(b, x, y, (x - 5) % 6 == 5 ? WOOD_DARK : y == 0 ? WOOD_LIGHT : WOOD);
    Art::FillRect(b, 5, 4, T - 10, 2, IRON);
    Art::FillRect(b, 5, 11, T - 10, 2, IRON);
    for (int x : {7, 15, 24}) {
        Put(b, x, 4, IRON_LIGHT);
        Put(b, x, 11, IRON_LIGHT);
    }
    // Ring handle and a down arrow in gold.
    Art::StrokeCircle(b, T / 2, 8, 2, GOLD_DARK);
    // The half width shrinks from 3 in row 21 to 0 in row 24, so the arrow points down.
    for (int i = 0; i < 4; ++i)
        for (int k = -(3 - i); k <= 3 - i; ++k) Put(b, T / 2 + k, 21 + i, GOLD);
    return b;
}

Bitmap CeilingHole() {
    Bitmap b(T, T);
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) Put(b, x, y, Engine::Lerp(VOID_DEEP, VOID_EDGE, static_cast<float>(y) / T));
    // The side bricks cover the void painted just before. The right strip has an offset of its
    // own, so it shows pattern columns 54 to 58 and does not repeat the left strip's 0 to 4.
    Bricks(b, 0, 0, 5, T, 16, 8, 31);
    Bricks(b, T - 5, 0, 5, T, 16, 8, 31, T - 5);
    for (int y = 0; y < T; ++y) {
        Put(b, 5, y, STONE_RIM);
        Put(b, T - 6, y, STONE_RIM);
    }
    // A rope to climb toward the light.
    for (int y = 0; y < T - 4; ++y) Put(b, T / 2 + ((y / 3) % 2), y, y % 3 == 0 ? WOOD_DARK : WOOD_LIGHT);
    const Color glow = Color::FromHex("#fff3c4").WithAlpha(0.35f);
    for (int y = 0; y < 10; ++y)
        for (int x = 7; x < T - 7; ++x) b.Blend(x, y, glow.WithAlpha(0.35f * (1 - y / 10.0f)));
    // Here the half width grows with the row, so the tip is on top and the arrow points up, to the
    // left of the rope.
    for (int i = 0; i < 4; ++i)
        for (int k = -i; k <= i; ++k) Put(b, T / 2 - 6 + k, T - 10 + i, GOLD);
    return b;
}

Bitmap ExitDoor(bool open) {
    Bitmap b(T, 2 * T);
    Art::Fill(b, Color::Clear());
    // Heavy frame.
    Art::FillRect(b, 0, 0, T, 2 * T, STONE_DARK);
    Bricks(b, 0, 0, T, 6, 16, 8, 41);
    Art::FillRect(b, 0, 0, 4, 2 * T, STONE_LIGHT);
    Art::FillRect(b, T - 4, 0, 4, 2 * T, STONE_LIGHT);
    if (open) {
        // The light grows toward the threshold. The bounds leave the brick lintel of six rows and
        // the side posts of four columns untouched.
        for (int y = 6; y < 2 * T; ++y)
            for (int x = 4; x < T - 4; ++x)
                Put(b, x, y, Engine::Lerp(VOID_EDGE, Color::FromHex("#ffe9a8"), static_cast<float>(y - 6) / (2 * T)));
        Art::FillRect(b, 4, 6, 5, 2 * T - 6, WOOD_DARK); // the door swung aside
        // Returning here keeps the planks, iron bands and padlock off the open door.
        return b;
    }
    for (int y = 6; y < 2 * T; ++y)
        for (int x = 4; x < T - 4; ++x) Put(b, x, y, (x - 4) % 6 == 5 ? WOOD_DARK : WOOD);
    for (int band : {12, 30, 50}) {
        Art::FillRect(b, 4, band, T - 8, 3, IRON);
        for (int x = 6; x < T - 6; x += 5) Put(b, x, band + 1, IRON_LIGHT);
    }
    // Padlock with a keyhole.
    Art::StrokeCircle(b, T / 2, 34, 3, IRON_LIGHT);
    // The body covers the lower part of the ring drawn before it, leaving the upper arc as the
    // shackle. It spans columns 11 to 21, so the keyhole at column 16 is centred.
    Art::FillRect(b, T / 2 - 5, 36, 11, 9, GOLD);
    Art::StrokeRect(b, T / 2 - 5, 36, 11, 9, GOLD_DARK);
    Art::FillRect(b, T / 2, 38, 1, 4, VOID_DEEP);
    Put(b, T / 2 - 3, 37, Color::FromHex("#fff1b0"));
    return b;
}

Bitmap Daylight() {
    Bitmap b(T, 2 * T);
    for (int y = 0; y < 2 * T; ++y)
        for (int x = 0; x < T; ++x)
            Put(b, x, y,
                Engine::Lerp(Color::FromHex("#8fd3ff"), Color::FromHex("#fff6d0"), static_cast<float>(y) / (2 * T)));
    // The sky was filled down to the last row first; the grass then covers the bottom ten rows,
    // with a tuft in every third column just above it.
    Art::FillRect(b, 0, 2 * T - 10, T, 10, MOSS);
    for (int x = 0; x < T; x += 3) Put(b, x, 2 * T - 11, MOSS_LIGHT);
    Art::FillCircle(b, 22, 12, 5, Color::FromHex("#fffbe8"));
    return b;
}

/// A plank `cells` wide (8 pixels tall, top at row 0).
Bitmap PlankBitmap(int cells, bool startCap, bool endCap) {
    const int w = cells * T;
    // Two rows more than the plank's eight hold the soft shadow blended in below.
    Bitmap b(w, 10);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < w; ++x) {
            Color c = y == 0 ? WOOD_LIGHT : y >= 6 ? WOOD_DARK : WOOD;
            // A dark joint ends each 16 pixel board, so a cell shows two boards and the rhythm
            // carries on from one piece to the next. The nails below keep the same step.
            if (x % 16 == 15) c = WOOD_DARK;
            if (y == 3 && Hash(x / 5, 0, 61) % 3 == 0) c = Art::Shade(WOOD, 0.85f);
            Put(b, x, y, c);
        }
    for (int x = 4; x < w; x += 16) {
        Put(b, x, 2, IRON_LIGHT);
        Put(b, x + 7, 5, IRON_LIGHT);
    }
    // Shadow under the plank.
    for (int x = 0; x < w; ++x) {
        b.Blend(x, 8, Color::Black().WithAlpha(0.35f));
        b.Blend(x, 9, Color::Black().WithAlpha(0.15f));
    }
    // Caps close only the outer ends of a platform; a middle piece gets none, so it runs on into
    // its neighbours.
    if (startCap)
        for (int y = 0; y < 8; ++y) Put(b, 0, y, WOOD_DARK);
    if (endCap)
        for (int y = 0; y < 8; ++y) Put(b, w - 1, y, WOOD_DARK);
    return b;
}

Bitmap Bracket() {
    Bitmap b(12, 18);
    Art::FillRect(b, 0, 0, 3, 18, IRON);
    Art::Line(b, 2, 16, 11, 1, IRON);
    // The lighter line lies one row above the dark one and reads as the strut's lit upper side.
    Art::Line(b, 2, 15, 10, 1, IRON_LIGHT);
    Put(b, 1, 3, IRON_LIGHT);
    Put(b, 1, 14, IRON_LIGHT);
    return b;
}

Bitmap LogBitmap() {
    Bitmap b(T, 48);
    for (int y = 6; y < 48; ++y)
        for (int x = 3; x < T - 3; ++x) {
            const float across = static_cast<float>(x - 3) / (T - 6);
            // Rounds the trunk: the shade peaks at 1.2 at 0.4 of the width and falls to 0.88 at
            // the left edge and about 0.75 at the right.
            Color c = Art::Shade(WOOD, 0.7f + 0.5f * (1 - std::abs(across - 0.4f) * 1.6f));
            // Grooves sit five columns apart and shift by one column every seven rows, repeating
            // after three shifts, so the bark does not look ruled.
            if ((x + (y / 7) % 3) % 5 == 0) c = Art::Shade(WOOD_DARK, 0.9f);
            Put(b, x, y, c);
        }
    Art::FillEllipse(b, 3, 1, T - 6, 10, Color::FromHex("#d9b07a"));
    Art::StrokeCircle(b, T / 2, 6, 7, Color::FromHex("#b08350"));
    Art::StrokeCircle(b, T / 2, 6, 4, Color::FromHex("#b08350"));
    Put(b, T / 2, 6, WOOD_DARK);
    for (int x = 3; x < T - 3; ++x)
        if (Hash(x, 9, 71) % 3 == 0) Put(b, x, 10 + static_cast<int>(Hash(x, 8, 71) % 3), MOSS);
    const Color glow = Color::FromHex("#7ff0ff");
    for (int i = 0; i < 5; ++i) Put(b, 8 + i * 4, 20 + (i % 2) * 9, glow);
    // Drawn last so that it follows the finished shape, cut face and bark together.
    Art::Outline(b, Color::FromHex("#2a1b14"));
    return b;
}

Bitmap Rune() {
    Bitmap b(T, 12);
    const Color glow = Color::FromHex("#7ff0ff");
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < T; ++x) {
            // Scales the flat bitmap so that d is 0 at the centre and 1 on the rim of an ellipse.
            // The glow fades outward, and the band from 0.7 to 1 then replaces it with a nearly
            // solid ring.
            const float dx = (static_cast<float>(x) - 15.5f) / 15.5f, dy = (static_cast<float>(y) - 6) / 5.5f;
            const float d = dx * dx + dy * dy;
            if (d < 1) b.Blend(x, y, glow.WithAlpha(0.45f * (1 - d)));
            if (d > 0.7f && d < 1) Put(b, x, y, glow.WithAlpha(0.9f));
        }
    for (int x = 8; x < 24; x += 4) Put(b, x, 6, Color::White());
    return b;
}

/// The tones and openings that make one backdrop differ from another.
struct WallLook {
    Color Shadow; // what the bricks fade toward
    float Fade;   // how far they fade
    int BrickW, BrickH;
    enum { Arches, Slits, Niches, Vines } Openings;
    // Their role depends on Openings: the upper and lower sky for Arches and Slits, the urn and
    // the recess behind it for Niches, the highlights and the roots for Vines.
    Color Sky, SkyLow;
};

/// Far wall: big dim blocks with openings.
Bitmap BackWall(const WallLook& look, int seed) {
    Bitmap b(128, 128);
    Bricks(b, 0, 0, 128, 128, look.BrickW, look.BrickH, seed);
    // Fades the whole brick wall before any opening is drawn, so the openings keep their full
    // colours and stand out from the dim stone.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) Put(b, x, y, Engine::Lerp(Engine::ToColor(b.Get(x, y)), look.Shadow, look.Fade));
    const Color sill = Engine::Lerp(STONE_DARK, look.Shadow, 0.3f);
    switch (look.Openings) {
    case WallLook::Arches:
        for (int wx : {20, 84}) {
            for (int y = 30; y < 86; ++y)
                for (int x = wx; x < wx + 24; ++x) {
                    const int dx = x - (wx + 12), dy = y - 42;
                    // Leaves the brick outside a circle of radius 12 around (wx + 12, 42), which
                    // rounds the window's top. At its upper left corner dx and dy are both -12,
                    // and 288 exceeds 144. From row 42 down the window is straight.
                    if (y < 42 && dx * dx + dy * dy > 144) continue;
                    Put(b, x, y, Engine::Lerp(look.Sky, look.SkyLow, static_cast<float>(y - 30) / 56));
                }
            for (int y = 42; y < 86; ++y) Put(b, wx + 12, y, Art::Shade(look.SkyLow, 1.3f));
            Art::FillRect(b, wx - 2, 86, 28, 3, sill);
            Put(b, wx + 6, 50, Color::FromHex("#dfe8ff"));
            Put(b, wx + 17, 62, Color::FromHex("#b8c4ff"));
        }
        break;
    case WallLook::Slits:
        // Narrow barred slits high up, as in a cellar under the street.
        for (int wx : {14, 58, 102}) {
            for (int y = 18; y < 40; ++y)
                for (int x = wx; x < wx + 12; ++x)
                    Put(b, x, y, Engine::Lerp(look.Sky, look.SkyLow, static_cast<float>(y - 18) / 22));
            for (int x = wx + 2; x < wx + 12; x += 3) Art::FillRect(b, x, 18, 1, 22, IRON);
            Art::FillRect(b, wx - 1, 40, 14, 2, sill);
        }
        break;
    case WallLook::Niches:
        // Burial niches in rows, each with a pale urn.
        for (int ny : {22, 78})
            for (int nx : {10, 52, 94}) {
                Art::FillRect(b, nx, ny, 24, 18, look.SkyLow);
                // The ellipse is centred on the recess's upper edge, so its upper half forms a
                // rounded top and its lower half merges with the rectangle.
                Art::FillEllipse(b, nx, ny - 6, 24, 12, look.SkyLow);
                Art::FillRect(b, nx - 1, ny + 18, 26, 2, sill);
                Art::FillEllipse(b, nx + 8, ny + 6, 8, 12, look.Sky);
                Art::FillRect(b, nx + 10, ny + 4, 4, 2, look.Sky);
            }
        break;
    case WallLook::Vines:
        // Roots through the joints and a trickle of water down the stone.
        for (int vx : {9, 37, 70, 101, 118}) {
            // Roots are 40 to 109 pixels long, so they end inside the 128 rows.
            const int length = 40 + static_cast<int>(Hash(vx, 0, seed) % 70);
            for (int y = 0; y < length; ++y) {
                // The sideways offset of -1, 0 or 1 holds for six rows at a time, which bends the
                // root in short stretches.
                const int x = vx + static_cast<int>(Hash(vx, y / 6, seed) % 3) - 1;
                Put(b, x, y, y % 9 == 4 ? look.Sky : look.SkyLow);
                if (y % 11 == 7) Put(b, x + 1, y, look.Sky);
            }
        }
        for (int y = 0; y < 128; ++y) b.Blend(54 + (y / 16) % 2, y, Color::FromHex("#7fb4d8").WithAlpha(0.35f));
        break;
    }
    return b;
}

Bitmap Rock() {
    Bitmap b(4 * T, 4 * T);
    for (int y = 0; y < 4 * T; ++y)
        for (int x = 0; x < 4 * T; ++x) {
            // Big irregular blocks: a cell per 24 pixels, jittered by the hash.
            const int cx = (x + static_cast<int>(Hash(y / 24, 0, 91) % 12)) / 24, cy = y / 24;
            // Must use the same row shift as cx, or the joints would part from the tones. With a
            // shift of 5, x = 19 starts block 1 and has inX = 0, the dark joint.
            const int inX = (x + static_cast<int>(Hash(y / 24, 0, 91) % 12)) % 24, inY = y % 24;
            Color c = Art::Shade(Color::FromHex("#1c1726"), 0.85f + 0.05f * static_cast<float>(Hash(cx, cy, 93) % 5));
            if (inX == 0 || inY == 0)
                c = Color::FromHex("#0c0a11");
            else if (inX == 1 || inY == 1)
                c = Color::FromHex("#262031");
            if (Hash(x, y, 97) % 41 == 0) c = Color::FromHex("#2c2538");
            Put(b, x, y, c);
        }
    return b;
}

Bitmap Pillar(const Color& stone) {
    Bitmap b(24, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 24; ++x) {
            // Brightest at column 8, with 0.9, and down to about 0.57 at column 23, so the pillar
            // looks round and lit from the left.
            const float light = 0.55f + 0.35f * (1 - std::abs(static_cast<float>(x) - 8) / 16);
            Color c = Art::Shade(stone, light);
            if (y % 32 == 31) c = Art::Shade(stone, 0.55f);
            Put(b, x, y, c);
        }
    // A chain of links six rows apart. The last link starts at row 126 and runs past the bottom,
    // where Put drops the rest.
    for (int y = 0; y < 128; y += 6) {
        Put(b, 20, y, IRON);
        Put(b, 21, y + 2, IRON_LIGHT);
        Put(b, 20, y + 4, IRON);
    }
    return b;
}

/// A torch whose flame leans and swells from frame to frame; `frame`
/// picks the shape, so frames played in an uneven order flicker.
Bitmap Torch(int frame) {
    Bitmap b(16, 26);
    // Frames 0 to 3 lean -1, 0, 1, -1 while the height alternates 0, 1, 0, 1, so the four pairs
    // all differ.
    const int lean = frame % 3 - 1;
    const int tall = frame % 2;
    // The glow first, so the flame and the handle paint over it.
    const Color glow = Color::FromHex("#ffb347");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float dx = (static_cast<float>(x) - 7.5f) / 8, dy = (static_cast<float>(y) - 7) / 8;
            const float d = dx * dx + dy * dy;
            if (d < 1) b.Blend(x, y, glow.WithAlpha((0.16f + 0.05f * static_cast<float>(frame % 2)) * (1 - d)));
        }
    Art::FillRect(b, 7, 12, 3, 12, WOOD_DARK);
    Art::FillRect(b, 5, 11, 7, 3, IRON);
    // A taller flame starts one row higher and is one row longer, so its base stays in the iron
    // cup while the tip moves.
    Art::FillEllipse(b, 4 + lean, 2 - tall, 9, 11 + tall, Color::FromHex("#ff8a2a"));
    Art::FillEllipse(b, 6 + lean, 4 - tall, 5, 8 + tall, Color::FromHex("#ffd35a"));
    Art::FillEllipse(b, 7, 7, 3, 4, Color::FromHex("#fff6d0"));
    Put(b, 8 + 2 * lean, 1 - tall, Color::FromHex("#ffd35a")); // a spark leaving the tip
    return b;
}

Bitmap PawPrint() {
    Bitmap b(24, 24);
    const Color c = Color::FromHex("#3a2f55");
    Art::FillEllipse(b, 6, 11, 12, 10, c);
    Art::FillCircle(b, 5, 8, 3, c);
    Art::FillCircle(b, 10, 4, 3, c);
    Art::FillCircle(b, 15, 4, 3, c);
    Art::FillCircle(b, 20, 8, 3, c);
    return b;
}

Bitmap Panel(int w, int h, const Color& fill, const Color& rim) {
    Bitmap b(w, h);
    Art::Fill(b, fill);
    Art::StrokeRect(b, 0, 0, w, h, rim);
    // A dimmer second line just inside the rim gives the frame a bevel.
    Art::StrokeRect(b, 1, 1, w - 2, h - 2, Art::Shade(rim, 0.6f));
    return b;
}

Sprites Paint() {
    Sprites s;
    {
        // Each stone picture has its own seed, so floor, ceiling and walls do not show the same
        // bricks.
        Bitmap b = StoneCell(1);
        MossTop(b, 1);
        s.Floor = Cell(std::move(b), "floor");
    }
    {
        Bitmap b = StoneCell(2);
        DarkUnderside(b, 2);
        s.Ceiling = Cell(std::move(b), "ceiling");
    }
    {
        Bitmap b = StoneCell(3);
        SideRim(b, true);
        s.LeftWall = Cell(std::move(b), "wall_left");
    }
    {
        Bitmap b = StoneCell(4);
        SideRim(b, false);
        s.RightWall = Cell(std::move(b), "wall_right");
    }
    // A corner cell lies under (or over) the wall and beside the floor (or
    // ceiling): only its inner corner borders the room, so the wall's rim
    // stops there and the floor's moss or the ceiling's shadow ends there,
    // each closing on the other instead of running through.
    auto corner = [](int seed, bool innerRight, bool floor, const char* name) {
        Bitmap b = StoneCell(seed);
        // Moss or shadow is drawn on a separate bitmap so that only its part near the inner corner
        // can be copied over the stone.
        Bitmap band(T, T);
        if (floor) {
            MossTop(band, seed);
        } else {
            // DarkUnderside shades existing pixels, so the band needs a copy of the stone first.
            // Moss needs none, and its alpha then tells moss from empty pixels.
            Art::Blit(band, b, 0, 0);
            DarkUnderside(band, seed);
        }
        Bitmap rim(T, T);
        SideRim(rim, innerRight);
        // For an inner edge on the right the rim takes columns 29 to 31 and the band 28 to 31. At
        // a ceiling the rim is written after the band and covers those three columns of the
        // shadow.
        const int rimX = innerRight ? T - 3 : 0;
        const int bandX = innerRight ? T - 4 : 0;
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                const bool inBand = floor ? band.Get(x, y).a != 0 : y >= T - 4;
                if (inBand && x >= bandX && x < bandX + 4) b.Set(x, y, band.Get(x, y));
                // The rim ends where the band begins: at the floor's moss it
                // meets it, at the ceiling it runs out of its shadow.
                const bool rimRows = floor ? y < 3 : y >= T - 4;
                if (rimRows && x >= rimX && x < rimX + 3 && !(floor && band.Get(x, y).a != 0))
                    b.Set(x, y, rim.Get(x, y));
            }
        return Cell(std::move(b), name);
    };
    s.CornerUpperLeft = corner(5, true, false, "corner_upper_left");
    s.CornerUpperRight = corner(6, false, false, "corner_upper_right");
    s.CornerLowerLeft = corner(7, true, true, "corner_lower_left");
    s.CornerLowerRight = corner(8, false, true, "corner_lower_right");
    // Three quarters down a picture two cells tall is row 48, the centre of the lower cell, so the
    // upper cell rises above the pivot.
    s.SideDoorLeft = Cell(Doorway(true), "door_left", 0.5f, 0.75f);
    s.SideDoorRight = Cell(Doorway(false), "door_right", 0.5f, 0.75f);
    s.FloorHatch = Cell(Hatch(), "door_floor");
    s.CeilingHole = Cell(CeilingHole(), "door_ceiling");
    s.ExitDoorLocked = Cell(ExitDoor(false), "exit_locked", 0.5f, 0.75f);
    s.ExitDoorOpen = Cell(ExitDoor(true), "exit_open", 0.5f, 0.75f);
    s.ExitDaylight = Cell(Daylight(), "exit_daylight", 0.5f, 0.75f);
    // Platform art hangs from its top edge; pieces start at their left edge.
    s.PlankStart = Cell(PlankBitmap(1, true, false), "plank_start", 0, 0);
    s.Plank = Cell(PlankBitmap(1, false, false), "plank", 0, 0);
    s.PlankDouble = Cell(PlankBitmap(2, false, false), "plank_double", 0, 0);
    // Unlike the other pieces this one has its pivot on the right edge, so it is placed by the
    // platform's end.
    s.PlankEnd = Cell(PlankBitmap(1, false, true), "plank_end", 1, 0);
    s.PlankBracket = Cell(Bracket(), "plank_bracket", 0, 0);
    // Planks holds whole platforms in order of width: index 0 is one cell wide, index 2 three.
    for (int w = 1; w <= 3; ++w) s.Planks.push_back(Cell(PlankBitmap(w, true, true), "plank_whole", 0.5f, 0));
    s.SpawnRune = Cell(Rune(), "spawn_rune", 0.5f, 1);
    s.Log = Cell(LogBitmap(), "teleport_log", 0.5f, 1);
    const Color night = Color::FromHex("#2e3a66"), nightLow = Color::FromHex("#131226");
    const WallLook looks[] = {
        // The violet hall with arched windows on the night sky.
        {Color::FromHex("#151122"), 0.72f, 32, 16, WallLook::Arches, night, nightLow},
        // A cellar of warm brown stone lit through barred slits.
        {Color::FromHex("#1c130e"), 0.7f, 24, 12, WallLook::Slits, Color::FromHex("#c9a86a"),
         Color::FromHex("#4a3624")},
        // A crypt of cold grey-blue stone with burial niches.
        {Color::FromHex("#0f1620"), 0.74f, 32, 16, WallLook::Niches, Color::FromHex("#8a93a6"),
         Color::FromHex("#0a0d14")},
        // A damp grotto: green stone, roots and a trickle of water.
        {Color::FromHex("#0d1a12"), 0.7f, 20, 12, WallLook::Vines, MOSS_LIGHT, MOSS_DARK},
        // The hall again, without pillars: a wide open room.
        {Color::FromHex("#1a1020"), 0.76f, 32, 16, WallLook::Arches, Color::FromHex("#5a3a6e"), nightLow},
    };
    // Matched to looks by index, so both arrays must keep the same length and order.
    const Color pillars[] = {Color::FromHex("#3b3350"), Color::FromHex("#4a3a2c"), Color::FromHex("#34404f"),
                             Color::FromHex("#2f4534"), Color::FromHex("#3b3350")};
    for (std::size_t i = 0; i < std::size(looks); ++i) {
        Sprites::Backdrop backdrop;
        backdrop.Wall = Cell(BackWall(looks[i], 77 + static_cast<int>(i)), "back_wall", 0, 0);
        // Backdrop 4 is the open hall; its Pillar stays as default constructed.
        if (i != 4) backdrop.Pillar = Cell(Pillar(pillars[i]), "pillar", 0.5f, 0);
        // The grotto with Vines is the only look without torches.
        backdrop.Torches = looks[i].Openings != WallLook::Vines;
        s.Backdrops.push_back(std::move(backdrop));
    }
    s.Rock = Cell(Rock(), "rock", 0, 0);
    for (int f = 0; f < 4; ++f) s.TorchFrames.push_back(Cell(Torch(f), "torch", 0.5f, 1));
    // This and the loading and curtain sprites below use a fixed scale of 100 in place of the
    // level's PIXELS_PER_UNIT.
    s.PawPrint = Engine::Sprite::FromBitmap(PawPrint(), 0.5f, 0.5f, 100, "paw");
    s.LoadingPanel =
        Engine::Sprite::FromBitmap(Panel(64, 64, Color::FromHex("#171224"), STONE_RIM), 0.5f, 0.5f, 100, "panel");
    s.LoadingBarFrame =
        Engine::Sprite::FromBitmap(Panel(64, 8, Color::FromHex("#0d0a14"), STONE_LIGHT), 0.5f, 0.5f, 100, "bar_frame");
    {
        Bitmap fill(64, 8);
        Art::VerticalGradient(fill, 0, 0, 64, 8, MOSS_LIGHT, MOSS_DARK);
        s.LoadingBarFill = Engine::Sprite::FromBitmap(std::move(fill), 0.5f, 0.5f, 100, "bar_fill");
    }
    {
        Bitmap curtain(64, 64);
        Art::Fill(curtain, Color::FromHex("#120e1c"));
        // Every second row of dots starts 8 pixels further right. Spacing and stagger fit evenly
        // into 64 pixels, so the pattern continues when the picture is repeated.
        for (int y = 0; y < 64; y += 16)
            for (int x = (y / 16 % 2) * 8; x < 64; x += 16)
                Art::FillCircle(curtain, x + 4, y + 4, 2, Color::FromHex("#1f1830"));
        s.Curtain = Engine::Sprite::FromBitmap(std::move(curtain), 0.5f, 0.5f, 100, "curtain");
    }
    return s;
}
} // namespace

// The local static is painted once, on the first call, which bears the whole cost. Later calls
// return the same object, so references to it stay valid until the program shuts down.
const Sprites& Get() {
    static const Sprites sprites = Paint();
    return sprites;
}
} // namespace Pups::LevelArt
