/*
 * Checks when scenes load, activate and unload, and what becomes of the objects in them. The
 * fixture registers scenes whose builders each make one root with a Probe, so a load can be
 * followed through the hook names in the shared journal, which a test can empty just before the
 * step it looks at. A plain load made between frames takes effect at once; one asked for inside a
 * frame, and the asynchronous loads and unloads, need frames to carry them out. Loader makes such
 * requests from an update and from a coroutine.
 */
#include <gtest/gtest.h>

#include "Probe.h"

using namespace Engine;
using CoreTest::CoreFixture;
using CoreTest::Probe;
using Strings = std::vector<std::string>;

namespace {

/// Loads a scene when told to, from inside a frame.
class Loader : public Component {
public:
    std::string next;
    AsyncOperation op;
    float progressSeen = -1;
    bool completed = false;

    // Takes the name by value because a coroutine keeps its own copy of a parameter across
    // suspensions, where a reference could dangle. It also uses this component after the load, so
    // the component's object must survive the scene change.
    Task LoadHeldBack(std::string scene) {
        op = SceneManager::LoadSceneAsync(scene);
        // Must come before the first wait, or the load could go on to swap scenes before its
        // progress is looked at.
        op.SetAllowSceneActivation(false);
        // A load held back stops at 0.9, so waiting here for 1 would never end.
        co_await WaitUntil([this] { return op.Progress() >= 0.9f; });
        // Read before activation is allowed, as progress becomes 1 once the load is done.
        progressSeen = op.Progress();
        op.SetAllowSceneActivation(true);
        co_await op;
        completed = true;
    }

protected:
    void Update() override {
        if (!next.empty()) {
            SceneManager::LoadScene(next);
            // Cleared so that the next update doesn't ask again. Touching a member after LoadScene
            // works because a load asked for in a frame waits for its end, so this component still
            // exists here.
            next.clear();
        }
    }
};

class SceneTest : public CoreFixture {
protected:
    // The order of registration gives the build indexes: IntroScene is 0, VandrelHUD 1,
    // LoadingScene 2 and GamePlayScene 3. Tests that load or look up by number depend on it.
    SceneTest() {
        // Each scene: a root named after it, carrying a Probe labelled with the scene name.
        for (const char* name : {"IntroScene", "VandrelHUD", "LoadingScene", "GamePlayScene"}) {
            // The name is captured by value because the builder runs at each later load, long
            // after the loop variable is gone. The pointer stays good, as it points at a string
            // literal.
            SceneManager::Register(name, [name](Scene& s) {
                GameObject* root = s.CreateObject(std::string(name) + "Root");
                root->AddComponent<Probe>(name);
            });
        }
    }
    // Names come in the order the scenes were loaded. The persistent scene isn't among them, even
    // when it holds objects.
    Strings LoadedNames() {
        Strings out;
        for (Scene* s : SceneManager::LoadedScenes()) out.push_back(s->Name());
        return out;
    }
};

TEST_F(SceneTest, SingleLoadReplacesScenesButKeepsPersistentObjects) {
    SceneManager::LoadScene("IntroScene");
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "IntroScene");
    EXPECT_EQ(SceneManager::GetActiveScene().BuildIndex(), 0);
    GameObject* manager = SceneManager::GetActiveScene().CreateObject("GameManager");
    manager->AddComponent<Probe>("manager");
    DontDestroyOnLoad(manager);
    // Lets the waiting Start hooks run, so that emptying the journal next leaves just the hooks of
    // the load under test.
    Frames(1);
    TakeJournal();

    std::vector<std::pair<std::string, LoadSceneMode>> loaded;
    SceneManager::SceneLoaded().AddListener([&](Scene& s, LoadSceneMode m) { loaded.emplace_back(s.Name(), m); });
    Strings unloaded;
    SceneManager::SceneUnloaded().AddListener([&](const std::string& n) { unloaded.push_back(n); });

