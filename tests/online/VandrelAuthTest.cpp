/*
 * Signs players in through VandrelAuth and checks what reaches the request queue and the backend.
 * A test may first write settings.db, then builds a Client on the same folder, waits for the call
 * it started and reads the log, RemotePlayer or the newest queued action. Queued actions reach the
 * backend once Drain has run, so body checks come before it and backend checks after it.
 */
#include "OnlineHarness.h"

#include "online/VandrelAuthAndroid.h"

using namespace OnlineTest;
using namespace Pups;
using nlohmann::json;

namespace {
class VandrelAuthTest : public ::testing::Test {
protected:
    // Must stay above backend, whose initializer reads it: members are initialised in declaration
    // order.
    std::filesystem::path folder = FreshFolder("auth");
    Engine::LogCapture log;
    LocalBackend backend{folder};

    ~VandrelAuthTest() override { std::filesystem::remove_all(folder); }

    // Call this before building the Client, which opens the same folder. The local store is gone
    // on return. PlayerName is left empty so that the signed-in account has a gap to fill.
    void Account(bool refuse) {
        Engine::SettingsStore store(folder / "settings.db");
        store.SetString("Services.Id", "g-123");
        store.SetString("Services.Name", "Pup Player");
        store.SetString("Services.Email", "pup@example.org");
        store.SetString("Services.Avatar", "https://example.org/pup.png");
        store.SetInt("Services.Refuse", refuse ? 1 : 0);
        store.SetString("PlayerName", "");
    }

    // Needs at least one queued action with its Data set, since both are used unchecked.
    json LastBody(Client& client) { return json::parse(*client.api->PendingActions().back().Data); }
};
} // namespace

TEST_F(VandrelAuthTest, SignedInPlayerCarriesTheServicesId) {
    Account(false);
    // The third argument gives the client a sign-in platform; without it Login logs the platform
    // as NONE.
    Client client(folder, backend.BaseAddress(), true);

    auto login = client.auth->Login();
    ASSERT_TRUE(Await(login));
    const auto lines = log.Lines(Engine::LogLevel::Message);
    EXPECT_EQ(CountContaining(lines, "VandrelAuth login with platform VandrelAuthAndroid"), 1u);
    EXPECT_EQ(CountContaining(lines, "VandrelAuthAndroid login .. "), 1u);
    EXPECT_EQ(CountContaining(lines, "VandrelAuthAndroid login ret True PLAYER ID=g-123   PLAYER NAME=Pup Player"), 1u);
    EXPECT_EQ(client.auth->GoogleId(), "g-123");
    // Empty profile texts take the account's.
    EXPECT_EQ(client.auth->RemotePlayer.Name, "Pup Player");
    EXPECT_EQ(client.auth->RemotePlayer.Email, "pup@example.org");
    EXPECT_EQ(client.services->PromptsShown(), 1);

    const json body = LastBody(client);
    EXPECT_EQ(client.api->PendingActions().back().URL, "players/client/me");
    // The device id stays the player's key even when signed in; the services id travels beside it
    // as google_id.
    EXPECT_EQ(body["player_id"], "device-test");
    EXPECT_EQ(body["google_id"], "g-123");
    // The body's texts are the stored profile's.
    EXPECT_EQ(body["name"], "");
    ASSERT_TRUE(client.Drain());
    EXPECT_EQ(backend.Show("device-test")["players"][0]["google_id"], "g-123");
}

TEST_F(VandrelAuthTest, RefusedSignInStillSendsThePlayerUnderTheDeviceId) {
    Account(true);
    Client client(folder, backend.BaseAddress(), true);

    auto login = client.auth->Login();
    // Await reports that the login finished, not that it succeeded, so it is true for a refused
    // sign-in too.
    ASSERT_TRUE(Await(login));
    EXPECT_EQ(CountContaining(log.Lines(Engine::LogLevel::Message), "VandrelAuthAndroid login failed!"), 1u);
    EXPECT_FALSE(client.auth->GoogleId());
    EXPECT_EQ(client.auth->Platform->PlayerId(), "");
    const json body = LastBody(client);
    EXPECT_EQ(body["player_id"], "device-test");
    // With no services id the field is left out of the body, and the backend then shows null.
    EXPECT_FALSE(body.contains("google_id"));
    ASSERT_TRUE(client.Drain());
    EXPECT_TRUE(backend.Show("device-test")["players"][0]["google_id"].is_null());
}

TEST_F(VandrelAuthTest, WithoutPlatformTheProfileIsStillPushed) {
    Client client(folder, backend.BaseAddress());
    auto login = client.auth->Login();
    ASSERT_TRUE(Await(login));
    EXPECT_EQ(CountContaining(log.Lines(Engine::LogLevel::Message), "VandrelAuth login with platform NONE"), 1u);
    ASSERT_EQ(client.api->PendingActions().size(), 2u);
}

