/*
 * Tests the stored player profile and the GameManager around it, using a real settings store in a
 * temporary folder. The fixture gives each test its own folder, store and captured log, and Start
 * replaces the manager while the store stays, which stands for launching the game again. Tests
 * change the profile or the store, call Start where loading matters, and then read store keys,
 * profile fields and log lines. One manager at a time is in charge, and destroying it withdraws
 * its registration. The tests at the end use no fixture and check the character roster itself.
 */
#include "game/GameManager.h"
#include "game/CharactersDatabase.h"
#include "online/VandrelApi.h"
#include "online/VandrelAuth.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

using namespace Pups;
using nlohmann::json;

namespace {
std::filesystem::path FreshFolder() {
    // The process id separates test processes running at once, and the counter separates tests
    // within one process. A folder left by an earlier process with the same id is emptied first.
    static int counter = 0;
    auto folder = std::filesystem::temp_directory_path() /
                  ("pups-game-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

class ProfileTest : public ::testing::Test {
protected:
    // Members are built in this order: the store needs the folder path, and the log is already
    // capturing when the store opens and the manager starts.
    std::filesystem::path folder = FreshFolder();
    Engine::LogCapture log;
    Engine::SettingsStore store{folder / "settings.db"};
    std::unique_ptr<GameManager> manager;

    ~ProfileTest() override {
        // The manager holds a pointer to the store, so it is destroyed before the folder is
        // removed and the store goes away.
        manager.reset();
        std::filesystem::remove_all(folder);
    }

    GameManager& Start() {
        // Without this reset the new manager would be constructed while the old one was still in
        // charge.
        manager.reset();
        manager = std::make_unique<GameManager>(nullptr, &store);
        EXPECT_TRUE(manager->Initialize());
        return *manager;
    }

    // The tests below use three values for unlocked: 0 is locked, 1 and 2 both count as unlocked,
    // and 2 is also what makes PlayerHasStarter true. The updated text decides which side wins in
    // UpdateFrom. Level is not set here, only Exp.
    static VDPuppyLink Link(std::int32_t idPuppy, std::int32_t unlocked, const char* updated = "2026-01-01 10:00:00",
                            std::int32_t exp = 0) {
        VDPuppyLink link;
        link.IdPlayer = "device";
        link.IdPuppy = idPuppy;
        link.Unlocked = unlocked;
        link.CreatedAt = "2026-01-01 09:00:00";
        link.UpdatedAt = updated;
        link.Exp = exp;
        return link;
    }
};
} // namespace

TEST_F(ProfileTest, FirstLaunchGivesTheDefaults) {
    GameManager& game = Start();
    const StorageDefinition& profile = game.Storage;
    EXPECT_EQ(profile.MeleOro, 0);
    EXPECT_EQ(profile.MeleRosse, 0);
    EXPECT_EQ(profile.TotalGames, 0);
    EXPECT_EQ(profile.TotalWin, 0);
    EXPECT_EQ(profile.TotalLose, 0);
    EXPECT_EQ(profile.PlayerName, "");
    EXPECT_EQ(profile.PlayerEmail, "");
    EXPECT_EQ(profile.PlayerAvatarURL, "");
    EXPECT_TRUE(profile.PlayersPuppies.empty());
    EXPECT_FALSE(profile.PlayerHasStarter());
    // With nothing stored, the current character falls back to the first starter of the roster,
    // even though the player owns no starter yet.
    EXPECT_EQ(game.CurrentCharacter(), game.CharactersRoster->FirstStarter()->ServerIndex);
    ASSERT_NE(game.CurrentPuppy(), nullptr);
    EXPECT_EQ(game.CurrentPuppy()->PuppyName(), game.CharactersRoster->FirstStarter()->Name);
    EXPECT_EQ(game.Puppies.size(), game.CharactersRoster->Puppies.size());
}

TEST_F(ProfileTest, SaveWritesEveryKeyAndLoadReadsThemBack) {
    GameManager& game = Start();
    StorageDefinition& profile = game.Storage;
    profile.CurrentPuppyIndex = 4;
    profile.MeleOro = 3;
    profile.MeleRosse = 250;
    profile.PlayerName = "Ada";
    profile.PlayerEmail = "ada@example.org";
    profile.PlayerAvatarURL = "https://example.org/a.png";
    profile.TotalGames = 9;
    profile.TotalWin = 5;
    profile.TotalLose = 4;
    profile.PlayersPuppies[4] = Link(4, 2, "2026-01-01 10:00:00", 350);
    profile.Save();

    const struct {
        const char* key;
        int value;
    } numbers[] = {{"CurrentPuppyIndex", 4}, {"MeleOro", 3},  {"MeleRosse", 250},
                   {"TotalGames", 9},        {"TotalWin", 5}, {"TotalLose", 4}};
    // The default of -1 matches none of the expected values, so a key that was not written fails.
    for (const auto& n : numbers) EXPECT_EQ(store.GetInt(n.key, -1), n.value) << n.key;
    EXPECT_EQ(store.GetString("PlayerName"), "Ada");
    EXPECT_EQ(store.GetString("PlayerEmail"), "ada@example.org");
    EXPECT_EQ(store.GetString("PlayerAvatarURL"), "https://example.org/a.png");
    // The links are stored as one JSON object whose keys are the puppy indexes as text.
    const json puppies = json::parse(store.GetString("PlayersPuppiesDict"));
    EXPECT_EQ(puppies["4"]["puppy_exp"], 350);
    EXPECT_TRUE(puppies["4"]["info"].is_null());

    // This copy is taken before Start destroys the manager; after that call, game and profile
    // refer to a dead object.
    const json saved = profile.PlayersPuppies.at(4);
    GameManager& again = Start();
    // Comparing the JSON forms checks the serialised fields of the link in one step.
    EXPECT_EQ(json(again.Storage.PlayersPuppies.at(4)), saved);
    EXPECT_EQ(again.CurrentCharacter(), 4);
    EXPECT_EQ(again.Storage.PlayerName, "Ada");
    EXPECT_TRUE(again.Storage.PlayerHasStarter());
    EXPECT_EQ(again.CurrentPuppy()->Exp(), 350);
    // 350 lies between the thresholds 200 and 600, which is level 2.
    EXPECT_EQ(again.CurrentPuppy()->Level(), 2);
}

TEST_F(ProfileTest, LevelFromExpDiffersFromAddExpAtTheThresholds) {
    GameManager& game = Start();
    const struct {
        // Reaching a threshold is enough here: 199 shows level 1 and 200 shows 2. From 42000 on
        // the level stays at 10, and negative experience shows 0.
        std::int32_t exp, shown;
    } cases[] = {{0, 1},    {1, 1},     {199, 1},    {200, 2},     {600, 3},
                 {1199, 3}, {41999, 9}, {42000, 10}, {100000, 10}, {-5, 0}};
    for (const auto& c : cases) EXPECT_EQ(game.LevelFromExp(c.exp), c.shown) << c.exp;

    // Exactly on a threshold the screens show the new level, the backend still gets the old one.
    for (const std::int32_t threshold : {200, 600, 1200, 42000}) {
        VDPuppyLink link;
        link.AddExp(threshold);
        // After exactly 200 points the link still says level 1 while LevelFromExp says 2. One more
        // point brings the link to 2 as well, so the two disagree only on the threshold itself.
        EXPECT_EQ(link.Level + 1, game.LevelFromExp(threshold)) << threshold;
        link.AddExp(1);
        EXPECT_EQ(link.Level, game.LevelFromExp(threshold + 1)) << threshold;
    }
}

TEST_F(ProfileTest, HasUnlockedNeedsALinkThatIsNotLocked) {
    GameManager& game = Start();
    game.Storage.PlayersPuppies[1] = Link(1, 0);
    game.Storage.PlayersPuppies[2] = Link(2, 1);
    game.Storage.PlayersPuppies[3] = Link(3, 2);
    // Index 4 has no link at all, which must read the same as a locked one.
    const std::pair<std::int32_t, bool> cases[] = {{1, false}, {2, true}, {3, true}, {4, false}};
    for (const auto& [index, unlocked] : cases) EXPECT_EQ(game.Storage.HasUnlocked(index), unlocked) << index;
    EXPECT_TRUE(game.Storage.PlayerHasStarter());
    // Link 3 was the only one with the value 2. Link 2 is still unlocked but does not count as a
    // starter.
    game.Storage.PlayersPuppies.erase(3);
    EXPECT_FALSE(game.Storage.PlayerHasStarter());
    // A puppy without a link is level 0, while one with a link and no experience is level 1.
    EXPECT_EQ(game.Puppies.at(5).Level(), 0);
    EXPECT_EQ(game.Puppies.at(2).Level(), 1);
}

TEST_F(ProfileTest, UpdateFromTakesOnlyStrictlyNewerLinks) {
    GameManager& game = Start();
    StorageDefinition& profile = game.Storage;
    profile.TotalGames = 12;
    profile.PlayersPuppies[1] = Link(1, 2, "2026-03-01 10:00:00");
    profile.PlayersPuppies[2] = Link(2, 1, "2026-03-01 10:00:00");
    profile.PlayersPuppies[3] = Link(3, 1, "2026-03-01 10:00:00");

    VDAPIPlayers remote;
    remote.Stats = VDAPIStats{};
    remote.Stats->Apple = 90;
    remote.Stats->GoldenApple = 4;
    // One link for each outcome: 3 is older than the local one, 2 has the same time, 1 is newer by
    // a second, and 7 is unknown locally. Only 1 and 7 are taken, since an equal time counts as
    // older.
    remote.Puppies = std::vector<VDPuppyLink>{Link(3, 0, "2026-02-01 10:00:00"), Link(2, 2, "2026-03-01 10:00:00"),
                                              Link(1, 0, "2026-03-01 10:00:01"), Link(7, 2, "2026-01-01 00:00:00")};
    profile.UpdateFrom(remote);

    EXPECT_EQ(profile.MeleRosse, 90);
    EXPECT_EQ(profile.MeleOro, 4);
    // UpdateFrom takes the apple counts from the stats but leaves the local number of games alone.
    EXPECT_EQ(profile.TotalGames, 12);
    // A newer remote link wins even when it locks a puppy that was unlocked here.
    EXPECT_EQ(profile.PlayersPuppies.at(1).Unlocked, 0);
    EXPECT_EQ(profile.PlayersPuppies.at(2).Unlocked, 1);
    EXPECT_EQ(profile.PlayersPuppies.at(3).Unlocked, 1);
    EXPECT_EQ(profile.PlayersPuppies.at(7).Unlocked, 2);
    auto lines = log.Lines(Engine::LogLevel::Message);
    ASSERT_FALSE(lines.empty());
    const std::string head = "UpdateFrom: ";
    ASSERT_EQ(lines[0].substr(0, head.size()), head);
    // The remote list as it came, in its own order.
    EXPECT_EQ(json::parse(lines[0].substr(head.size())), json(*remote.Puppies));
    lines.erase(lines.begin());
    // The outcomes are logged by ascending index, 1, 2, 3, 7, although the list arrived as 3, 2,
    // 1, 7.
    EXPECT_EQ(lines, (std::vector<std::string>{"Remote Puppy 1 has 0 unlocked state",
                                               "Remote Puppy 2 is older. Local puppy has 1 unlocked state",
                                               "Remote Puppy 3 is older. Local puppy has 1 unlocked state",
                                               "Remote Puppy 7 has 2 unlocked state"}));

    log.Clear();
    // Neither stats nor puppies are set, so this covers an answer in which both are absent.
    VDAPIPlayers noLinks;
    profile.UpdateFrom(noLinks);
    EXPECT_EQ(log.Lines(Engine::LogLevel::Message),
              (std::vector<std::string>{"UpdateFrom: null", "Remote puppies is null!"}));
    // Without stats the apples stay.
    EXPECT_EQ(profile.MeleRosse, 90);
}

TEST_F(ProfileTest, DamagedPuppiesAreKeptAndTheGameStarts) {
    store.SetString("PlayersPuppiesDict", "{\"3\":{\"unlocked\":");
    store.SetInt("MeleRosse", 55);
    store.Flush();
    GameManager& game = Start();
    // Only the damaged dictionary is dropped; the apples, stored under their own key, still load.
    EXPECT_TRUE(game.Storage.PlayersPuppies.empty());
    EXPECT_EQ(game.Storage.MeleRosse, 55);
    EXPECT_EQ(store.GetString("PlayersPuppiesDict.damaged"), "{\"3\":{\"unlocked\":");
    EXPECT_EQ(log.Lines(Engine::LogLevel::Error).size(), 1u);

    // A second damage does not overwrite the first backup.
    store.SetString("PlayersPuppiesDict", "[]");
    // This text is valid JSON, but an array instead of an object keyed by index, so it counts as
    // damage too.
    Start();
    EXPECT_EQ(store.GetString("PlayersPuppiesDict.damaged"), "{\"3\":{\"unlocked\":");
    EXPECT_EQ(store.GetString("PlayersPuppiesDict.damaged.2"), "[]");
}

TEST_F(ProfileTest, DestroyDataErasesThePlayerAndQueuesItsDeletion) {
    Engine::MainThread::MarkCurrentAsMain();
    GameManager& game = Start();
    VandrelApi::Settings settings = VandrelApi::DefaultSettings();
    // A loopback address keeps the requests of this test away from a real backend. The API shares
    // the fixture's store, which is where the queue is read back below.
    settings.BaseAddress = "http://127.0.0.1:1/api/";
    settings.Store = &store;
    VandrelApi api(settings);
    VandrelApi::UseInstance(&api);
    VandrelAuth::Options options;
    options.DeviceId = "device";
    options.Api = &api;
    VandrelAuth auth(options);
    ASSERT_TRUE(auth.Initialize(false));

    game.Storage.MeleRosse = 300;
    game.Storage.PlayerName = "Ada";
    game.Storage.PlayersPuppies[1] = Link(1, 2);
    game.Storage.Save();
    // The tutorial flag is not a field of the profile, so it shows whether the erase reaches
    // beyond it.
    store.SetInt("Tutorial", 1);
    auth.RemotePlayer.GoogleId = "g-1";

    game.DestroyData();
    // The API object is local to this test, so the global pointer to it is cleared before it goes
    // out of scope.
    VandrelApi::UseInstance(nullptr);

    // After an erase the index is 0, which no roster entry uses, unlike a first launch, where the
    // first starter is chosen.
    EXPECT_EQ(game.CurrentCharacter(), 0);
    EXPECT_EQ(game.Storage.MeleRosse, 0);
    EXPECT_EQ(game.Storage.PlayerName, "");
    EXPECT_TRUE(game.Storage.PlayersPuppies.empty());
    EXPECT_EQ(store.GetString("PlayersPuppiesDict"), "{}");
    // The default of -1 tells the two cases apart: the puppy index is written as 0, while the
    // tutorial key is gone.
    EXPECT_EQ(store.GetInt("CurrentPuppyIndex", -1), 0);
    EXPECT_EQ(store.GetInt("Tutorial", -1), -1);
    EXPECT_FALSE(auth.GoogleId());

    const auto queued = ReadQueue(store.GetString("api_background"));
    // The order in the queue matters: the deletion comes before the new session request.
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[1].URL, "players/client/me/delete");
    // The deletion carries the player as it was before the erase.
    EXPECT_EQ(json::parse(*queued[1].Data)["name"], "Ada");
    EXPECT_EQ(queued[2].URL, "players/session");
    EXPECT_EQ(queued[2].Id, api.Session + "\t1");
}

TEST_F(ProfileTest, SecondManagerLeavesTheFirstInCharge) {
    GameManager& first = Start();
    GameManager second(nullptr, &store);
    // A refused Initialize also leaves the second manager's puppies unfilled.
    EXPECT_FALSE(second.Initialize());
    EXPECT_EQ(GameManager::Singleton, &first);
    EXPECT_TRUE(second.Puppies.empty());
}

TEST_F(ProfileTest, TheManagerInChargeIsTheProfileTheLowerLibrariesRead) {
    EXPECT_EQ(IPlayerProfile::Registered(), nullptr);
    EXPECT_EQ(IPlayerDataProvider::Registered(), nullptr);
    GameManager& first = Start();
    {
        // The inner block ends this manager's life while the first is still in charge, so its
        // destructor runs before the checks that follow.
        GameManager second(nullptr, &store);
        EXPECT_FALSE(second.Initialize());
    }
    // The one that never took charge withdraws nothing when it goes.
    EXPECT_EQ(IPlayerProfile::Registered(), &first);
    EXPECT_EQ(IPlayerDataProvider::Registered(), &first);
    manager.reset();
    EXPECT_EQ(IPlayerProfile::Registered(), nullptr);
    EXPECT_EQ(IPlayerDataProvider::Registered(), nullptr);
}

TEST_F(ProfileTest, ThePlayerAndTheBackendReadTheStoredProfile) {
    GameManager& m = Start();
    m.Storage.PlayerName = "Ada";
    m.Storage.PlayerEmail = "ada@example.org";
    m.Storage.MeleRosse = 40;
    m.Storage.MeleOro = 3;
    m.SetCurrentCharacter(2);
    m.Storage.PlayersPuppies = {{2, Link(2, 2, "2026-01-01 10:00:00", 350)}};

    const IPlayerProfile& profile = m;
    EXPECT_EQ(profile.ProfilePlayerName(), "Ada");
    EXPECT_EQ(profile.ProfileCurrentPuppy(), 2);
    EXPECT_EQ(profile.ProfilePuppyExp(2), 350);
    // A puppy without a link has no experience instead of being an error.
    EXPECT_EQ(profile.ProfilePuppyExp(3), 0);
    // The default roster has no art: the look comes painted, with the roster's facts.
    const DatabaseCharacterInfo* look = profile.ProfilePuppyLook(2);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->Name, "Luna");
    EXPECT_FALSE(look->BodySprites.Stand.empty());
    // An unknown index gives null and a logged error here, whereas Get on the database throws for
    // it.
    EXPECT_EQ(profile.ProfilePuppyLook(42), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Cannot find puppy with 42"));

    const PlayerProfileData sent = m.PlayerData();
    EXPECT_EQ(sent.Name, "Ada");
    EXPECT_EQ(sent.Email, "ada@example.org");
    // The red apples of the profile are sent as Apple and the golden ones as GoldenApple; the
    // different amounts would expose a swap.
    EXPECT_EQ(sent.Apple, 40);
    EXPECT_EQ(sent.GoldenApple, 3);
    ASSERT_EQ(sent.Puppies.count(2), 1u);
    EXPECT_EQ(sent.Puppies.at(2).Exp, 350);

    m.SavePlayerData();
    EXPECT_EQ(store.GetString("PlayerName"), "Ada");
    EXPECT_EQ(store.GetInt("MeleRosse", 0), 40);
}

TEST(CharactersDatabaseContent, HasEnoughPuppiesAndTwoStarters) {
    const CharactersDatabase database = DefaultCharactersDatabase();
    EXPECT_GE(database.Puppies.size(), 8u);
    std::set<std::int32_t> indexes;
    int starters = 0;
    for (const auto& puppy : database.Puppies) {
        // The second member of the insert result is false for a repeated index, and the index is
        // printed on failure.
        EXPECT_TRUE(indexes.insert(puppy.ServerIndex).second) << puppy.ServerIndex;
        EXPECT_NE(puppy.ServerIndex, 0);
        EXPECT_FALSE(puppy.Name.empty());
        EXPECT_GT(puppy.UnlockPrice, 0);
        // A puppy counts only if it is both a starter and playable; the bool adds 0 or 1.
        starters += puppy.IsStarter && puppy.IsPlayable;
        // Comparing addresses proves that Get returns the entry inside the database and not a
        // copy.
        EXPECT_EQ(&database.Get(puppy.ServerIndex), &puppy);
    }
    EXPECT_EQ(starters, 2);
}

TEST(CharactersDatabaseContent, UnknownOrRepeatedIndexFails) {
    Engine::LogCapture log;
    const CharactersDatabase database = DefaultCharactersDatabase();
    EXPECT_THROW(database.Get(99), std::out_of_range);
    EXPECT_EQ(log.Lines(Engine::LogLevel::Error), (std::vector<std::string>{"Cannot find puppy with 99"}));

    CharactersDatabase twice;
    // Two default entries share index 0, so the lookup finds two matches and throws instead of
    // picking the first.
    twice.Puppies = {DatabaseCharacterInfo{}, DatabaseCharacterInfo{}};
    EXPECT_THROW(twice.Get(0), std::logic_error);
    EXPECT_EQ(DatabaseCharacterInfo{}.UnlockPrice, 200);
}
