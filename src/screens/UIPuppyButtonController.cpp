/*
 * Shows one puppy's picture, texts and experience on a button, read again from the puppy on each
 * frame. SetPuppy keeps the plain pointer together with a handle to the game manager, and Puppy()
 * gives the pointer out while that handle still resolves. Refresh works from Puppy() and leaves
 * the picture to ShowPreview, which looks a sprite up once per puppy.
 */
#include "screens/UIPuppyButtonController.h"

#include <stdexcept>

#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/picture/Image.h"
#include "platform/picture/PixelText.h"
#include "screens/UIBarController.h"

namespace Pups {

const IPuppyInformation* UIPuppyButtonController::Puppy() const { return owner.Get() ? puppy : nullptr; }

void UIPuppyButtonController::SetPuppy(const IPuppyInformation* value) {
    puppy = value;
    owner = value ? GameManager::Singleton : nullptr;
    // Forgets the last preview, so the next Refresh looks the picture up again.
    previewOf = -1;
}

void UIPuppyButtonController::Awake() {
    if (const IPuppyInformation* p = Puppy(); p && p->ServerIndex() > 0) ShowPreview();
}

void UIPuppyButtonController::SetSelected(bool value) {
    if (Engine::GameObject* cursor = SelectedCursorTransform.Get()) cursor->SetActive(value);
}

void UIPuppyButtonController::Obscured() {
    if (Engine::Image* image = PuppyImage.Get()) image->Tint = Engine::Color::Black();
}

void UIPuppyButtonController::ShowPreview() {
    const IPuppyInformation* p = Puppy();
    Engine::Image* image = PuppyImage.Get();
    GameManager* manager = owner.Get();
    if (!p || !image || !manager || !manager->CharactersRoster || previewOf == p->ServerIndex()) return;
    // Noted before the lookup, so an index the roster lacks is tried once and not on each frame.
    previewOf = p->ServerIndex();
    try {
        image->Sprite = manager->CharactersRoster->Get(p->ServerIndex()).Preview;
    } catch (const std::out_of_range&) {
        // Logged by the database; the picture stays as it was.
    }
}

void UIPuppyButtonController::Refresh() {
    const IPuppyInformation* p = Puppy();
    if (p) ShowPreview();
    static const std::string none;
    if (Engine::PixelText* name = LabelName.Get()) name->SetText(p ? p->PuppyName() : none);
    if (Engine::PixelText* descr = LabelDescr.Get()) descr->SetText(p ? p->PuppyDescription() : none);
    if (UIBarController* bar = BarExp.Get()) {
        if (p) bar->Set(p->Exp(), 0);
        // Takes the level the bar shows, so the number keeps step with an animated bar.
        if (Engine::PixelText* level = LevelText.Get()) level->SetText(std::to_string(bar->CurrentStep()));
    }
}

} // namespace Pups
