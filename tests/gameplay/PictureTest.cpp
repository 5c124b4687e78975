// Draws the player and the controls offscreen: the puppy shows where it
// stands, the controls sit in the screen's corners. The pictures are kept in
// the build folder for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GameplayWorld.h"
#include "game/CharactersDatabase.h"
#include "gameplay/BixAnimator.h"
#include "gameplay/Cameras.h"
#include "gameplay/content/GameplayContent.h"
#include "platform/picture/Camera.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Graphics.h"
#include "platform/picture/PictureSystem.h"
#include "platform/picture/SpriteRenderer.h"

using namespace Pups;
using namespace Pups::Testing;

namespace {
// The comparison is exact, so a pixel that differs from the background by a single step in one
// channel already counts. The result is at most w * h: the puppy's 80 by 100 box holds 8000
// pixels, and its threshold of 800 asks for more than a tenth of them.
int Differing(const Engine::Bitmap& img, int x0, int y0, int w, int h, Engine::Rgba8 background) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (!(img.Get(x, y) == background)) ++n;
    return n;
}
} // namespace

TEST(Picture, ThePuppyAndTheControlsAreDrawn) {
    // Without an offscreen renderer the test is skipped, not failed, so the suite still runs on
    // machines that cannot draw.
    auto graphics = Engine::Graphics::CreateOffscreen();
    if (!graphics) GTEST_SKIP() << "no offscreen renderer";
    GameplayWorld w([](Engine::Scene& scene) {
        // The whole roster in a row, each in another pose.
        const auto db = IllustratedCharactersDatabase();
        float x = -16;
        int pose = 0;
        for (const auto& p : db->Puppies) {
            Engine::GameObject* o = scene.CreateObject("Gallery" + p.Name);
            o->transform.SetPosition({x, 9, 0});
            // Both arrays list the poses in the same order, because one index picks from both;
            // reordering one alone would put a running head on a standing body.
            const PuppySpriteSequence* bodies[] = {&p.BodySprites.Stand, &p.BodySprites.Run, &p.BodySprites.Jump,
                                                   &p.BodySprites.Fall, &p.BodySprites.Wall};
            const PuppySpriteSequence* heads[] = {&p.HeadSprites.Stand, &p.HeadSprites.Run, &p.HeadSprites.Jump,
                                                  &p.HeadSprites.Fall, &p.HeadSprites.Wall};
            auto* body = o->CreateChild("Body")->AddComponent<Engine::SpriteRenderer>();
            // Takes the second frame, or the first when the sequence has just one, since 1 % 1 is
            // 0. An empty sequence would divide by zero, so each one needs at least a frame.
            body->Sprite = (*bodies[pose % 5])[1 % bodies[pose % 5]->size()];
            Engine::GameObject* headObject = o->CreateChild("Head");
            headObject->transform.SetLocalPosition({0.85f, 2.55f, 0});
            auto* head = headObject->AddComponent<Engine::SpriteRenderer>();
            head->Sprite = (*heads[pose % 5])[0];
            head->SortingOrder = 1;
            x += 4;
            ++pose;
        }
        // One puppy's every head sequence and body pose, for a look.
        const auto& beagle = db->Get(4);
        // The order carries meaning: the first twelve entries must be heads and the rest bodies,
        // because the loop below places them by index. A new head sequence means raising the 12
        // there as well.
        const PuppySpriteSequence* lists[] = {
            &beagle.HeadSprites.Stand, &beagle.HeadSprites.Evil,        &beagle.HeadSprites.Jump,
            &beagle.HeadSprites.Fall,  &beagle.HeadSprites.Rage,        &beagle.HeadSprites.Wall,
            &beagle.HeadSprites.Sad,   &beagle.HeadSprites.DeathByJump, &beagle.HeadSprites.DeathByTrap,
            &beagle.HeadSprites.Run,   &beagle.HeadSprites.Attack,      &beagle.HeadSprites.Reloading,
            &beagle.BodySprites.Run,   &beagle.BodySprites.Jump,        &beagle.BodySprites.Fall,
            &beagle.BodySprites.Wall,  &beagle.BodySprites.DeathByJump, &beagle.BodySprites.DeathByTrap};
        int i = 0;
        for (const PuppySpriteSequence* list : lists) {
            // Heads along the top, body poses left of the player.
            const bool head = i < 12;
            Engine::GameObject* o = scene.CreateObject("Pose");
            // Heads run from x = -17 to 17.1 at i = 11; bodies restart at -18 and end at -2 for i
            // = 17.
            o->transform.SetPosition(head ? Engine::Vector3{-17 + 3.1f * float(i), 14.5f, 0}
                                          : Engine::Vector3{-18 + 3.2f * float(i - 12), 4.5f, 0});
            o->AddComponent<Engine::SpriteRenderer>()->Sprite = list->back();
            ++i;
        }
    });
    Engine::PictureSystem picture(*graphics);
    auto* camera = Engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    w.Frames(20);
    const std::string path = std::string(PUPS_BINARY_DIR) + "/gameplay-picture.png";
    // The request is served by a later frame, so one more must run before the result is read. A
    // result that is still absent counts as a failure.
    picture.RequestScreenshot(path);
    w.Frames(1);
    ASSERT_TRUE(picture.ScreenshotResult().value_or(false));

    const Engine::Bitmap img = graphics->ReadPixels();
    const Engine::Rgba8 bg = Engine::ToRgba8(camera->BackgroundColor);
    const Engine::Vector2 feet = camera->WorldToScreenPoint(w.Position());
    // The box reaches 60 pixels above the projected point and 40 below it, as image rows count
    // downwards.
    EXPECT_GT(Differing(img, int(feet.x) - 40, int(feet.y) - 60, 80, 100, bg), 800) << "the puppy is drawn where it is";
    EXPECT_GT(Differing(img, Engine::REFERENCE_WIDTH - 300, Engine::REFERENCE_HEIGHT - 300, 260, 260, bg), 2000)
        << "the jump button, lower right";
    EXPECT_GT(Differing(img, 60, 40, 300, 80, bg), 1000) << "the hearts, upper left";
}

