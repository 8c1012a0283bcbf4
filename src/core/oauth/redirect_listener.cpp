/*
 * Waits on a loopback port for the browser to bring back the provider's answer. open binds the
 * port, redirectUri names it for the authorization request, and waitForAnswer then polls the
 * listener and its accepted connections in one thread. Bytes flow from readPeer through the
 * request parser to judge, which ends the wait only for a request with the right state. A listener
 * serves one wait: its socket is closed at the end of it.
 */
#include "core/oauth/redirect_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/oauth/authorization_address.h"
#include "core/oauth/oauth_texts.h"
#include "core/oauth/redirect_request.h"
#include "core/run/wait.h"

namespace postvane {
namespace {

// A connection that has not sent a whole request by then is dropped, so
// that a browser's speculative ones make room for the real one.
constexpr std::chrono::seconds kConnectionTimeLimit{10};
constexpr int kListenBacklog = kMaxRedirectConnections;
// The path the redirect address names (redirectUriFor).
constexpr std::string_view kRedirectPath = "/";

// One accepted connection and what it has sent so far.
struct Peer {
    // Owned, but with no destructor to close it: whoever finishes with a peer closes this exactly
    // once, be it answer, readPeer or the wait loop.
    int descriptor;
    std::chrono::steady_clock::time_point since;
    std::string bytes;
};

std::string systemReason(int error) {
    return std::strerror(error);
}

// Sends a short plain-text page with `status` and closes the connection; a
// browser that has gone meanwhile is no concern of the wait.
void answer(int descriptor, std::string_view status, std::string_view page) {
    std::string response = "HTTP/1.1 ";
    response += status;
    response += "\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n";
    response += "Connection: close\r\nContent-Length: ";
    response += std::to_string(page.size());
    response += "\r\n\r\n";
    response += page;
    // MSG_NOSIGNAL makes a connection the browser has closed an error of this call; without it
    // SIGPIPE could end the program.
    const ssize_t sent = send(descriptor, response.data(), response.size(), MSG_NOSIGNAL);
    (void)sent;
    ::close(descriptor);
}

// What one complete request means for the wait: none when it is not the
// awaited answer (it is answered and ignored).
std::optional<RedirectResult> judge(const RedirectRequest& request, std::string_view state,
                                    int descriptor) {
    const std::string* given = formValue(request.query, "state");
    // The state is compared before the code or the error is looked at, so a stray request, such as
    // one for an icon, or one from another sign-in can neither complete nor refuse this one.
    if (request.path != kRedirectPath || given == nullptr || *given != state) {
        answer(descriptor, "404 Not Found", oauthText(OAuthText::PageIgnored));
        return std::nullopt;
    }
    RedirectResult result;
    if (const std::string* code = formValue(request.query, "code"); code != nullptr) {
        result.end = RedirectEnd::Code;
        result.code = *code;
        answer(descriptor, "200 OK", oauthText(OAuthText::PageSignedIn));
        return result;
    }
    const std::string* error = formValue(request.query, "error");
    result.end = error != nullptr && *error == "access_denied" ? RedirectEnd::Denied
                                                               : RedirectEnd::ProviderError;
    // The error server_error with the description "try later" gives "server_error: try later";
    // with neither a code nor an error the detail starts with "no code".
    result.detail = error != nullptr ? *error : std::string("no code");
    if (const std::string* description = formValue(request.query, "error_description")) {
        result.detail += ": " + *description;
    }
    answer(descriptor, "200 OK", oauthText(OAuthText::PageRefused));
    return result;
}

// Reads what `peer` has sent; the result when that completes the awaited
// answer. `done` is set when the peer is finished with (answered or gone).
std::optional<RedirectResult> readPeer(Peer& peer, std::string_view state, bool& done) {
    std::array<char, 2048> chunk{};
    const std::size_t room =
        kMaxRedirectRequestBytes - std::min(peer.bytes.size(), kMaxRedirectRequestBytes);
    // The extra byte keeps the length above zero once the room is used up: a read of zero bytes
    // returns 0, which would look like the browser closing the connection.
    const ssize_t got = recv(peer.descriptor, chunk.data(), std::min(room + 1, chunk.size()), 0);
    if (got <= 0) {
        // Zero means the other side has closed. The three errors excepted here only mean that
        // nothing can be read just now, so the peer is kept for a later round.
        done = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        if (done) ::close(peer.descriptor);
        return std::nullopt;
    }
    peer.bytes.append(chunk.data(), static_cast<std::size_t>(got));
    // A request may come in pieces, so everything received so far is parsed anew each time.
    const RedirectRequest request = parseRedirectRequest(peer.bytes);
    // Every outcome but Incomplete ends in answer, which closes the descriptor; the caller then
    // only has to forget the peer.
    done = request.read != RequestRead::Incomplete;
    switch (request.read) {
        case RequestRead::Incomplete:
            return std::nullopt;
        case RequestRead::Complete:
            return judge(request, state, peer.descriptor);
        case RequestRead::TooLarge:
            answer(peer.descriptor, "431 Request Header Fields Too Large",
                   oauthText(OAuthText::PageTooLarge));
            return std::nullopt;
        case RequestRead::Malformed:
            break;
    }
    answer(peer.descriptor, "400 Bad Request", oauthText(OAuthText::PageIgnored));
    return std::nullopt;
}

RedirectResult failed(std::string detail) {
    RedirectResult result;
    result.end = RedirectEnd::Failed;
    result.detail = std::move(detail);
    return result;
}

}  // namespace

std::optional<RedirectListener> RedirectListener::open(std::string& failure) {
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        failure = systemReason(errno);
        return std::nullopt;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname writes the chosen one back into
    // `address`, where the constructor call below takes it from.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (bind(descriptor, generic, sizeof address) != 0 || listen(descriptor, kListenBacklog) != 0 ||
        getsockname(descriptor, generic, &length) != 0) {
        // Read before the close, which may change errno.
        failure = systemReason(errno);
        ::close(descriptor);
        return std::nullopt;
    }
    return RedirectListener(descriptor, ntohs(address.sin_port));
}

