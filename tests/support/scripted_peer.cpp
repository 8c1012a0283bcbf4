/*
 * Plays the server's side of one conversation from a background thread while the test waits for
 * the outcome. run() accepts a connection, play() carries out the steps, and the client's bytes
 * enter received_ through readMore(). expectedUpTo_ marks how far the transcript has accounted for
 * those bytes, and whatever lies beyond it at the end counts as surplus. State shared with the
 * test is guarded by mutex_, and finished_ announces both the end and changes of waiting_. The
 * stop event is raised once and never read, so it stays readable for whichever wait comes next.
 * The rest holds connects pending and supplies small helpers for ports and descriptors.
 */
#include "support/scripted_peer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "support/loopback_listener.h"
#include "support/loopback_reads.h"

namespace postvane::test {
namespace {

constexpr int kListenBacklog = 4;
// The whole budget of one expected piece, however many reads it takes.
constexpr int kExpectTimeoutMs = 10000;
// A limit on silence, not on the whole wait: it starts again whenever the client sends something.
constexpr int kStallLimitMs = 30000;
constexpr auto kFinishWait = std::chrono::seconds(10);
// How long a piece of a cut reply waits for the client to read the one before.
constexpr auto kPieceReadLimit = std::chrono::seconds(5);

bool sendBytes(int connection, const char* data, std::size_t length) {
    while (length > 0) {
        // MSG_NOSIGNAL makes a client that has gone show up as an error here instead of a SIGPIPE
        // that ends the test process.
        ssize_t sent = ::send(connection, data, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

PeerStep S(std::string bytes, std::vector<std::size_t> cuts) {
    return PeerStep{PeerStep::Kind::Send, std::move(bytes), std::move(cuts), {}};
}
PeerStep Trickle(std::string bytes, std::chrono::milliseconds gap) {
    return PeerStep{PeerStep::Kind::Trickle, std::move(bytes), {}, gap};
}
PeerStep Late(std::string bytes, std::chrono::milliseconds delay) {
    return PeerStep{PeerStep::Kind::Late, std::move(bytes), {}, delay};
}
PeerStep C(std::string bytes) {
    return PeerStep{PeerStep::Kind::Expect, std::move(bytes), {}, {}};
}
PeerStep AnyLine() {
    return PeerStep{PeerStep::Kind::ExpectLine, {}, {}, {}};
}
PeerStep Stall() {
    return PeerStep{PeerStep::Kind::Stall, {}, {}, {}};
}
PeerStep Hold() {
    return PeerStep{PeerStep::Kind::Hold, {}, {}, {}};
}
PeerStep Hangup() {
    return PeerStep{PeerStep::Kind::Hangup, {}, {}, {}};
}
PeerStep Reset() {
    return PeerStep{PeerStep::Kind::Reset, {}, {}, {}};
}

ScriptedPeer::ScriptedPeer(std::vector<PeerStep> script, Loopback family, int wantedPort)
    : script_(std::move(script)), family_(family) {
    // Listening starts before the constructor returns, so a client may connect at once; the
    // backlog holds it until the thread accepts. The two events must also exist before the thread,
    // which polls them.
    listener_ = openLoopbackListener(kListenBacklog, port_, family, wantedPort);
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC);
    releaseEvent_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(stopEvent_, &one, sizeof one);
    // The descriptors are closed after the join, because the thread polls them until it ends.
    thread_.join();
    ::close(releaseEvent_);
    ::close(stopEvent_);
    ::close(listener_);
}

std::string ScriptedPeer::address() const {
    return loopbackHost(family_, port_);
}

bool ScriptedPeer::playedToTheEnd() {
    std::unique_lock lock(mutex_);
    if (!finished_.wait_for(lock, kFinishWait, [this] { return done_; })) {
        // An earlier failure is kept, as it is nearer the cause than this timeout.
        if (failure_.empty()) failure_ = "the client did not close the connection";
        return false;
    }
    // Bytes that came during a Stall, Hold or Late count as surplus unless a later step claims
    // them. If the script claimed "QUIT\r\n" and the client then sent "NOOP\r\n", 12 bytes stand
    // against 6 and the result is false.
    return playedAll_ && received_.size() == expectedUpTo_;
}

bool ScriptedPeer::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

bool ScriptedPeer::waitUntilWaiting() {
    std::unique_lock lock(mutex_);
    // done_ ends the wait as well, so a peer whose script broke early gives false at once instead
    // of after the full limit.
    return finished_.wait_for(lock, kFinishWait, [this] { return waiting_ || done_; }) && waiting_;
}

void ScriptedPeer::release() {
    // The event keeps its count until it is read, which is how a release made before the Hold is
    // remembered.
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(releaseEvent_, &one, sizeof one);
}

void ScriptedPeer::setWaiting(bool waiting) {
    std::lock_guard lock(mutex_);
    waiting_ = waiting;
    finished_.notify_all();
}

std::string ScriptedPeer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::string ScriptedPeer::failure() const {
    std::lock_guard lock(mutex_);
    if (!failure_.empty()) return failure_;
    if (received_.size() != expectedUpTo_) {
        // expectedUpTo_ moves only over bytes that have already arrived, so it never lies beyond
        // the end of received_.
        return "the client sent more: \"" + received_.substr(expectedUpTo_) + "\"";
    }
    return {};
}

// For conversations that never began. playedAll_ stays false, so playedToTheEnd() fails.
void ScriptedPeer::finishWith(const std::string& failure) {
    std::lock_guard lock(mutex_);
    if (failure_.empty()) failure_ = failure;
    done_ = true;
    finished_.notify_all();
}

// Waits up to `timeoutMs` for bytes (or the stop event) and appends what came.
// False when the client closed, reset, or the peer is being stopped.
bool ScriptedPeer::readMore(int connection, int timeoutMs) {
    pollfd fds[2] = {{connection, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    int ready = ::poll(fds, 2, timeoutMs);
    // A timeout gives false too, so the result alone does not tell a silent client from one that
    // left. The stop event wins over bytes that are ready at the same time.
    if (ready <= 0 || (fds[1].revents & POLLIN) != 0) return false;
    char chunk[4096];
    ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    // Locked only after the receive, so the test can query the peer while this thread waits for
    // the client.
    std::lock_guard lock(mutex_);
    received_.append(chunk, static_cast<std::size_t>(got));
    return true;
}

bool ScriptedPeer::expectLine(int connection) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExpectTimeoutMs);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // What has already arrived is searched before more is read, since one read can bring
            // several lines. With "USER bob\r\nPASS secret\r\n" in hand, the first call moves the
            // mark to 10 and the second to 23 without touching the socket.
            const std::size_t end = received_.find('\n', expectedUpTo_);
            if (end != std::string::npos) {
                expectedUpTo_ = end + 1;
                return true;
            }
        }
        // Each read gets what is left of the budget, so a client sending byte by byte cannot
        // stretch the step.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readMore(connection, static_cast<int>(left.count()))) break;
    }
    std::lock_guard lock(mutex_);
    failure_ = "expected a line, got \"" + received_.substr(expectedUpTo_) + "\"";
    return false;
}

bool ScriptedPeer::expect(int connection, const std::string& bytes) {
    // Read without the lock, which is sound because the peer's own thread, running this, is the
    // only one that changes expectedUpTo_.
    std::size_t want = expectedUpTo_ + bytes.size();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExpectTimeoutMs);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // The comparison waits for the full length. If 13 bytes are expected and the client
            // sends the 6 of "QUIT\r\n", the step fails only when the client closes or the time is
            // up.
            if (received_.size() >= want) break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readMore(connection, static_cast<int>(left.count()))) break;
    }
    std::lock_guard lock(mutex_);
    // Compares just the expected length and leaves anything after it for the next step. After a
    // timeout or a close this is shorter than `bytes`, and the mismatch reports what did come.
    std::string got = received_.substr(expectedUpTo_, bytes.size());
    if (got != bytes) {
        failure_ = "expected \"" + bytes + "\", got \"" + received_.substr(expectedUpTo_) + "\"";
        return false;
    }
    expectedUpTo_ = want;
    return true;
}