namespace {
/// Where a renderer's opaque pixels reach along x, in world units.
struct Reach {
    float left, right;
};
// Scans the sprite's region for pixels with any alpha and converts the outermost columns to world
// x. With 32 pixels at 16 per unit, a pivot of 0.5 and opaque columns 4 to 29, the origin is -1,
// left is -0.75 and right is 30 / 16 - 1 = 0.875. Flipped at x = 10, that gives 9.125 to 10.75.
Reach OpaqueReach(const Engine::SpriteRenderer& r) {
    const Engine::Sprite& s = *r.Sprite;
    const Engine::Sprite::Region& reg = s.GetRegion();
    // Both start outside the region so that the first opaque pixel replaces them.
    int first = reg.w, last = -1;
    for (int y = 0; y < reg.h; ++y)
        for (int x = 0; x < reg.w; ++x)
            if (s.GetImage()->Get(reg.x + x, reg.y + y).a > 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    const float ppu = s.PixelsPerUnit();
    const float origin = -s.PivotX() * s.WorldWidth();
    // The + 1 takes the far edge of the last opaque column instead of its near edge.
    const float left = origin + static_cast<float>(first) / ppu, right = origin + static_cast<float>(last + 1) / ppu;
    const float x = r.GetTransform().Position().x;
    // Mirrored around the pivot.
    if (r.FlipX) return {x - right, x - left};
    return {x + left, x + right};
}
} // namespace

// The sprite is wider than the capsule: its nose meets the capsule's front,
// so a wall stops the face, not the middle of the puppy; gripping a wall,
// its hind paws meet the capsule's back, against the wall.
TEST(Picture, ThePuppysNoseAndPawsSitOnItsCapsuleEdges) {
    const float tolerance = 0.15f; // about one art pixel
    struct Case {
        const char* name;
        float start;
        const char* key;
        bool gripped;
    };
    for (const Case& c :
         {Case{"standing, facing right", 0, "Right", false}, Case{"standing, facing left", 0, "Left", false},
          Case{"gripping a wall on the right", RIGHT_WALL_FACE - 6, "Right", true}}) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps a held key or an old facing from leaking into the next.
        GameplayWorld w;
        w.player->WarpTo({c.start, 20, 0});
        w.Key(c.key, true);
        if (c.gripped) {
            // The key stays down while the puppy crosses to the wall. The loop ends at the first
            // gripped frame or after 100, and the assertion tells the two apart.
            for (int i = 0; i < 100 && w.player->CurrentPlayerState != PlayerStateEnum::Gripped; ++i) w.Frames(1);
            ASSERT_EQ(w.player->CurrentPlayerState, PlayerStateEnum::Gripped);
        } else {
            // A short press is enough to turn the puppy; the key is then released and the puppy
            // lands and idles, so that the standing sprite is measured.
            w.Frames(3);
            w.Key(c.key, false);
            w.UntilGrounded();
            w.Frames(30);
        }
        const float x = w.Position().x;
        const float radius = PlayerTunables::ControllerRadius;
        const bool left = w.player->FacingLeft();
        // A gripping puppy faces away from its wall, so the right-hand wall gives a left facing
        // although the Right key was held.
        ASSERT_EQ(left, std::string(c.key) == "Left" || c.gripped);
        const BixAnimator* animator = w.player->GetComponent<BixAnimator>();
        ASSERT_NE(animator, nullptr);
        if (c.gripped) {
            const Reach body = OpaqueReach(*animator->BodyRenderer());
            EXPECT_NEAR(body.right, x + radius, tolerance) << "the hind paws against the wall";
        } else {
            const Reach head = OpaqueReach(*animator->HeadRenderer());
            // Facing left, the nose is the smallest opaque x and belongs at x - radius; facing
            // right, it is the largest, at x + radius.
            EXPECT_NEAR(left ? head.left : head.right, left ? x - radius : x + radius, tolerance) << "the nose";
        }
    }
}
