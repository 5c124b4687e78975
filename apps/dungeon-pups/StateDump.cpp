/*
 * Takes a JSON snapshot of the running game and writes it to a file. DumpState finds the session,
 * generator and minimap in the scene, reads the player from the session and lets the helpers shape
 * each part; WriteStateDump puts the text on disk. A missing object is written as null and its key
 * is kept, so the top-level keys are the same in each dump. They appear in the order they are
 * assigned, because ordered_json keeps insertion order. ShownScreens and SessionStateName also
 * serve callers that need just that one answer.
 */
#include "StateDump.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <typeinfo>
#include <variant>

#include "game/BixGameSession.h"
#include "game/BixGameSessionUI.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "level/KorvanDungeonGenerator.h"
#include "level/KorvanMinimapRenderer.h"
#include "level/LevelHandler.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/CharacterController.h"
#include "platform/store/SettingsStore.h"

namespace Pups {
namespace {
using Json = nlohmann::ordered_json;

Json StoredKeys() {
    Json out = Json::object();
    // The visit passes each value on in the type it is held in, so an integer setting becomes a
    // JSON number and a text one a string, even when the text is "42".
    for (const auto& [key, value] : Engine::SettingsStore::Shared().Entries())
        std::visit([&out, &key](const auto& v) { out[key] = v; }, value);
    return out;
}

// The room the player is in. The handler's active room changes when a
// move is asked for, a few frames before the player is moved, so it
// only stands in while the player is in no room yet (the level's start).
std::string RoomName(const LocalBunnyPlayer* player) {
    auto* handler = Engine::FindObjectOfType<LevelHandler>();
    // Climbs from the player through all its ancestors, since it may sit several levels below the
    // room, and stops at the first one listed in the handler's Rooms. Objects are compared by
    // address, not by name.
    if (player && handler)
        for (const Engine::GameObject* o = player->Object().Parent(); o; o = o->Parent())
            for (const auto& room : handler->Rooms)
                if (room.Get() == o) return o->Name();
    if (handler)
        if (Engine::GameObject* room = handler->ActiveRoom.Get()) return room->Name();
    // Last resort when no room came from the handler: the name of the player's direct parent,
    // whatever that object is. The empty string below means no room, which DumpState writes as
    // null.
    if (player && player->Object().Parent()) return player->Object().Parent()->Name();
    return {};
}
// The class of a component as the code names it, without the namespace.
std::string ClassOf(const Engine::Component& component) {
    // Through a reference to a polymorphic class typeid gives the object's actual class, not
    // Component. The name is in the compiler's encoded form and is made readable below.
    const char* mangled = typeid(component).name();
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so it has to go back through std::free, not
    // delete. On failure it returns null and the encoded name is used instead.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      &std::free);
    std::string name = status == 0 && plain ? plain.get() : mangled;
    // Cuts up to the last "::", so "Pups::LocalBunnyPlayer" becomes "LocalBunnyPlayer".
    if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

// These are the same spellings that ParseInputText accepts after "wait state", so a renamed or
// added state has to be changed in both places. The empty string is left for a value outside the
// enumeration.
const char* StateName(BixGameSession::StateEnum state) {
    switch (state) {
    case BixGameSession::StateEnum::Waiting: return "Waiting";
    case BixGameSession::StateEnum::Playing: return "Playing";
    case BixGameSession::StateEnum::Finish: return "Finish";
    }
    return "";
}

Json SessionJson(const BixGameSession* session) {
    // Converts to a JSON null, so a scene without a session still gets its "session" entry.
    if (!session) return nullptr;
    Json out;
    out["state"] = StateName(session->State);
    out["has_won"] = session->HasWon;
    out["is_tutorial"] = session->IsTutorial;
    out["real_gameplay_time"] = session->RealGameplayTime;
    // The braces hold pairs that start with a string, which the JSON library turns into an object
    // and not an array. Without statistics the key is kept and set to null.
    if (const StatisticsRef* stats = session->GameStats.get())
        out["game_stats"] = {
            {"apple", stats->Apple}, {"golden_apple", stats->GoldenApple}, {"exp_iniziale", stats->ExpIniziale}};
    else
        out["game_stats"] = nullptr;
    if (const StatisticsRef* totals = session->GameTotalStats.get())
        out["total_stats"] = {{"apple", totals->Apple}, {"golden_apple", totals->GoldenApple}};
    else
        out["total_stats"] = nullptr;
    return out;
}
} // namespace

std::vector<std::string> ShownScreens() {
    std::vector<std::string> names;
    // The tag search alone is not enough: a screen counts as shown only if it and its parents are
    // active. Screens of the same name are listed once each.
    for (const Engine::GameObject* o : Engine::GameObject::FindGameObjectsWithTag("Screen"))
        if (o->ActiveInHierarchy()) names.push_back(o->Name());
    // Sorted, so that two runs list them alike.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> SessionStateName() {
    const auto* session = Engine::FindObjectOfType<BixGameSession>();
    // No session at all is reported as nullopt, so a caller can tell it from a session in some
    // state.
    if (!session) return std::nullopt;
    return StateName(session->State);
}

std::string DumpState(int frame, std::uint32_t runSeed) {
    Json state;
    state["frame"] = frame;
    state["scene"] = Engine::SceneManager::GetActiveScene().Name();
    // The generated dungeon's seed as --seed takes it (unsigned); a stored
    // dungeon has none, so the run's own seed stands for it.
    auto* front = Engine::FindObjectOfType<KorvanDungeonGenerator>();
    const bool generated = front && !front->LoadFromAsset;
    state["screens"] = ShownScreens();
    // The cast wraps a negative seed modulo 2^32, so -1 is written as 4294967295.
    state["seed"] = generated ? static_cast<std::uint32_t>(front->LastSeed) : runSeed;

    auto* session = Engine::FindObjectOfType<BixGameSession>();
    state["session"] = SessionJson(session);
    // The player is reached only through the session. Without one, or before it has a current
    // player, the pointer is null and the code below has to cope with that.
    LocalBunnyPlayer* player = session ? session->CurrentPlayer.Get() : nullptr;
    const std::string room = RoomName(player);
    Json roomJson;
    roomJson["name"] = room.empty() ? Json(nullptr) : Json(room);
    // "Room12" gives the id 12: the name must start with "Room", and atoi reads from the fifth
    // character up to the first non-digit. With no digits there the id is 0.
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
        pj["max_hp"] = player->MaxHealth;
        pj["dead"] = player->IsDead();
        pj["gained_exp"] = player->GainedExp;
        pj["start_exp"] = player->StartExp;
        pj["unlocked_puppies"] = player->UnlockedPuppies;
        // Both arms are wrapped in Json because the conditional operator needs one common type.
        // ClassOf gives the power-up's actual class, not the type of the pointer.
        pj["power_up"] = player->PowerUp ? Json(ClassOf(*player->PowerUp)) : Json(nullptr);
        pj["ammo"] = player->PowerUp ? Json(player->PowerUp->Ammo) : Json(nullptr);
        state["player"] = pj;
    } else {
        state["player"] = nullptr;
    }

