#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/picture/Sprite.h"

namespace Engine {
class Animator;
class Image;
} // namespace Engine

namespace Pups {
class GameBasePlayer;

/// One heart of the health display.
class HealthIcon : public Engine::Component {
public:
    Engine::SpritePtr FilledHearth;
    Engine::SpritePtr EmptyHearth;
    Engine::Animator* Animator = nullptr;
    bool IsFilled = false;
    Engine::Image* Image = nullptr;

    static const Engine::MessageTable& Messages();

    /// Only a change bops the heart; the animation then swaps the picture.
    void SetFilledState(bool Filled);
    /// Takes the state and its picture at once, without the bop.
    void ShowFilledState(bool Filled);
    void UpdateImageCallback();

protected:
    void Awake() override;
};

/// A row of hearts that follows a player's health.
class HealthBar : public Engine::Component {
public:
    std::vector<Engine::Handle<HealthIcon>> Hearts;
    Engine::Handle<GameBasePlayer> LinkedPlayer;

    /// Links the bar and redraws it at once, without the bop.
    void SetPlayer(GameBasePlayer* player);
    /// Shows MaxHealth hearts, Health of them filled; changed hearts bop.
    void Redraw() { Redraw(true); }

protected:
    void Start() override;
    void Update() override;

private:
    void CollectHearts();
    void Redraw(bool animated);
    std::int32_t lastHealth = -1;
    std::int32_t lastMaxHealth = -1;
    bool collected = false;
};
} // namespace Pups
