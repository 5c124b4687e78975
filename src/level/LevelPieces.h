#pragma once

#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Task.h"
#include "platform/physics/PhysicsListener.h"

namespace Engine {
class Animator;
class AudioSource;
} // namespace Engine

namespace Pups {
class GameBunny;
class LocalBunnyPlayer;

/// The return log: takes the player back to the start room's arrival log.
class TroncoTeletrasportoEntrata : public Engine::Component, public Engine::PhysicsListener {
public:
    static constexpr const char* ARRIVAL_NAME = "Tronco_Uscita";
    Engine::AudioSource* AudioLevelObject = nullptr;

    void OnTriggerEnter(Engine::Collider& other) override;
};

/// The arrival log: holds the arriving player at its anchor until its
/// animation ends (FinishAnimation).
class TroncoTeletrasportoUscita : public Engine::Component {
public:
    Engine::AudioSource* AudioLevelObject = nullptr;
    bool Attivato = false;
    Engine::Animator* Animator = nullptr;
    Engine::Handle<Engine::GameObject> AnimAnchor;
    bool isAnimating = false;

    static const Engine::MessageTable& Messages();

    void OnPlayerWarpTo(Engine::GameObject* player);
    void FinishAnimation() { Attivato = false; }

private:
    Engine::Task ArrivalTask(Engine::Handle<LocalBunnyPlayer> player);
};

/// One end of an in-room teleporter pair.
class Teleportal : public Engine::Component, public Engine::PhysicsListener {
public:
    Engine::Handle<Teleportal> PointA;
    Engine::Handle<Teleportal> PointB;
    bool Opened = true;
    float Cooldown = 1;
    std::vector<Engine::Animator*> Animators;
    std::vector<std::pair<Engine::Handle<Engine::GameObject>, float>> marked;

    /// No actor is cooling down here and it is open.
    bool Working() const;
    /// Starts (or renews) the actor's cooldown; true when it had none left.
    bool Mark(Engine::GameObject* actor);

    void OnTriggerEnter(Engine::Collider& other) override;

protected:
    void Awake() override;
    void Update() override;
};

/// The key-locked final door: opens for good once touched with the key.
class PortaFinale : public Engine::Component, public Engine::PhysicsListener {
public:
    Engine::Animator* Animator = nullptr;
    bool Aperta = false;

    void OnTriggerEnter(Engine::Collider& other) override;

protected:
    void Update() override;
};

/// The outer exit: reaching it wins the run.
class PortaFinaleEsterno : public Engine::Component, public Engine::PhysicsListener {
public:
    void OnTriggerEnter(Engine::Collider& other) override;
};

/// The actor a collider belongs to, or null.
GameBunny* ActorOf(Engine::Collider& other);
/// The local player a collider belongs to, when its object is tagged "Player".
LocalBunnyPlayer* LocalPlayerOf(Engine::Collider& other);
} // namespace Pups
