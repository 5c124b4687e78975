#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace Pups {
class SoundEmitter;

enum class AttackDefinitionEnum : std::int32_t {
    Physical = 0,
    Weapon = 1,
};

/// One hit (or, with a negative amount, one cure) handed to ApplyDamage.
struct AttackDefinition {
    AttackDefinitionEnum AttackType = AttackDefinitionEnum::Physical;
    Engine::GameObject* Attacker = nullptr;
    std::int32_t Amount = 1;

    static AttackDefinition Physical(Engine::GameObject* Sender, std::int32_t Amount);
    static AttackDefinition Weapon(Engine::GameObject* Sender, std::int32_t Amount);
};

/// Health and the damage protocol every living actor shares.
class GameBasePlayer : public Engine::Component {
public:
    SoundEmitter* AudioSFX = nullptr;
    std::string PlayerName;
    std::int32_t MaxHealth = 1;
    std::int32_t Health = 1;

    static const Engine::MessageTable& Messages();

    /// Tells the attacker, asks OnHit, then changes Health (capped at
    /// MaxHealth, floored at 0) and kills once it reaches 0.
    virtual void ApplyDamage(AttackDefinition Attack);
    /// Tells the killer about it.
    virtual void Killed(Engine::GameObject* Sender);
    /// How much of a hit is taken; 0 refuses it.
    virtual std::int32_t OnHit(Engine::GameObject* Sender, std::int32_t Amount);
    /// Lets the actor's own components decide this step ("OnUpdateLocalClient").
    virtual void UpdateLocalClient();
    virtual void UpdateAnimation() {}

protected:
    /// Every physics step: decide and move, then pick the pose.
    void FixedUpdate() override;
};
} // namespace Pups
