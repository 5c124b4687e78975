/*
 * Writes a number into the label and triggers the "Bop" animation when the text changes, either
 * directly or through OnEnable when the counter is switched on.
 */
#include "gameplay/GameBarCounter.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/picture/PixelText.h"

namespace Pups {
void GameBarCounter::OnEnable() { Bop(); }

void GameBarCounter::Bop() {
    if (Engine::Animator* animator = Animator.Get(); animator && animator->Controller()) animator->SetTrigger("Bop");
}

std::string GameBarCounter::Shown() const {
    const Engine::PixelText* text = TextCounter.Get();
    return text ? text->GetText() : std::string();
}

void GameBarCounter::SetValue(std::int32_t Value) {
    Engine::PixelText* text = TextCounter.Get();
    const std::string wanted = std::to_string(Value);
    // Comparing text rather than numbers means an equal value neither rewrites nor bops.
    if (!text || text->GetText() == wanted) return;
    text->SetText(wanted);
    // The branches are exclusive so that one change does not bop twice.
    if (Value > 0 && !Object().ActiveSelf())
        Object().SetActive(true); // becoming active bops it
    else
        Bop();
}
} // namespace Pups
