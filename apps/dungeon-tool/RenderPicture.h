#pragma once

#include "dungeon/Room.h"
#include "platform/image/ImagePixels.h"

#include <cstdint>
#include <string_view>

namespace Pups::DungeonTool {

/// A picture drawn top-down (row 0 at the top), for the tool's PNG output.
class Canvas {
public:
    Canvas(int width, int height, Engine::Rgba background);

    void Fill(int x, int y, int w, int h, Engine::Rgba colour);
    void Frame(int x, int y, int w, int h, Engine::Rgba colour);
    void Line(int x0, int y0, int x1, int y1, Engine::Rgba colour);
    /// Upper-case letters, digits and a few signs in a 3 x 5 font, each pixel
    /// size x size; returns the width drawn.
    int Text(int x, int y, std::string_view text, Engine::Rgba colour, int size = 1);
    static int TextWidth(std::string_view text, int size = 1) { return static_cast<int>(text.size()) * 4 * size; }

    const Engine::PixelImage& Image() const { return image; }

private:
    void Put(int x, int y, Engine::Rgba colour);

    Engine::PixelImage image;
};

/// Draws a room with its tile at (0, 0) at picture point (left, top), every
/// tile scale x scale pixels: kinds by colour, doors (exit in red), and a
/// glyph per object. Deleted tiles stay background.
void DrawRoom(Canvas& canvas, const KorvanSystem::KS::Room& room, int left, int top, int scale);

/// Draws the colour key of DrawRoom at (left, top); returns its height.
int DrawLegend(Canvas& canvas, int left, int top);
inline constexpr int LEGEND_WIDTH = 150;

inline constexpr Engine::Rgba BACKGROUND{24, 24, 28, 255};
inline constexpr Engine::Rgba LABEL{235, 235, 235, 255};
inline constexpr Engine::Rgba LINK{0, 230, 230, 255};

} // namespace Pups::DungeonTool
