/*
 * Builds and takes down one complete run for a test: a settings file in a folder of its own, a
 * backend client whose queue it can count, the sign-in options, and a gameplay scene on a stored
 * dungeon. Each piece needs the ones before it, and the destructor takes the scene down first. The
 * process-wide pointers and options set here refer to this object's members, so two of these
 * objects must not be alive at once. The other helpers wait for play, end the run, or read what it
 * left behind.
 */
#include "RunWorld.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

#include "game/GamePlayScene.h"
#include "game/ProcessWide.h"
#include "gameplay/LocalBunnyPlayer.h"
#include "level/TransitionController.h"
#include "platform/core/Scene.h"

namespace Pups::Testing {
namespace {
// The process id keeps test processes apart and the counter keeps runs within one process apart; a
// leftover folder of the same name is emptied first.
std::filesystem::path FreshFolder() {
    static int counter = 0;
    auto folder = std::filesystem::temp_directory_path() /
                  ("pups-run-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
} // namespace

std::vector<std::uint8_t> SmallDungeon() {
    std::ifstream in(std::string(PUPS_SOURCE_DIR) + "/tests/level/data/seed9-small.dungeon", std::ios::binary);
    if (!in) throw std::runtime_error("no stored dungeon");
    return {std::istreambuf_iterator<char>(in), {}};
}

RunWorld::RunWorld(bool tutorialRoom, int storedTutorial) : folder(FreshFolder()) {
    store = std::make_unique<Engine::SettingsStore>(folder / "settings.db");
    // Zero leaves the key unwritten, as on a first start. The value has to be stored before the
    // scene is built.
    if (storedTutorial) store->SetIntNow("Tutorial", storedTutorial);
    VandrelApi::Settings settings = VandrelApi::DefaultSettings();
    // Nothing listens there, and the sign-in below never sends anyway.
    settings.BaseAddress = "http://127.0.0.1:9/api/";
    settings.Store = store.get();
    api = std::make_unique<VandrelApi>(settings);
    VandrelApi::UseInstance(api.get());
    ProcessWideOptions& options = ProcessWideOptions::Next();
    options = {};
    options.Store = store.get();
    options.Auth.DeviceId = "run-test-device";
    options.Auth.Api = api.get();
    options.Auth.IsReachable = [] { return false; };

    world = std::make_unique<LevelWorld>(std::nullopt, SmallDungeon(), 8);
    // Dates move with the frames, so end times and the HUD's clock run as in play.
    world->runtime.StartClockAt(std::chrono::sys_days{std::chrono::year{2026} / 12 / 25} + std::chrono::hours(10));
    Engine::SceneManager::Register(BixGameSessionUI::HOME_SCENE,
                                   [](Engine::Scene& scene) { scene.CreateObject("HomeStandIn"); });
    if (tutorialRoom) {
        const auto dungeon = SmallDungeon();
        // The dungeon is handed over inside the builder, so a reload of the room gets it again.
        Engine::SceneManager::Register("Tutorial_Room1", [dungeon](Engine::Scene& scene) {
            GamePlaySceneOptions::Next().Dungeon = dungeon;
            BuildGamePlayScene(scene);
            if (auto* session = scene.FindObjectOfType<BixGameSession>()) session->IsTutorial = true;
        });
        Engine::SceneManager::LoadScene("Tutorial_Room1");
        world->probe = world->Dungeon()->AddComponent<ReadyProbe>();
    }
}

RunWorld::~RunWorld() {
    BixGameSessionUI::AfterRecordStep = nullptr;
    // The scene's objects go while the client and store still exist, and the client goes before
    // the store because its settings hold a raw pointer to it.
    world.reset();
    VandrelApi::UseInstance(nullptr);
    ProcessWideOptions::Next() = {};
    api.reset();
    store.reset();
    std::filesystem::remove_all(folder);
}

bool RunWorld::UntilPlaying() {
    // A time scale of 1 also rules out a pause still being held. The wait gives up after 20000
    // frames.
    return world->Until(
        [this] {
            const BixGameSession* session = world->Session();
            const auto* curtain = Engine::FindObjectOfType<TransitionController>();
            return session && session->State == BixGameSession::StateEnum::Playing && world->Player() && curtain &&
                   !curtain->IsRunning && Engine::Time::TimeScale() == 1;
        },
        20000);
}

BixGameSessionUI* RunWorld::Ui() const { return Engine::FindObjectOfType<BixGameSessionUI>(); }

bool RunWorld::HomeLoaded() const {
    return Engine::SceneManager::GetActiveScene().Name() == BixGameSessionUI::HOME_SCENE;
}

void RunWorld::Kill(LocalBunnyPlayer& player) const {
    player.Health = 0;
    player.Killed(nullptr);
}

std::vector<std::string> RunWorld::Screens() const {
    std::vector<std::string> names;
    for (Engine::Scene* scene : Engine::SceneManager::LoadedScenes())
        for (Engine::GameObject* o : scene->FindAllWithTag("Screen")) names.push_back(o->Name());
    return names;
}

std::unique_ptr<Engine::SettingsStore> RunWorld::Reread() const {
    return std::make_unique<Engine::SettingsStore>(folder / "settings.db");
}

int RunWorld::QueuedResults() const {
    int n = 0;
    // The quotes are part of the search, so only a body with RESULT as a whole quoted string adds
    // one; an action without a body adds zero.
    for (const auto& action : api->PendingActions())
        n += action.Data && action.Data->find("\"RESULT\"") != std::string::npos;
    return n;
}

int RunWorld::QueuedUnlocks() const {
    int n = 0;
    for (const auto& action : api->PendingActions()) n += action.URL && action.URL->ends_with("/unlock");
    return n;
}
} // namespace Pups::Testing
