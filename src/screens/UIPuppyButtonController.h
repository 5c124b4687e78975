#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace Engine {
class GameObject;
class Image;
class PixelText;
} // namespace Engine

namespace Pups {
class GameManager;
class IPuppyInformation;
class UIBarController;

/// One puppy's button: its picture, name, description, level and experience bar.
class UIPuppyButtonController : public Engine::Component {
public:
    Engine::Handle<UIBarController> BarExp;
    Engine::Handle<Engine::PixelText> LabelName, LabelDescr, LevelText;
    Engine::Handle<Engine::Image> PuppyImage;
    Engine::Handle<Engine::GameObject> SelectedCursorTransform;

    /// The puppy shown, or null: a puppy of the profile's roster, so it lives
    /// as long as the game manager that holds it.
    const IPuppyInformation* Puppy() const;
    void SetPuppy(const IPuppyInformation* puppy);

    void SetSelected(bool value);
    /// Paints the puppy's picture opaque black (a puppy not owned yet).
    void Obscured();

    /// What every frame shows, now.
    void Refresh();

protected:
    void Awake() override;
    void Update() override { Refresh(); }

private:
    void ShowPreview();

    const IPuppyInformation* puppy = nullptr;
    Engine::Handle<GameManager> owner;
    std::int32_t previewOf = -1;
};
} // namespace Pups
