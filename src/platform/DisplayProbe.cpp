/*
 * Finds out whether a display server can be reached by connecting to its socket and closing it
 * again, without exchanging a byte of protocol. Available takes names from the environment and
 * tries WaylandAnswers before X11Answers. These turn a name into a socket path or a host and port
 * for LocalSocketAnswers or TcpAnswers, and both of those leave the waiting to ConnectsInTime. On
 * Windows the answers are fixed and nothing is probed.
 */
#include "platform/DisplayProbe.h"

#include <cstdlib>

#ifndef _WIN32
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <cstddef>
#include <cstring>
#endif

namespace platform {

namespace {

#ifndef _WIN32

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

constexpr int kConnectMs = 2000;

//! Connects fd to address within kConnectMs.
bool ConnectsInTime(int fd, const sockaddr* address, socklen_t length) {
    // Non-blocking mode lets connect() return at once, so that poll() can bound the wait. The old
    // flags are not put back, since both callers close fd right afterwards.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, address, length) == 0) return true;
    if (errno != EINPROGRESS) return false;
    pollfd wait{fd, POLLOUT, 0};
    if (::poll(&wait, 1, kConnectMs) != 1) return false;
    // poll() also reports a socket as writable when its connection failed; only SO_ERROR tells the
    // two apart.
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

//! A local socket at path (a leading '@' names one in the abstract namespace).
bool LocalSocketAnswers(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (path[0] == '@') address.sun_path[0] = '\0';
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // An abstract name is told by its length, not by a closing zero, so only path's own bytes
    // count: 18 for "@/tmp/.X11-unix/X0".
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    const bool answers = ConnectsInTime(fd, reinterpret_cast<const sockaddr*>(&address), length);
    ::close(fd);
    return answers;
}

bool TcpAnswers(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return false;
    }
    bool answers = false;
    // A host may resolve to several addresses. The time limit holds for each of them, so a silent
    // host can take a multiple of it.
    for (const addrinfo* a = found; a != nullptr && !answers; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        answers = ConnectsInTime(fd, a->ai_addr, a->ai_addrlen);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return answers;
}

#endif

}  // namespace

#ifdef _WIN32

bool DisplayProbe::Available() {
    return true;
}
bool DisplayProbe::X11Answers(const std::string&) {
    return false;
}
bool DisplayProbe::WaylandAnswers(const std::string&) {
    return false;
}

#else

bool DisplayProbe::Available() {
    if (!Environment("QT_QPA_PLATFORM").empty()) return true;
    const std::string wayland = Environment("WAYLAND_DISPLAY");
    if (!wayland.empty() && WaylandAnswers(wayland)) return true;
    const std::string x11 = Environment("DISPLAY");
    return !x11.empty() && X11Answers(x11);
}

bool DisplayProbe::X11Answers(const std::string& display) {
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = display.substr(0, colon);
    // atoi() stops at the dot, which drops the screen: "host:10.0" gives 10, and so TCP port 6010.
    const int number = std::atoi(display.c_str() + colon + 1);
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        return LocalSocketAnswers(path) || LocalSocketAnswers("@" + path);
    }
    return TcpAnswers(host, 6000 + number);
}

bool DisplayProbe::WaylandAnswers(const std::string& display) {
    if (display.front() == '/') return LocalSocketAnswers(display);
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    return !runtime.empty() && LocalSocketAnswers(runtime + "/" + display);
}

#endif

}  // namespace platform
