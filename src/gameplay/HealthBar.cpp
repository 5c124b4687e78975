/*
 * Draws a player's health as a row of heart icons. HealthBar compares the linked player's values
 * with the last drawn ones each Update and redraws on a difference; every HealthIcon then settles
 * its own picture, either at once or through its animation.
 */
#include "gameplay/HealthBar.h"

#include "gameplay/GameBasePlayer.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/picture/Image.h"

namespace Pups {
// The table makes UpdateImageCallback reachable by name, which is how the bop animation can call
// it.
const Engine::MessageTable& HealthIcon::Messages() {
    static const auto table =
        Engine::MessageTable::Of<HealthIcon>({{"UpdateImageCallback", &HealthIcon::UpdateImageCallback}});
    return table;
}

void HealthIcon::Awake() {
    if (!Animator) Animator = GetComponent<Engine::Animator>();
    if (!Image) Image = GetComponent<Engine::Image>();
}

void HealthIcon::SetFilledState(bool Filled) {
    if (Filled == IsFilled) return;
    // The state changes now, while the picture may follow later, so a repeated call during the bop
    // does not trigger it again.
    IsFilled = Filled;
    if (Animator && Animator->Controller())
        Animator->SetTrigger("Bop");
    else
        UpdateImageCallback(); // nothing will call back: swap the picture now
}

void HealthIcon::ShowFilledState(bool Filled) {
    IsFilled = Filled;
    UpdateImageCallback();
}

void HealthIcon::UpdateImageCallback() {
    if (Image) Image->Sprite = IsFilled ? FilledHearth : EmptyHearth;
}

void HealthBar::CollectHearts() {
    // Start and SetPlayer may come in either order. Collecting once keeps a late Start from hiding
    // hearts that SetPlayer has already shown.
    if (collected) return;
    collected = true;
    Hearts.clear();
    for (auto* icon : Object().GetComponentsInChildren<HealthIcon>(true)) {
        Hearts.push_back(icon);
        icon->Object().SetActive(false);
    }
}

void HealthBar::Start() { CollectHearts(); }

void HealthBar::SetPlayer(GameBasePlayer* player) {
    CollectHearts();
    LinkedPlayer = player;
    // A new link shows its hearts at once, in their final picture.
    Redraw(false);
}

void HealthBar::Update() {
    auto* player = LinkedPlayer.Get();
    if (!player) return;
    if (player->Health != lastHealth || player->MaxHealth != lastMaxHealth) Redraw();
}

void HealthBar::Redraw(bool animated) {
    auto* player = LinkedPlayer.Get();
    if (!player) return;
    lastHealth = player->Health;
    lastMaxHealth = player->MaxHealth;
    for (std::size_t i = 0; i < Hearts.size(); ++i) {
        auto* icon = Hearts[i].Get();
        if (!icon) continue;
        // With five icons, MaxHealth 3 and Health 2, icons 0 and 1 are filled, 2 is empty, and 3
        // and 4 are hidden.
        const bool shown = static_cast<std::int32_t>(i) < player->MaxHealth;
        icon->Object().SetActive(shown);
        if (!shown) continue;
        const bool filled = static_cast<std::int32_t>(i) < player->Health;
        if (animated)
            icon->SetFilledState(filled);
        else
            icon->ShowFilledState(filled);
    }
}
} // namespace Pups
