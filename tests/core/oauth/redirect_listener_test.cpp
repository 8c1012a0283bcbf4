/*
 * Plays a browser against a RedirectListener over real loopback sockets. SetUp opens the listener
 * and notes its port; waitWhilePlaying then runs waitForAnswer on the test's thread while a second
 * thread sends requests and collects the answers. The wait goes on past requests that do not
 * belong to it and ends on a code, an error, a cancel or its time limit. Tests that depend on time
 * pass in a clock that jumps ahead at each reading, so they need not wait.
 */
#include "core/oauth/redirect_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/oauth/redirect_request.h"

namespace postvane {
namespace {

using std::chrono::steady_clock;

// Connects to the listener on `port`: -1 when nothing listens there.
int connectTo(int port) {
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // The socket is closed on failure too, so a result of -1 leaves the caller nothing to
        // clean up.
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// Sends `request` and reads the answer until the listener closes; empty
// when nothing listens.
std::string answerOf(int port, const std::string& request) {
    const int descriptor = connectTo(port);
    if (descriptor < 0) return {};
    std::string_view left = request;
    while (!left.empty()) {
        // The listener may close while a long request is still being sent. MSG_NOSIGNAL turns that
        // into a failed send; without it SIGPIPE would end the whole test program. A send may also
        // take only part of the text, hence the loop.
        const ssize_t sent = send(descriptor, left.data(), left.size(), MSG_NOSIGNAL);
        if (sent <= 0) break;
        left.remove_prefix(static_cast<std::size_t>(sent));
    }
    std::string answer;
    char chunk[1024];
    ssize_t got = 0;
    // The end of the answer is the listener closing the connection, not a length in the headers. A
    // listener that kept it open would hold this loop, and with it the join of the browser thread.
    while ((got = recv(descriptor, chunk, sizeof chunk, 0)) > 0)
        answer.append(chunk, static_cast<std::size_t>(got));
    close(descriptor);
    return answer;
}

std::string get(std::string_view target) {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

class RedirectListenerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string failure;
        listener = RedirectListener::open(failure);
        // The assertion has to stop SetUp here, as the port is read from the listener on the next
        // line.
        ASSERT_TRUE(listener) << failure;
        port = listener->port();
    }

    // Plays `requests` one after the other from a thread of their own while
    // the listener waits for state "S1"; keeps each answer.
    RedirectResult waitWhilePlaying(std::vector<std::string> requests) {
        // The thread plays the requests in order, so answers[i] belongs to requests[i]. The tests
        // read the answers only after the join, so the two threads do not touch them at once.
        std::thread browser([this, requests = std::move(requests)] {
            for (const std::string& request : requests) answers.push_back(answerOf(port, request));
        });
        // The twenty seconds are only a bound, so that a listener that misses its answer fails the
        // test instead of hanging it.
        RedirectResult result = listener->waitForAnswer(context, "S1", std::chrono::seconds{20});
        browser.join();
        return result;
    }

    RunContext context;
    std::optional<RedirectListener> listener;
    int port = 0;
    std::vector<std::string> answers;
};

TEST_F(RedirectListenerTest, ListensOnLoopbackAtTheAddressItNames) {
    EXPECT_GT(port, 0);
    EXPECT_EQ(listener->redirectUri(), "http://127.0.0.1:" + std::to_string(port) + "/");
}

TEST_F(RedirectListenerTest, OtherStatesAndPathsAreAnsweredAndIgnoredUntilOurs) {
    // A wrong path, a foreign state, a missing state and a malformed request each get an answer
    // without ending the wait. The fifth request has the right state, and its "the%2Fcode" arrives
    // decoded as "the/code".
    const RedirectResult result = waitWhilePlaying({
        get("/favicon.ico"),
        get("/?code=forged&state=S2"),
        get("/?code=none-state"),
        "BREW /pot HTTP/1.1\r\n\r\n",
        get("/?code=the%2Fcode&state=S1"),
    });
    EXPECT_EQ(result.end, RedirectEnd::Code);
    EXPECT_EQ(result.code, "the/code");
    ASSERT_EQ(answers.size(), 5U);
    // The foreign and the missing state get the same 404 as an unknown path, so the sender learns
    // nothing about the state awaited.
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_TRUE(answers[index].starts_with("HTTP/1.1 404")) << answers[index];
    }
    EXPECT_TRUE(answers[3].starts_with("HTTP/1.1 400")) << answers[3];
    EXPECT_TRUE(answers[4].starts_with("HTTP/1.1 200")) << answers[4];
    EXPECT_NE(answers[4].find("You may close this window"), std::string::npos);
}

TEST_F(RedirectListenerTest, AccessDeniedAndOtherErrorsEndTheWait) {
    const RedirectResult denied =
        waitWhilePlaying({get("/?error=access_denied&error_description=no+thanks&state=S1")});
    EXPECT_EQ(denied.end, RedirectEnd::Denied);
    // The error code and its description are joined with a colon, and "no+thanks" is decoded to
    // "no thanks".
    EXPECT_EQ(denied.detail, "access_denied: no thanks");
    EXPECT_NE(answers.at(0).find("refused"), std::string::npos);

    std::string failure;
    // A finished wait has closed its listener, so the second half needs a new one. Its port must
    // be read again, because the browser thread connects to the one kept in the fixture.
    listener = RedirectListener::open(failure);
    port = listener->port();
    answers.clear();
    const RedirectResult other = waitWhilePlaying({get("/?error=server_error&state=S1")});
    EXPECT_EQ(other.end, RedirectEnd::ProviderError);
    EXPECT_EQ(other.detail, "server_error");
}

TEST_F(RedirectListenerTest, SecondRequestFindsNothingListening) {
    ASSERT_EQ(waitWhilePlaying({get("/?code=c&state=S1")}).end, RedirectEnd::Code);
    // The listener object still exists here; the port was closed by the end of the wait and not by
    // a destructor.
    EXPECT_EQ(connectTo(port), -1);
}

TEST_F(RedirectListenerTest, OversizeRequestIsRefusedAndTheWaitGoesOn) {
    // The request line is well formed and has the right state, so size is the one reason to refuse
    // it. If it were accepted, the code would be "big" and not "small".
    std::string huge = "GET /?state=S1&code=big HTTP/1.1\r\nCookie: ";
    huge.append(kMaxRedirectRequestBytes, 'x');
    huge += "\r\n\r\n";
    const RedirectResult result = waitWhilePlaying({huge, get("/?code=small&state=S1")});
    EXPECT_EQ(result.end, RedirectEnd::Code);
    EXPECT_EQ(result.code, "small");
    EXPECT_TRUE(answers.at(0).starts_with("HTTP/1.1 431")) << answers.at(0);
}

TEST_F(RedirectListenerTest, TimeLimitEndsTheWaitByTheGivenClock) {
    // Every reading of the clock is a minute later: the wait sees its five
    // minutes pass without waiting for them.
    auto moment = steady_clock::now();
    // The clock is captured by reference so that it moves on with each reading.
    const RedirectResult result = listener->waitForAnswer(
        context, "S1", kRedirectTimeLimit, [&moment] { return moment += std::chrono::minutes{1}; });
    EXPECT_EQ(result.end, RedirectEnd::TimedOut);
    EXPECT_EQ(connectTo(port), -1);
}

TEST_F(RedirectListenerTest, CancelEndsTheWait) {
    // The flag is set before the wait begins, so it must be noticed even though no connection ever
    // comes in.
    context.setCancelRequested(true);
    EXPECT_EQ(listener->waitForAnswer(context, "S1").end, RedirectEnd::Cancelled);
}

TEST_F(RedirectListenerTest, SilentConnectionsDoNotHoldTheRealOne) {
    // Speculative connections of a browser that never send a byte.
    std::vector<int> silent;
    silent.reserve(kMaxRedirectConnections);
    // The silent connections take up every place the listener allows, so the real request can be
    // served only after one of them has been dropped.
    for (int count = 0; count < kMaxRedirectConnections; ++count) silent.push_back(connectTo(port));
    auto moment = steady_clock::now();
    std::thread browser([this] { answers.push_back(answerOf(port, get("/?code=c&state=S1"))); });
    // Each reading of the clock is a second later, so that the silent ones
    // run out of time and make room.
    const RedirectResult result =
        listener->waitForAnswer(context, "S1", std::chrono::hours{1},
                                [&moment] { return moment += std::chrono::seconds{1}; });
    browser.join();
    // They are closed only after the wait is over. Closed earlier, their hanging up could make the
    // room that the listener has to make by itself.
    for (const int descriptor : silent) close(descriptor);
    EXPECT_EQ(result.end, RedirectEnd::Code);
}

}  // namespace
}  // namespace postvane