// The Client's own VandrelAuth is already registered when the second one tries. Initialize must
// return false and leave both Instance and the api's Auth pointer alone, so the next update still
// carries device-test and not other-device.
TEST_F(VandrelAuthTest, SecondInstanceLeavesTheFirstInCharge) {
    Client client(folder, backend.BaseAddress());
    VandrelAuth::Options options;
    options.DeviceId = "other-device";
    options.Api = client.api.get();
    VandrelAuth second(options);
    EXPECT_FALSE(second.Initialize(false));
    EXPECT_EQ(VandrelAuth::Instance, client.auth.get());
    EXPECT_EQ(client.api->Auth, client.auth.get());
    client.api->UpdatePlayerInfo();
    EXPECT_EQ(LastBody(client)["player_id"], "device-test");
}

// The count of 40 goes from Storage into RemotePlayer.Stats and the settings store during
// ReadMyData. DestroyData then zeroes the stats and drops the services id, but keeps the device
// id.
TEST_F(VandrelAuthTest, DestroyDataResetsTheRemotePlayer) {
    Client client(folder, backend.BaseAddress());
    client.manager->Storage.MeleRosse = 40;
    // Set by hand, because this client has no platform to supply one.
    client.auth->RemotePlayer.GoogleId = "g-9";
    auto read = client.auth->ReadMyData();
    ASSERT_TRUE(Await(read));
    EXPECT_EQ(client.auth->RemotePlayer.Stats->Apple, 40);
    // ReadMyData saved the profile.
    EXPECT_EQ(client.store.GetInt("MeleRosse"), 40);
    client.auth->DestroyData();
    EXPECT_EQ(client.auth->RemotePlayer.Stats->Apple, 0);
    EXPECT_FALSE(client.auth->GoogleId());
    EXPECT_EQ(client.auth->PlayerId(), "device-test");
}

TEST(VandrelAuthAndroidLogin, RefusedWhenNeverInitialised) {
    Engine::LogCapture log;
    Engine::MainThread::MarkCurrentAsMain();
    Engine::DesktopGameServices services(nullptr);
    VandrelAuthAndroid platform(services);
    // Nothing initialises this platform, so a short wait keeps the test quick.
    platform.InitWaitMs = 1;
    auto login = platform.Login();
    ASSERT_TRUE(Await(login));
    EXPECT_FALSE(login.Result());
    EXPECT_EQ(CountContaining(log.Lines(Engine::LogLevel::Message), "VandrelAuthAndroid login refused, not init!"), 1u);
}

TEST(DesktopGameServices, ProviderThatIsGoneIsNoLongerActive) {
    {
        Engine::DesktopGameServices services(nullptr);
        services.Activate();
        EXPECT_EQ(Engine::ActiveGameServices(), &services);
    }
    // The destructor has to clear the active pointer, or callers would be handed a destroyed
    // object.
    EXPECT_EQ(Engine::ActiveGameServices(), nullptr);
}

TEST_F(VandrelAuthTest, CreationCopiesTheProfileIntoTheRemotePlayer) {
    {
        // The inner block flushes and closes this store before the Client opens the same file.
        Engine::SettingsStore store(folder / "settings.db");
        store.SetString("PlayerName", "Ada");
        store.SetString("PlayerEmail", "ada@example.org");
        store.SetInt("MeleRosse", 70);
        store.SetInt("MeleOro", 3);
        store.Flush();
    }
    Client client(folder, backend.BaseAddress());
    const VDAPIPlayers& remote = client.auth->RemotePlayer;
    EXPECT_EQ(remote.PlayerId, "device-test");
    EXPECT_EQ(remote.Name, "Ada");
    EXPECT_EQ(remote.Email, "ada@example.org");
    // Asserted rather than expected, because the next lines dereference it.
    ASSERT_TRUE(remote.Stats);
    EXPECT_EQ(remote.Stats->Apple, 70);
    EXPECT_EQ(remote.Stats->GoldenApple, 3);
    ASSERT_TRUE(remote.Puppies);
    EXPECT_TRUE(remote.Puppies->empty());
    EXPECT_FALSE(client.auth->GoogleId());
    // Nothing is queued before the game asks for it.
    EXPECT_TRUE(client.api->PendingActions().empty());
}

TEST_F(VandrelAuthTest, VersionCheckPassesOnFailureAndStopsAnOutdatedClient) {
    std::filesystem::create_directories(folder / "strict");
    // Demands a version no client here reaches, so this backend alone gives false. An unreachable
    // address gives true: a failed check must not lock the player out.
    LocalBackend strict(folder / "strict", "999");
    const std::pair<std::string, bool> cases[] = {
        {strict.BaseAddress(), false}, {backend.BaseAddress(), true}, {"http://127.0.0.1:1/api/", true}};
    for (const auto& [address, current] : cases) {
        // Built inside the loop so that one client is gone before the next registers itself.
        Client client(folder, address);
        auto check = client.auth->CheckVersion();
        ASSERT_TRUE(Await(check)) << address;
        EXPECT_EQ(check.Result(), current) << address;
    }
}
