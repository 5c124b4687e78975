/*
 * Checks that key bindings changed by the player are kept in a settings store and read back from
 * it. Every test works on a store file in its fixture's own folder: one rebinds a key, closes the
 * store and loads it again, the other plants unusable entries and expects the defaults with a
 * logged warning.
 */
#include "platform/input/StoredKeyBindings.h"
#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>

#include "../platform_services/TempFolder.h"

#include <filesystem>

using namespace Engine;

namespace {

struct StoredBindings : testing::Test {
    // A folder of its own, so runs side by side never share a store file.
    Testing::TempFolder folder{"pups-bindings"};
    std::filesystem::path file = folder / "settings.db";
};

TEST_F(StoredBindings, ARebindingSurvivesARestartAndReplacesTheDefault) {
    {
        // The inner scope destroys this store before the file is opened again, which stands in for
        // a restart.
        SettingsStore store(file);
        DesktopControls controls(LoadKeyBindings(store));
        RebindKeys(controls, DesktopAction::Jump, {*KeyFromName("Left Ctrl")}, store);
        EXPECT_EQ(controls.Bindings().ActionFor(*KeyFromName("Left Ctrl")), DesktopAction::Jump);
    }
    SettingsStore reopened(file);
    DesktopControls controls(LoadKeyBindings(reopened));
    const KeyBindings& b = controls.Bindings();
    EXPECT_EQ(b.ActionFor(*KeyFromName("Left Ctrl")), DesktopAction::Jump);
    // Rebinding replaces the whole key list of an action, so Space no longer jumps, while the keys
    // of Action checked below stay.
    EXPECT_EQ(b.ActionFor(*KeyFromName("Space")), std::nullopt);
    EXPECT_EQ(b.ActionFor(*KeyFromName("X")), DesktopAction::Action);
    EXPECT_EQ(b.ActionFor(*KeyFromName("Right Ctrl")), DesktopAction::Action);

    controls.KeyDown(*KeyFromName("Left Ctrl"));
    controls.Update();
    EXPECT_TRUE(controls.IsHeld(DesktopButton::Jump));
    EXPECT_FALSE(controls.IsHeld(DesktopButton::Action));
}

TEST_F(StoredBindings, UnreadableEntryIsLoggedAndLeftAsItIs) {
    SettingsStore store(file);
    // A well-formed list, but with a name that belongs to no key.
    store.SetString("input.key.Pause", "[\"Nope\"]");
    store.SetInt("input.key.Jump", 3); // an integer where a text belongs
    // Has to exist before the load to catch its warnings.
    LogCapture log;
    KeyBindings b = LoadKeyBindings(store);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "input.key.Pause"));
    EXPECT_EQ(b.ActionFor(*KeyFromName("Escape")), DesktopAction::Pause);
    EXPECT_EQ(b.ActionFor(*KeyFromName("Space")), DesktopAction::Jump);
    // Loading falls back to the defaults without writing them over the bad entries.
    EXPECT_EQ(store.GetString("input.key.Pause"), "[\"Nope\"]");
    EXPECT_EQ(store.GetInt("input.key.Jump"), 3);
}

} // namespace