bool ScriptedPeer::send(int connection, const PeerStep& step) {
    std::size_t from = 0;
    // Cuts are offsets from the start and must ascend within the bytes, as each piece's length is
    // the difference of two. "+OK ready\r\n" cut at {3, 5} goes out as pieces of 3, 2 and 6 bytes.
    for (std::size_t cut : step.cuts) {
        if (!sendBytes(connection, step.bytes.data() + from, cut - from)) return false;
        from = cut;
        // A client that never reads this far still gets the rest, only later.
        waitUntilReadAtTheOtherEnd(connection, stopEvent_, kPieceReadLimit);
    }
    return sendBytes(connection, step.bytes.data() + from, step.bytes.size() - from);
}

bool ScriptedPeer::trickle(int connection, const PeerStep& step) {
    for (std::size_t at = 0; at < step.bytes.size(); ++at) {
        if (at > 0) {
            pollfd stop{stopEvent_, POLLIN, 0};
            // The poll serves as the sleep: 0 means the gap has passed, anything else ends the
            // step. No gap precedes the first byte, so three bytes 100 ms apart take 200 ms. The
            // client's input is not read meanwhile and waits in the socket for a later step.
            if (::poll(&stop, 1, static_cast<int>(step.gap.count())) != 0) return false;
        }
        if (!sendBytes(connection, step.bytes.data() + at, 1)) return false;
    }
    return true;
}

