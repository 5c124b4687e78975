/*
 * Checks the stored device identifier, the reachability rules, the connection probe and the
 * opening of web addresses. Identifier tests each work in a temporary folder, so they start
 * without a stored value. The reachability override, the reachability host and the URL opener are
 * settings shared by the whole process, so a test that changes one puts it back at its end.
 * Opening an address starts a separate recorder program, and WaitForRecord reads back the
 * arguments that program received.
 */
#include "platform/device/Device.h"
#include "TempFolder.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include "Loopback.h"

#include <sys/wait.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

using namespace Engine;
using namespace std::chrono_literals;
using Engine::Testing::ReadFile;
using Engine::Testing::TempFolder;

namespace {

/// The arguments the recorder was started with, NUL-separated, once it has written them.
std::optional<std::vector<std::string>> WaitForRecord(const std::filesystem::path& file) {
    // The recorder runs as its own process, so its file has to be polled for. It appears under
    // this name only by a rename after writing, so once it exists it can be read whole.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    // Looking again tells a file that arrived from a deadline that ran out.
    if (!std::filesystem::exists(file)) return std::nullopt;
    std::string bytes = ReadFile(file);
    std::vector<std::string> args;
    std::size_t start = 0;
    // Each argument ends with a NUL, so "a\0b\0" gives "a" and "b", and an empty argument is kept
    // as an empty string.
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        args.push_back(bytes.substr(start, end - start));
    return args;
}

} // namespace

TEST(DeviceTest, IdentifierIsMadeOnceAndKept) {
    TempFolder folder;
    std::string id = Device::UniqueIdentifierIn(folder.Path());
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    // A second call has to return the stored value; a freshly made one would differ. The file
    // holds the 32 hex digits and a newline, which is not part of the returned identifier.
    EXPECT_EQ(Device::UniqueIdentifierIn(folder.Path()), id);
    EXPECT_EQ(ReadFile(folder / "device-id"), id + "\n");

    // A new folder must give a new identifier, so the value cannot depend on the machine alone.
    TempFolder other;
    EXPECT_NE(Device::UniqueIdentifierIn(other.Path()), id);
}

TEST(DeviceTest, ProcessesRacingForTheFirstIdentifierAgree) {
    TempFolder folder;
    constexpr int PROCESSES = 8;
    // The lock inside serialises threads, so race real processes instead.
    std::vector<pid_t> children;
    for (int i = 0; i < PROCESSES; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            std::string id = Device::UniqueIdentifierIn(folder.Path());
            // The temporary stream is destroyed at the end of this statement, which writes the
            // file out. That must happen before _exit, which runs no destructors.
            std::ofstream(folder / ("seen-" + std::to_string(i))) << id;
            // _exit keeps the child from returning into the test runner and from flushing output
            // buffers copied from the parent.
            _exit(0);
        }
        children.push_back(pid);
    }
    // Every child must have finished before its "seen-" file is read.
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    // Eight equal identifiers collapse into one element; any disagreement makes the set larger.
    std::set<std::string> distinct;
    for (int i = 0; i < PROCESSES; ++i) distinct.insert(ReadFile(folder / ("seen-" + std::to_string(i))));
    ASSERT_EQ(distinct.size(), 1u);
    EXPECT_EQ(*distinct.begin() + "\n", ReadFile(folder / "device-id"));
}

TEST(DeviceTest, DamagedIdentifierFileIsKeptAsideAndReplaced) {
    TempFolder folder;
    std::ofstream(folder / "device-id") << "not an id";
    LogCapture log;
    std::string id = Device::UniqueIdentifierIn(folder.Path());
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "is damaged"));
    int asideCount = 0;
    // The name given to the damaged file has a varying end, so it is found by its prefix. Exactly
    // one must exist, with the old bytes unchanged.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        if (entry.path().filename().string().starts_with("device-id.damaged-")) {
            ++asideCount;
            EXPECT_EQ(ReadFile(entry.path()), "not an id");
        }
    }
    EXPECT_EQ(asideCount, 1);
    // The replacement must have been stored too, or this call would make yet another identifier.
    EXPECT_EQ(Device::UniqueIdentifierIn(folder.Path()), id);
}

TEST(DeviceTest, BuildSettingsGiveNameAndVersion) {
    EXPECT_EQ(Device::ProductName(), "Dungeon Pups");
    EXPECT_EQ(Device::Version(), PUPS_EXPECTED_VERSION);
}

TEST(DeviceTest, InterfacesDecideReachability) {
    using R = NetworkReachability;
    struct Case {
        const char* name;
        std::vector<NetworkInterface> interfaces;
        R expected;
    };
    // The flags after each name are, in order: up, loopback, and having an address that is more
    // than link-local. Mobile interfaces are told apart by name, as with wwan0 and rmnet0, and a
    // usable wlan0 beside one makes the answer LocalNetwork.
    const std::vector<Case> cases = {
        {"nothing", {}, R::None},
        {"loopback only", {{"lo", true, true, true}}, R::None},
        {"ethernet", {{"lo", true, true, true}, {"eth0", true, false, true}}, R::LocalNetwork},
        {"ethernet down", {{"eth0", false, false, true}}, R::None},
        {"link-local address only", {{"wlan0", true, false, false}}, R::None},
        {"mobile data", {{"wwan0", true, false, true}}, R::Carrier},
        {"mobile data and wifi", {{"rmnet0", true, false, true}, {"wlan0", true, false, true}}, R::LocalNetwork},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Device::ClassifyInterfaces(c.interfaces), c.expected);
    }
}

