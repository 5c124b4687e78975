#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Sprite;
}

namespace Pups {
using PuppySprite = std::shared_ptr<const Engine::Sprite>;
using PuppySpriteSequence = std::vector<PuppySprite>;

/// The twelve sprite sequences the animator plays for one part of a puppy.
struct CharacterAnimState {
    PuppySpriteSequence Stand, Evil, Jump, Fall, Rage, Wall, Sad, DeathByJump, DeathByTrap, Run, Attack, Reloading;
};

/// One puppy of the character database. Sprites are filled by content code
/// that loads the art; everything else is known here.
struct DatabaseCharacterInfo {
    std::int32_t ServerIndex = 0;
    bool IsPlayable = false;
    bool IsStarter = false;
    PuppySprite Preview;
    PuppySprite Icon;
    PuppySprite Skull;
    std::string Name;
    std::string Description;
    /// Red apples.
    std::int32_t UnlockPrice = 200;
    CharacterAnimState HeadSprites;
    CharacterAnimState BodySprites;
};
} // namespace Pups