    SceneManager::LoadScene(1); // VandrelHUD, by build index
    EXPECT_EQ(LoadedNames(), (Strings{"VandrelHUD"}));
    // The old scene is torn down before the new one is built. There is no Start yet, as that waits
    // for a frame, and nothing from the manager, which the load doesn't touch.
    EXPECT_EQ(TakeJournal(),
              (Strings{"IntroScene.OnDisable", "IntroScene.OnDestroy", "VandrelHUD.Awake", "VandrelHUD.OnEnable"}));
    EXPECT_EQ(unloaded, (Strings{"IntroScene"}));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].first, "VandrelHUD");
    EXPECT_EQ(loaded[0].second, LoadSceneMode::Single);
    EXPECT_EQ(GameObject::Find("GameManager"), manager) << "persistent objects survive and are found";
    EXPECT_EQ(&manager->GetScene(), &SceneManager::PersistentScene());
    EXPECT_EQ(GameObject::Find("IntroSceneRoot"), nullptr);
}

TEST_F(SceneTest, LoadAskedForInAFrameHappensAtItsEnd) {
    SceneManager::LoadScene("IntroScene");
    auto* loader = SceneManager::GetActiveScene().CreateObject("Loader")->AddComponent<Loader>();
    // The load destroys the loader, and a handle can be asked about that afterwards where the raw
    // pointer would dangle.
    Handle<Loader> h = loader;
    Frames(1);
    loader->next = "GamePlayScene";
    int rendersWithNewScene = 0;
    // Adds 1 for each render in which the new root can be found. A load put off past rendering
    // would leave the count at 0.
    runtime.AddRenderHook([&](float) { rendersWithNewScene += GameObject::Find("GamePlaySceneRoot") != nullptr; });
    Frames(1);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "GamePlayScene");
    EXPECT_FALSE(h) << "the loading scene's objects went with it";
    EXPECT_EQ(rendersWithNewScene, 1) << "the frame that asked for it already renders the new scene";
}

TEST_F(SceneTest, AdditiveLoadKeepsTheActiveSceneAndUnloadsAsynchronously) {
    SceneManager::LoadScene("GamePlayScene");
    SceneManager::LoadScene("LoadingScene", LoadSceneMode::Additive);
    EXPECT_EQ(LoadedNames(), (Strings{"GamePlayScene", "LoadingScene"}));
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "GamePlayScene");
    EXPECT_NE(GameObject::Find("LoadingSceneRoot"), nullptr);
    TakeJournal();

    AsyncOperation unload = SceneManager::UnloadSceneAsync("LoadingScene");
    EXPECT_TRUE(unload.IsValid());
    EXPECT_FALSE(unload.IsDone());
    Frames(1);
    EXPECT_TRUE(unload.IsDone());
    EXPECT_EQ(LoadedNames(), (Strings{"GamePlayScene"}));
    // Neither scene has had a frame yet, so both Start hooks run first; the unload follows later
    // in the same frame.
    EXPECT_EQ(TakeJournal(), (Strings{"GamePlayScene.Start", "LoadingScene.Start", "LoadingScene.OnDisable",
                                      "LoadingScene.OnDestroy"}));

    // Unloading the active scene hands the role to the next loaded one.
    SceneManager::LoadScene("VandrelHUD", LoadSceneMode::Additive);
    SceneManager::UnloadSceneAsync("GamePlayScene");
    Frames(1);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "VandrelHUD");
}

TEST_F(SceneTest, AsyncLoadReportsProgressAndWaitsForActivation) {
    SceneManager::LoadScene("IntroScene");
    AsyncOperation op = SceneManager::LoadSceneAsync("VandrelHUD");
    op.SetAllowSceneActivation(false);
    bool completed = false;
    op.OnCompleted([&] { completed = true; });
    std::vector<float> progress;
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        progress.push_back(op.Progress());
    }
    // Progress grows by 0.3 a frame, reaches 0.9 on the third and stays there while activation is
    // held back.
    const float expected[] = {0.3f, 0.6f, 0.9f, 0.9f, 0.9f, 0.9f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(progress[i], expected[i], 1e-6) << "frame " << i + 1;
    // The tolerance above would accept a sum of three float steps that lands just under 0.9, but a
    // loader comparing with >= would then wait forever.
    EXPECT_GE(progress[2], 0.9f) << "a loader waiting for progress >= 0.9 must see it";
    EXPECT_FALSE(op.IsDone());
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "IntroScene");

    op.SetAllowSceneActivation(true);
    Frames(1);
    EXPECT_TRUE(op.IsDone());
    EXPECT_TRUE(completed);
    EXPECT_EQ(op.Progress(), 1.0f);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "VandrelHUD");
}

