// The dungeon's looks: a backdrop per room drawn from the seed, torches that
// flicker, and the painted font of the game's texts.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "gameplay/Platforms.h"
#include "gameplay/content/GameFont.h"
#include "level/GameTile.h"
#include "level/KorvanRoomBackdrop.h"
#include "level/KorvanRoomRegistry.h"
#include "level/content/LevelArt.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/picture/SpriteRenderer.h"

namespace Pups::Testing {
namespace {
// Bitmaps of different sizes count as different, which also keeps the pixel loop inside both.
bool SamePixels(const Engine::Bitmap& a, const Engine::Bitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (!(a.Get(x, y) == b.Get(x, y))) return false;
    return true;
}

// The groups a sprite is sorted into when its place is compared with the puppy's.
enum class Piece { Puppy, Masonry, Door, Plank, Backdrop, Other };

// The first match wins, so the order of the questions matters: a sprite that sits under both a
// DoorGameTile and a GameTile counts as a door, not as masonry.
Piece PieceOf(const Engine::SpriteRenderer& r, const Engine::GameObject& puppy) {
    // Climbs from the sprite's own transform to the root, so a sprite on the puppy itself and one
    // on a child such as its head both match.
    for (const Engine::Transform* t = &r.GetTransform(); t; t = t->Parent())
        if (&t->Object() == &puppy) return Piece::Puppy;
    if (r.GetComponentInParent<DoorGameTile>()) return Piece::Door;
    if (r.GetComponentInParent<GameTile>()) return Piece::Masonry;
    if (r.GetComponentInParent<PlatformEffector3D>()) return Piece::Plank;
    if (r.GetComponentInParent<RoomBackdrop>()) return Piece::Backdrop;
    return Piece::Other;
}
} // namespace

// Every sprite of every room, sorted as the picture sorts them: the puppy
// goes in front of the backdrop, doors and planks, and behind the bricks of
// walls, floors, ceilings and corners, so a hole's edge covers it.
TEST(DrawOrder, ThePuppyPassesBehindMasonryAndInFrontOfTheRestOfTheRoom) {
    // One row for each group but the puppy; overPuppy tells whether all of its sprites must come
    // after the puppy's in drawing order.
    const struct {
        Piece piece;
        const char* name;
        bool overPuppy;
    } rows[] = {
        {Piece::Masonry, "wall, floor, ceiling or corner", true},
        {Piece::Door, "door", false},
        {Piece::Plank, "plank", false},
        {Piece::Backdrop, "backdrop", false},
        {Piece::Other, "decor, log or rune", false},
    };
    LevelWorld world(1);
    ASSERT_TRUE(world.UntilReady());
    world.Frames(30);
    LocalBunnyPlayer* player = world.Player();
    ASSERT_NE(player, nullptr);

    // Rooms not shown count too: each is drawn once the puppy gets there.
    std::vector<Piece> pieceOf;
    // Filled in step with pieceOf, one entry per sprite. Sorting reorders only this list, so each
    // item has to carry the index of its entry in pieceOf.
    std::vector<Engine::SpriteDrawItem> items;
    // The argument true brings in sprites on inactive objects as well.
    for (Engine::SpriteRenderer* r : Engine::FindObjectsOfType<Engine::SpriteRenderer>(true)) {
        // Only the values that decide the order are copied: layer, order, depth and sequence.
        Engine::SpriteDrawItem item;
        item.SortingLayer = r->SortingLayer;
        item.SortingOrder = r->SortingOrder;
        item.Depth = r->GetTransform().Position().z;
        item.Sequence = r->DrawSequence();
        // Sorting never looks at where an item lands, so that carries its index.
        item.Destination.x = static_cast<float>(pieceOf.size());
        // Pushed after its size was read above, so the first item carries 0 and finds entry 0. A
        // float holds whole numbers exactly up to 16777216, far more than there are sprites.
        pieceOf.push_back(PieceOf(*r, player->Object()));
        items.push_back(item);
    }
    Engine::SortForDrawing(items);

    // For each group, the positions of its sprites in the sorted list. They are added in rising
    // order, so front() is the one drawn first and back() the one drawn last.
    std::map<Piece, std::vector<std::size_t>> places;
    for (std::size_t i = 0; i < items.size(); ++i)
        places[pieceOf[static_cast<std::size_t>(items[i].Destination.x)]].push_back(i);
    const auto& puppy = places[Piece::Puppy];
    ASSERT_GE(puppy.size(), 2u) << "the puppy's body and head";
    // Compares whole groups by their ends. If the puppy held places 40 to 42, masonry would have
    // to start at 43 or later and the other groups end at 39 or earlier.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A group without sprites gets an empty list here, which the next check catches before
        // front() or back() is called on it. Adding to a std::map leaves the `puppy` reference
        // valid.
        const auto& at = places[row.piece];
        ASSERT_FALSE(at.empty()) << "the dungeon of seed 1 has some";
        if (row.overPuppy)
            EXPECT_GT(at.front(), puppy.back());
        else
            EXPECT_LT(at.back(), puppy.front());
    }
}

