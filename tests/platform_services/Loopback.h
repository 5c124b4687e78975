#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Engine::Testing {

/// A listening TCP socket on 127.0.0.1 at a free port; returns the socket and sets port.
inline int ListenOnLoopback(int backlog, int& port, sockaddr_in* boundTo = nullptr) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, backlog) != 0) {
        port = 0;
        return -1;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    if (boundTo != nullptr) *boundTo = address;
    return fd;
}

/// A TCP socket bound to a free port on 127.0.0.1 that never listens: while it
/// is open, connecting to that port is refused, and neither another test nor
/// one of this process's own outgoing connections can take the port over (a
/// port closed right away could be picked again, even as a connection's own
/// source port, which then connects to itself). Returns the socket, sets port.
inline int RefusingPortOnLoopback(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) close(fd);
        port = 0;
        return -1;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace Engine::Testing
