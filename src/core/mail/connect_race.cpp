#include "core/mail/connect_race.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "core/mail/socket_wait.h"

namespace postvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kAttemptDelay = std::chrono::milliseconds(kConnectionAttemptDelayMs);

// The attempts of one race. Whatever is still pending when it goes is closed.
class Race {
public:
    Race(const NetContext& context, AddressList addresses, int port, ProgressSink& sink)
        : context_(context), addresses_(std::move(addresses)), port_(port), sink_(sink) {}
    ~Race() { abandonPending(); }
    Race(const Race&) = delete;
    Race& operator=(const Race&) = delete;

    ConnectedDescriptor run();

private:
    struct Pending {
        int descriptor;
        std::size_t index;  // into addresses_
    };

    std::optional<ConnectedDescriptor> startDueAttempts();
    std::optional<ConnectedDescriptor> collect(const std::vector<pollfd>& polled);
    int msUntilNextStart() const;
    ConnectedDescriptor win(int descriptor, std::size_t index);
    void noteFailure(NetFailure failure, std::size_t index);
    NetFailure failureOfAll() const;
    void abandonPending();

    const NetContext& context_;
    AddressList addresses_;
    int port_;
    ProgressSink& sink_;
    std::vector<Pending> pending_;
    std::size_t next_ = 0;  // the next address to try
    Clock::time_point nextStart_ = Clock::now();
    bool connectingReported_ = false;
    bool anyRefused_ = false;
    NetFailure lastFailure_ = NetFailure::ConnectFailed;
};

ConnectedDescriptor Race::run() {
    const WaitDeadline deadline(context_);
    for (;;) {
        if (auto won = startDueAttempts()) return *won;
        if (pending_.empty()) {
            if (next_ >= addresses_.size()) return {-1, failureOfAll()};
            // Nothing is in flight, so there is nothing to wait for.
            nextStart_ = Clock::now();
            continue;
        }
        context_.runIdleRoutine();
        std::vector<pollfd> polled;
        polled.reserve(pending_.size());
        for (const Pending& attempt : pending_) polled.push_back({attempt.descriptor, POLLOUT, 0});
        const int ready =
            ::poll(polled.data(), polled.size(), deadline.sliceMs(msUntilNextStart()));
        if (ready < 0 && errno != EINTR) return {-1, NetFailure::SocketError};
        if (ready > 0) {
            if (auto won = collect(polled)) return *won;
        }
        if (context_.cancelRequested()) return {-1, NetFailure::Cancelled};
        if (deadline.expired()) return {-1, expiryFailure(deadline)};
    }
}

// Starts every attempt whose time has come: the next one once the delay since
// the last start has passed, and at once while the latest start failed.
// Connecting is reported once, by the first attempt that gets a socket.
std::optional<ConnectedDescriptor> Race::startDueAttempts() {
    while (next_ < addresses_.size() && Clock::now() >= nextStart_) {
        const std::size_t index = next_++;
        ProgressSink* announce = connectingReported_ ? nullptr : &sink_;
        const ConnectAttempt attempt = startConnect(context_, addresses_[index], port_, announce);
        // Only a socket that could not be made (a family this system lacks,
        // say) fails before it reports Connecting.
        connectingReported_ = connectingReported_ || attempt.failure != NetFailure::SocketError;
        if (attempt.failure == NetFailure::Cancelled)
            return ConnectedDescriptor{-1, attempt.failure};
        if (attempt.descriptor < 0) {
            noteFailure(attempt.failure, index);
            continue;
        }
        if (attempt.connected) return win(attempt.descriptor, index);
        pending_.push_back({attempt.descriptor, index});
        nextStart_ = Clock::now() + kAttemptDelay;
    }
    return std::nullopt;
}

// Takes the attempts a poll found ready: the first connected one (in the
// order they were started) wins; each failed one is closed.
std::optional<ConnectedDescriptor> Race::collect(const std::vector<pollfd>& polled) {
    std::vector<Pending> stillPending;
    std::optional<Pending> winner;
    for (std::size_t i = 0; i < polled.size(); ++i) {
        const Pending attempt = pending_[i];
        if (polled[i].revents == 0 || winner) {
            stillPending.push_back(attempt);
            continue;
        }
        const NetFailure failure = pendingConnectResult(attempt.descriptor, polled[i].revents);
        if (failure == NetFailure::None) {
            winner = attempt;
            continue;
        }
        abandonConnect(context_, attempt.descriptor);
        noteFailure(failure, attempt.index);
    }
    pending_ = std::move(stillPending);
    if (winner) return win(winner->descriptor, winner->index);
    return std::nullopt;
}

// How long the poll may wait before the next attempt is due; -1 when no
// address is left to start.
int Race::msUntilNextStart() const {
    if (next_ >= addresses_.size()) return -1;
    const auto left = nextStart_ - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // Rounded up: a poll that wakes a little early would only go round again.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

ConnectedDescriptor Race::win(int descriptor, std::size_t index) {
    abandonPending();
    notifyProgress(sink_, ProgressState::Connected, addresses_[index].displayText(), port_);
    return {descriptor, NetFailure::None};
}

// A failure of the most recent attempt lets the next one start at once.
void Race::noteFailure(NetFailure failure, std::size_t index) {
    anyRefused_ = anyRefused_ || failure == NetFailure::ConnectionRefused;
    lastFailure_ = failure;
    if (index + 1 == next_) nextStart_ = Clock::now();
}

// A refusal says that a host was there and the port is closed, which tells
// the user more than another address's silence.
NetFailure Race::failureOfAll() const {
    return anyRefused_ ? NetFailure::ConnectionRefused : lastFailure_;
}

void Race::abandonPending() {
    for (const Pending& attempt : pending_) abandonConnect(context_, attempt.descriptor);
    pending_.clear();
}

}  // namespace

ConnectedDescriptor raceConnections(const NetContext& context, const AddressList& addresses,
                                    int port, ProgressSink& sink) {
    Race race(context, interleaveFamilies(addresses), port, sink);
    return race.run();
}

}  // namespace postvane