    Json actors = Json::array();
    for (GameBunny* actor : Engine::SceneManager::GetActiveScene().FindObjectsOfType<GameBunny>()) {
        // The player has its own entry above. While `player` is null nothing is skipped here, so
        // each GameBunny found is listed as an actor.
        if (actor == player) continue;
        const Engine::Vector3 p = actor->GetTransform().Position();
        actors.push_back({{"kind", actor->Object().Name()}, {"x", p.x}, {"y", p.y}, {"hp", actor->Health}});
    }
    state["actors"] = actors;
    // The scene holds no pick-up objects yet: apples and keys stay tile objects.
    state["pickups"] = Json::array();
    if (const auto hud = BixGameSessionUI::HudSnapshot())
        state["hud"] = {{"time", hud->time},
                        {"apples", hud->apples},
                        {"golden_apples", hud->golden_apples},
                        {"key", hud->key},
                        {"hearts", hud->hearts}};
    else
        state["hud"] = nullptr;
    if (const auto* minimap = Engine::FindObjectOfType<KorvanMinimapRenderer>())
        state["minimap"] = {{"rooms", minimap->BuiltRoomCount()}, {"shown", minimap->RevealedRoomNames()}};
    else
        state["minimap"] = nullptr;
    state["time_scale"] = Engine::Time::TimeScale();
    state["store"] = StoredKeys();
    // Indented by two spaces, with a closing line break added because dump writes none.
    return state.dump(2) + "\n";
}

bool WriteStateDump(const std::filesystem::path& path, int frame, std::uint32_t runSeed, std::string& error) {
    // The file is opened before the snapshot is made, so a path that cannot be written fails
    // early. Opening already empties an existing file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "cannot write " + path.string();
        return false;
    }
    file << DumpState(frame, runSeed);
    // Writing is buffered, so a full disk may show only when the buffer is flushed. Closing here
    // brings that error into the stream state for the test below; the destructor would swallow it.
    file.close();
    if (!file) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}
} // namespace Pups
