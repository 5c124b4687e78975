#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/art/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace Engine {
class Image;
class PixelText;
} // namespace Engine

namespace Pups {
class CharactersDatabase;
class GameBunny;
using CharactersDatabasePtr = std::shared_ptr<const CharactersDatabase>;

/// One entry of a score table.
struct PlayerHighscore {
    std::string Name;
    std::int32_t Points = 0;
    /// Server index of the puppy played.
    std::int32_t Character = 0;
};

/// One row of a score table: position, puppy icon, name and points.
class BunnyHighscoreRowUI : public Engine::Component {
public:
    PlayerHighscore Character;
    Engine::Handle<Engine::Image> CharacterPreview;
    Engine::Handle<Engine::PixelText> CharacterName, CharacterPoints, PositionUI;
    std::int32_t Position = 0;
    /// The position's colour, by place (first, second...); the rest keep theirs.
    std::vector<Engine::Color> Colors;
    CharactersDatabasePtr CharactersDatabase;

    void Refresh();

protected:
    void Update() override { Refresh(); }

private:
    // The icon is looked up once per puppy, so an unknown one logs once.
    std::int32_t iconOf = -1;
    bool iconLooked = false;
};

/// A puppy in play with its points and place.
class BunnyStatsUI : public Engine::Component {
public:
    Engine::Handle<GameBunny> Character;
    Engine::Handle<Engine::Image> CharacterPreview;
    Engine::Handle<Engine::PixelText> CharacterName, CharacterPoint, CharacterPosition;
    CharactersDatabasePtr CharactersDatabase;

    void SetCharacter(GameBunny* character, std::int32_t points, std::int32_t position);
};
} // namespace Pups
