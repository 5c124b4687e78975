/*
 * Checks how keys and pads become a stick and a set of buttons, and how key bindings are changed,
 * saved and loaded. Key and pad events only record state; the update call that follows turns them
 * into the values for that frame, so the tests send events, update, then read. Bindings are tested
 * on their own against a storage held in memory, which lets a test plant damaged text and look at
 * what was written. The last test feeds raw joystick values to the default mapping without a
 * device.
 */
#include "platform/input/DesktopControls.h"
#include "platform/input/Gamepads.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Engine;

namespace {

// Stands in for real storage. The map is public so tests can put text in before loading and
// inspect it after saving.
class MemoryStorage : public BindingStorage {
public:
    std::map<std::string, std::string> Values;
    std::optional<std::string> ReadText(const std::string& key) const override {
        auto it = Values.find(key);
        // A missing key gives no value, which stays distinct from a stored empty text.
        if (it == Values.end()) return std::nullopt;
        return it->second;
    }
    void WriteText(const std::string& key, const std::string& value) override { Values[key] = value; }
};

KeyCode Key(const char* name) {
    auto key = KeyFromName(name);
    // An unknown name fails the test but does not stop it; the caller goes on with key 0.
    EXPECT_TRUE(key.has_value()) << name;
    return key.value_or(0);
}

struct DefaultKeyCase {
    const char* Key;
    // Empty means that the key does nothing by default.
    std::optional<DesktopAction> Action;
};

TEST(KeyBindings, DefaultsDriveTheExpectedActions) {
    const DefaultKeyCase cases[] = {
        {"Left", DesktopAction::Left},
        {"A", DesktopAction::Left},
        {"Right", DesktopAction::Right},
        {"D", DesktopAction::Right},
        {"Up", DesktopAction::Up},
        {"W", DesktopAction::Up},
        {"Down", DesktopAction::Down},
        {"S", DesktopAction::Down},
        {"Space", DesktopAction::Jump},
        {"X", DesktopAction::Action},
        {"Left Ctrl", DesktopAction::Action},
        {"Right Ctrl", DesktopAction::Action},
        {"Escape", DesktopAction::Pause},
        {"J", std::nullopt},
        {"Return", std::nullopt},
    };
    KeyBindings b = KeyBindings::Defaults();
    for (const auto& c : cases) EXPECT_EQ(b.ActionFor(Key(c.Key)), c.Action) << c.Key;
}

TEST(KeyBindings, RebindingReplacesTheDefaultAndTakesTheKeyFromOtherActions) {
    KeyBindings b = KeyBindings::Defaults();
    // Bind replaces the whole key list of the action and returns the actions whose lists changed.
    // Space belonged to Jump only, so it ends up free.
    auto changed = b.Bind(DesktopAction::Jump, {Key("J")});
    EXPECT_EQ(changed, std::vector<DesktopAction>{DesktopAction::Jump});
    EXPECT_EQ(b.ActionFor(Key("J")), DesktopAction::Jump);
    EXPECT_EQ(b.ActionFor(Key("Space")), std::nullopt); // never both active
    EXPECT_FALSE(b.IsDefault(DesktopAction::Jump));

    // X belonged to Action, so both actions change and both are reported. Naming X twice stores it
    // once, and Action keeps its two Ctrl keys.
    changed = b.Bind(DesktopAction::Jump, {Key("X"), Key("X")});
    EXPECT_EQ(changed, (std::vector<DesktopAction>{DesktopAction::Action, DesktopAction::Jump}));
    EXPECT_EQ(b.KeysFor(DesktopAction::Jump), std::vector<KeyCode>{Key("X")});
    EXPECT_EQ(b.KeysFor(DesktopAction::Action), (std::vector<KeyCode>{Key("Left Ctrl"), Key("Right Ctrl")}));

    EXPECT_TRUE(b.Bind(DesktopAction::Jump, {Key("X")}).empty()); // nothing changes
}

TEST(KeyBindings, SavedBindingsComeBackAfterLoading) {
    MemoryStorage storage;
    KeyBindings b = KeyBindings::Defaults();
    // Bind runs before Save does, so the new lists are the ones written. X comes from Action, so
    // that action is saved along with Jump. The key name "Keypad ," holds a comma, which the
    // stored form has to survive.
    b.Save(storage, b.Bind(DesktopAction::Jump, {Key("X"), Key("Keypad ,")}));
    // An empty list unbinds the action. It has to be stored as empty and not left out, or loading
    // would bring Escape back.
    b.Save(storage, b.Bind(DesktopAction::Pause, {}));
    EXPECT_EQ(storage.Values.count("input.key.Jump"), 1u);
    EXPECT_EQ(storage.Values.count("input.key.Left"), 0u); // untouched actions stay default

    std::vector<std::string> problems;
    KeyBindings loaded = KeyBindings::Load(storage, &problems);
    EXPECT_TRUE(problems.empty());
    // Covers saved and untouched actions alike: the latter have no stored entry and have to come
    // back from the defaults.
    for (DesktopAction a : AllDesktopActions) EXPECT_EQ(loaded.KeysFor(a), b.KeysFor(a)) << DesktopActionName(a);
    EXPECT_EQ(loaded.ActionFor(Key("X")), DesktopAction::Jump);
    EXPECT_EQ(loaded.ActionFor(Key("Escape")), std::nullopt);
}

TEST(KeyBindings, BadStoredTextKeepsTheDefaultAndIsNotOverwritten) {
    // In turn: an unknown key name, text that is not JSON, a number in place of a name, an object
    // in place of a list, and a list that is not closed.
    const char* bad[] = {"[\"NoSuchKey\"]", "Space", "[1]", "{\"a\":1}", "[\"Space\""};
    for (const char* text : bad) {
        MemoryStorage storage;
        storage.Values["input.key.Jump"] = text;
        // A valid entry beside the bad one shows that one damaged action does not spoil the
        // loading of the others.
        storage.Values["input.key.Pause"] = "[\"P\"]";
        std::vector<std::string> problems;
        KeyBindings loaded = KeyBindings::Load(storage, &problems);
        ASSERT_EQ(problems.size(), 1u) << text;
        EXPECT_NE(problems[0].find("input.key.Jump"), std::string::npos);
        EXPECT_EQ(loaded.ActionFor(Key("Space")), DesktopAction::Jump) << text;
        EXPECT_EQ(loaded.ActionFor(Key("P")), DesktopAction::Pause);
        // Loading leaves the damaged text in storage, so the user's entry is not lost by merely
        // starting the program.
        EXPECT_EQ(storage.Values["input.key.Jump"], text);
    }
}

TEST(DesktopControls, KeysMakeAUnitStickAndOppositeKeysCancel) {
    struct Case {
        std::vector<const char*> Keys;
        StickVector Expected;
    };
    // Each part of a diagonal is about 0.707, so its length is 1 and moving diagonally is no
    // faster than moving straight.
    const float d = std::sqrt(0.5f);
    const Case cases[] = {
        {{}, {0, 0}},
        {{"Right"}, {1, 0}},
        {{"A"}, {-1, 0}},
        {{"W"}, {0, 1}},
        {{"Down"}, {0, -1}},
        {{"D", "W"}, {d, d}},
        {{"Left", "S"}, {-d, -d}},
        {{"Left", "Right"}, {0, 0}},
        {{"A", "Right", "Up"}, {0, 1}},
    };
    // In the last case A and Right cancel before the length is set, so Up alone still gives a full
    // (0, 1).
    for (const Case& c : cases) {
        DesktopControls controls;
        for (const char* k : c.Keys) controls.KeyDown(Key(k));
        controls.Update();
        EXPECT_NEAR(controls.Stick().x, c.Expected.x, 1e-6) << c.Keys.size();
        EXPECT_NEAR(controls.Stick().y, c.Expected.y, 1e-6) << c.Keys.size();
    }
}

TEST(DesktopControls, ButtonEdgesLastOneFrameAndATapIsNotLost) {
    DesktopControls controls;
    controls.KeyDown(Key("Space"));
    controls.KeyUp(Key("Space")); // down and up between two frames
    // Both events arrived before this update. The press is reported now, and the release is held
    // back until the next update, so the tap is visible for one frame.
    controls.Update();
    EXPECT_TRUE(controls.WasPressed(DesktopButton::Jump));
    EXPECT_TRUE(controls.IsHeld(DesktopButton::Jump));
    controls.Update();
    EXPECT_TRUE(controls.WasReleased(DesktopButton::Jump));
    EXPECT_FALSE(controls.IsHeld(DesktopButton::Jump));
    controls.Update();
    // The release is reported for one update only and then clears by itself.
    EXPECT_FALSE(controls.WasReleased(DesktopButton::Jump));

    // Two keys of one action: releasing one keeps the button held.
    controls.KeyDown(Key("X"));
    controls.KeyDown(Key("Left Ctrl"));
    controls.Update();
    controls.KeyUp(Key("X"));
    controls.Update();
    // Left Ctrl still holds the action, so releasing X makes no edge.
    EXPECT_TRUE(controls.IsHeld(DesktopButton::Action));
    EXPECT_FALSE(controls.WasReleased(DesktopButton::Action));
}

TEST(DesktopControls, RebindingTakesEffectOnTheNextFrame) {
    DesktopControls controls;
    // Changes the bindings the controls are using, so Space, no longer bound to Jump, is ignored
    // below.
    controls.Bindings().Bind(DesktopAction::Jump, {Key("K")});
    controls.KeyDown(Key("Space"));
    controls.Update();
    EXPECT_FALSE(controls.IsHeld(DesktopButton::Jump));
    controls.KeyDown(Key("K"));
    controls.Update();
    EXPECT_TRUE(controls.WasPressed(DesktopButton::Jump));
}

TEST(DesktopControls, DeadZoneZeroesSmallDeflectionsAndRescalesTheRest) {
    struct Case {
        StickVector Raw;
        StickVector Expected;
    };
    const Case cases[] = {
        {{0.2f, 0.0f}, {0, 0}},      {{0.15f, -0.15f}, {0, 0}}, {{0.25f, 0.0f}, {0, 0}},
        {{0.625f, 0.0f}, {0.5f, 0}}, {{0.0f, -1.0f}, {0, -1}},  {{1.0f, 1.0f}, {std::sqrt(0.5f), std::sqrt(0.5f)}},
    };
    for (const Case& c : cases) {
        // The zone applies to the length of the stick: (0.15, -0.15) is about 0.21 long and gives
        // zero. Beyond it the rest is stretched to the full range: (0.625 - 0.25) / (1 - 0.25) =
        // 0.5. A length over 1, as in (1, 1), is cut to 1.
        StickVector v = ApplyDeadZone(c.Raw, 0.25f);
        EXPECT_NEAR(v.x, c.Expected.x, 1e-5) << c.Raw.x << "," << c.Raw.y;
        EXPECT_NEAR(v.y, c.Expected.y, 1e-5) << c.Raw.x << "," << c.Raw.y;
    }
}

TEST(DesktopControls, PadsSteerAndPressAndTheDpadWinsOverTheStick) {
    DesktopControls controls;
    PadState pad;
    pad.StickX = 0.1f; // inside the dead zone
    pad.StickY = 0.1f;
    // SetPad hands over the complete state of one pad under its id; later calls with the same id
    // replace that state.
    controls.SetPad(3, pad);
    controls.Update();
    EXPECT_EQ(controls.Stick(), (StickVector{0, 0}));

    pad.StickX = -1.0f;
    pad.StickY = 0.0f;
    pad.South = true;
    controls.SetPad(3, pad);
    controls.Update();
    EXPECT_NEAR(controls.Stick().x, -1.0f, 1e-6);
    EXPECT_TRUE(controls.WasPressed(DesktopButton::Jump));

    pad.DpadUp = true;
    pad.West = true;
    pad.Start = true;
    controls.SetPad(3, pad);
    controls.Update();
    // The stick is still fully left, yet x is 0: the d-pad replaces the stick and is not added to
    // it.
    EXPECT_EQ(controls.Stick(), (StickVector{0, 1}));
    EXPECT_TRUE(controls.IsHeld(DesktopButton::Action));
    EXPECT_TRUE(controls.IsHeld(DesktopButton::Pause));

    EXPECT_FALSE(controls.IsHeld(DesktopButton::Back));
    EXPECT_FALSE(controls.IsHeld(DesktopButton::Map));
    // The names cross here: East is what triggers Back, while the pad's own Back button opens the
    // map.
    pad.East = true;
    pad.Back = true;
    controls.SetPad(3, pad);
    controls.Update();
    EXPECT_TRUE(controls.WasPressed(DesktopButton::Back));
    EXPECT_TRUE(controls.WasPressed(DesktopButton::Map));

    // Without this the last state of the pad would stay in force and its buttons would remain
    // held.
    controls.RemovePad(3); // unplugged: everything it held is released
    controls.Update();
    EXPECT_EQ(controls.Stick(), (StickVector{0, 0}));
    EXPECT_TRUE(controls.WasReleased(DesktopButton::Jump));
    EXPECT_TRUE(controls.WasReleased(DesktopButton::Back));
}

TEST(DesktopControls, MAndTabOpenTheMapAndNoKeyGoesBack) {
    for (const char* name : {"M", "Tab"}) {
        SCOPED_TRACE(name);
        DesktopControls controls;
        KeyCode key = *KeyFromName(name);
        controls.KeyDown(key);
        controls.Update();
        EXPECT_TRUE(controls.WasPressed(DesktopButton::Map));
        // Neither key may trigger a second button, since one press would then open the map and
        // leave it again.
        EXPECT_FALSE(controls.IsHeld(DesktopButton::Back));
        EXPECT_FALSE(controls.IsHeld(DesktopButton::Pause));
        controls.KeyUp(key);
        controls.Update();
        EXPECT_TRUE(controls.WasReleased(DesktopButton::Map));
    }
    EXPECT_EQ(KeyBindings::StorageKey(DesktopAction::Map), "input.key.Map");
}

TEST(Gamepads, JoystickWithoutMappingUsesTheDefaultLayout) {
    JoystickMapping mapping;
    RawJoystick raw;
    raw.Axes = {32767, -32768}; // right and up on the device (its y axis points down)
    // The position in the list is the button number. Button 0 is up, so South has to stay false
    // while the other buttons are read.
    raw.Buttons = {false, true, true, false, false, false, false, false, true, true};
    // The hat is a bit mask, so a diagonal sets two directions at once.
    raw.Hat = SDL_HAT_LEFT | SDL_HAT_DOWN;
    PadState s = mapping.Map(raw);
    // Both ends of the raw range, 32767 and -32768, have to reach a full 1.0, and y changes sign
    // on the way.
    EXPECT_FLOAT_EQ(s.StickX, 1.0f);
    EXPECT_FLOAT_EQ(s.StickY, 1.0f);
    EXPECT_TRUE(s.DpadLeft);
    EXPECT_TRUE(s.DpadDown);
    EXPECT_FALSE(s.DpadUp);
    EXPECT_FALSE(s.South);
    EXPECT_TRUE(s.West);
    EXPECT_TRUE(s.Start); // button 9 on pads that number start there
    EXPECT_TRUE(s.East);
    EXPECT_TRUE(s.Back); // button 8, the select of those pads

    // A small joystick with one axis and two buttons reads what it has.
    RawJoystick small;
    // Only x exists and is half way to the left, about -0.5; the missing y axis reads as 0.
    small.Axes = {-16384};
    small.Buttons = {true, false};
    PadState t = mapping.Map(small);
    EXPECT_NEAR(t.StickX, -0.5f, 1e-3);
    EXPECT_FLOAT_EQ(t.StickY, 0.0f);
    EXPECT_TRUE(t.South);
    EXPECT_FALSE(t.West);
    // Buttons beyond the two present read as not pressed, so the mapping must check the list's
    // length before it looks one up.
    EXPECT_FALSE(t.East);
    EXPECT_FALSE(t.Back);
}

} // namespace