TEST_F(SceneTest, ATaskDrivesAHeldBackLoadWhileItsObjectSurvives) {
    SceneManager::LoadScene("IntroScene");
    GameObject* session = SceneManager::GetActiveScene().CreateObject("Session");
    auto* loader = session->AddComponent<Loader>();
    // The coroutine runs on this object's component. Left in IntroScene, the object would be
    // destroyed by the load and completed would never be set.
    DontDestroyOnLoad(session);
    Frames(1);
    loader->StartCoroutine(loader->LoadHeldBack("GamePlayScene"));
    // Three frames bring progress to 0.9 and a few more finish the load, so ten leave room to
    // spare.
    Frames(10);
    EXPECT_TRUE(loader->completed);
    EXPECT_FLOAT_EQ(loader->progressSeen, 0.9f);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "GamePlayScene");
}

TEST_F(SceneTest, AsyncLoadsActivateInOrder) {
    SceneManager::LoadScene("IntroScene");
    AsyncOperation first = SceneManager::LoadSceneAsync("GamePlayScene");
    AsyncOperation second = SceneManager::LoadSceneAsync("LoadingScene", LoadSceneMode::Additive);
    first.SetAllowSceneActivation(false);
    // Five frames are more than the three a load needs to reach 0.9, so the second, which allows
    // its own activation, is waiting just for its turn.
    Frames(5);
    EXPECT_FALSE(second.IsDone()) << "held back behind the first";
    EXPECT_FLOAT_EQ(second.Progress(), 0.9f);
    first.SetAllowSceneActivation(true);
    Frames(1);
    EXPECT_TRUE(first.IsDone());
    EXPECT_TRUE(second.IsDone());
    // The order matters: had the additive load gone first, the single load after it would have
    // replaced LoadingScene too.
    EXPECT_EQ(LoadedNames(), (Strings{"GamePlayScene", "LoadingScene"}));
}