TEST(RoomBackdrops, EveryLookIsUsedAndARoomsLookFollowsOnlyTheSeedAndItsPlace) {
    const std::size_t looks = LevelArt::Get().Backdrops.size();
    ASSERT_GE(looks, 4u);
    std::set<int> seen;
    std::set<std::vector<int>> dungeons;
    // Twelve seeds with ten rooms each give 120 draws, enough to expect every look at least once.
    for (std::int32_t seed = 1; seed <= 12; ++seed) {
        std::vector<int> rooms;
        for (std::size_t i = 0; i < 10; ++i) {
            const int look = KorvanRoomBackdrop::LookFor(seed, i);
            ASSERT_GE(look, 0);
            ASSERT_LT(static_cast<std::size_t>(look), looks);
            // Asks a second time with the same arguments: the answer must not depend on how many
            // calls came before.
            EXPECT_EQ(look, KorvanRoomBackdrop::LookFor(seed, i)) << "seed " << seed << " room " << i;
            rooms.push_back(look);
            seen.insert(look);
        }
        // Seeds that dress all ten rooms alike fall together in the set, so its size is the number
        // of different dungeons; at least 7 of the 12 must differ.
        dungeons.insert(rooms);
    }
    // Each look was checked to lie in range above, so equal sizes mean that every index turned up.
    EXPECT_EQ(seen.size(), looks);
    EXPECT_GT(dungeons.size(), 6u) << "different seeds should mostly dress their rooms differently";
}

TEST(RoomBackdrops, TheSceneShowsTheActiveRoomsLookAndItsTorchesFlicker) {
    LevelWorld world(42);
    ASSERT_TRUE(world.UntilReady());
    world.Frames(30);
    auto* chooser = world.Dungeon()->GetComponent<KorvanRoomBackdrop>();
    ASSERT_NE(chooser, nullptr);
    // Looks and Rooms run in parallel: the same index means the same room in both, which the
    // search for the active room relies on.
    ASSERT_EQ(chooser->Looks.size(), world.Registry()->Rooms.size());
    for (std::size_t i = 0; i < chooser->Looks.size(); ++i)
        EXPECT_EQ(chooser->Looks[i], KorvanRoomBackdrop::LookFor(42, i));

    // Finds the index of the active room. Without a match it stops at Rooms.size(), and the
    // assertion after the loop fails before that index is used.
    std::size_t active = 0;
    while (active < world.Registry()->Rooms.size() &&
           world.Registry()->Rooms[active].Object.Get() != world.ActiveRoom())
        ++active;
    ASSERT_LT(active, chooser->Looks.size());
    // The backdrop's Shown is an index into LevelArt's Backdrops, the same numbering that Looks
    // uses.
    auto* backdrop = Engine::FindObjectOfType<RoomBackdrop>();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->Shown, chooser->Looks[active]);
    const auto& look = LevelArt::Get().Backdrops[static_cast<std::size_t>(backdrop->Shown)];
    ASSERT_FALSE(backdrop->Walls.empty());
    for (auto& wall : backdrop->Walls) EXPECT_EQ(wall.Get()->Sprite, look.Wall);

    // Every look in turn: the far wall changes, and pillars go where a look has none.
    for (std::size_t i = 0; i < LevelArt::Get().Backdrops.size(); ++i) {
        // No frame runs between Show and the checks, so the change has to take effect within the
        // call.
        backdrop->Show(static_cast<int>(i));
        const auto& shown = LevelArt::Get().Backdrops[i];
        EXPECT_EQ(backdrop->Walls.front().Get()->Sprite, shown.Wall);
        // A look without pillars switches the pillar's renderer off, while one without torches
        // deactivates the torch object, so the two are asked in different ways.
        EXPECT_EQ(backdrop->Pillars.front().Get()->Enabled(), shown.Pillar != nullptr) << "look " << i;
        EXPECT_EQ(backdrop->Torches.front().Get()->ActiveSelf(), shown.Torches) << "look " << i;
    }

    // Goes back to a look with torches, since the loop above may have ended on one that has them
    // switched off.
    backdrop->Show(0);
    ASSERT_TRUE(LevelArt::Get().Backdrops[0].Torches);
    auto* flame = backdrop->Torches.front().Get()->GetComponent<Engine::SpriteRenderer>();
    // Collects sprite addresses, so it counts the different sprites the flame was given; the
    // pixels are not compared.
    std::set<const Engine::Sprite*> shapes;
    for (int f = 0; f < 60; ++f) {
        world.Frames(1);
        shapes.insert(flame->Sprite.get());
    }
    EXPECT_GE(shapes.size(), 3u) << "a torch shows several flame shapes within a second";
}

