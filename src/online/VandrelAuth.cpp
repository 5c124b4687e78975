/*
 * Keeps one process-wide component that holds the player record sent to the backend, signs the
 * player in and pushes the stored profile. Initialize claims the Instance slot, builds the record
 * and, when game services were given, creates the platform. Login signs in through that platform
 * and ends in ReadMyData whether or not the sign-in worked. Beside this runs the background tick,
 * a chain in which one tick schedules the next. Callbacks hold an Engine::Handle instead of a raw
 * pointer, since they can finish after the component is destroyed.
 */
#include "online/VandrelAuth.h"

#include "online/PlayerDataProvider.h"
#include "online/VandrelApi.h"
#include "online/VandrelAuthAndroid.h"

#include "platform/core/Log.h"
#include "platform/device/Device.h"

namespace Pups {
VandrelAuth* VandrelAuth::Instance = nullptr;

VandrelAuth::VandrelAuth(Options options) : options(std::move(options)) {
    // The parameter of the same name has been moved from by now, so the member must be reached
    // through this->options.
    if (this->options.DeviceId.empty()) this->options.DeviceId = Engine::Device::UniqueIdentifier();
    if (!this->options.IsReachable)
        this->options.IsReachable = [] { return Engine::Device::Reachability() != Engine::NetworkReachability::None; };
}

VandrelAuth::~VandrelAuth() {
    // A second component that Initialize turned away is destroyed too; this test keeps it from
    // clearing the slot of the one in charge.
    if (Instance == this) {
        Instance = nullptr;
        // The client may have been handed to another auth object since, so its pointer is cleared
        // only while it still points here.
        if (Api().Auth == this) Api().Auth = nullptr;
    }
}

const Engine::MessageTable& VandrelAuth::Messages() {
    // The key is the string given to Invoke, so renaming the method means changing this entry and
    // the Invoke calls together.
    static const auto table = Engine::MessageTable::Of<VandrelAuth>({
        {"TickBackground", &VandrelAuth::TickBackground},
    });
    return table;
}

VandrelApi& VandrelAuth::Api() const { return options.Api ? *options.Api : VandrelApi::Singleton(); }

// With withApples false the stats are still present but keep their default amounts. GoogleId and
// AppleId are not filled in here.
VDAPIPlayers VandrelAuth::NewRemotePlayer(bool withApples) const {
    VDAPIPlayers player;
    player.PlayerId = options.DeviceId;
    VDAPIStats stats;
    if (const IPlayerDataProvider* profile = IPlayerDataProvider::Registered()) {
        const PlayerProfileData stored = profile->PlayerData();
        player.Name = stored.Name;
        player.Email = stored.Email;
        player.AvatarUrl = stored.AvatarUrl;
        if (withApples) {
            stats.Apple = stored.Apple;
            stats.GoldenApple = stored.GoldenApple;
        }
    }
    player.Stats = stats;
    // Makes the list present but empty, which is different from an absent optional.
    player.Puppies.emplace();
    return player;
}

void VandrelAuth::Awake() {
    if (!Initialize())
        Engine::Destroy(this);
    else
        Engine::DontDestroyOnLoad(&Object());
}

bool VandrelAuth::Initialize(bool scheduleTicks) {
    // A repeat call on the instance already in charge passes this test and rebuilds the record
    // from the profile.
    if (Instance && Instance != this) return false;
    Instance = this;
    RemotePlayer = NewRemotePlayer(true);
    Api().Auth = this;
    // Without services Platform stays null, and Login goes straight to reading the profile.
    if (options.Services) {
        Platform = std::make_unique<VandrelAuthAndroid>(*options.Services);
        Platform->Init();
    }
    if (scheduleTicks) Invoke("TickBackground", 1.0f);
    return true;
}

// The returned task reports only that the whole sequence has ended; a refused or failed sign-in
// completes it just like a successful one.
Engine::Async<void> VandrelAuth::Login() {
    Engine::Async<void> done;
    // The sign-in may end after this component is gone (a scene torn down).
    Engine::Handle<VandrelAuth> self(this);
    const auto readData = [self, done] {
        if (VandrelAuth* auth = self.Get())
            auth->ReadMyData().Finally([done] { done.SetResult(); });
        else
            done.SetResult();
    };
    if (!Platform) {
        Engine::Log::Message("VandrelAuth login with platform NONE");
        readData();
        return done;
    }
    Engine::Log::Message("VandrelAuth login with platform " + Platform->ClassName());
    Platform->Login()
        .Then([self, readData](bool signedIn) {
            VandrelAuth* auth = self.Get();
            // Set before readData runs, so the id is in the record by the time ReadMyData calls
            // UpdatePlayerInfo.
            if (auth && signedIn && auth->Platform) auth->RemotePlayer.GoogleId = auth->Platform->PlayerId();
            readData();
        })
        .Catch([readData](const std::string& error) {
            Engine::Log::Error("VandrelAuth login failed: " + error);
            readData();
        });
    return done;
}

Engine::Async<bool> VandrelAuth::CheckVersion() {
    Engine::Async<bool> result;
    Api()
        .CheckVersion()
        .Then([result](bool current) { result.SetResult(current); })
        .Catch([result](const std::string& error) {
            Engine::Log::Error("VandrelAuth version check failed: " + error);
            result.SetResult(true);
        });
    return result;
}

// The stored profile comes first and the platform only fills the gaps: a stored name of "" with a
// platform name of "Ann" leaves "Ann" in the record. The task is already complete on return and
// does not wait for anything UpdatePlayerInfo may have started.
Engine::Async<void> VandrelAuth::ReadMyData() {
    Engine::Async<void> done;
    IPlayerDataProvider* profile = IPlayerDataProvider::Registered();
    if (profile) {
        const PlayerProfileData stored = profile->PlayerData();
        RemotePlayer.Name = stored.Name;
        RemotePlayer.Email = stored.Email;
        RemotePlayer.AvatarUrl = stored.AvatarUrl;
        if (!RemotePlayer.Stats) RemotePlayer.Stats.emplace();
        RemotePlayer.Stats->Apple = stored.Apple;
        RemotePlayer.Stats->GoldenApple = stored.GoldenApple;
        std::vector<VDPuppyLink> links;
        // Only the links are kept, not their keys. The new list replaces the old one, so a puppy
        // gone from the profile also leaves the record.
        for (const auto& [index, link] : stored.Puppies) links.push_back(link);
        RemotePlayer.Puppies = std::move(links);
    }
    if (Platform) {
        // An absent value and an empty string are treated alike as missing.
        if (RemotePlayer.Name.value_or("").empty()) RemotePlayer.Name = Platform->PlayerName();
        if (RemotePlayer.AvatarUrl.value_or("").empty()) RemotePlayer.AvatarUrl = Platform->AvatarUrl();
        if (RemotePlayer.Email.value_or("").empty()) RemotePlayer.Email = Platform->PlayerEmail();
    }
    Api().UpdatePlayerInfo();
    if (profile) profile->SavePlayerData();
    done.SetResult();
    return done;
}

// Name, email and avatar are read again from the registered profile, while the apple counts and
// the GoogleId from an earlier sign-in are dropped.
void VandrelAuth::DestroyData() { RemotePlayer = NewRemotePlayer(false); }

// Offline, it just looks again after a second. Online, the next tick is scheduled only once
// TickSend has succeeded, so a slow send delays the chain instead of overlapping with its next
// drain.
void VandrelAuth::TickBackground() {
    const bool online = options.IsReachable();
    if (!online) {
        Invoke("TickBackground", 1.0f);
        return;
    }
    Engine::Handle<VandrelAuth> self(this);
    Api()
        .TickSend()
        .Then([self] {
            if (VandrelAuth* auth = self.Get()) auth->Invoke("TickBackground", 1.0f);
        })
        .Catch([](const std::string& error) {
            // Without a next tick the queue waits for the next start of the game.
            Engine::Log::Error("VandrelAuth background tick stopped: " + error);
        });
}
} // namespace Pups
