// Draws the player and the controls offscreen: the puppy shows where it
// stands, the controls sit in the screen's corners. The pictures are kept in
// the build folder for a look.
#include <gtest/gtest.h>

#include "GameplayWorld.h"
#include "game/CharactersDatabase.h"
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
int Differing(const Engine::Bitmap& img, int x0, int y0, int w, int h, Engine::Rgba8 background) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (!(img.Get(x, y) == background)) ++n;
    return n;
}
} // namespace

TEST(Picture, ThePuppyAndTheControlsAreDrawn) {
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
            const PuppySpriteSequence* bodies[] = {&p.BodySprites.Stand, &p.BodySprites.Run, &p.BodySprites.Jump,
                                                   &p.BodySprites.Fall, &p.BodySprites.Wall};
            const PuppySpriteSequence* heads[] = {&p.HeadSprites.Stand, &p.HeadSprites.Run, &p.HeadSprites.Jump,
                                                  &p.HeadSprites.Fall, &p.HeadSprites.Wall};
            auto* body = o->CreateChild("Body")->AddComponent<Engine::SpriteRenderer>();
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
    picture.RequestScreenshot(path);
    w.Frames(1);
    ASSERT_TRUE(picture.ScreenshotResult().value_or(false));

    const Engine::Bitmap img = graphics->ReadPixels();
    const Engine::Rgba8 bg = Engine::ToRgba8(camera->BackgroundColor);
    const Engine::Vector2 feet = camera->WorldToScreenPoint(w.Position());
    EXPECT_GT(Differing(img, int(feet.x) - 40, int(feet.y) - 60, 80, 100, bg), 800) << "the puppy is drawn where it is";
    EXPECT_GT(Differing(img, Engine::REFERENCE_WIDTH - 300, Engine::REFERENCE_HEIGHT - 300, 260, 260, bg), 2000)
        << "the jump button, lower right";
    EXPECT_GT(Differing(img, 60, 40, 300, 80, bg), 1000) << "the hearts, upper left";
}
