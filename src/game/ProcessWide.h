#pragma once

#include <memory>

#include "online/VandrelAuth.h"

namespace Engine {
class Scene;
class SettingsStore;
} // namespace Engine

namespace Pups {
class CharactersDatabase;

/// What the components every scene needs first are made with. The game
/// binary keeps the defaults; tests point them at stores and clients of
/// their own before the first scene loads.
struct ProcessWideOptions {
    /// The roster of the game manager; the illustrated one when null.
    std::shared_ptr<const CharactersDatabase> Roster;
    /// The profile's store; the shared one when null.
    Engine::SettingsStore* Store = nullptr;
    /// The sign-in's options; its Services default to the desktop account
    /// (on Store).
    VandrelAuth::Options Auth;

    static ProcessWideOptions& Next();
};

/// Makes the game manager and the sign-in component when the process has
/// none yet; both then live for the rest of the process. Runs before the
/// objects of every scene (see InstallProcessWideStep).
void EnsureProcessWideComponents(Engine::Scene& scene);

/// Runs EnsureProcessWideComponents before every scene of the running
/// runtime is built.
void InstallProcessWideStep();
} // namespace Pups
