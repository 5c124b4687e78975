/*
 * Answers questions about the machine and the application, and hands web addresses to the system's
 * browser. An identifier comes from a cache or from a file that several processes may race to
 * create: the first to link its file wins, and the others read that one. Reachability falls
 * through a chain of sources that ends in classifying the kernel's interface list. Settings and
 * the identifier cache are shared between threads under one mutex, which is released before
 * interfaces are listed or a program is started.
 */
#include "platform/device/Device.h"

#include "platform/core/Log.h"
#include "platform/store/DataFolder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace Engine {

namespace {

constexpr const char* ID_FILE = "device-id";
constexpr std::size_t ID_DIGITS = 32;

// Guards the four variables below. It is not recursive, and LoadOrCreateIdentifier runs with it
// held, so nothing called from there may lock it again.
std::mutex deviceMutex;
// Keyed by folder, so a changed data folder gets its own identifier, not the one cached for the
// old folder.
std::map<std::filesystem::path, std::string> identifiers;
std::optional<NetworkReachability> reachabilityOverride;
std::string reachabilityHost;
std::optional<std::string> urlOpener;

std::string NewIdentifier() {
    unsigned char bytes[ID_DIGITS / 2];
    std::size_t filled = 0;
    // getrandom may give fewer bytes than asked, so the loop carries on from what it has. If it
    // fails, all the bytes are drawn afresh from random_device.
    while (filled < sizeof bytes) {
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled < sizeof bytes) {
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
    }
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (unsigned char byte : bytes) {
        // High half first: byte 0xAF adds "a", then "f".
        id += digits[byte >> 4];
        id += digits[byte & 15];
    }
    return id;
}

// Upper-case digits, a wrong length or a trailing carriage return all fail, and
// LoadOrCreateIdentifier then treats the file as damaged.
bool IsIdentifier(const std::string& text) {
    return text.size() == ID_DIGITS && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// No value means the file could not be opened. An empty file gives an empty string instead, which
// IsIdentifier rejects.
std::optional<std::string> ReadIdentifier(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::string text;
    std::getline(in, text);
    return text;
}

/// Writes the file whole or not at all, and never replaces one that another
/// process created meanwhile (link fails when the name exists).
bool PublishIdentifier(const std::filesystem::path& file, const std::string& id, std::string& error) {
    std::filesystem::path temporary = file;
    // The process id keeps two processes off the same temporary file. It lies beside the real one
    // because a hard link cannot cross file systems.
    temporary += ".tmp-" + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::string line = id + "\n";
    // The content is synced before the real name exists, or a crash could leave an identifier file
    // with nothing in it.
    bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && fsync(fd) == 0;
    if (!ok) error = std::strerror(errno);
    close(fd);
    if (ok && link(temporary.c_str(), file.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    // The temporary name goes in either case; once linked, the file lives on under its real name.
    unlink(temporary.c_str());
    if (ok) {
        // The new name is an entry in the folder, so the folder is synced too. A failure here is
        // not reported, as the file is already in place.
        int folder = open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            fsync(folder);
            close(folder);
        }
    }
    return ok;
}

// Each round reads the file and, when it is absent or damaged, tries to publish a new identifier.
// Losing the race to another process leads to another round, which reads the winner's. Three
// rounds bound the loop when the file stays unusable, for example when a damaged one cannot be
// renamed. Callers hold deviceMutex.
std::string LoadOrCreateIdentifier(const std::filesystem::path& folder) {
    std::filesystem::path file = folder / ID_FILE;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (auto stored = ReadIdentifier(file)) {
            if (IsIdentifier(*stored)) return *stored;
            // The damaged file has to give up its name, since link does not replace an existing
            // one.
            std::filesystem::path aside = file;
            aside += ".damaged-" + std::to_string(std::time(nullptr));
            std::filesystem::rename(file, aside, ignored);
            Log::Error("Device identifier file " + file.string() + " is damaged; kept it as " + aside.string() +
                       " and made a new identifier");
        }
        std::string id = NewIdentifier();
        std::string error;
        if (PublishIdentifier(file, id, error)) return id;
        // Still no file, so no other process got in first: storing itself failed, and the loop
        // ends with an unstored identifier.
        if (!std::filesystem::exists(file, ignored)) {
            Log::Error("Cannot store the device identifier in " + file.string() + " (" + error +
                       "); it lasts for this run only");
            return id;
        }
        // Another process made the file first: read its identifier.
    }
    Log::Error("Cannot settle the device identifier in " + file.string() + "; it lasts for this run only");
    return NewIdentifier();
}

bool IsCarrierInterface(std::string_view name) {
    for (std::string_view prefix : {"wwan", "wwp", "ppp", "rmnet", "ccmni"}) {
        if (name.starts_with(prefix)) return true;
    }
    return false;
}

// getifaddrs lists an interface once per address, so entries are merged by name: wlan0 with an
// IPv4 and an IPv6 address becomes one item. A failed call gives an empty list, which classifies
// as None.
std::vector<NetworkInterface> ListInterfaces() {
    std::map<std::string, NetworkInterface> byName;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) continue;
        NetworkInterface& item = byName[entry->ifa_name];
        item.Name = entry->ifa_name;
        // IFF_UP says the interface is switched on, IFF_RUNNING that its link works; an unplugged
        // cable fails the second.
        item.Up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
        item.Loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if (entry->ifa_addr == nullptr) continue;
        if (entry->ifa_addr->sa_family == AF_INET) {
            auto* address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr);
            std::uint32_t host = ntohl(address->sin_addr.s_addr);
            bool linkLocal = (host >> 16) == 0xA9FE; // 169.254.0.0/16
            // Set but never cleared, so one routable address is enough, whatever the order of the
            // entries.
            if (!linkLocal) item.HasRoutableAddress = true;
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            auto* address = reinterpret_cast<sockaddr_in6*>(entry->ifa_addr);
            if (!IN6_IS_ADDR_LINKLOCAL(&address->sin6_addr)) item.HasRoutableAddress = true;
        }
    }
    freeifaddrs(list);
    std::vector<NetworkInterface> interfaces;
    for (auto& [name, item] : byName) interfaces.push_back(item);
    return interfaces;
}