TEST(GameFont, CoversTheGamesTextsAndItalianAndShowsWhatItLacks) {
    const Engine::Art::PixelFont& font = GameFont();
    const std::string texts[] = {
        "Loading...",
        "Digging the dungeon...",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789",
        ".,:;!?'\"-+/()%*#_<>=\u2026",
        "Perch\u00e9 \u00e8 gi\u00e0 pi\u00f9 citt\u00e0? S\u00ec, per\u00f2 \u00c8 cos\u00ec.",
        "\u00c0\u00c8\u00c9\u00cc\u00d2\u00d9\u00e0\u00e8\u00e9\u00ec\u00ed\u00f2\u00f3\u00f9\u00fa",
    };
    for (const std::string& text : texts)
        for (std::size_t at = 0; at < text.size();) {
            // Moves `at` past the character it reads, which is why the loop has no step of its
            // own. Characters outside ASCII take several bytes in these texts.
            const char32_t code = Engine::Art::NextCodePoint(text, at);
            EXPECT_TRUE(font.Has(code)) << "U+" << std::hex << static_cast<std::uint32_t>(code) << " in " << text;
        }

    // An accented letter is its base letter with a mark over it, not the base again.
    const struct {
        // Each pair must be equally wide yet look different. The accented i is paired with the
        // dotless i (U+0131), because the accent takes the place of the dot.
        const char* accented;
        const char* base;
    } marks[] = {{"\u00e0", "a"}, {"\u00e8", "e"}, {"\u00e9", "e"}, {"\u00ec", "\u0131"},
                 {"\u00f2", "o"}, {"\u00f9", "u"}, {"\u00c8", "E"}, {"\u00c0", "A"}};
    for (const auto& m : marks) {
        const Engine::Bitmap accented = font.Render(m.accented), base = font.Render(m.base);
        EXPECT_EQ(accented.Width(), base.Width()) << m.accented;
        EXPECT_FALSE(SamePixels(accented, base)) << m.accented;
    }
    EXPECT_FALSE(SamePixels(font.Render("\u00e8"), font.Render("\u00e9"))) << "grave and acute differ";

    // Glyphs are laid side by side with one clear column, lines one under the other.
    EXPECT_EQ(font.MeasureWidth("ab"), font.MeasureWidth("a") + 1 + font.MeasureWidth("b"));
    // The width of a text is that of its widest line, here the first.
    EXPECT_EQ(font.MeasureWidth("abc\nab"), font.MeasureWidth("abc"));
    // Two lines are exactly twice one line high, so no extra gap lies between them.
    EXPECT_EQ(font.Render("a\nb").Height(), 2 * font.LineHeight());
    // A letter the font lacks still takes room and shows, so it is noticed.
    EXPECT_FALSE(font.Has(U'\u20ac'));
    const Engine::Bitmap lacking = font.Render("\u20ac");
    EXPECT_GT(lacking.Width(), 0);
    bool inked = false;
    for (int y = 0; y < lacking.Height(); ++y)
        for (int x = 0; x < lacking.Width(); ++x) inked = inked || lacking.Get(x, y).a != 0;
    EXPECT_TRUE(inked);
    // Broken UTF-8 does not run past the text.
    EXPECT_GT(font.MeasureWidth("a\xc3"), font.MeasureWidth("a"));
}
} // namespace Pups::Testing
