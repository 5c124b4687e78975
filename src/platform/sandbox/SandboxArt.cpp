/*
 * Paints the sandbox's pictures in code and turns them into sprites. Shapes are laid down from
 * back to front, since later ones cover earlier ones, and each finished bitmap goes to Sprite with
 * a pivot, a scale in pixels per unit and a name. PuppyRun builds its run cycle from four
 * PaintPuppy bitmaps. Nothing is kept between calls, so each call paints again.
 */
#include "platform/sandbox/SandboxArt.h"

#include "platform/art/Paint.h"

namespace Engine::SandboxArt {

namespace {

constexpr float PUPPY_PIXELS_PER_UNIT = 24; // a 32-pixel puppy stands 1.33 units tall

} // namespace

Bitmap PaintPuppy(int frame, const Color& fur) {
    using namespace Art;
    Bitmap b(32, 32);
    Color dark = Shade(fur, 0.6f), light = Shade(fur, 1.35f);
    Color ink = Color::FromHex("#2a1b14");
    // Legs: pairs swing opposite ways through the four run frames.
    static const int swing[4] = {0, 2, 0, -2};
    // The mask wraps the frame into 0..3: frame 5 uses swing[1] = 2, so the first two legs meet at
    // x 10 while the last two spread to 16 and 24.
    int s = swing[frame & 3];
    FillRect(b, 8 + s, 22, 3, 7, dark);
    FillRect(b, 12 - s, 22, 3, 7, fur);
    FillRect(b, 18 - s, 22, 3, 7, dark);
    FillRect(b, 22 + s, 22, 3, 7, fur);
    // Body and a lighter belly.
    FillEllipse(b, 5, 13, 22, 12, fur);
    FillEllipse(b, 9, 19, 14, 5, light);
    // Tail, up and wagging with the frame.
    Line(b, 6, 16, 2, 11 + (frame & 1), dark);
    Line(b, 5, 16, 1, 12 + (frame & 1), dark);
    // Head with a floppy ear, eye and nose.
    FillCircle(b, 24, 11, 6, fur);
    FillEllipse(b, 26, 13, 6, 4, light);
    FillPolygon(b, {{19, 5}, {23, 4}, {22, 13}, {18, 11}}, dark);
    FillRect(b, 25, 9, 2, 2, ink);
    FillRect(b, 30, 13, 2, 2, ink);
    // Comes last so that the line runs round the finished shape.
    Outline(b, ink);
    return b;
}

std::vector<SpritePtr> PuppyRun(const Color& fur) {
    std::vector<Bitmap> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(PaintPuppy(i, fur));
    return Sprite::FromFrames(Art::PackFrames(frames), 0.5f, 1.0f, PUPPY_PIXELS_PER_UNIT, "puppy_run");
}

SpritePtr GroundTile(bool surface) {
    using namespace Art;
    Bitmap b(32, 32);
    Fill(b, Color::FromHex("#7a4e2d"));
    // The remainders scatter the specks yet keep them inside the tile and below the grass: i = 3
    // lands at x 4, y 11.
    for (int i = 0; i < 9; ++i) FillRect(b, (i * 11) % 29, 10 + (i * 7) % 20, 3, 2, Color::FromHex("#5e3a20"));
    if (!surface) return Sprite::FromBitmap(std::move(b), 0.5f, 0.5f, 32, "earth");
    FillRect(b, 0, 0, 32, 7, Color::FromHex("#4caf50"));
    for (int x = 0; x < 32; x += 4) FillRect(b, x, 7, 2, 2, Color::FromHex("#388e3c"));
    FillRect(b, 0, 0, 32, 2, Color::FromHex("#81c784"));
    return Sprite::FromBitmap(std::move(b), 0.5f, 0.5f, 32, "ground");
}

SpritePtr RoundedPanel() {
    using namespace Art;
    Bitmap b(48, 48);
    Color white = Color::White();
    FillRect(b, 8, 0, 32, 48, white);
    FillRect(b, 0, 8, 48, 32, white);
    // Centres at 8 and 39 with radius 8 reach exactly pixels 0 and 47, the panel's edges.
    for (auto [cx, cy] : {std::pair{8, 8}, {39, 8}, {8, 39}, {39, 39}}) FillCircle(b, cx, cy, 8, white);
    // A darker lower edge gives buttons some depth.
    FillRect(b, 6, 42, 36, 4, Color::FromBytes(200, 200, 200));
    return Sprite::FromBitmap(std::move(b), 0.5f, 0.5f, 48, "panel");
}

SpritePtr Apple() {
    using namespace Art;
    Bitmap b(16, 16);
    FillCircle(b, 5, 9, 5, Color::FromHex("#d32f2f"));
    FillCircle(b, 10, 9, 5, Color::FromHex("#d32f2f"));
    FillRect(b, 4, 6, 2, 3, Color::FromHex("#ef9a9a"));
    Line(b, 8, 4, 9, 1, Color::FromHex("#5d4037"));
    FillEllipse(b, 9, 1, 5, 3, Color::FromHex("#66bb6a"));
    Outline(b, Color::FromHex("#3e1010"));
    return Sprite::FromBitmap(std::move(b), 0.5f, 0.5f, 32, "apple");
}

SpritePtr Spark() {
    using namespace Art;
    Bitmap b(9, 9);
    // The half-transparent disc goes first, so the solid core stays bright on top of it.
    FillCircle(b, 4, 4, 4, Color::White().WithAlpha(0.5f));
    FillCircle(b, 4, 4, 2, Color::White());
    return Sprite::FromBitmap(std::move(b), 0.5f, 0.5f, 9, "spark");
}

} // namespace Engine::SandboxArt
