#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/run/run_context.h"

namespace postvane {

// The loopback end of the authorization code flow (RFC 8252 7.3): a
// listener on 127.0.0.1 on a free port that waits for the browser to come
// back with the authorization server's answer.

// How long a sign-in in the browser may take before the wait gives up.
inline constexpr std::chrono::minutes kRedirectTimeLimit{5};
// Connections served at once: a browser opens a few speculative ones that
// may never send anything, and none of them may keep the real one waiting.
inline constexpr int kMaxRedirectConnections = 8;

enum class RedirectEnd {
    Code,           // the answer carried the code, with our state
    Denied,         // error=access_denied: the user said no
    ProviderError,  // another error=..., with our state
    TimedOut,       // no answer with our state within the time limit
    Cancelled,      // the run's cancel flag was set
    Failed,         // the listener could not go on (`detail` says why)
};

struct RedirectResult {
    RedirectEnd end = RedirectEnd::Failed;
    std::string code;    // for Code
    std::string detail;  // the error and its description; the system's reason for Failed
};

// Where the listener reads the time; tests give one that jumps.
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// The listener. It answers every request it reads with a short page: the
// one with our state says that the sign-in is done (or refused) and that the
// window may be closed; one with another state, or none, or any other path
// (a browser's /favicon.ico) is answered and ignored, and the wait goes on.
// Once the awaited answer is read the listening socket is closed, so that a
// second request is refused. Move-only; closes everything it holds.
class RedirectListener {
public:
    // Opens a listener on 127.0.0.1 on a port the system chooses. None, with
    // `failure` set to the system's reason, when it cannot.
    static std::optional<RedirectListener> open(std::string& failure);

    RedirectListener(RedirectListener&& other) noexcept;
    RedirectListener& operator=(RedirectListener&& other) noexcept;
    RedirectListener(const RedirectListener&) = delete;
    RedirectListener& operator=(const RedirectListener&) = delete;
    ~RedirectListener();

    int port() const { return port_; }
    // redirectUriFor(port()).
    std::string redirectUri() const;

    // Waits for the request whose query's state is `state`, at most
    // `timeLimit` by `now`, with the run's idle routine and cancel check on
    // every round (polls of at most kPollSliceMs). A request is read to
    // kMaxRedirectRequestBytes at most; a larger one is answered with an
    // error and ignored. Called once: the listener is closed when it returns.
    RedirectResult waitForAnswer(const RunContext& context, std::string_view state,
                                 std::chrono::milliseconds timeLimit = kRedirectTimeLimit,
                                 const SteadyNow& now = std::chrono::steady_clock::now);

private:
    RedirectListener(int descriptor, int port) : descriptor_(descriptor), port_(port) {}
    void close();

    int descriptor_ = -1;
    int port_ = 0;
};

}  // namespace postvane
