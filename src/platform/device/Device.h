#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class NetworkReachability {
    None,
    /// A mobile data link (wwan, ppp, rmnet interfaces).
    Carrier,
    /// Any other network, or a backend on this machine's loopback.
    LocalNetwork,
};

/// One network interface as the reachability check sees it.
struct NetworkInterface {
    std::string Name;
    bool Up = false;
    bool Loopback = false;
    /// Holds an address other than a link-local one.
    bool HasRoutableAddress = false;
};

/// The device and the application: identity, build settings, network, browser.
class Device {
public:
    /// A 32-digit hexadecimal identifier made on first use and kept in
    /// DataFolder()/device-id, apart from the settings store, so that erasing
    /// the player's settings does not give the device a new identity. When the
    /// file cannot be written the identifier lasts for this process only.
    static std::string UniqueIdentifier();
    /// The same for a given folder, uncached (tests, tools).
    static std::string UniqueIdentifierIn(const std::filesystem::path& folder);

    /// Build settings.
    static std::string ProductName();
    static std::string Version();

    /// The override when set (SetReachabilityOverride, or $PUPS_NETWORK =
    /// none, carrier or local); LocalNetwork when the backend host is on
    /// the loopback; otherwise what the network interfaces say. Cheap enough to
    /// call every frame: it asks the kernel, it sends nothing.
    static NetworkReachability Reachability();
    static void SetReachabilityOverride(std::optional<NetworkReachability> value);
    /// The host the game talks to (the backend's), for the loopback rule above.
    static void SetReachabilityHost(std::string host);
    static NetworkReachability ClassifyInterfaces(const std::vector<NetworkInterface>& interfaces);
    static bool IsLoopbackHost(std::string_view host);

    /// A real probe: resolves the host and tries a TCP connection within the
    /// time-out. Blocks for up to that long, so call it off the main thread.
    static bool CanConnect(const std::string& host, int port, std::chrono::milliseconds timeout);

    /// Opens an http or https address in the system's browser: runs the opener
    /// (xdg-open, or $PUPS_URL_OPENER, or SetUrlOpener's) with the address as
    /// its one argument, no shell involved. Other addresses are refused with a
    /// logged error. Returns whether the opener was started.
    static bool OpenURL(std::string_view url);
    static void SetUrlOpener(std::optional<std::string> program);
    /// An http:// or https:// address with a host part and no white space or control characters.
    static bool IsOpenableUrl(std::string_view url);
};

} // namespace Engine
