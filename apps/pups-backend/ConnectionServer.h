#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace Pups::Backend {
struct ConnectionLimits {
    // From the first byte of a request to the end of its headers.
    std::chrono::milliseconds HeaderTimeout{5000};
    // The longest silence inside a body, and the longest wait to send.
    std::chrono::milliseconds ReadTimeout{5000};
    // A whole request, body included.
    std::chrono::milliseconds RequestTimeout{30000};
    // A kept-alive connection with no request under way.
    std::chrono::milliseconds IdleTimeout{5000};
    // Only requests being read or answered hold a worker; idle connections do not.
    std::size_t Workers = 64;
    std::size_t MaxRequestsPerConnection = 1000;
    // Bytes of a request line and its headers.
    std::size_t MaxHeaderBytes = 64 * 1024;
    // Bytes after the headers as they travel, framing included (chunk sizes,
    // multipart headers); the content's own bound is the caller's.
    std::size_t MaxBodyBytes = 16 * 1024 * 1024;
};

class WorkQueue;

// httplib's server with a connection loop of its own. The library's loop
// holds a worker for every open connection, idle or not, waits on the socket
// while pipelined requests sit unread in its buffer, and keeps a connection
// open after a request it could not frame. Here idle connections wait in one
// epoll set, requests already received are answered in order, every read has
// a deadline, and a connection is closed after an answer that leaves its
// byte stream in doubt.
class ConnectionServer : public httplib::Server {
public:
    explicit ConnectionServer(ConnectionLimits limits);
    ~ConnectionServer() override;

    // The library listens with a backlog of 5, too short for a burst of
    // connections; call after binding.
    void DeepenBacklog();

    // The connection of the request being answered is closed after this
    // answer (its body was left unread, or its framing is in doubt).
    static void CloseAfterAnswer(httplib::Response& response);
    // The request being answered ran out of time while its body was read.
    static bool RequestTimedOut();
    // The request being answered sent more than the limits allow.
    static bool RequestOverLimit();

    // Serves one connection that sends `input` and then ends, with no socket;
    // returns every byte the server wrote (tests, fuzzing).
    std::string Exchange(const std::string& input);

    class RequestStream;

private:
    friend class WorkQueue;

    bool process_and_close_socket(socket_t sock) override;
    // Answers what `stream` already holds; true when the connection stays
    // open with nothing left to read.
    bool AnswerReady(RequestStream& stream, std::size_t& served, bool listening);
    void Serve(int fd, std::size_t served);

    ConnectionLimits limits_;
    std::atomic<WorkQueue*> queue_{nullptr};
};
} // namespace Pups::Backend
