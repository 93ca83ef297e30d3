#include "platform/linux/display_probe.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using ProbeClock = std::chrono::steady_clock;

constexpr int X_TCP_PORT = 6000;
constexpr int DISPLAY_NUMBER_MAX = 59535; // the last number whose port exists
constexpr int CLOSED_RETRY_MS = 50;       // between the probes of a display that hung up

// The display's name taken apart: where its server listens. `local` for the server's own socket
// on this machine, else `host` over TCP.
struct DisplayAddress {
    bool local;
    std::string host;
    int number;
};

int ms_left(ProbeClock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ProbeClock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// "[protocol/][host]:number[.screen]"; false for what is not read here (DECnet's "::", a path).
bool read_name(const std::string& name, DisplayAddress* address) {
    std::string rest = name;
    std::string protocol;
    size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        protocol = rest.substr(0, slash);
        rest = rest.substr(slash + 1);
    }
    size_t colon = rest.rfind(':');
    if (colon == std::string::npos || (colon > 0 && rest[colon - 1] == ':')) return false;
    std::string host = rest.substr(0, colon);
    std::string number = rest.substr(colon + 1);
    size_t dot = number.find('.');
    if (dot != std::string::npos) number = number.substr(0, dot);
    if (number.empty() || number.size() > 5 ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    address->number = atoi(number.c_str());
    if (address->number > DISPLAY_NUMBER_MAX) return false;
    if (host.find('/') != std::string::npos) return false;
    if (protocol.empty()) {
        address->local = host.empty() || host == "unix";
    } else if (protocol == "unix" || protocol == "local") {
        address->local = true;
    } else if (protocol == "tcp" || protocol == "inet" || protocol == "inet6") {
        address->local = false;
    } else {
        return false;
    }
    address->host = address->local ? "" : host.empty() ? "localhost" : host;
    return true;
}

// Sends the connection's set-up (little-endian, protocol 11.0, no authorisation) and waits for the
// first byte of any answer: success, failure and a request to authenticate all mean that the
// server answers. A connection hung up before a byte came was closed (a server that resets does
// that to the connections it took meanwhile).
DisplayProbeOutcome ask(int fd, ProbeClock::time_point deadline) {
    const unsigned char set_up[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ssize_t sent = send(fd, set_up, sizeof set_up, MSG_NOSIGNAL);
    if (sent < 0 && (errno == EPIPE || errno == ECONNRESET)) return DISPLAY_PROBE_CLOSED;
    if (sent != ssize_t(sizeof set_up)) return DISPLAY_PROBE_REFUSED;
    for (;;) {
        pollfd in{fd, POLLIN, 0};
        int ready = poll(&in, 1, ms_left(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return DISPLAY_PROBE_SILENT;
        unsigned char first = 0;
        return recv(fd, &first, 1, MSG_PEEK) == 1 ? DISPLAY_PROBE_ANSWERED : DISPLAY_PROBE_CLOSED;
    }
}

// Connects `fd` (non-blocking) to `address` by the deadline; a host that never takes the
// connection is silent.
DisplayProbeOutcome connect_and_ask(int fd, const sockaddr* address, socklen_t size,
                                    ProbeClock::time_point deadline) {
    if (connect(fd, address, size) != 0) {
        if (errno == EAGAIN) return DISPLAY_PROBE_SILENT; // a local server whose queue is full
        if (errno != EINPROGRESS) return DISPLAY_PROBE_REFUSED;
        pollfd out{fd, POLLOUT, 0};
        int ready;
        while ((ready = poll(&out, 1, ms_left(deadline))) < 0 && errno == EINTR) {}
        if (ready <= 0) return DISPLAY_PROBE_SILENT;
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return DISPLAY_PROBE_REFUSED;
    }
    return ask(fd, deadline);
}

// One connection's probe on a new socket of `family`; the socket stays open in `probe` when the
// server answered.
void probe_address(DisplayProbe* probe, int family, int type, int protocol, const sockaddr* address,
                   socklen_t size, ProbeClock::time_point deadline) {
    int fd = socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        probe->outcome = DISPLAY_PROBE_REFUSED;
        return;
    }
    probe->outcome = connect_and_ask(fd, address, size, deadline);
    if (probe->outcome == DISPLAY_PROBE_ANSWERED)
        probe->fd = fd;
    else
        close(fd);
}

// The server's own socket: in the abstract namespace, else in the file system.
void probe_local(DisplayProbe* probe, int number, ProbeClock::time_point deadline) {
    std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    for (bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        size_t offset = abstract ? 1 : 0; // the abstract name: a NUL, then the path
        memcpy(address.sun_path + offset, path.data(), path.size());
        socklen_t size =
            socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        probe_address(probe, AF_UNIX, SOCK_STREAM, 0, reinterpret_cast<const sockaddr*>(&address),
                      size, deadline);
        if (probe->outcome != DISPLAY_PROBE_REFUSED) return;
    }
}

// The host's addresses, looked up on a thread of its own so that a name server that does not
// answer holds nothing: null when the lookup failed or did not end by the deadline.
struct Lookup {
    std::mutex lock;
    std::condition_variable done_changed;
    bool done = false;
    bool abandoned = false; // the deadline passed first: the thread frees what it finds
    addrinfo* found = nullptr;
};

addrinfo* look_up(const std::string& host, int port, ProbeClock::time_point deadline) {
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
            found = nullptr;
        std::lock_guard<std::mutex> guard(lookup->lock);
        if (lookup->abandoned && found != nullptr) freeaddrinfo(found);
        if (lookup->abandoned) return;
        lookup->found = found;
        lookup->done = true;
        lookup->done_changed.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(lookup->lock);
    if (!lookup->done_changed.wait_until(guard, deadline, [&] { return lookup->done; })) {
        lookup->abandoned = true;
        return nullptr;
    }
    return lookup->found;
}

void probe_tcp(DisplayProbe* probe, const std::string& host, int number,
               ProbeClock::time_point deadline) {
    addrinfo* found = look_up(host, X_TCP_PORT + number, deadline);
    probe->outcome = DISPLAY_PROBE_REFUSED;
    if (found == nullptr && ms_left(deadline) == 0) probe->outcome = DISPLAY_PROBE_SILENT;
    for (addrinfo* a = found; a != nullptr && probe->outcome == DISPLAY_PROBE_REFUSED;
         a = a->ai_next)
        probe_address(probe, a->ai_family, a->ai_socktype, a->ai_protocol, a->ai_addr,
                      a->ai_addrlen, deadline);
    if (found != nullptr) freeaddrinfo(found);
}

// One probe of the display at `address`: its own socket, else (a display with no socket of its
// own here) TCP on this host, as the X library does.
void probe_once(DisplayProbe* probe, const DisplayAddress& address,
                ProbeClock::time_point deadline) {
    if (address.local)
        probe_local(probe, address.number, deadline);
    else
        probe_tcp(probe, address.host, address.number, deadline);
    if (probe->outcome == DISPLAY_PROBE_REFUSED && address.local && ms_left(deadline) > 0)
        probe_tcp(probe, "localhost", address.number, deadline);
}

} // namespace

DisplayProbe display_probe(const char* name, int timeout_ms) {
    DisplayProbe probe{DISPLAY_PROBE_UNREAD, -1};
    if (name == nullptr) name = getenv("DISPLAY");
    DisplayAddress address{};
    if (name == nullptr || !read_name(name, &address)) return probe;
    ProbeClock::time_point deadline = ProbeClock::now() + std::chrono::milliseconds(timeout_ms);
    // A server in the middle of a reset (its last client just left) hangs up the connections it
    // took meanwhile: asked again shortly, it answers.
    for (;;) {
        probe_once(&probe, address, deadline);
        if (probe.outcome != DISPLAY_PROBE_CLOSED || ms_left(deadline) <= CLOSED_RETRY_MS)
            return probe;
        std::this_thread::sleep_for(std::chrono::milliseconds(CLOSED_RETRY_MS));
    }
}

void display_probe_end(DisplayProbe* probe) {
    if (probe->fd >= 0) close(probe->fd);
    probe->fd = -1;
}