// The source is left with -1, so its destructor does not close the socket that now belongs here.
RedirectListener::RedirectListener(RedirectListener&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), port_(other.port_) {}

RedirectListener& RedirectListener::operator=(RedirectListener&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        port_ = other.port_;
    }
    return *this;
}

RedirectListener::~RedirectListener() {
    close();
}

void RedirectListener::close() {
    // The member becomes -1 before the descriptor is closed, so calling this again, as the
    // destructor does after a wait, does nothing.
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

std::string RedirectListener::redirectUri() const {
    return redirectUriFor(port_);
}

// Each round checks for cancellation and the deadline, polls for at most kPollSliceMs, serves the
// peers, and then accepts at most one new connection. The slice bounds how long a quiet wait goes
// without looking at the cancel flag and the clock. Every way out sets `result` and passes the
// clean-up at the end.
RedirectResult RedirectListener::waitForAnswer(const RunContext& context, std::string_view state,
                                               std::chrono::milliseconds timeLimit,
                                               const SteadyNow& now) {
    // A listener that was moved from, or has already served a wait, has no socket left.
    if (descriptor_ < 0) return failed(systemReason(EBADF));
    const auto deadline = now() + timeLimit;
    std::vector<Peer> peers;
    std::optional<RedirectResult> result;
    while (!result) {
        if (!stillWanted(context)) {
            result = RedirectResult{RedirectEnd::Cancelled, {}, {}};
            break;
        }
        const auto moment = now();
        if (moment >= deadline) {
            result = RedirectResult{RedirectEnd::TimedOut, {}, {}};
            break;
        }
        // Built anew each round, since peers come and go: entry i belongs to peers[i], and the
        // listener, when watched, is the last.
        std::vector<pollfd> watched;
        watched.reserve(peers.size() + 1);
        for (const Peer& peer : peers) watched.push_back({peer.descriptor, POLLIN, 0});
        // With the limit reached the listener is not polled: it would report a waiting connection
        // at once, over and over, and the loop would spin. Newcomers stay in the kernel's queue
        // until a peer is gone.
        const bool room = peers.size() < static_cast<std::size_t>(kMaxRedirectConnections);
        if (room) watched.push_back({descriptor_, POLLIN, 0});
        if (poll(watched.data(), watched.size(), kPollSliceMs) < 0 && errno != EINTR) {
            result = failed(systemReason(errno));
            break;
        }
        // Peers first, so that the indices of `watched` still match.
        for (std::size_t index = peers.size(); index-- > 0;) {
            // Going backwards, an erased peer moves only those already handled, so the lower
            // indices still fit `watched`.
            Peer& peer = peers[index];
            bool done = false;
            if ((watched[index].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                if (std::optional<RedirectResult> found = readPeer(peer, state, done)) {
                    result = std::move(found);
                }
            } else if (moment - peer.since >= kConnectionTimeLimit) {
                ::close(peer.descriptor);
                done = true;
            }
            // Only erased, not closed: each path that sets `done` has closed the descriptor.
            if (done) peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(index));
        }
        // `room` is the value from before the poll. It must be tested first, because without it
        // the last entry of `watched` is a peer, not the listener.
        if (!result && room && (watched.back().revents & POLLIN) != 0) {
            const int accepted =
                accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            // The new peer joins after the loop over the peers, as it has no entry in `watched`
            // yet. A failed accept is passed over, and the next round polls again.
            if (accepted >= 0) peers.push_back({accepted, moment, {}});
        }
    }
    // Those still listed were never answered; the one that brought the result has been erased, so
    // none is closed twice.
    for (const Peer& peer : peers) ::close(peer.descriptor);
    // A second request finds nothing listening.
    close();
    // The loop is left only with a result set, so there is one to take.
    return *result;
}

}  // namespace postvane