std::optional<NetworkReachability> ReachabilityFromEnvironment() {
    const char* value = std::getenv("PUPS_NETWORK");
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::string_view text(value);
    if (text == "none") return NetworkReachability::None;
    if (text == "carrier") return NetworkReachability::Carrier;
    if (text == "local") return NetworkReachability::LocalNetwork;
    // An unknown word counts as unset, and Reachability goes on to its next source.
    return std::nullopt;
}

// Lowers the text but not the prefix, so the prefix must be given in lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

} // namespace

std::string Device::UniqueIdentifier() {
    std::filesystem::path folder = DataFolder();
    std::lock_guard lock(deviceMutex);
    auto it = identifiers.find(folder);
    // The lock is held through the file work so that two threads cannot each make an identifier.
    // The cache also keeps the answer steady when the file cannot be written, since
    // LoadOrCreateIdentifier would then return a new one on each call.
    if (it == identifiers.end()) it = identifiers.emplace(folder, LoadOrCreateIdentifier(folder)).first;
    return it->second;
}

std::string Device::UniqueIdentifierIn(const std::filesystem::path& folder) {
    std::lock_guard lock(deviceMutex);
    return LoadOrCreateIdentifier(folder);
}

std::string Device::ProductName() { return PUPS_PRODUCT_NAME; }
std::string Device::Version() { return PUPS_VERSION_TEXT; }

NetworkReachability Device::Reachability() {
    std::string host;
    {
        std::lock_guard lock(deviceMutex);
        if (reachabilityOverride) return *reachabilityOverride;
        // Copied out so the lock is not held during the look-ups below.
        host = reachabilityHost;
    }
    if (auto fromEnvironment = ReachabilityFromEnvironment()) return *fromEnvironment;
    if (!host.empty() && IsLoopbackHost(host)) return NetworkReachability::LocalNetwork;
    return ClassifyInterfaces(ListInterfaces());
}

void Device::SetReachabilityOverride(std::optional<NetworkReachability> value) {
    std::lock_guard lock(deviceMutex);
    reachabilityOverride = value;
}

void Device::SetReachabilityHost(std::string host) {
    std::lock_guard lock(deviceMutex);
    reachabilityHost = std::move(host);
}

// A usable non-carrier link decides at once, wherever it stands in the list: with wwan0 and wlan0
// both usable the answer is LocalNetwork.
NetworkReachability Device::ClassifyInterfaces(const std::vector<NetworkInterface>& interfaces) {
    bool carrier = false;
    for (const auto& item : interfaces) {
        if (!item.Up || item.Loopback || !item.HasRoutableAddress) continue;
        if (!IsCarrierInterface(item.Name)) return NetworkReachability::LocalNetwork;
        carrier = true;
    }
    return carrier ? NetworkReachability::Carrier : NetworkReachability::None;
}

bool Device::IsLoopbackHost(std::string_view host) {
    // URLs put IPv6 hosts in brackets, which inet_pton does not accept: "[::1]" is checked as
    // "::1".
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string text(host);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "localhost" || text.ends_with(".localhost")) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

bool Device::CanConnect(const std::string& host, int port, std::chrono::milliseconds timeout) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    // One deadline for all the addresses, so a host with several does not get the time-out several
    // times over.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool connected = false;
    for (addrinfo* entry = found; entry != nullptr && !connected; entry = entry->ai_next) {
        // Non-blocking, so connect returns at once with EINPROGRESS and the poll below bounds the
        // wait.
        int fd = socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, entry->ai_addr, entry->ai_addrlen) == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd waiting{fd, POLLOUT, 0};
            if (left.count() > 0 && poll(&waiting, 1, static_cast<int>(left.count())) == 1) {
                // Writable means only that the attempt has ended; SO_ERROR tells a connection from
                // a refusal.
                int error = 0;
                socklen_t length = sizeof error;
                connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
        }
        close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

bool Device::IsOpenableUrl(std::string_view url) {
    std::string_view rest;
    if (StartsWithIgnoringCase(url, "https://")) {
        rest = url.substr(8);
    } else if (StartsWithIgnoringCase(url, "http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    if (rest.empty() || rest.front() == '/') return false;
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

void Device::SetUrlOpener(std::optional<std::string> program) {
    std::lock_guard lock(deviceMutex);
    urlOpener = std::move(program);
}

bool Device::OpenURL(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Error("OpenURL: refusing \"" + std::string(url) + "\"; only http and https addresses are opened");
        return false;
    }
    std::string program = "xdg-open";
    {
        std::lock_guard lock(deviceMutex);
        if (urlOpener) {
            program = *urlOpener;
        } else if (const char* fromEnvironment = std::getenv("PUPS_URL_OPENER"); fromEnvironment && *fromEnvironment) {
            program = fromEnvironment;
        }
    }
    // The argument list needs writable, null-terminated strings, which a string_view does not
    // promise, so the address is copied.
    std::string address(url);
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = -1;
    // Looks the program up in PATH. The error number is the return value; errno is not used.
    int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log::Error("OpenURL: cannot run " + program + " (" + std::strerror(error) + ")");
        return false;
    }
    // The browser may outlive the game; only the opener's exit is collected.
    std::thread([pid] {
        int status = 0;
        // A signal may interrupt the wait, so it is tried again; an uncollected child would stay
        // behind as a zombie.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

} // namespace Engine
