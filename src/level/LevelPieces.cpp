/*
 * Runs the level pieces that react to an actor touching them: the two logs, the teleporter pair
 * and the final doors. The entry log asks the level handler for the start room with the arrival
 * log's name as portal; after the room switch the handler's message reaches that log, which holds
 * the player until its animation ends. Teleporters move an actor within the room and use a
 * cooldown to stop it from bouncing back. The doors check the key and report the win to the
 * session.
 */
#include "level/LevelPieces.h"

#include "gameplay/LocalBunnyPlayer.h"
#include "level/LevelHandler.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"

namespace Pups {
GameBunny* ActorOf(Engine::Collider& other) { return other.Object().GetComponentInParent<GameBunny>(); }

// ActorOf climbs to the parents, but here the tag and the component must both be on the collider's
// own object.
LocalBunnyPlayer* LocalPlayerOf(Engine::Collider& other) {
    if (!other.Object().CompareTag("Player")) return nullptr;
    return other.Object().GetComponent<LocalBunnyPlayer>();
}

namespace {
void PlayIfSet(Engine::AudioSource* source) {
    if (source) source->Play();
}

// ArrivalTask undoes both settings when its loop ends.
void HoldStill(LocalBunnyPlayer& player) {
    player.DisableMove = true;
    if (player.CharacterController) player.CharacterController->SetDetectCollisions(false);
}
} // namespace

void TroncoTeletrasportoEntrata::OnTriggerEnter(Engine::Collider& other) {
    LocalBunnyPlayer* player = dynamic_cast<LocalBunnyPlayer*>(ActorOf(other));
    if (!player) return;
    PlayIfSet(AudioLevelObject);
    ILevelSession* session = Engine::FindObjectOfType<ILevelSession>();
    LevelHandler* handler = session ? session->SessionLevelHandler() : nullptr;
    if (!handler) return;
    Engine::GameObject* start = handler->StartRoom.Get();
    handler->GotoRoom(start ? start->Name() : std::string(), AnimTypeEnum::FromBottom, ARRIVAL_NAME);
}

const Engine::MessageTable& TroncoTeletrasportoUscita::Messages() {
    static const auto table = Engine::MessageTable::Of<TroncoTeletrasportoUscita>({
        {"OnPlayerWarpTo", &TroncoTeletrasportoUscita::OnPlayerWarpTo},
        {"FinishAnimation", &TroncoTeletrasportoUscita::FinishAnimation},
    });
    return table;
}

// Attivato ignores further arrivals while one is being held. It must be true before the coroutine
// starts, since the task's loop runs only while it is.
void TroncoTeletrasportoUscita::OnPlayerWarpTo(Engine::GameObject* playerObject) {
    if (Attivato || !playerObject) return;
    auto* player = playerObject->GetComponent<LocalBunnyPlayer>();
    if (!player) return;
    HoldStill(*player);
    Attivato = true;
    if (Animator) Animator->SetTrigger("Attivato");
    StartCoroutine(ArrivalTask(player));
}

// The player may be destroyed between frames, so the handle is resolved again at each use.
Engine::Task TroncoTeletrasportoUscita::ArrivalTask(Engine::Handle<LocalBunnyPlayer> handle) {
    // If a new arrival comes before the running loop has seen Attivato go false, that loop simply
    // carries on, and a second one must not start beside it.
    if (isAnimating) co_return;
    PlayIfSet(AudioLevelObject);
    isAnimating = true;
    if (LocalBunnyPlayer* player = handle.Get()) HoldStill(*player);
    // Pins the player to the anchor every frame until FinishAnimation clears Attivato.
    while (Attivato) {
        if (LocalBunnyPlayer* player = handle.Get()) {
            player->ClearMovement(true);
            if (Engine::GameObject* anchor = AnimAnchor.Get())
                player->GetTransform().SetPosition(anchor->transform.Position());
        }
        co_await Engine::EndOfFrame();
    }
    if (LocalBunnyPlayer* player = handle.Get()) {
        player->DisableMove = false;
        if (player->CharacterController) player->CharacterController->SetDetectCollisions(true);
    }
    isAnimating = false;
}

void Teleportal::Awake() { Animators = Object().GetComponentsInChildren<Engine::Animator>(true); }

// One actor still cooling down closes this end to everybody. The exact comparison with 0 works
// because Update sets finished cooldowns to exactly 0.
bool Teleportal::Working() const {
    float sum = 0;
    for (const auto& entry : marked) sum += entry.second;
    return sum == 0 && Opened;
}

// The cooldown is renewed even when the answer is false, so repeated attempts keep extending it.
bool Teleportal::Mark(Engine::GameObject* actor) {
    for (auto& entry : marked)
        if (entry.first.Get() == actor) {
            const float previous = entry.second;
            entry.second = Cooldown;
            return previous <= 0;
        }
    marked.emplace_back(actor, Cooldown);
    return true;
}

void Teleportal::Update() {
    const bool working = Working();
    for (Engine::Animator* a : Animators) a->SetBool("Opened", working);
    const float dt = Engine::Time::DeltaTime();
    for (auto& entry : marked) entry.second = entry.second - dt > 0 ? entry.second - dt : 0;
}

void Teleportal::OnTriggerEnter(Engine::Collider& other) {
    GameBunny* actor = ActorOf(other);
    if (!actor || !Working()) return;
    Teleportal* a = PointA.Get();
    Teleportal* b = PointB.Get();
    if (!a || !b) return;
    const Engine::Vector3 at = actor->GetTransform().Position();
    const Engine::Vector3 pa = a->GetTransform().Position();
    const Engine::Vector3 pb = b->GetTransform().Position();
    // The farther end is the target: an actor 1 unit from A and 9 from B goes to B. A tie goes to
    // B.
    Teleportal* target = Engine::Vector3::Distance(at, pa) > Engine::Vector3::Distance(at, pb) ? a : b;
    // The mark is kept on PointA whichever end was touched. When both ends share that PointA, the
    // arrival at the far end finds the cooldown still running and does not jump back.
    if (!a->Mark(&actor->Object())) return;
    for (Engine::Animator* anim : Animators) anim->SetTrigger("Activated");
    const Engine::Vector3 to = target->GetTransform().Position();
    actor->WarpTo({to.x, to.y + 3, at.z});
}

void PortaFinale::OnTriggerEnter(Engine::Collider& other) {
    // Without this return, a later touch by a player lacking the key would close the door again.
    if (Aperta) return;
    if (LocalBunnyPlayer* player = LocalPlayerOf(other)) Aperta = player->HasDoorKey;
}

void PortaFinale::Update() {
    if (Animator) Animator->SetBool("Aperta", Aperta);
}

void PortaFinaleEsterno::OnTriggerEnter(Engine::Collider& other) {
    LocalBunnyPlayer* player = dynamic_cast<LocalBunnyPlayer*>(ActorOf(other));
    if (!player) return;
    if (ILevelSession* session = Engine::FindObjectOfType<ILevelSession>()) session->PlayerHasWon(player);
}
} // namespace Pups
