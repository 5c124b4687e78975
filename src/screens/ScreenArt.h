#pragma once

#include <string>

#include "platform/art/Color.h"
#include "platform/picture/Sprite.h"
#include "platform/picture/UiFactory.h"

namespace Engine {
class Button;
class PixelText;
} // namespace Engine

namespace Pups::ScreenArt {
/// The menus' painted pieces, made once on first use.
struct Sprites {
    Engine::SpritePtr Panel, Button, ButtonGreen, FocusFrame, RedApple, GoldenApple, Clock, BarFrame, BarFill, Star,
        Skull;
};
const Sprites& Get();

const Engine::Color TEXT = Engine::Color::FromHex("#f3ecff");
const Engine::Color DIM_TEXT = Engine::Color::FromHex("#b9a8e0");
const Engine::Color GOLD = Engine::Color::FromHex("#ffd34a");
const Engine::Color RED = Engine::Color::FromHex("#ff5a6a");
const Engine::Color BACKDROP = Engine::Color::FromHex("#1a1526");

/// A label in the game's pixel font.
Engine::PixelText* Label(Engine::GameObject& parent, std::string name, const Engine::Ui::Placement& at,
                         std::string text, float size, const Engine::Color& tint,
                         Engine::TextAlign align = Engine::TextAlign::Center);
/// A painted button with a pixel-font label "Label".
Engine::Button* MenuButton(Engine::GameObject& parent, std::string name, const Engine::Ui::Placement& at,
                           std::string text, bool primary);
/// The focus frame a MenuNavigation puts under its focused button (hidden).
Engine::GameObject* FocusHighlight(Engine::GameObject& parent);
} // namespace Pups::ScreenArt
