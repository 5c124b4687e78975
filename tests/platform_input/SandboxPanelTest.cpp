/*
 * Builds the sandbox's input panel on a headless canvas, plays a scripted touch and key press, and
 * reads the result back from the panel's own text elements. One frame runs before the script is
 * set, because the touch is aimed at the centre of the music button and that is known only after
 * layout.
 */
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/input/GameInput.h"
#include "platform/picture/RectTransform.h"
#include "platform/picture/UiEventSystem.h"
#include "platform/picture/UiFactory.h"
#include "platform/sandbox/SandboxScene.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// A missing child or one without a Text gives a marker string instead of a null dereference, so
// the failing expectation prints which element was absent.
std::string TextOf(GameObject& panel, const char* child) {
    GameObject* o = panel.FindChild(child);
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->GetText() : "<missing " + std::string(child) + ">";
}

// Centre of a UI element as a screen point (y up) of a headless game.
ScreenPoint CentreOf(GameObject& element) {
    RectF r = element.GetComponent<RectTransform>()->ScreenRect();
    return {r.x + r.w / 2, static_cast<float>(REFERENCE_HEIGHT) - (r.y + r.h / 2)};
}

TEST(SandboxInputPanel, ShowsTouchesAndKeysAndPlaysMusicFromItsButton) {
    Runtime runtime;
    runtime.SetHeadless(true);
    UiEventSystem ui;
    Scene& scene = SceneManager::CreateScene("PanelTest");
    SceneManager::SetActiveScene(scene);
    GameObject* canvas = Ui::CreateCanvas(scene, "Canvas");
    GameObject* panel = Ui::CreateElement(*canvas, "InputPanel", {{0, 0}, {30, 840}, {700, 150}, {0, 0}});
    BuildSandboxInputPanel(*panel);
    GameInput game(runtime, nullptr, &ui, InputSystem::Options{.Gamepads = false});
    runtime.RunFrame(1.0f / 60.0f);

    GameObject* musicButton = panel->FindChild("Sound_music_dungeon");
    // Has to stop the test here, as the pointer is dereferenced to aim the press.
    ASSERT_NE(musicButton, nullptr);
    InputScript script;
    script.At(0).Press(0, CentreOf(*musicButton)).KeyDown(*KeyFromName("D")).At(1).Release(0);
    // Script frames count from here: its frame 0 is the next RunFrame, not the layout frame above.
    game.Input().SetScript(script);

    runtime.RunFrame(1.0f / 60.0f);
    EXPECT_NE(TextOf(*panel, "Touches").find("Touches: 1  0 Began"), std::string::npos) << TextOf(*panel, "Touches");
    EXPECT_NE(TextOf(*panel, "Keys").find("Keys: D"), std::string::npos) << TextOf(*panel, "Keys");
    // The D key must show up twice, by name in the key list and as a stick pushed fully to the
    // right.
    EXPECT_NE(TextOf(*panel, "Keys").find("Stick (1.00, 0.00)"), std::string::npos) << TextOf(*panel, "Keys");

    runtime.RunFrames(3, 1.0f / 60.0f); // the release clicks the button
    EXPECT_NE(TextOf(*panel, "Keys").find("Music music_dungeon"), std::string::npos) << TextOf(*panel, "Keys");
}

} // namespace