// Waits out the step's delay, recording what the client sends, then sends
// its bytes. False when the client went away first (the conversation ends).
bool ScriptedPeer::late(int connection, const PeerStep& step) {
    // Fixed once, so bytes arriving from the client do not push the reply further back.
    const auto due = std::chrono::steady_clock::now() + step.gap;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            due - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (!readMore(connection, static_cast<int>(left.count())) &&
            std::chrono::steady_clock::now() < due) {
            return false;
        }
    }
    return sendBytes(connection, step.bytes.data(), step.bytes.size());
}

// Records what the client sends until the test releases the peer. False when
// the client goes away first or the peer is being stopped.
bool ScriptedPeer::hold(int connection) {
    setWaiting(true);
    bool released = false;
    for (;;) {
        pollfd fds[3] = {
            {releaseEvent_, POLLIN, 0}, {connection, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
        // A stop or a silence of kStallLimitMs leaves `released` false without a text of its own;
        // run() then supplies the general one.
        if (::poll(fds, 3, kStallLimitMs) <= 0 || (fds[2].revents & POLLIN) != 0) break;
        // Looked at before the connection, so a release wins when both are ready, and bytes the
        // client has just sent are left for the next step to read.
        if ((fds[0].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            // The read takes the whole count and zeroes it. Two releases made before one Hold
            // therefore end that Hold alone, and the next Hold needs another.
            released = ::read(releaseEvent_, &count, sizeof count) == sizeof count;
            break;
        }
        // The poll has already found the connection ready, so no further wait is needed.
        if (!readMore(connection, 0)) {
            std::lock_guard lock(mutex_);
            if (failure_.empty()) failure_ = "the client went away during a hold";
            break;
        }
    }
    // Reached on every way out of the loop, so waiting() does not stay true after the Hold.
    setWaiting(false);
    return released;
}

// False means the transcript broke. True means it counts as played, even where a step ends it
// before the last one.
bool ScriptedPeer::play(int connection) {
    for (const PeerStep& step : script_) {
        switch (step.kind) {
            case PeerStep::Kind::Send:
                if (!send(connection, step)) return false;
                break;
            case PeerStep::Kind::Trickle:
                if (!trickle(connection, step)) return false;
                break;
            case PeerStep::Kind::Late:
                // A false result here still counts as played: the remaining steps are skipped and
                // no failure is set.
                if (!late(connection, step)) return true;
                break;
            case PeerStep::Kind::Expect:
                if (!expect(connection, step.bytes)) return false;
                break;
            case PeerStep::Kind::ExpectLine:
                if (!expectLine(connection)) return false;
                break;
            case PeerStep::Kind::Stall:
                // Announced before the reads begin, so waitUntilWaiting() can return while the
                // client is still connected. Steps written after a Stall are not played.
                setWaiting(true);
                while (readMore(connection, kStallLimitMs)) {
                }
                setWaiting(false);
                return true;
            case PeerStep::Kind::Hold:
                if (!hold(connection)) return false;
                break;
            case PeerStep::Kind::Hangup:
                ::shutdown(connection, SHUT_WR);
                // Only the sending side was shut, so the client reads an end while what it still
                // sends is recorded.
                while (readMore(connection, kStallLimitMs)) {
                }
                return true;
            case PeerStep::Kind::Reset: {
                // Lingering for zero seconds makes the close in run() send a reset instead of an
                // orderly end.
                linger abortive{1, 0};
                ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                return true;
            }
        }
    }
    return true;
}

void ScriptedPeer::run() {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    // There is no time limit here: either a client connects or the destructor raises the stop
    // event.
    if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0) {
        finishWith("the client never connected");
        return;
    }
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
        finishWith("accept failed");
        return;
    }
    accepted_.store(true);
    // Without this, small pieces could be held back and merged, and the client would not see a cut
    // or trickled reply in parts.
    int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    bool ok = play(connection);
    // A Reset must go straight to the close, so the reading is skipped for it. The test looks at
    // the script's last step, which is where a Reset has to stand.
    if (ok && (script_.empty() || script_.back().kind != PeerStep::Kind::Reset)) {
        // Hold the line open and record whatever else arrives until the client closes.
        while (readMore(connection, kStallLimitMs)) {
        }
    }
    ::close(connection);
    // The connection is closed before done_ is set, so a test that counts descriptors once the
    // conversation has ended does not count this one.
    std::lock_guard lock(mutex_);
    playedAll_ = ok;
    // Covers steps that return false without a text, such as a send to a client that has gone.
    if (!ok && failure_.empty()) failure_ = "the connection broke during the transcript";
    done_ = true;
    finished_.notify_all();
}

PendingConnectListener::PendingConnectListener(Loopback family, int wantedPort) {
    listener_ = openLoopbackListener(0, port_, family, wantedPort);
    // The bound address is read back so that the fillers use the listener's own family and port.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    // Connections nobody accepts fill the queue; later attempts get no answer.
    constexpr int kFillers = 4;
    for (int i = 0; i < kFillers; ++i) {
        // Non-blocking, since the attempts beyond the queue's room stay pending and would
        // otherwise hold up the constructor.
        int filler = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // Pending (EINPROGRESS) is what a filler is for; any other failure
        // leaves the queue with room, and the test's connect succeeds.
        if (::connect(filler, reinterpret_cast<sockaddr*>(&address), length) != 0 &&
            errno != EINPROGRESS) {
            ADD_FAILURE() << "a filler could not connect to the pending listener";
        }
        fillers_.push_back(filler);
    }
    // A queue of length 0 is full with one connection in it, and the listener
    // is readable from then on.
    pollfd queued{listener_, POLLIN, 0};
    // Waits until a filler really sits in the queue; otherwise the test's own connect could take
    // the free place and succeed.
    if (::poll(&queued, 1, kExpectTimeoutMs) != 1) {
        // A constructor that throws gets no destructor call, so the descriptors are closed here.
        for (int filler : fillers_) ::close(filler);
        ::close(listener_);
        throw std::runtime_error("the accept queue did not fill");
    }
}

PendingConnectListener::~PendingConnectListener() {
    for (int filler : fillers_) ::close(filler);
    ::close(listener_);
}

// Binds a free port to learn its number, then closes the listener. Nothing reserves the port
// afterwards, so use it soon.
int closedLoopbackPort() {
    int port = 0;
    int listener = openLoopbackListener(kListenBacklog, port);
    ::close(listener);
    return port;
}

int openDescriptorCount() {
    int count = 0;
    DIR* directory = ::opendir("/proc/self/fd");
    // -1 tells a directory that could not be opened from a real count.
    if (directory == nullptr) return -1;
    while (dirent* entry = ::readdir(directory)) {
        // Skips "." and "..". With descriptors 0, 1 and 2 open, the listing shows four entries and
        // the result is 3. The count covers the whole process, so a live ScriptedPeer adds its
        // listener and two events.
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(directory);
    return count - 1;  // the directory's own descriptor
}

}  // namespace postvane::test