TEST(DeviceTest, OverridesAndLoopbackHostsComeBeforeInterfaces) {
    using R = NetworkReachability;
    Device::SetReachabilityOverride(R::None);
    Device::SetReachabilityHost("127.0.0.1");
    EXPECT_EQ(Device::Reachability(), R::None) << "the override wins over everything";
    Device::SetReachabilityOverride(R::Carrier);
    EXPECT_EQ(Device::Reachability(), R::Carrier);
    // With the override cleared, the loopback host set above finally decides. It had no effect
    // while an override was present.
    Device::SetReachabilityOverride(std::nullopt);
    EXPECT_EQ(Device::Reachability(), R::LocalNetwork) << "a loopback backend is always reachable";
    Device::SetReachabilityHost("");

    struct Host {
        const char* host;
        bool loopback;
    };
    // The whole 127 range counts, as do any letter case and a bracketed IPv6 address.
    // "localhost.example.com" guards against matching by prefix.
    for (const auto& [host, loopback] : std::vector<Host>{{"127.0.0.1", true},
                                                          {"127.4.5.6", true},
                                                          {"localhost", true},
                                                          {"LocalHost", true},
                                                          {"::1", true},
                                                          {"[::1]", true},
                                                          {"128.0.0.1", false},
                                                          {"example.com", false},
                                                          {"localhost.example.com", false},
                                                          {"", false}}) {
        EXPECT_EQ(Device::IsLoopbackHost(host), loopback) << host;
    }
}

TEST(DeviceTest, ConnectProbeSeesListeningAndClosedPorts) {
    int port = 0;
    // Nobody calls accept here: the kernel completes the handshake for a listening socket by
    // itself, which is enough for the probe.
    int listener = Testing::ListenOnLoopback(4, port);
    ASSERT_GE(listener, 0);
    EXPECT_TRUE(Device::CanConnect("127.0.0.1", port, 2s));
    close(listener);
    int closedPort = 0;
    // The returned descriptor is held until the probe is over, then closed.
    int refusing = Testing::RefusingPortOnLoopback(closedPort);
    ASSERT_GE(refusing, 0);
    EXPECT_FALSE(Device::CanConnect("127.0.0.1", closedPort, 2s));
    close(refusing);
    // Names under .invalid are reserved and never resolve, so this covers a failed lookup rather
    // than a refused connection.
    EXPECT_FALSE(Device::CanConnect("no-such-host.invalid", 80, 2s));
}

TEST(DeviceTest, OpenUrlPassesTheAddressAsOneArgumentWithoutAShell) {
    TempFolder folder;
    Device::SetUrlOpener(ARGV_RECORDER);
    const std::vector<std::string> urls = {
        "https://example.com/privacy",
        "HTTP://example.com/a?b=1&c=$(touch%20pwned);echo${IFS}x|cat`id`'\"<>",
        "https://example.com/--help",
    };
    for (std::size_t i = 0; i < urls.size(); ++i) {
        SCOPED_TRACE(urls[i]);
        // Each address gets its own record file, so a record from the previous round cannot be
        // taken for this one.
        std::filesystem::path record = folder / ("record-" + std::to_string(i));
        // The recorder finds its target through the inherited environment, so this must be set
        // before OpenURL starts it.
        setenv("PUPS_ARGV_RECORD", record.c_str(), 1);
        ASSERT_TRUE(Device::OpenURL(urls[i]));
        auto args = WaitForRecord(record);
        ASSERT_TRUE(args);
        // Two entries are the program itself and the address. A shell splitting the second address
        // at ";" or "|" would change this.
        ASSERT_EQ(args->size(), 2u);
        EXPECT_EQ((*args)[0], ARGV_RECORDER);
        EXPECT_EQ((*args)[1], urls[i]);
    }
    unsetenv("PUPS_ARGV_RECORD");
    Device::SetUrlOpener(std::nullopt);
    // A shell would have run the "touch" inside the second address and created this file.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(DeviceTest, OpenUrlRefusesOtherAddresses) {
    // With this opener set, an address wrongly let through would not reach a real browser.
    Device::SetUrlOpener("/bin/false-opener-that-must-not-run");
    const std::vector<std::string> refused = {
        "",
        "javascript:alert(1)",
        "file:///etc/passwd",
        "ftp://example.com",
        "-n https://example.com",
        "http://",
        "https:///path",
        "https://exa mple.com",
        "https://example.com/\nrm",
        "httpx://example.com",
        "https://example.com/\x7f",
        "mailto:a@b.c",
    };
    LogCapture log;
    for (const auto& url : refused) {
        EXPECT_FALSE(Device::IsOpenableUrl(url)) << url;
        EXPECT_FALSE(Device::OpenURL(url)) << url;
    }
    // Each refused OpenURL logs exactly one error and IsOpenableUrl logs none, so the twelve
    // addresses give twelve lines although both are called for each.
    EXPECT_EQ(log.Lines(LogLevel::Error).size(), refused.size());
    for (const char* ok : {"http://a", "https://example.com:8443/x?y#z", "HtTpS://EXAMPLE.COM"})
        EXPECT_TRUE(Device::IsOpenableUrl(ok)) << ok;
    Device::SetUrlOpener(std::nullopt);
}
