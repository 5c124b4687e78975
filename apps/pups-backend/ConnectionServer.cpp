#include "ConnectionServer.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Pups::Backend {
namespace {
using Steady = std::chrono::steady_clock;

// After the server closes its side it reads what the client still sends for
// this long, so the client gets the answer instead of a reset.
constexpr auto LINGER = std::chrono::seconds(1);

struct ConnectionState {
    bool Close = false;
    const ConnectionServer::RequestStream* Stream = nullptr;
};
// A connection is served on one worker from its request line to its answer.
thread_local ConnectionState* current = nullptr;

bool LeavesStreamInDoubt(int status) {
    switch (status) {
    case 400:
    case 408:
    case 411:
    case 413:
    case 414:
    case 431:
    case 501: return true;
    default: return false;
    }
}

int MillisecondsUntil(Steady::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Waits until `fd` is ready for `events`; false when the deadline passed first.
bool WaitFor(int fd, short events, Steady::time_point deadline) {
    for (;;) {
        const int wait = MillisecondsUntil(deadline);
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, wait);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true; // the next recv or send reports it
        if (ready == 0 && wait == 0) return false;
    }
}

void Address(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? ::getpeername(fd, raw, &length) : ::getsockname(fd, raw, &length)) != 0) return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (::getnameinfo(raw, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}
} // namespace

// A connection's byte stream, buffered, with the deadlines of the request
// being read. Bytes beyond one request stay in the buffer for the next.
class ConnectionServer::RequestStream : public httplib::Stream {
public:
    explicit RequestStream(const ConnectionLimits& limits) : limits_(limits) {}

    void StartRequest() {
        const auto now = Steady::now();
        headerDeadline_ = now + limits_.HeaderTimeout;
        requestDeadline_ = now + limits_.RequestTimeout;
        inHeaders_ = true;
        counted_ = 0;
    }
    void HeadersRead() {
        inHeaders_ = false;
        counted_ = 0;
    }

    bool Buffered() const { return next_ < end_; }
    // Whether a read would not wait (data, or the end of the stream); takes
    // in what has arrived, in the one system call that finds out.
    bool Prefetch() {
        if (Buffered() || ended_) return true;
        const ssize_t filled = FillNow(buffer_.data(), buffer_.size());
        if (filled == 0) ended_ = true;
        if (filled <= 0) return filled == 0 || !WouldBlock();
        next_ = 0;
        end_ = static_cast<std::size_t>(filled);
        return true;
    }
    // Sends what the answer wrote; false when the connection failed.
    virtual bool FlushOutput() = 0;
    bool TimedOut() const { return timedOut_; }
    bool Ended() const { return ended_; }
    bool OverLimit() const { return overLimit_; }

    ssize_t read(char* into, size_t size) override {
        if (!Buffered()) {
            if (timedOut_ || overLimit_) return -1;
            const auto now = Steady::now();
            const auto deadline = std::min(now + limits_.ReadTimeout, inHeaders_ ? headerDeadline_ : requestDeadline_);
            const ssize_t filled = Fill(buffer_.data(), buffer_.size(), deadline);
            if (filled <= 0) {
                ended_ = ended_ || filled == 0;
                return filled;
            }
            next_ = 0;
            end_ = static_cast<std::size_t>(filled);
        }
        const std::size_t count = std::min(size, end_ - next_);
        // Headers and bodies are bounded by what was taken from the buffer, so
        // a line that never ends or chunk framing without content cannot grow
        // without limit.
        counted_ += count;
        if (counted_ > (inHeaders_ ? limits_.MaxHeaderBytes : limits_.MaxBodyBytes)) {
            overLimit_ = true;
            return -1;
        }
        std::memcpy(into, buffer_.data() + next_, count);
        next_ += count;
        return static_cast<ssize_t>(count);
    }

protected:
    // Reads what is there, waiting until `deadline` at most; 0 at the end of
    // the stream, -1 on an error or when the deadline passed (setting timedOut_).
    virtual ssize_t Fill(char* into, std::size_t size, Steady::time_point deadline) = 0;
    // The same without waiting: -1 with WouldBlock() when nothing has come.
    virtual ssize_t FillNow(char* into, std::size_t size) = 0;
    static bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

    const ConnectionLimits& limits_;
    bool timedOut_ = false;

private:
    std::array<char, 16 * 1024> buffer_{};
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    Steady::time_point headerDeadline_{};
    Steady::time_point requestDeadline_{};
    bool inHeaders_ = true;
    std::size_t counted_ = 0;
    bool ended_ = false;
    bool overLimit_ = false;
};

namespace {
class SocketStream final : public ConnectionServer::RequestStream {
public:
    SocketStream(int fd, const ConnectionLimits& limits) : RequestStream(limits), fd_(fd) {}

