/*
 * Relays one client connection to a loopback server on a thread of its own, and can stop at a
 * chosen line. The constructor opens the listening port and starts the thread; the destructor
 * signals an event descriptor and joins it. Client bytes are gathered into whole lines so that
 * each can be compared before it is passed on, while server bytes go through as they come. The
 * stalled flag is shared with the waiting test under a mutex; the time to resume is used by the
 * relay thread alone.
 */
#include "cli/stalling_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace postvane::test {
namespace {

// While lines are held back no data wakes the loop, so this timeout is what lets it notice that
// the time to pass them on has come.
constexpr int kPollMs = 20;

// Port 0 lets the system choose a free port when the address is bound.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

bool sendAllBytes(int socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

StallingRelay::StallingRelay(int serverPort, std::string stallAt,
                             std::optional<std::chrono::milliseconds> passAfter)
    : serverPort_(serverPort), stallAt_(std::move(stallAt)), passAfter_(passAfter) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    // A relay that cannot listen has port 0: the client's connection to it
    // fails, and with it the test.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener_, 1) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port_ = ntohs(address.sin_port);
    }
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC);
    // Started last, because run() uses both descriptors. The port is known by now, so address()
    // needs no lock.
    thread_ = std::thread([this] { run(); });
}

StallingRelay::~StallingRelay() {
    std::uint64_t one = 1;
    // run() does not read the event, so it stays readable and is seen by whichever poll comes
    // next.
    [[maybe_unused]] auto written = ::write(stopEvent_, &one, sizeof one);
    // The thread must be finished before the descriptors it polls are closed.
    thread_.join();
    ::close(stopEvent_);
    ::close(listener_);
}

std::string StallingRelay::address() const {
    return "127.0.0.1:" + std::to_string(port_);
}

bool StallingRelay::waitUntilStalled(int seconds) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so a stall that has already happened returns true at
    // once; a timeout returns false.
    return stalledChanged_.wait_for(lock, std::chrono::seconds(seconds),
                                    [this] { return stalled_; });
}

void StallingRelay::setStalled() {
    std::lock_guard lock(mutex_);
    stalled_ = true;
    stalledChanged_.notify_all();
}

bool StallingRelay::stalled() const {
    std::lock_guard lock(mutex_);
    return stalled_;
}

// Whether the relay keeps the client's lines back now: from the stall on,
// until passAt_ when there is one.
bool StallingRelay::holding() const {
    if (!stalled()) return false;
    return !passAt_ || std::chrono::steady_clock::now() < *passAt_;
}

void StallingRelay::run() {
    pollfd waiting[2] = {{listener_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    // Waits without limit for a client, but a stop request ends the wait too.
    if (::poll(waiting, 2, -1) <= 0 || waiting[1].revents != 0) return;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(serverPort_);
    bool open = client >= 0 &&
                ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    std::string fromClient;  // bytes of the client's current, unfinished line
    bool passing = false;    // the kept line has been passed on
    while (open) {
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
        // Read once for each pass, so that the steps below agree even if the time runs out between
        // them.
        const bool holdingNow = holding();
        // Data left unread would make poll return at once, over and over. With events at 0 it
        // still reports hang-ups and errors.
        if (holdingNow) fds[0].events = fds[1].events = 0;
        if (::poll(fds, 3, kPollMs) < 0) break;
        if (fds[2].revents != 0) break;
        if (holdingNow && (fds[0].revents & (POLLHUP | POLLERR)) != 0) break;
        // Runs once, when the hold is over, and before new client bytes are read, so their order
        // is kept. Without passAfter_ the hold does not end and this is not reached.
        if (!holdingNow && stalled() && !passing) {
            passing = true;
            if (!sendAllBytes(server, fromClient)) break;
            fromClient.clear();
        }
        char chunk[4096];
        if (fds[1].revents != 0) {
            ssize_t n = ::recv(server, chunk, sizeof chunk, 0);
            // The test for n <= 0 comes first, so a negative result is not turned into a huge
            // length.
            if (n <= 0 || !sendAllBytes(client, std::string(chunk, static_cast<std::size_t>(n)))) {
                break;
            }
        }
        if (fds[0].revents != 0) {
            ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            fromClient.append(chunk, static_cast<std::size_t>(n));
            // Pass on whole lines until the one to keep back.
            std::size_t end;
            // After "USER bob\r\nPA" the first line is sent and "PA" waits for its end.
            while ((end = fromClient.find("\r\n")) != std::string::npos) {
                std::string line = fromClient.substr(0, end + 2);
                // Once the kept line has been passed on, later lines with the same start go
                // straight through.
                if (!passing && line.rfind(stallAt_, 0) == 0) {
                    if (passAfter_) passAt_ = std::chrono::steady_clock::now() + *passAfter_;
                    setStalled();
                    // The line is not erased: it stays at the front of fromClient, followed by
                    // whatever arrived with it.
                    break;
                }
                if (!sendAllBytes(server, line)) open = false;
                fromClient.erase(0, end + 2);
            }
        }
    }
    if (client >= 0) ::close(client);
    ::close(server);
}

}  // namespace postvane::test
