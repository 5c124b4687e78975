/*
 * Fills the sandbox's input panel with two text lines and a grid of sound buttons.
 * BuildSandboxInputPanel adds a SandboxInputReadout to the panel, gives it handles to both texts
 * and wires the buttons to it. The readout then rewrites its lines on each Update from the current
 * InputSystem, while a click plays an effect or toggles a tune. One source serves the effects and
 * another the music, so a new tune takes the place of the one playing.
 */
#include "platform/audio/AudioSource.h"
#include "platform/audio/MadeSounds.h"
#include "platform/core/Component.h"
#include "platform/input/InputSystem.h"
#include "platform/picture/UiFactory.h"
#include "platform/sandbox/SandboxScene.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace Engine {

namespace {

const Color READOUT = Color::FromHex("#f5f5f5");
const Color EFFECT_BUTTON = Color::FromHex("#5c6bc0");
const Color MUSIC_BUTTON = Color::FromHex("#26a69a");

std::string Number(float v) {
    char text[16];
    // Rounds to a whole number; snprintf cuts a longer result at 15 characters and still ends it
    // with a zero.
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

std::string TwoDecimals(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

/// Shows this frame's touches, keys, desktop stick and buttons, and plays the
/// made sounds: effects once on top, music as a loop that a second press stops.
class SandboxInputReadout : public Component {
public:
    Handle<Text> TouchLine;
    Handle<Text> KeyLine;

    void PlayEffect(const std::string& name) {
        // Must come first: both sources are null until the first press.
        OpenSound();
        effects->PlayOneShot(MadeSounds::Get(name));
    }

    void ToggleMusic(const std::string& name) {
        OpenSound();
        AudioClipRef clip = MadeSounds::Get(name);
        // Pressing the button of the tune that is playing stops it; any other tune falls through
        // and replaces it.
        if (music->IsPlaying() && SameClipName(music->Clip(), clip)) {
            music->Stop();
            return;
        }
        music->SetClip(clip);
        // The game-over tune is the one that plays through once instead of looping.
        music->SetLoop(name != "music_gameover");
        music->Play();
    }

protected:
    void Update() override {
        InputSystem* input = InputSystem::Current();
        // Without an input system the key line keeps whatever it showed last.
        if (!input) {
            SetLine(TouchLine, "Touches: no input system running");
            return;
        }
        std::string touches = "Touches: " + std::to_string(input->TouchCount());
        for (const Touch& t : input->Touches())
            touches += "  " + std::to_string(t.FingerId) + " " + std::string(TouchPhaseName(t.Phase)) + " (" +
                       Number(t.Position.x) + ", " + Number(t.Position.y) + ")";
        SetLine(TouchLine, touches);

        const DesktopControls& desktop = input->Desktop();
        std::string keys = "Keys:";
        // Appended piece by piece: GCC 12 at -O3 warns falsely about
        // "literal" + std::string temporaries.
        for (KeyCode k : desktop.KeysDown()) {
            keys += ' ';
            keys += KeyName(k);
        }
        Vector2 stick = desktop.Stick();
        keys += "   Stick (";
        keys += TwoDecimals(stick.x);
        keys += ", ";
        keys += TwoDecimals(stick.y);
        keys += ')';
        if (desktop.IsHeld(DesktopButton::Jump)) keys += " Jump";
        if (desktop.IsHeld(DesktopButton::Action)) keys += " Action";
        if (desktop.IsHeld(DesktopButton::Pause)) keys += " Pause";
        // The music source does not exist before the first press, so the pointer is tested before
        // it is asked anything.
        if (music && music->IsPlaying())
            keys += "   Music " + music->Clip()->Name() + " " + TwoDecimals(music->Time()) + " s";
        SetLine(KeyLine, keys);
    }

private:
    // The sound device opens on the first press, not when the sandbox is merely shown.
    void OpenSound() {
        // The two sources are made together, so `effects` alone tells whether both exist.
        if (effects) return;
        effects = std::make_unique<AudioSource>();
        music = std::make_unique<AudioSource>();
        music->SetVolume(0.6f);
    }

    static void SetLine(Handle<Text>& line, const std::string& text) {
        if (Text* t = line.Get()) t->SetText(text);
    }

    std::unique_ptr<AudioSource> effects;
    std::unique_ptr<AudioSource> music;
};

struct SoundButton {
    const char* Label;
    const char* Clip;
    // Picks the button's colour as well as what a click does: ToggleMusic when true, PlayEffect
    // when false.
    bool Music;
};

} // namespace

void BuildSandboxInputPanel(GameObject& panel) {
    auto* readout = panel.AddComponent<SandboxInputReadout>();
    readout->TouchLine =
        Handle<Text>(Ui::CreateText(panel, "Touches", {{0, 0}, {8, 4}, {684, 24}, {0, 0}}, "Touches:", 19, READOUT));
    readout->KeyLine =
        Handle<Text>(Ui::CreateText(panel, "Keys", {{0, 0}, {8, 30}, {684, 24}, {0, 0}}, "Keys:", 19, READOUT));

    const SoundButton buttons[] = {
        {"jump", "jump", false},       {"grip", "grip", false},
        {"hit", "hit", false},         {"slash", "slash", false},
        {"pick up", "pickup", false},  {"boom", "explosion", false},
        {"steps", "footsteps", false}, {"click", "ui_click", false},
        {"locked", "locked", false},   {"unlock", "unlocked", false},
        {"death", "death", false},     {"dungeon", "music_dungeon", true},
        {"home", "music_home", true},  {"game over", "music_gameover", true},
    };
    Handle<SandboxInputReadout> target(readout);
    for (int i = 0; i < static_cast<int>(std::size(buttons)); ++i) {
        const SoundButton& b = buttons[i];
        // Seven buttons to a row: index 9 is column 2 of row 1, at x 204 and y 104. The last
        // column ends at 688 and the second row at 142, inside the 700 x 150 panel that BuildUi
        // makes.
        float x = 8.0f + static_cast<float>(i % 7) * 98.0f;
        float y = 60.0f + static_cast<float>(i / 7) * 44.0f;
        Button* button = Ui::CreateButton(panel, std::string("Sound_") + b.Clip, {{0, 0}, {x, y}, {92, 38}, {0, 0}},
                                          b.Label, b.Music ? MUSIC_BUTTON : EFFECT_BUTTON);
        if (GameObject* label = button->Object().FindChild("Label"))
            if (auto* text = label->GetComponent<Text>()) text->FontSize = 18;
        // Copied for the listener, because `buttons` is a local array that is gone when a click
        // arrives.
        std::string clip = b.Clip;
        bool isMusic = b.Music;
        button->OnClick.AddListener(readout, [target, clip, isMusic] {
            if (SandboxInputReadout* r = target.Get()) isMusic ? r->ToggleMusic(clip) : r->PlayEffect(clip);
        });
    }
}

} // namespace Engine