    bool is_readable() const override {
        if (Buffered()) return true;
        pollfd entry{fd_, POLLIN, 0};
        return ::poll(&entry, 1, 0) != 0;
    }
    bool is_writable() const override {
        return output_.size() < OUTPUT_BYTES || WaitFor(fd_, POLLOUT, Steady::now() + limits_.ReadTimeout);
    }

    // An answer's head and body are written apart; gathered, they leave in
    // one packet and one system call.
    ssize_t write(const char* data, size_t size) override {
        output_.append(data, size);
        if (output_.size() >= OUTPUT_BYTES && !FlushOutput()) return -1;
        return static_cast<ssize_t>(size);
    }

    bool FlushOutput() override {
        const auto deadline = Steady::now() + limits_.ReadTimeout;
        std::size_t sent = 0;
        bool failed = false;
        while (sent < output_.size()) {
            const ssize_t n = ::send(fd_, output_.data() + sent, output_.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (errno == EINTR) continue;
            // Wait only when the socket's buffer is full.
            if (!WouldBlock() || !WaitFor(fd_, POLLOUT, deadline)) {
                failed = true;
                break;
            }
        }
        output_.clear();
        return !failed;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

protected:
    ssize_t Fill(char* into, std::size_t size, Steady::time_point deadline) override {
        for (;;) {
            // Most reads find their bytes there already: poll only when not.
            const ssize_t n = FillNow(into, size);
            if (n >= 0 || !WouldBlock()) return n;
            // Never wait for the client while it waits for us ("100 Continue").
            if (!output_.empty() && !FlushOutput()) return -1;
            if (!WaitFor(fd_, POLLIN, deadline)) {
                timedOut_ = true;
                return -1;
            }
        }
    }
    ssize_t FillNow(char* into, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::recv(fd_, into, size, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

private:
    static constexpr std::size_t OUTPUT_BYTES = 64 * 1024;
    int fd_;
    std::string output_;
};

class MemoryStream final : public ConnectionServer::RequestStream {
public:
    MemoryStream(const std::string& input, const ConnectionLimits& limits) : RequestStream(limits), input_(input) {}

    const std::string& Output() const { return output_; }

    bool is_readable() const override { return Buffered() || position_ < input_.size(); }
    bool is_writable() const override { return true; }
    bool FlushOutput() override { return true; }
    ssize_t write(const char* data, size_t size) override {
        output_.append(data, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "memory";
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override { get_remote_ip_and_port(ip, port); }
    socket_t socket() const override { return INVALID_SOCKET; }

protected:
    ssize_t Fill(char* into, std::size_t size, Steady::time_point) override {
        const std::size_t count = std::min(size, input_.size() - position_);
        std::memcpy(into, input_.data() + position_, count);
        position_ += count;
        return static_cast<ssize_t>(count);
    }
    ssize_t FillNow(char* into, std::size_t size) override { return Fill(into, size, {}); }

private:
    const std::string& input_;
    std::size_t position_ = 0;
    std::string output_;
};

// Connections with nothing to read, watched by one thread: a readable one
// goes back to a worker, one silent past its deadline is closed. Connections
// the server is closing are read to their end here too, without a worker.
class IdleConnections {
public:
    using Resume = std::function<void(int fd, std::size_t served)>;

    explicit IdleConnections(Resume resume) : resume_(std::move(resume)) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = wake_;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
        thread_ = std::thread([this] { Run(); });
    }
    IdleConnections(const IdleConnections&) = delete;
    IdleConnections& operator=(const IdleConnections&) = delete;
    ~IdleConnections() {
        Close();
        ::close(wake_);
        ::close(epoll_);
    }

    // False once closed: the caller closes the connection itself.
    bool Park(int fd, std::size_t served, Steady::time_point deadline, bool draining) {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLONESHOT;
        event.data.fd = fd;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) return false;
        parked_[fd] = {served, deadline, draining};
        return true;
    }

    void Close() {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
            closed_ = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
        thread_.join();
        for (const auto& [fd, entry] : parked_) Forget(fd);
        parked_.clear();
    }

private:
    struct Entry {
        std::size_t Served = 0;
        Steady::time_point Deadline;
        bool Draining = false;
    };

    void Forget(int fd) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
    }

    // Reads what a closing connection sent; false once it has ended.
    static bool Drain(int fd) {
        char sink[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
            if (n > 0) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        }
    }

    void Run() {
        std::array<epoll_event, 128> events{};
        auto lastSweep = Steady::now();
        for (;;) {
            const int count = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 50);
            std::vector<std::pair<int, std::size_t>> ready;
            {
                std::lock_guard lock(mutex_);
                if (closed_) return;
                for (int i = 0; i < count; ++i) {
                    const int fd = events[static_cast<std::size_t>(i)].data.fd;
                    const auto found = parked_.find(fd);
                    if (found == parked_.end()) continue;
                    if (found->second.Draining && Drain(fd)) {
                        epoll_event event{};
                        event.events = EPOLLIN | EPOLLONESHOT;
                        event.data.fd = fd;
                        ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
                        continue;
                    }
                    if (found->second.Draining)
                        Forget(fd);
                    else {
                        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
                        ready.emplace_back(fd, found->second.Served);
                    }
                    parked_.erase(found);
                }
                const auto now = Steady::now();
                if (now - lastSweep >= std::chrono::milliseconds(50)) {
                    lastSweep = now;
                    for (auto entry = parked_.begin(); entry != parked_.end();) {
                        if (entry->second.Deadline > now) {
                            ++entry;
                            continue;
                        }
                        Forget(entry->first);
                        entry = parked_.erase(entry);
                    }
                }
            }
            for (const auto& [fd, served] : ready) resume_(fd, served);
        }
    }

    Resume resume_;
    int epoll_ = -1;
    int wake_ = -1;
    std::mutex mutex_;
    std::unordered_map<int, Entry> parked_;
    bool closed_ = false;
    std::thread thread_;
};
} // namespace

// The task queue the library's accept loop feeds, and the idle connections
// that go back to it. The library shuts it down once it stops listening.
class WorkQueue final : public httplib::TaskQueue {
public:
    WorkQueue(ConnectionServer& server, std::size_t workers)
        : server_(server), pool_(workers), idle_([this](int fd, std::size_t served) {
              pool_.enqueue([this, fd, served] { server_.Serve(fd, served); });
          }) {}

