#pragma once

#include <cstdint>
#include <string>

#include "gameplay/GameplayLinks.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Time.h"

namespace Engine {
class Image;
class PixelText;
} // namespace Engine

namespace Pups {
/// Shows the puppy just freed from a cage over the game, which stands still
/// until the player closes it.
class UnlockedPupScreenController : public Engine::Component, public IUnlockedPupScreen {
public:
    Engine::Handle<Engine::PixelText> UnlockedText, PuppyName, PuppyDescription;
    Engine::Handle<Engine::Image> PuppyImage;
    std::int32_t PuppyId = 0;
    /// "{name}" becomes the puppy's name.
    std::string UnlockedTextTemplate = "You freed {name}!";

    void OpenFor(std::int32_t puppyServerIndex) override;
    /// The close control.
    void Close();

    /// The template with every "{name}" replaced.
    static std::string FillTemplate(const std::string& text, const std::string& name);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowPuppy();

    Engine::PauseHold pause;
};

/// Lets the run find the scene's freed-puppy screen while it is hidden.
class UnlockedPupScreenLink : public Engine::Component, public IUnlockedPupScreen {
public:
    Engine::Handle<UnlockedPupScreenController> Screen;
    void OpenFor(std::int32_t puppyServerIndex) override {
        if (UnlockedPupScreenController* s = Screen.Get()) s->OpenFor(puppyServerIndex);
    }
};
} // namespace Pups
