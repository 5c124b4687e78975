/*
 * Fills one score row and one puppy panel from plain values, writing only to labels and images
 * whose handles are set. A row calls Refresh on each Update, so changes to its fields show by
 * themselves; the stats panel changes only when SetCharacter is called.
 */
#include "screens/Highscores.h"

#include <stdexcept>

#include "game/CharactersDatabase.h"
#include "gameplay/BixAnimator.h"
#include "gameplay/GameBunny.h"
#include "platform/picture/Image.h"
#include "platform/picture/PixelText.h"

namespace Pups {

void BunnyHighscoreRowUI::Refresh() {
    if (Engine::PixelText* t = CharacterName.Get()) t->SetText(Character.Name);
    if (Engine::PixelText* t = CharacterPoints.Get()) t->SetText(std::to_string(Character.Points));
    if (Engine::PixelText* t = PositionUI.Get()) {
        t->SetText(std::to_string(Position));
        // Places count from 1 and colours from 0: place 1 takes Colors[0], and with three colours
        // place 4 keeps its tint.
        if (Position >= 1 && static_cast<std::size_t>(Position) <= Colors.size())
            t->Tint = Colors[static_cast<std::size_t>(Position - 1)];
    }
    Engine::Image* image = CharacterPreview.Get();
    if (image && CharactersDatabase && !(iconLooked && iconOf == Character.Character)) {
        // Marked before the lookup, so one that throws isn't tried again each frame; a different
        // Character index is.
        iconLooked = true;
        iconOf = Character.Character;
        try {
            image->Sprite = CharactersDatabase->Get(Character.Character).Icon;
        } catch (const std::out_of_range&) {
            // Logged by the database; the row keeps its icon.
        }
    }
}

void BunnyStatsUI::SetCharacter(GameBunny* character, std::int32_t points, std::int32_t position) {
    Character = character;
    if (Engine::PixelText* t = CharacterPosition.Get()) t->SetText(std::to_string(position));
    if (Engine::PixelText* t = CharacterPoint.Get()) t->SetText(std::to_string(points));
    // With no character, place and points are already written, while the old name and picture
    // stay.
    if (!character) return;
    if (Engine::PixelText* t = CharacterName.Get()) t->SetText(character->PlayerName);
    if (Engine::Image* image = CharacterPreview.Get())
        if (character->BixAnimator && character->BixAnimator->Head) image->Sprite = character->BixAnimator->Head->Icon;
}

} // namespace Pups