TEST_F(SceneTest, UnknownScenesAreErrors) {
    SceneManager::LoadScene("Nowhere");
    SceneManager::LoadScene(99);
    AsyncOperation op = SceneManager::LoadSceneAsync("Nowhere");
    AsyncOperation un = SceneManager::UnloadSceneAsync("Nowhere");
    EXPECT_FALSE(op.IsValid());
    // A failed load counts as done, so code that waits for the operation doesn't hang.
    EXPECT_TRUE(op.IsDone());
    EXPECT_FALSE(un.IsValid());
    // One error for each of the four calls: two plain loads, one asynchronous load and one unload.
    EXPECT_EQ(log.Lines(LogLevel::Error).size(), 4u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no scene named Nowhere"));
    EXPECT_EQ(SceneManager::SceneCountInBuildSettings(), 4);
    EXPECT_EQ(SceneManager::SceneNameAt(3), "GamePlayScene");
    // With four scenes registered, 3 is the last index; one past it gives an empty name.
    EXPECT_EQ(SceneManager::SceneNameAt(4), "");
}

TEST_F(SceneTest, DontDestroyOnLoadDetachesAChildKeepingItsPlace) {
    SceneManager::LoadScene("GamePlayScene");
    GameObject* room = SceneManager::GetActiveScene().CreateObject("Room1");
    room->transform.SetPosition({10, 0, 0});
    GameObject* player = room->CreateChild("Player");
    player->transform.SetLocalPosition({1, 2, 0});
    DontDestroyOnLoad(player);
    EXPECT_EQ(player->Parent(), nullptr);
    // The local offset (1, 2, 0) under a room at (10, 0, 0) is (11, 2, 0) in the world, and that
    // world position is kept once the parent is gone.
    EXPECT_EQ(player->transform.Position(), Vector3(11, 2, 0));
    SceneManager::LoadScene("VandrelHUD");
    EXPECT_EQ(GameObject::Find("Player"), player);
    EXPECT_EQ(GameObject::Find("Room1"), nullptr);

    // Parenting it under a scene object brings it back into that scene.
    GameObject* hud = GameObject::Find("VandrelHUDRoot");
    player->SetParent(hud);
    EXPECT_EQ(&player->GetScene(), &SceneManager::GetActiveScene());
    SceneManager::LoadScene("IntroScene");
    // The player had become part of the VandrelHUD scene again, so a single load takes it away
    // with the rest.
    EXPECT_EQ(GameObject::Find("Player"), nullptr);
}

/// Notes each scene move it is told about.
class Registered : public Component {
public:
    Strings moves;

protected:
    // Called once the move is made: GetScene already gives the new scene, so the old one has to
    // come as the argument.
    void OnSceneChanged(Scene& previous) override { moves.push_back(previous.Name() + ">" + GetScene().Name()); }
};

TEST_F(SceneTest, ComponentsHearWhenTheirObjectChangesScene) {
    SceneManager::LoadScene("GamePlayScene");
    SceneManager::LoadScene("VandrelHUD", LoadSceneMode::Additive);
    // The additive load left GamePlayScene active, so the player starts there and not in
    // VandrelHUD.
    GameObject* player = SceneManager::GetActiveScene().CreateObject("Player");
    GameObject* hat = player->CreateChild("Hat");
    auto* onPlayer = player->AddComponent<Registered>();
    auto* onHat = hat->AddComponent<Registered>();
    DontDestroyOnLoad(player);
    // Already persistent, so this second call moves nothing and must add no entry.
    DontDestroyOnLoad(player);
    player->SetParent(GameObject::Find("VandrelHUDRoot"));
    player->SetParent(nullptr); // stays in VandrelHUD
    const Strings expected{"GamePlayScene>Persistent", "Persistent>VandrelHUD"};
    EXPECT_EQ(onPlayer->moves, expected);
    // The child has the same entries as its parent, since moving an object takes its children
    // along and tells their components too.
    EXPECT_EQ(onHat->moves, expected);
    EXPECT_EQ(&hat->GetScene(), SceneManager::GetSceneByName("VandrelHUD"));
}

TEST_F(SceneTest, ObjectsGoToTheActiveScene) {
    SceneManager::LoadScene("GamePlayScene");
    SceneManager::LoadScene("LoadingScene", LoadSceneMode::Additive);
    Templates::Register("Apple", [](GameObject&) {});
    GameObject* apple = Instantiate("Apple");
    EXPECT_EQ(&apple->GetScene(), &SceneManager::GetActiveScene());
    Scene& loading = *SceneManager::GetSceneByName("LoadingScene");
    ASSERT_TRUE(SceneManager::SetActiveScene(loading));
    EXPECT_EQ(&Instantiate("Apple")->GetScene(), &loading);
    Scene& made = SceneManager::CreateScene("Scratch");
    // A scene made by hand isn't in the registered list, so it has no build index.
    EXPECT_EQ(made.BuildIndex(), -1);
    EXPECT_EQ(SceneManager::SceneCount(), 3);
}

} // namespace

// What every scene must hold first is built before the scene's own objects,
// in the same build (it awakes with them), for each load; set again it is
// replaced, and empty it is gone.
TEST_F(SceneTest, OpeningStepRunsBeforeEveryScenesBuilder) {
    Strings seen;
    SceneManager::SetSceneOpening([&seen](Scene& s) {
        // Zero roots shows that the scene's own builder hasn't run yet.
        seen.push_back("opening " + s.Name() + " with " + std::to_string(s.RootObjects().size()) + " roots");
        s.CreateObject("First")->AddComponent<Probe>("first");
    });
    SceneManager::LoadScene("IntroScene");
    SceneManager::LoadScene("LoadingScene", LoadSceneMode::Additive);
    EXPECT_EQ(seen, (Strings{"opening IntroScene with 0 roots", "opening LoadingScene with 0 roots"}));
    // Awake and OnEnable run as a pair for each object, in the order the objects were made, so the
    // opening step's object is ready before the scene's own.
    EXPECT_EQ(TakeJournal(), (Strings{"first.Awake", "first.OnEnable", "IntroScene.Awake", "IntroScene.OnEnable",
                                      "first.Awake", "first.OnEnable", "LoadingScene.Awake", "LoadingScene.OnEnable"}));
    ASSERT_EQ(SceneManager::GetActiveScene().RootObjects().front()->Name(), "First");

    SceneManager::SetSceneOpening([&seen](Scene& s) { seen.push_back("second " + s.Name()); });
    SceneManager::LoadScene("VandrelHUD");
    SceneManager::SetSceneOpening(nullptr);
    SceneManager::LoadScene("GamePlayScene");
    // Two entries from the first step and one from the second; GamePlayScene, loaded after the
    // step was cleared, adds none.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back(), "second VandrelHUD");
}