    void enqueue(std::function<void()> task) override { pool_.enqueue(std::move(task)); }
    void shutdown() override {
        idle_.Close();
        pool_.shutdown();
        server_.queue_ = nullptr;
    }
    bool Park(int fd, std::size_t served, Steady::time_point deadline, bool draining) {
        return idle_.Park(fd, served, deadline, draining);
    }

private:
    ConnectionServer& server_;
    httplib::ThreadPool pool_;
    IdleConnections idle_;
};

ConnectionServer::ConnectionServer(ConnectionLimits limits) : limits_(limits) {
    new_task_queue = [this] {
        auto* queue = new WorkQueue(*this, limits_.Workers);
        queue_ = queue;
        return queue;
    };
    set_keep_alive_max_count(limits_.MaxRequestsPerConnection);
    // Only what the Keep-Alive header tells clients; the idle deadline is ours.
    set_keep_alive_timeout(std::max<time_t>(1, std::chrono::ceil<std::chrono::seconds>(limits_.IdleTimeout).count()));
    set_error_handler(HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
        if (LeavesStreamInDoubt(response.status)) CloseAfterAnswer(response);
        return HandlerResponse::Unhandled;
    }));
}

ConnectionServer::~ConnectionServer() = default;

void ConnectionServer::DeepenBacklog() {
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
}

void ConnectionServer::CloseAfterAnswer(httplib::Response& response) {
    response.set_header("Connection", "close");
    if (current) current->Close = true;
}

bool ConnectionServer::RequestTimedOut() { return current && current->Stream && current->Stream->TimedOut(); }

bool ConnectionServer::RequestOverLimit() { return current && current->Stream && current->Stream->OverLimit(); }

std::string ConnectionServer::Exchange(const std::string& input) {
    MemoryStream stream(input, limits_);
    std::size_t served = 0;
    AnswerReady(stream, served, false);
    return stream.Output();
}

bool ConnectionServer::process_and_close_socket(socket_t sock) {
    // Answers go out in more than one write; without this each waits for a delayed ACK.
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Serve(sock, 0);
    return true;
}

bool ConnectionServer::AnswerReady(RequestStream& stream, std::size_t& served, bool listening) {
    for (;;) {
        if (listening && svr_sock_ == INVALID_SOCKET) return false;
        if (!stream.Prefetch()) return true;
        ConnectionState state{false, &stream};
        current = &state;
        stream.StartRequest();
        ++served;
        const bool last = served >= limits_.MaxRequestsPerConnection;
        bool clientCloses = false;
        const bool answered =
            process_request(stream, last, clientCloses, [&stream](httplib::Request&) { stream.HeadersRead(); });
        current = nullptr;
        const bool sent = stream.FlushOutput();
        if (!answered || !sent || clientCloses || last || state.Close || stream.TimedOut() || stream.Ended() ||
            stream.OverLimit())
            return false;
    }
}

void ConnectionServer::Serve(int fd, std::size_t served) {
    SocketStream stream(fd, limits_);
    const bool idle = AnswerReady(stream, served, true);
    WorkQueue* queue = queue_.load();
    if (idle) {
        if (queue && queue->Park(fd, served, Steady::now() + limits_.IdleTimeout, false)) return;
    } else if (!stream.Ended()) {
        ::shutdown(fd, SHUT_WR);
        if (queue && queue->Park(fd, 0, Steady::now() + LINGER, true)) return;
    }
    ::close(fd);
}
} // namespace Pups::Backend
