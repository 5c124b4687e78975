/*
 * Builds a room from an image in two passes. The first gives each tile a provisional kind from
 * pixels alone; the second reads the finished tiles to find corners, so it can run only once the
 * wall kinds are settled.
 */
#include "generation/TemplateReader.h"

namespace KorvanSystem::KS::Builder {

namespace {

bool IsBlack(Engine::Rgba c) { return c.R == 0 && c.G == 0 && c.B == 0; }

bool IsPure(Engine::Rgba c, uint8_t r, uint8_t g, uint8_t b) { return c.A != 0 && c.R == r && c.G == g && c.B == b; }

TileEnum WallKind(const Engine::ImagePixels& image, int x, int y) {
    // Columns are tested before rows, so pixel (0, 0) is a LeftWall, and the corner pass can then
    // see the Ceil beside it. Past these four returns, x - 1 and y + 1 stay inside the image.
    if (x == 0) { return TileEnum::LeftWall; }
    if (x == image.Width() - 1) { return TileEnum::RightWall; }
    if (y == 0) { return TileEnum::Ceil; }
    if (y == image.Height() - 1) { return TileEnum::Floor; }
    const Engine::Rgba left = image.GetPixel(x - 1, y);
    // IsBlack ignores alpha, so a transparent pixel with zero colour channels also counts as
    // black.
    if (IsBlack(left)) { return TileEnum::RightWall; }
    if (left.A != 0 && left.B == 255) { return IsBlack(image.GetPixel(x, y + 1)) ? TileEnum::Ceil : TileEnum::Floor; }
    return TileEnum::LeftWall;
}

} // namespace

std::unique_ptr<Room> ReadRoomTemplate(const Engine::ImagePixels& image) {
    auto room = std::make_unique<Room>(image.Width(), image.Height());
    // Wall kinds come from the image, not from tiles, so the scan order matters only for
    // DoorsAnchors: highest y first, then x ascending.
    for (int y = image.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Engine::Rgba pixel = image.GetPixel(x, y);
            if (pixel.A == 0) {
                room->DeleteTile(x, y);
                continue;
            }
            Tile& tile = *room->Get(x, y);
            if (IsPure(pixel, 0, 255, 0)) {
                tile.TileType = TileEnum::InvisibleWall;
            } else if (IsPure(pixel, 0, 0, 255)) {
                tile.TileType = WallKind(image, x, y);
            } else if (IsPure(pixel, 255, 0, 0)) {
                tile.TileType = WallKind(image, x, y);
                // The anchor points into the room's own tiles and must not outlive them; it stays
                // listed if the tile later becomes a corner.
                room->DoorsAnchors.push_back(&tile);
            } else {
                tile.TileType = TileEnum::Empty;
            }
        }
    }
    // Only side walls change and only Ceil or Floor neighbours are acted on, so updating in place
    // gives the same result in any tile order.
    for (Tile& tile : room->SequenceTiles()) {
        if (tile.TileType == TileEnum::LeftWall) {
            if (const Tile* right = room->Get(tile.X + 1, tile.Y)) {
                if (right->TileType == TileEnum::Ceil) {
                    tile.TileType = TileEnum::CornerBottomLeft;
                } else if (right->TileType == TileEnum::Floor) {
                    tile.TileType = TileEnum::CornerTopLeft;
                }
            }
        } else if (tile.TileType == TileEnum::RightWall) {
            if (const Tile* left = room->Get(tile.X - 1, tile.Y)) {
                if (left->TileType == TileEnum::Ceil) {
                    tile.TileType = TileEnum::CornerBottomRight;
                } else if (left->TileType == TileEnum::Floor) {
                    tile.TileType = TileEnum::CornerTopRight;
                }
            }
        }
    }
    return room;
}

} // namespace KorvanSystem::KS::Builder
