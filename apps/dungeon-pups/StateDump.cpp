#include "StateDump.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <variant>

#include "game/BixGameSession.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "level/KorvanDungeonGenerator.h"
#include "level/LevelHandler.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/CharacterController.h"
#include "platform/store/SettingsStore.h"

namespace Pups {
namespace {
using Json = nlohmann::ordered_json;

Json StoredKeys() {
    Json out = Json::object();
    for (const auto& [key, value] : Engine::SettingsStore::Shared().Entries())
        std::visit([&out, &key](const auto& v) { out[key] = v; }, value);
    return out;
}

// The room the player is in. The handler's active room changes when a
// move is asked for, a few frames before the player is moved, so it
// only stands in while the player is in no room yet (the level's start).
std::string RoomName(const LocalBunnyPlayer* player) {
    auto* handler = Engine::FindObjectOfType<LevelHandler>();
    if (player && handler)
        for (const Engine::GameObject* o = player->Object().Parent(); o; o = o->Parent())
            for (const auto& room : handler->Rooms)
                if (room.Get() == o) return o->Name();
    if (handler)
        if (Engine::GameObject* room = handler->ActiveRoom.Get()) return room->Name();
    if (player && player->Object().Parent()) return player->Object().Parent()->Name();
    return {};
}
} // namespace

std::string DumpState(int frame, std::uint32_t runSeed) {
    Json state;
    state["frame"] = frame;
    state["scene"] = Engine::SceneManager::GetActiveScene().Name();
    // The generated dungeon's seed as --seed takes it (unsigned); a stored
    // dungeon has none, so the run's own seed stands for it.
    auto* front = Engine::FindObjectOfType<KorvanDungeonGenerator>();
    const bool generated = front && !front->LoadFromAsset;
    state["seed"] = generated ? static_cast<std::uint32_t>(front->LastSeed) : runSeed;

    auto* session = Engine::FindObjectOfType<BixGameSession>();
    LocalBunnyPlayer* player = session ? session->CurrentPlayer.Get() : nullptr;
    const std::string room = RoomName(player);
    Json roomJson;
    roomJson["name"] = room.empty() ? Json(nullptr) : Json(room);
    if (room.rfind("Room", 0) == 0)
        roomJson["id"] = std::atoi(room.c_str() + 4);
    else
        roomJson["id"] = nullptr;
    state["room"] = roomJson;

    if (player) {
        const Engine::Vector3 p = player->GetTransform().Position();
        Json pj;
        pj["x"] = p.x;
        pj["y"] = p.y;
        pj["hp"] = player->Health;
        pj["state"] = ToString(player->CurrentPlayerState);
        // Standing on something, as the controller saw it in its last move
        // (the bunny's own flag is its slope test, which outlives a jump).
        pj["grounded"] = player->CharacterController && player->CharacterController->IsGrounded();
        pj["apples"] = player->Apple;
        pj["golden_apples"] = player->GoldenApple;
        pj["has_key"] = player->HasDoorKey;
        state["player"] = pj;
    } else {
        state["player"] = nullptr;
    }

    Json actors = Json::array();
    for (GameBunny* actor : Engine::SceneManager::GetActiveScene().FindObjectsOfType<GameBunny>()) {
        if (actor == player) continue;
        const Engine::Vector3 p = actor->GetTransform().Position();
        actors.push_back({{"kind", actor->Object().Name()}, {"x", p.x}, {"y", p.y}, {"hp", actor->Health}});
    }
    state["actors"] = actors;
    state["store"] = StoredKeys();
    return state.dump(2) + "\n";
}

bool WriteStateDump(const std::filesystem::path& path, int frame, std::uint32_t runSeed, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "cannot write " + path.string();
        return false;
    }
    file << DumpState(frame, runSeed);
    file.close();
    if (!file) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}
} // namespace Pups
