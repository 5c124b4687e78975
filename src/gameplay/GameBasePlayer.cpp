/*
 * Carries a hit from attacker to victim: ApplyDamage notifies the attacker, lets the overridable
 * OnHit refuse, changes Health and calls Killed at 0. FixedUpdate gives the step's order, with
 * decisions and movement before animation, so the pose reflects the new motion.
 */
#include "gameplay/GameBasePlayer.h"

namespace Pups {
AttackDefinition AttackDefinition::Physical(Engine::GameObject* Sender, std::int32_t Amount) {
    return {AttackDefinitionEnum::Physical, Sender, Amount};
}

AttackDefinition AttackDefinition::Weapon(Engine::GameObject* Sender, std::int32_t Amount) {
    return {AttackDefinitionEnum::Weapon, Sender, Amount};
}

const Engine::MessageTable& GameBasePlayer::Messages() {
    static const auto table = Engine::MessageTable::Of<GameBasePlayer>({});
    return table;
}

void GameBasePlayer::ApplyDamage(AttackDefinition Attack) {
    // Sent before OnHit is asked, so the attacker hears of refused hits too.
    if (Attack.Attacker) Attack.Attacker->SendMessage("OnMakeAttack", Attack);
    if (OnHit(Attack.Attacker, Attack.Amount) == 0) return;
    // The requested amount counts, not what OnHit answered: OnHit only
    // decides whether the hit lands.
    Health -= Attack.Amount;
    // Reached by cures: Health 2 of 3 with an Amount of -5 gives 7, cut back to 3.
    if (Health > MaxHealth) {
        Health = MaxHealth;
    } else if (Health <= 0) {
        Health = 0;
        Killed(Attack.Attacker);
    }
}

void GameBasePlayer::Killed(Engine::GameObject* Sender) {
    if (Sender) Sender->SendMessage("OnKillSomething", &Object());
}

std::int32_t GameBasePlayer::OnHit(Engine::GameObject*, std::int32_t Amount) { return Amount; }

void GameBasePlayer::UpdateLocalClient() { SendMessage("OnUpdateLocalClient"); }

void GameBasePlayer::FixedUpdate() {
    UpdateLocalClient();
    UpdateAnimation();
}
} // namespace Pups
