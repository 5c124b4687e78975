/*
 * Paints the puppies pixel by pixel in code. A server index picks a Look (coat colours, ear shape,
 * marking), and the head, body and skull painters turn that look, with an expression or pose and a
 * frame number, into a small bitmap. Frames gathers such bitmaps into a named sprite sequence, and
 * PaintPuppy stores the sequences and the single pictures in the character info. Parts are drawn
 * from back to front and outlined once the shape is complete, so the order of the drawing calls
 * decides what covers what. Rows count downwards, so a negative vertical shift moves a part up.
 */
#include "gameplay/content/PuppyArt.h"

#include <functional>

#include "platform/art/Paint.h"
#include "platform/picture/Sprite.h"

namespace Pups {
namespace {
using Engine::Bitmap;
using Engine::Color;
namespace Art = Engine::Art;

enum class Ears { Floppy, Pointy, Round };
enum class Marking { None, Saddle, Spots, EyePatch, Blaze, Mask };

// The members up to Markings are filled by position in LookOf, so their order must stay as it is.
// Eye and Fluffy have defaults and are set by name where a breed differs.
struct Look {
    Color Fur;
    Color Light; // muzzle, belly, paws
    Color Ear;
    Color Mark;
    Color Collar;
    Ears EarShape = Ears::Floppy;
    Marking Markings = Marking::None;
    Color Eye = Color::FromHex("#1b1420");
    bool Fluffy = false;
};

// Each case assigns a whole new Look, which puts Eye and Fluffy back to their defaults, so a breed
// that changes them must do so after that assignment. An index outside 1 to 9, zero and negatives
// included, takes the default look.
Look LookOf(std::int32_t index) {
    Look l;
    switch (index) {
    case 1: // beagle
        l = {Color::FromHex("#c8894e"),
             Color::FromHex("#f6ecdc"),
             Color::FromHex("#6b3f22"),
             Color::FromHex("#3d2a1f"),
             Color::FromHex("#d83a3a"),
             Ears::Floppy,
             Marking::Saddle};
        break;
    case 2: // husky
        l = {Color::FromHex("#8c98a9"),
             Color::FromHex("#f4f6fa"),
             Color::FromHex("#5d6677"),
             Color::FromHex("#f4f6fa"),
             Color::FromHex("#3f7ee0"),
             Ears::Pointy,
             Marking::Mask};
        l.Eye = Color::FromHex("#2f6fd0");
        break;
    case 3: // chihuahua
        l = {Color::FromHex("#e4b56c"),
             Color::FromHex("#fbe7c3"),
             Color::FromHex("#c98d45"),
             Color::FromHex("#c98d45"),
             Color::FromHex("#3cb55a"),
             Ears::Pointy,
             Marking::None};
        break;
    case 4: // dalmatian
        l = {Color::FromHex("#f3f0e8"),
             Color::FromHex("#ffffff"),
             Color::FromHex("#2a2a30"),
             Color::FromHex("#2a2a30"),
             Color::FromHex("#ee6fae"),
             Ears::Floppy,
             Marking::Spots};
        break;
    case 5: // chocolate
        l = {Color::FromHex("#734729"), Color::FromHex("#b8865a"), Color::FromHex("#4e2e19"),
             Color::FromHex("#4e2e19"), Color::FromHex("#f08a24"), Ears::Floppy,
             Marking::EyePatch};
        break;
    case 6: // fluffy cloud
        l = {Color::FromHex("#f7f1e6"),
             Color::FromHex("#ffffff"),
             Color::FromHex("#e9d9c6"),
             Color::FromHex("#e9d9c6"),
             Color::FromHex("#9b59d0"),
             Ears::Round,
             Marking::None};
        l.Fluffy = true;
        break;
    case 7: // collie
        l = {Color::FromHex("#2d2d38"),
             Color::FromHex("#f4f4f4"),
             Color::FromHex("#1d1d25"),
             Color::FromHex("#f4f4f4"),
             Color::FromHex("#f2c53d"),
             Ears::Pointy,
             Marking::Blaze};
        break;
    case 8: // pug
        l = {Color::FromHex("#dbb98d"),
             Color::FromHex("#efd8b5"),
             Color::FromHex("#3e3029"),
             Color::FromHex("#3e3029"),
             Color::FromHex("#25a7a0"),
             Ears::Round,
             Marking::Mask};
        break;
    case 9: // shadow
        l = {Color::FromHex("#4a3f6b"),
             Color::FromHex("#7f71a8"),
             Color::FromHex("#342b52"),
             Color::FromHex("#342b52"),
             Color::FromHex("#2b2440"),
             Ears::Pointy,
             Marking::None};
        l.Eye = Color::FromHex("#ffd23f");
        break;
    default:
        l = {Color::FromHex("#a0703f"),
             Color::FromHex("#e8d2b0"),
             Color::FromHex("#6c4524"),
             Color::FromHex("#6c4524"),
             Color::FromHex("#d83a3a"),
             Ears::Floppy,
             Marking::None};
        break;
    }
    return l;
}

const Color OUTLINE = Color::FromHex("#241725");
const Color NOSE = Color::FromHex("#2a1d22");
const Color WHITE = Color::FromHex("#ffffff");
const Color MOUTH = Color::FromHex("#7a2233");
const Color TONGUE = Color::FromHex("#f0738a");
const Color BLUSH = Color::FromHex("#f3a0a8");
const Color TEAR = Color::FromHex("#7cc8ff");
const Color RAGE_EYE = Color::FromHex("#e8322c");
const Color GOLD = Color::FromHex("#ffd45a");

enum class EyeKind { Open, Blink, Happy, Wide, Angry, Evil, Sad, Cross, Closed, Spiral };
enum class MouthKind { Smile, Open, Oh, Frown, Grin, Tongue, Bark };

// Heads and bodies are painted facing right, a body with its feet on its bottom row.
constexpr int HEAD_W = 24, HEAD_H = 22;
// The painters use absolute pixel positions chosen for these sizes, so changing a size means
// moving the shapes as well.
constexpr int BODY_W = 28, BODY_H = 17;

// Runs twice per head: with front false before the skull is filled and with front true after the
// face, which puts the far ear behind the head and the near one over it. dy moves the whole ear
// along with the head. flap moves a floppy or round ear bodily, but only the tip of a pointy one,
// whose base stays on the skull; -1 lifts and 1 lowers.
void PaintEars(Bitmap& b, const Look& l, int dy, bool front, int flap) {
    switch (l.EarShape) {
    case Ears::Floppy:
        // A floppy pup shows its near ear only; the back pass draws nothing for it.
        if (front) {
            Art::FillEllipse(b, 3, 5 + dy + flap, 7, 12, l.Ear);
            Art::FillEllipse(b, 4, 6 + dy + flap, 3, 7, Art::Shade(l.Ear, 1.25f));
        }
        break;
    case Ears::Pointy:
        if (!front)
            Art::FillPolygon(b, {{4, 9 + dy}, {5, 0 + dy + flap}, {11, 6 + dy}}, Art::Shade(l.Ear, 0.85f));
        else {
            Art::FillPolygon(b, {{8, 7 + dy}, {10, 0 + dy + flap}, {15, 6 + dy}}, l.Ear);
            Art::FillPolygon(b, {{10, 6 + dy}, {11, 2 + dy + flap}, {13, 6 + dy}}, Art::Shade(BLUSH, 0.9f));
        }
        break;
    case Ears::Round:
        if (!front)
            Art::FillCircle(b, 6, 5 + dy + flap, 3, Art::Shade(l.Ear, 0.85f));
        else
            Art::FillCircle(b, 11, 4 + dy + flap, 3, l.Ear);
        break;
    }
}

// x and y are the top left pixel of the open eye, which is 2 wide and 3 high. Other kinds reach
// beyond that box: brows start at x - 2 and tears run down to y + 5. With the eye at (14, 8) the
// tears land on rows 12 and 13, on the muzzle, so the muzzle has to be painted before the eye.
void PaintEye(Bitmap& b, const Look& l, EyeKind e, int x, int y) {
    const Color ink = l.Eye;
    switch (e) {
    case EyeKind::Open:
        Art::FillRect(b, x, y, 2, 3, ink);
        b.Blend(x, y, WHITE);
        break;
    // Blink and Closed share one picture, a flat line on the lowest row of the open eye, y + 2.
    case EyeKind::Blink:
    case EyeKind::Closed: Art::Line(b, x - 1, y + 2, x + 2, y + 2, ink); break;
    case EyeKind::Happy:
        b.Blend(x - 1, y + 2, ink), b.Blend(x, y + 1, ink), b.Blend(x + 1, y + 1, ink), b.Blend(x + 2, y + 2, ink);
        break;
    case EyeKind::Wide:
        Art::FillRect(b, x - 1, y - 1, 4, 4, WHITE);
        Art::FillRect(b, x, y, 2, 2, ink);
        break;
    case EyeKind::Angry:
        Art::FillRect(b, x, y + 1, 2, 2, ink);
        Art::Line(b, x - 2, y - 1, x + 2, y + 1, OUTLINE);
        break;
    case EyeKind::Evil:
        Art::FillRect(b, x, y + 1, 2, 2, RAGE_EYE);
        b.Blend(x + 1, y + 1, GOLD);
        Art::Line(b, x - 2, y - 1, x + 2, y + 1, OUTLINE);
        break;
    case EyeKind::Sad:
        Art::FillRect(b, x, y + 1, 2, 2, ink);
        Art::Line(b, x - 1, y, x + 2, y - 1, OUTLINE);
        b.Blend(x, y + 4, TEAR);
        b.Blend(x, y + 5, TEAR);
        break;
    case EyeKind::Cross:
        Art::Line(b, x - 1, y, x + 2, y + 3, ink);
        Art::Line(b, x - 1, y + 3, x + 2, y, ink);
        break;
    case EyeKind::Spiral:
        Art::StrokeRect(b, x - 1, y, 4, 3, ink);
        b.Blend(x + 1, y + 1, ink);
        break;
    }
}

// frame changes only Bark and Tongue, which grow by one pixel on odd frames; the other mouths look
// the same in every frame.
void PaintMouth(Bitmap& b, MouthKind m, int dy, int frame) {
    const int y = 15 + dy;
    switch (m) {
    case MouthKind::Smile:
        b.Blend(17, y, OUTLINE), b.Blend(18, y + 1, OUTLINE), b.Blend(19, y + 1, OUTLINE), b.Blend(20, y, OUTLINE);
        break;
    case MouthKind::Open:
    case MouthKind::Bark: {
        // A bark is 2 rows high on even frames and 3 on odd ones. The tongue sits on the lowest
        // row, y + h - 1, so it drops together with the jaw.
        const int h = m == MouthKind::Bark ? 2 + frame % 2 : 3;
        Art::FillRect(b, 17, y, 4, h, MOUTH);
        Art::FillRect(b, 18, y + h - 1, 2, 1, TONGUE);
        break;
    }
    case MouthKind::Oh: Art::FillRect(b, 18, y, 2, 2, MOUTH); break;
    case MouthKind::Frown:
        b.Blend(17, y + 1, OUTLINE), b.Blend(18, y, OUTLINE), b.Blend(19, y, OUTLINE), b.Blend(20, y + 1, OUTLINE);
        break;
    case MouthKind::Grin:
        Art::FillRect(b, 16, y, 5, 2, MOUTH);
        // Columns 16, 18 and 20 become teeth, and the dark pixels left between them form the gaps.
        for (int x = 16; x <= 20; x += 2) b.Blend(x, y, WHITE);
        break;
    case MouthKind::Tongue:
        b.Blend(17, y, OUTLINE), b.Blend(18, y + 1, OUTLINE), b.Blend(19, y + 1, OUTLINE);
        Art::FillRect(b, 18, y + 1, 2, 2 + frame % 2, TONGUE);
        break;
    }
}

// The marking is laid down before the muzzle, eye and mouth, so a patch or mask cannot hide the
// face. dy shifts all parts together inside a bitmap of fixed size, so the head can bob while the
// sprite keeps its size and pivot.
Bitmap PaintHead(const Look& l, EyeKind eye, MouthKind mouth, int dy, int flap, int frame) {
    Bitmap b(HEAD_W, HEAD_H);
    PaintEars(b, l, dy, false, flap);
    const Color top = Art::Shade(l.Fur, 1.1f);
    Art::FillEllipse(b, 3, 4 + dy, 16, 15, l.Fur);
    Art::FillEllipse(b, 6, 5 + dy, 10, 5, top);
    if (l.Fluffy) {
        // Tufts at columns 5, 8, 11, 14 and 17; i % 2 lifts the second and fourth by a pixel for a
        // ragged crown.
        for (int i = 0; i < 5; ++i) Art::FillCircle(b, 5 + i * 3, 5 + dy - (i % 2), 2, top);
        Art::FillCircle(b, 4, 13 + dy, 2, l.Fur);
    }
    switch (l.Markings) {
    case Marking::EyePatch: Art::FillCircle(b, 14, 9 + dy, 3, l.Mark); break;
    case Marking::Blaze: Art::FillRect(b, 13, 4 + dy, 3, 8, l.Mark); break;
    case Marking::Mask: Art::FillEllipse(b, 11, 10 + dy, 11, 7, l.Mark); break;
    case Marking::Spots: Art::FillCircle(b, 8, 8 + dy, 1, l.Mark), b.Blend(12, 6 + dy, l.Mark); break;
    case Marking::Saddle: Art::FillEllipse(b, 6, 4 + dy, 9, 4, Art::Shade(l.Fur, 0.85f)); break;
    case Marking::None: break;
    }
    // Muzzle and nose point right; the mask pups keep a darker muzzle.
    const Color muzzle = l.Markings == Marking::Mask ? Art::Shade(l.Mark, 1.15f) : l.Light;
    Art::FillEllipse(b, 13, 11 + dy, 10, 7, muzzle);
    Art::FillRect(b, 20, 11 + dy, 3, 2, NOSE);
    b.Blend(21, 11 + dy, Art::Shade(NOSE, 2.2f));
    PaintEye(b, l, eye, 14, 8 + dy);
    if (eye != EyeKind::Cross && eye != EyeKind::Evil) b.Blend(12, 13 + dy, BLUSH), b.Blend(13, 13 + dy, BLUSH);
    PaintMouth(b, mouth, dy, frame);
    PaintEars(b, l, dy, true, flap);
    Art::Outline(b, OUTLINE);
    return b;
}

// The pup faces right, so a negative dx reaches to the rear and a positive one to the front.
struct Leg {
    int x, y, dx, len; // top, sideways reach, length
};

// Two lines side by side make the leg two pixels wide, and the paw is a bar on the row where they
// end. A standing leg has y = 10 and len = 5, so its paw lies on row 15 and one row of the bitmap
// stays free below it.
void PaintLeg(Bitmap& b, const Leg& g, const Color& fur, const Color& paw) {
    Art::Line(b, g.x, g.y, g.x + g.dx, g.y + g.len, fur);
    Art::Line(b, g.x + 1, g.y, g.x + 1 + g.dx, g.y + g.len, fur);
    Art::FillRect(b, g.x + g.dx, g.y + g.len, 3, 1, paw);
}

enum class Pose { Stand, Run, Jump, Fall, Wall, Hurt, Flipped };

// A pose only sets numbers: the legs, the body's bob and the place of the tail tip. The drawing
// after the switch is the same for all poses, so a new pose needs just a new case.
Bitmap PaintBody(const Look& l, Pose pose, int frame) {
    Bitmap b(BODY_W, BODY_H);
    const Color far = Art::Shade(l.Fur, 0.78f);
    int bob = 0;
    // The order has a meaning that each pose must keep: entries 0 and 1 are the far hind and far
    // fore leg, painted darker before the body, and entries 2 and 3 are the near pair, painted
    // over it.
    std::array<Leg, 4> legs{Leg{7, 10, 0, 5}, Leg{18, 10, 0, 5}, Leg{9, 10, 0, 5}, Leg{20, 10, 0, 5}};
    // Over four frames the tip moves to columns 0, -1, 0 and 1 from its rest, one full wag. Run
    // and Wall set their own value.
    int tailTip = (frame % 4 == 1) ? -1 : (frame % 4 == 3 ? 1 : 0);
    // Added to the row of the tail tip, so a negative value raises the tail and a positive one
    // lowers it. The tip is on row 3 when standing, on 3 - 1 - 2 = 0 in a jump and on 3 + 9 = 12
    // at a wall.
    int tailUp = 0;
    switch (pose) {
    case Pose::Stand: break;
    case Pose::Run: {
        static const int swing[6] = {-2, -1, 1, 2, 1, -1};
        // The far hind and near fore leg take s and the other two -s, so diagonal pairs swing
        // together as in a trot. The widest strides, s = -2 at frame 0 and s = 2 at frame 3, are
        // also the frames in which bob lifts the body by a pixel.
        const int s = swing[frame % 6];
        bob = (frame % 3 == 0) ? -1 : 0;
        legs = {Leg{7, 10 + bob, s, 5}, Leg{18, 10 + bob, -s, 5}, Leg{9, 10 + bob, -s, 5}, Leg{20, 10 + bob, s, 5}};
        // Integer division gives -1 at frame 0, 1 at frame 3 and 0 in between, so the tail flicks
        // only at full stride.
        tailTip = s / 2;
        break;
    }
    case Pose::Jump:
        bob = -1;
        // These paws end on rows 12 and 13 instead of the standing row 15, so the legs look drawn
        // up off the ground.
        legs = {Leg{7, 9, -3, 4}, Leg{19, 9, 3, 3}, Leg{9, 9, -2, 4}, Leg{21, 9, 3, 3}};
        tailUp = -2;
        break;
    case Pose::Fall:
        legs = {Leg{7, 10, -2, 5}, Leg{18, 10, 2, 5}, Leg{9, 10, -1, 5}, Leg{20, 10, 2, 5}};
        tailUp = -3;
        break;
    // Both hind legs end in column 0 (6 - 6 and 7 - 7), which makes the left edge of the bitmap
    // the side of the wall.
    case Pose::Wall:
        // Back pressed to the wall behind, paws braced against it.
        // Hind paws splayed against the wall behind, fore paws tucked up,
        // tail hanging down the wall.
        legs = {Leg{6, 8, -6, 1}, Leg{18, 9, 3, 2}, Leg{7, 11, -7, 3}, Leg{20, 9, 3, 2}};
        tailTip = -2 + frame % 2;
        tailUp = 9;
        break;
    case Pose::Hurt:
        bob = 1;
        legs = {Leg{6, 11, -3, 4}, Leg{19, 11, 3, 4}, Leg{9, 11, -2, 4}, Leg{21, 11, 2, 4}};
        tailUp = 2;
        break;
    // Keeps the standing legs; the finished picture is turned over at the end.
    case Pose::Flipped: break;
    }
    const Color paw = l.Light;
    for (int i = 0; i < 2; ++i) PaintLeg(b, legs[i], far, Art::Shade(paw, 0.85f));
    // Tail behind the body, wagging.
    const Color tail = l.Markings == Marking::Blaze ? l.Light : l.Fur;
    // Two lines one column apart thicken the tail. Its root moves only with the body, and the body
    // ellipse painted later covers it, so just the tip seems to swing.
    Art::Line(b, 5, 8 + bob, 2 + tailTip, 3 + bob + tailUp, tail);
    Art::Line(b, 4, 8 + bob, 1 + tailTip, 3 + bob + tailUp, tail);
    if (l.Fluffy) Art::FillCircle(b, 2 + tailTip, 3 + bob + tailUp, 2, tail);
    Art::FillEllipse(b, 4, 3 + bob, 21, 10, l.Fur);
    Art::FillEllipse(b, 7, 3 + bob, 14, 3, Art::Shade(l.Fur, 1.1f));
    // Blaze and Mask fall to the default and leave the trunk plain: a mask shows on the head
    // alone, a blaze on the head and in the light tail painted above.
    switch (l.Markings) {
    case Marking::Saddle: Art::FillEllipse(b, 7, 3 + bob, 12, 5, l.Mark); break;
    case Marking::Spots:
        Art::FillCircle(b, 9, 6 + bob, 1, l.Mark), Art::FillCircle(b, 15, 5 + bob, 2, l.Mark);
        Art::FillCircle(b, 20, 8 + bob, 1, l.Mark), b.Blend(12, 9 + bob, l.Mark);
        break;
    case Marking::EyePatch: Art::FillCircle(b, 11, 6 + bob, 2, l.Mark); break;
    default: break;
    }
    Art::FillEllipse(b, 9, 9 + bob, 12, 4, l.Light);
    if (l.Fluffy)
        for (int i = 0; i < 6; ++i) Art::FillCircle(b, 6 + i * 3, 4 + bob - (i % 2), 2, l.Fur);
    for (int i = 2; i < 4; ++i) PaintLeg(b, legs[i], l.Fur, paw);
    // Collar with its tag.
    Art::FillRect(b, 20, 3 + bob, 2, 6, l.Collar);
    Art::FillRect(b, 22, 4 + bob, 1, 4, Art::Shade(l.Collar, 0.8f));
    b.Blend(21, 9 + bob, GOLD);
    Art::Outline(b, OUTLINE);
    if (pose == Pose::Flipped) {
        // Row y goes to row 16 - y, so the paws move from row 15 to row 1. A second bitmap is
        // needed because writing into b would overwrite rows that are still to be read.
        Bitmap up(BODY_W, BODY_H);
        for (int y = 0; y < BODY_H; ++y)
            for (int x = 0; x < BODY_W; ++x) up.Set(x, BODY_H - 1 - y, b.Get(x, y));
        return up;
    }
    return b;
}

// Takes only the ear shape from the look, so there are two different skulls in all: one with
// pointy ears, and one with side flaps shared by floppy and round pups.
Bitmap PaintSkull(const Look& l) {
    const Color bone = Color::FromHex("#f1ead8");
    Bitmap b(16, 15);
    if (l.EarShape == Ears::Pointy) {
        Art::FillPolygon(b, {{2, 6}, {3, 0}, {7, 4}}, bone);
        Art::FillPolygon(b, {{9, 4}, {13, 0}, {14, 6}}, bone);
    } else {
        Art::FillEllipse(b, 0, 3, 4, 8, Art::Shade(bone, 0.9f));
        Art::FillEllipse(b, 12, 3, 4, 8, Art::Shade(bone, 0.9f));
    }
    Art::FillEllipse(b, 2, 2, 12, 10, bone);
    Art::FillRect(b, 5, 10, 6, 4, bone);
    Art::FillRect(b, 4, 6, 3, 3, OUTLINE);
    Art::FillRect(b, 9, 6, 3, 3, OUTLINE);
    b.Blend(7, 9, OUTLINE), b.Blend(8, 9, OUTLINE);
    for (int x = 6; x <= 9; x += 2) b.Blend(x, 12, Art::Shade(bone, 0.6f));
    Art::Outline(b, OUTLINE);
    return b;
}

// Calls paint once for each frame number from 0 to count - 1. paint is not kept after the return,
// so callers may pass lambdas that capture their locals by reference.
std::vector<Engine::SpritePtr> Frames(int count, float pivotY, const std::function<Bitmap(int)>& paint,
                                      const std::string& name) {
    std::vector<Bitmap> frames;
    for (int i = 0; i < count; ++i) frames.push_back(paint(i));
    return Engine::Sprite::FromFrames(Art::PackFrames(frames), 0.5f, pivotY, PUPPY_PIXELS_PER_UNIT, name);
}

// Each sequence joins an expression with small shifts of dy and flap per frame. i is also handed
// on as the frame number, which is what moves the barking mouths and the tongues.
void FillHead(CharacterAnimState& s, const Look& l, const std::string& n) {
    auto head = [&](int count, const std::function<Bitmap(int)>& f, const char* what) {
        return Frames(count, 0.5f, f, n + ".head." + what);
    };
    // Only the last of the four frames, i = 3, blinks, so the eyes are shut for a quarter of the
    // sequence.
    s.Stand = head(
        4, [&](int i) { return PaintHead(l, i == 3 ? EyeKind::Blink : EyeKind::Open, MouthKind::Smile, 0, 0, i); },
        "stand");
    s.Evil = head(
        2, [&](int i) { return PaintHead(l, EyeKind::Evil, MouthKind::Grin, i, 0, i); }, "evil");
    s.Jump = head(
        1, [&](int i) { return PaintHead(l, EyeKind::Happy, MouthKind::Open, 0, -1, i); }, "jump");
    s.Fall = head(
        1, [&](int i) { return PaintHead(l, EyeKind::Wide, MouthKind::Oh, 0, 1, i); }, "fall");
    // At i = 0 the head is up with a mouth 2 rows high; at i = 1 it drops a pixel and the mouth
    // opens to 3 rows.
    s.Rage = head(
        2, [&](int i) { return PaintHead(l, EyeKind::Angry, MouthKind::Bark, i % 2, 0, i); }, "rage");
    s.Wall = head(
        2, [&](int i) { return PaintHead(l, EyeKind::Angry, MouthKind::Smile, 0, i % 2, i); }, "wall");
    s.Sad = head(
        2, [&](int i) { return PaintHead(l, EyeKind::Sad, MouthKind::Frown, i % 2, 1, i); }, "sad");
    s.DeathByJump = head(
        2, [&](int i) { return PaintHead(l, EyeKind::Cross, MouthKind::Oh, i % 2, 1, i); }, "deathjump");
    s.DeathByTrap = head(
        2, [&](int i) { return PaintHead(l, i % 2 ? EyeKind::Spiral : EyeKind::Cross, MouthKind::Tongue, 0, 1, i); },
        "deathtrap");
    // The head is up at frames 0 and 3 and a pixel lower in the others, in step with the bob of
    // the running body, which has six frames too; a change to one must be matched in the other.
    // The ears lift on even frames, where (i % 2) - 1 is -1.
    s.Run = head(
        6, [&](int i) { return PaintHead(l, EyeKind::Open, MouthKind::Tongue, i % 3 == 0 ? 0 : 1, (i % 2) - 1, i); },
        "run");
    s.Attack = head(
        4, [&](int i) { return PaintHead(l, EyeKind::Angry, MouthKind::Bark, 0, -1, i); }, "attack");
    s.Reloading = head(
        3, [&](int i) { return PaintHead(l, EyeKind::Closed, MouthKind::Smile, 0, i % 2, i); }, "reloading");
}

// Run, Wall and both deaths have as many frames as their head sequences. Stand must be filled
// before the assignments at the end, since these copy its list of sprite pointers instead of
// painting again.
void FillBody(CharacterAnimState& s, const Look& l, const std::string& n) {
    auto body = [&](int count, Pose pose, const char* what) {
        return Frames(
            count, 1.0f, [&](int i) { return PaintBody(l, pose, i); }, n + ".body." + what);
    };
    s.Stand = body(4, Pose::Stand, "stand");
    s.Run = body(6, Pose::Run, "run");
    s.Jump = body(1, Pose::Jump, "jump");
    s.Fall = body(1, Pose::Fall, "fall");
    s.Wall = body(2, Pose::Wall, "wall");
    s.DeathByJump = body(2, Pose::Hurt, "deathjump");
    s.DeathByTrap = body(2, Pose::Flipped, "deathtrap");
    // The body keeps standing while the head rages, sulks or barks.
    s.Evil = s.Stand;
    s.Rage = s.Stand;
    s.Sad = s.Stand;
    s.Attack = s.Stand;
    s.Reloading = s.Stand;
}

// The canvas is 34 x 33 pixels. The body starts at row 33 - 17 = 16 and the head covers rows 0 to
// 21, so they overlap by six rows, and the head goes on second to lie in front. The head's 24
// columns from column 10 end exactly at the right edge.
Bitmap Portrait(const Look& l, int scale) {
    Bitmap b(BODY_W + 6, BODY_H + HEAD_H - 6);
    Art::Blit(b, PaintBody(l, Pose::Stand, 0), 0, b.Height() - BODY_H);
    Art::Blit(b, PaintHead(l, EyeKind::Open, MouthKind::Tongue, 0, 0, 1), 10, 0);
    return Art::Upscale(b, scale);
}
} // namespace

void PaintPuppy(DatabaseCharacterInfo& puppy) {
    const Look look = LookOf(puppy.ServerIndex);
    const std::string name = puppy.Name.empty() ? "puppy" + std::to_string(puppy.ServerIndex) : puppy.Name;
    FillHead(puppy.HeadSprites, look, name);
    FillBody(puppy.BodySprites, look, name);
    // Four times the pixels at four times the pixels per unit keeps the world size: 34 columns
    // become 136, and 136 / 36 is the same 3.8 units as 34 / 9.
    puppy.Preview =
        Engine::Sprite::FromBitmap(Portrait(look, 4), 0.5f, 1.0f, PUPPY_PIXELS_PER_UNIT * 4, name + ".preview");
    puppy.Icon = Engine::Sprite::FromBitmap(Art::Upscale(PaintHead(look, EyeKind::Open, MouthKind::Smile, 0, 0, 0), 4),
                                            0.5f, 0.5f, PUPPY_PIXELS_PER_UNIT * 4, name + ".icon");
    puppy.Skull = Engine::Sprite::FromBitmap(PaintSkull(look), 0.5f, 0.5f, PUPPY_PIXELS_PER_UNIT, name + ".skull");
}

// Returns a plain bitmap, not a sprite, and paints it anew on each call.
Engine::Bitmap PuppyPortrait(std::int32_t serverIndex, int scale) { return Portrait(LookOf(serverIndex), scale); }

// The object is built on the first call and lives until the program ends, so the reference may be
// kept. C++ makes sure that two threads calling at once build it only once.
const DatabaseCharacterInfo& TemplatePuppy() {
    static const DatabaseCharacterInfo puppy = [] {
        DatabaseCharacterInfo first;
        first.ServerIndex = 1;
        PaintPuppy(first);
        return first;
    }();
    return puppy;
}
} // namespace Pups
