#include "support/delay_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/loopback_listener.h"

namespace postvane::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBacklog = 16;
constexpr std::size_t kChunkSize = 65536;

// Bytes read at one moment, due at the far side half a round trip later.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
};

// One direction of a relayed connection.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<Chunk> held;
    std::size_t sentOfFront = 0;
    bool readEnded = false;   // `from` has closed
    bool writeEnded = false;  // the close has been passed on
};

struct Relay {
    Direction toServer;
    Direction toClient;
    bool serverSpoke = false;  // since the client last spoke
    bool done() const { return toServer.writeEnded && toClient.writeEnded; }
};

int connectToTarget(int port) {
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

void setNoDelay(int socket) {
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Reads what is there; false when the side has closed.
bool readInto(Direction& direction, std::chrono::microseconds hold) {
    char buffer[kChunkSize];
    const ssize_t got = ::recv(direction.from, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
        direction.held.push_back(
            {Clock::now() + hold, std::string(buffer, static_cast<std::size_t>(got))});
        return true;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    direction.readEnded = true;
    return false;
}

// Passes on every chunk that is due; then the close, once all has gone.
void passOn(Direction& direction) {
    const Clock::time_point now = Clock::now();
    while (!direction.held.empty() && direction.held.front().due <= now) {
        Chunk& front = direction.held.front();
        const ssize_t sent =
            ::send(direction.to, front.bytes.data() + direction.sentOfFront,
                   front.bytes.size() - direction.sentOfFront, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR) return;
            direction.held.clear();
            direction.readEnded = true;
            break;
        }
        direction.sentOfFront += static_cast<std::size_t>(sent);
        if (direction.sentOfFront < front.bytes.size()) return;
        direction.held.pop_front();
        direction.sentOfFront = 0;
    }
    if (direction.held.empty() && direction.readEnded && !direction.writeEnded) {
        ::shutdown(direction.to, SHUT_WR);
        direction.writeEnded = true;
    }
}

}  // namespace

DelayProxy::DelayProxy(int targetPort, std::chrono::microseconds roundTrip)
    : targetPort_(targetPort), halfTrip_(roundTrip / 2) {
    listener_ = openLoopbackListener(kBacklog, port_);
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopEvent_ < 0) {
        ::close(listener_);
        throw std::runtime_error("eventfd failed");
    }
    thread_ = std::thread([this] { run(); });
}

DelayProxy::~DelayProxy() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(stopEvent_, &one, sizeof one);
    thread_.join();
    ::close(stopEvent_);
    ::close(listener_);
}

namespace {

using Relays = std::vector<std::unique_ptr<Relay>>;

// The descriptors to poll after the stop event and the listener: each
// relay's two sides for reading, and the far side of a direction whose
// first chunk is due for room to write. Returns the poll's time-out: until
// the next chunk not yet due, or -1.
int pollSetFor(const Relays& relays, std::vector<pollfd>& fds) {
    Clock::time_point next = Clock::time_point::max();
    for (const auto& relay : relays) {
        for (const Direction* direction : {&relay->toServer, &relay->toClient}) {
            const bool reading = !direction->readEnded;
            fds.push_back({direction->from, static_cast<short>(reading ? POLLIN : 0), 0});
            if (direction->held.empty()) continue;
            // A chunk that is due waits for room at the far side; one that
            // is not yet due sets the time-out.
            if (direction->held.front().due <= Clock::now()) {
                fds.push_back({direction->to, POLLOUT, 0});
            } else {
                next = std::min(next, direction->held.front().due);
            }
        }
    }
    if (next == Clock::time_point::max()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(next - Clock::now());
    // Rounded up, so that a chunk is never passed on early.
    return static_cast<int>(std::max<long>(0, (left.count() + 999) / 1000));
}

// Accepts a client and connects it through to the target; false when no
// relay was made.
bool acceptInto(Relays& relays, int listener, int targetPort) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return false;
    const int server = connectToTarget(targetPort);
    if (server < 0) {
        ::close(client);
        return false;
    }
    setNoDelay(client);
    setNoDelay(server);
    auto relay = std::make_unique<Relay>();
    relay->toServer.from = client;
    relay->toServer.to = server;
    relay->toClient.from = server;
    relay->toClient.to = client;
    relays.push_back(std::move(relay));
    return true;
}

// Reads what each side of `relay` sent and passes on what is due; true when
// the client's words began a new round trip.
bool serve(Relay& relay, std::chrono::microseconds halfTrip) {
    pollfd client{relay.toServer.from, POLLIN, 0};
    pollfd server{relay.toClient.from, POLLIN, 0};
    ::poll(&client, 1, 0);
    ::poll(&server, 1, 0);
    bool roundTrip = false;
    if (!relay.toClient.readEnded && (server.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        if (readInto(relay.toClient, halfTrip)) relay.serverSpoke = true;
    }
    if (!relay.toServer.readEnded && (client.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const bool quiet = relay.toServer.held.empty() && relay.toClient.held.empty();
        const std::size_t before = relay.toServer.held.size();
        readInto(relay.toServer, halfTrip);
        if (relay.toServer.held.size() > before) {
            roundTrip = quiet && relay.serverSpoke;
            relay.serverSpoke = false;
        }
    }
    passOn(relay.toServer);
    passOn(relay.toClient);
    return roundTrip;
}

void closeRelay(const Relay& relay) {
    ::close(relay.toServer.from);
    ::close(relay.toClient.from);
}

}  // namespace

void DelayProxy::run() {
    Relays relays;
    for (;;) {
        std::vector<pollfd> fds = {{stopEvent_, POLLIN, 0}, {listener_, POLLIN, 0}};
        const int timeoutMs = pollSetFor(relays, fds);
        ::poll(fds.data(), fds.size(), timeoutMs);
        if ((fds[0].revents & POLLIN) != 0) break;
        if ((fds[1].revents & POLLIN) != 0 && acceptInto(relays, listener_, targetPort_)) {
            connections_.fetch_add(1);
        }
        for (auto& relay : relays) {
            if (serve(*relay, halfTrip_)) roundTrips_.fetch_add(1);
        }
        relays.erase(std::remove_if(relays.begin(), relays.end(),
                                    [](const std::unique_ptr<Relay>& relay) {
                                        if (!relay->done()) return false;
                                        closeRelay(*relay);
                                        return true;
                                    }),
                     relays.end());
    }
    for (const auto& relay : relays) closeRelay(*relay);
}

}  // namespace postvane::test
