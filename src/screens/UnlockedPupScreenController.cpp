/*
 * Presents a freed puppy while holding the game paused. OpenFor stores the index and activates the
 * object; OnEnable then takes the pause, registers with the window stack and fills the widgets
 * through ShowPuppy. Closing deactivates the object, and OnDisable gives back both the pause and
 * the stack entry.
 */
#include "screens/UnlockedPupScreenController.h"

#include <stdexcept>

#include "game/GameManager.h"
#include "online/VandrelFirebase.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/picture/Image.h"
#include "platform/picture/PixelText.h"
#include "platform/picture/WindowStack.h"

namespace Pups {

std::string UnlockedPupScreenController::FillTemplate(const std::string& text, const std::string& name) {
    static const std::string placeholder = "{name}";
    std::string out;
    std::size_t from = 0;
    // Searches the template and not the output, so a name that itself contains "{name}" is not
    // expanded again. With "You freed {name}!" the match is at 10, the first ten characters and
    // the name are appended, and the search goes on from 16, leaving "!" for the last append.
    for (std::size_t at; (at = text.find(placeholder, from)) != std::string::npos; from = at + placeholder.size())
        out.append(text, from, at - from).append(name);
    return out.append(text, from);
}

void UnlockedPupScreenController::OpenFor(std::int32_t puppyServerIndex) {
    // Set before activation, because OnEnable reads it through ShowPuppy.
    PuppyId = puppyServerIndex;
    if (Object().ActiveSelf())
        ShowPuppy(); // already open: shows the newer puppy
    else
        Object().SetActive(true);
}

void UnlockedPupScreenController::Close() { Object().SetActive(false); }

void UnlockedPupScreenController::OnEnable() {
    if (VandrelFirebase* analytics = VandrelFirebase::Instance())
        analytics->SetCurrentScreenFromController("UnlockedPupScreenController");
    pause.Hold();
    // The callback holds a handle instead of `this`, so calling it after the screen is gone does
    // nothing.
    Engine::WindowStack::Opened(*this, [handle = Engine::Handle<UnlockedPupScreenController>(this)] {
        if (UnlockedPupScreenController* screen = handle.Get()) screen->Close();
    });
    ShowPuppy();
}

void UnlockedPupScreenController::OnDisable() {
    pause.Release();
    Engine::WindowStack::Closed(*this);
}

void UnlockedPupScreenController::ShowPuppy() {
    const GameManager* manager = GameManager::Singleton;
    if (!manager || !manager->CharactersRoster) {
        Engine::Log::Warning("Freed puppy " + std::to_string(PuppyId) + " shown without a character database");
        return;
    }
    const DatabaseCharacterInfo* character = nullptr;
    try {
        character = &manager->CharactersRoster->Get(PuppyId);
    } catch (const std::out_of_range&) {
        return; // logged by the database
    }
    if (Engine::PixelText* t = UnlockedText.Get()) t->SetText(FillTemplate(UnlockedTextTemplate, character->Name));
    if (Engine::PixelText* t = PuppyName.Get()) t->SetText(character->Name);
    if (Engine::PixelText* t = PuppyDescription.Get()) t->SetText(character->Description);
    Engine::Log::Message(character->Name);
    Engine::Log::Message(character->Description);
    if (Engine::Image* image = PuppyImage.Get()) image->Sprite = character->Preview;
}

} // namespace Pups
