/*
 * Converts between the text form of a room template and its colour-coded pixel image. Parsing
 * first cuts the text into grid lines, keeping their source line numbers, then checks and colours
 * them character by character. ColourOf is the symbol table for parsing, while formatting has its
 * own chain of colour tests, so a new symbol has to be added in both places.
 */
#include "generation/AsciiTemplate.h"

#include <stdexcept>
#include <vector>

namespace KorvanSystem::KS::Builder {

namespace {

constexpr Engine::Rgba WALL{0, 0, 255, 255};
constexpr Engine::Rgba ANCHOR{255, 0, 0, 255};
constexpr Engine::Rgba OPEN{0, 0, 0, 255};
constexpr Engine::Rgba INVISIBLE{0, 255, 0, 255};
// Transparent white, not black: a wall next to a cut-away area must not read it as open space.
constexpr Engine::Rgba CUT{255, 255, 255, 0};
constexpr int MAX_SIDE = 1024;

bool ColourOf(char symbol, Engine::Rgba& colour) {
    switch (symbol) {
    case '#': colour = WALL; return true;
    case 'D': colour = ANCHOR; return true;
    case '.': colour = OPEN; return true;
    case 'G': colour = INVISIBLE; return true;
    case '~': colour = CUT; return true;
    default: return false;
    }
}

} // namespace

Engine::PixelImage ParseAsciiTemplate(std::string_view text) {
    std::vector<std::string_view> rows;
    std::vector<int> lineNumbers;
    int lineNumber = 0;
    // A last line without '\n' makes find return npos: substr then takes the rest, and text
    // becomes empty, which ends the loop.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') { line.remove_suffix(1); }
        // A line made of spaces is not empty here; it is kept as a grid row and rejected further
        // down.
        if (line.empty() || line.front() == ';') { continue; }
        rows.push_back(line);
        lineNumbers.push_back(lineNumber);
    }
    if (rows.empty()) { throw std::invalid_argument("Room template has no grid lines"); }
    const size_t width = rows.front().size();
    // Checked before the image is created, so an oversized source allocates no pixels.
    if (width > MAX_SIDE || rows.size() > MAX_SIDE) {
        throw std::invalid_argument("Room template is larger than 1024 x 1024 tiles");
    }
    Engine::PixelImage image(static_cast<int>(width), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y) {
        if (rows[y].size() != width) {
            throw std::invalid_argument("Line " + std::to_string(lineNumbers[y]) + ": expected " +
                                        std::to_string(width) + " characters, found " + std::to_string(rows[y].size()));
        }
        for (size_t x = 0; x < width; ++x) {
            Engine::Rgba colour;
            if (!ColourOf(rows[y][x], colour)) {
                throw std::invalid_argument("Line " + std::to_string(lineNumbers[y]) + ", column " +
                                            std::to_string(x + 1) + ": unknown symbol '" + std::string(1, rows[y][x]) +
                                            "'");
            }
            image.SetPixel(static_cast<int>(x), static_cast<int>(y), colour);
        }
    }
    return image;
}

std::string FormatAsciiTemplate(const Engine::ImagePixels& image) {
    std::string text;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Engine::Rgba c = image.GetPixel(x, y);
            char symbol = '?';
            // Alpha is tested first because CUT is white: its RGB matches none of the tests below
            // and would come out as '?'.
            if (c.A == 0) {
                symbol = '~';
            } else if (c.R == 0 && c.G == 0 && c.B == 255) {
                symbol = '#';
            } else if (c.R == 255 && c.G == 0 && c.B == 0) {
                symbol = 'D';
            } else if (c.R == 0 && c.G == 255 && c.B == 0) {
                symbol = 'G';
            } else if (c.R == 0 && c.G == 0 && c.B == 0) {
                symbol = '.';
            }
            text += symbol;
        }
        text += '\n';
    }
    return text;
}

} // namespace KorvanSystem::KS::Builder
