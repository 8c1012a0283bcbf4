/*
 * Runs one background thread that accepts loopback connections in turn, reads an HTTP request from
 * each, looks its form token up in a fixed map and writes back a JSON verdict. The constructor
 * opens the listener and starts the thread, run() accepts and closes connections, and answer()
 * does the work on one of them. Callers and the thread share the list of tokens seen, which the
 * mutex guards, and the stop flag, which is atomic.
 */
#include "support/oauth_introspection_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string_view>

#include "support/http_exchange.h"
#include "support/loopback_listener.h"

namespace postvane::test {
namespace {

constexpr int kBacklog = 8;
// How long the accept loop waits before it looks at the stop flag again, and
// how long a request may take to arrive.
constexpr int kPollSliceMs = 50;
constexpr int kRequestTimeoutMs = 5000;
// A request larger than this is not one a mail server sends.
constexpr std::size_t kMaxRequest = std::size_t{64} * 1024;
constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kContentLength = "content-length:";

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The length the head announces for the body; 0 without one.
std::size_t contentLength(std::string_view head) {
    const std::string lower = lowerCase(head);
    const std::size_t at = lower.find(kContentLength);
    if (at == std::string::npos) return 0;
    // strtoul skips the blank after the colon and stops at the carriage return, so
    // "content-length: 17\r\n" gives 17; a value without digits gives 0.
    return static_cast<std::size_t>(
        std::strtoul(lower.c_str() + at + kContentLength.size(), nullptr, 10));
}

// The "token" field of a form body (its first, as emplace keeps it).
std::string tokenOf(std::string_view body) {
    const std::map<std::string, std::string> fields = formFields(body);
    const auto token = fields.find("token");
    return token != fields.end() ? token->second : std::string();
}

bool readSome(int connection, std::string& request) {
    pollfd fd{connection, POLLIN, 0};
    // The limit applies to one wait, so a request that arrives in pieces gets it afresh for each
    // piece.
    if (::poll(&fd, 1, kRequestTimeoutMs) <= 0) return false;
    char chunk[4096];
    const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    request.append(chunk, static_cast<std::size_t>(got));
    // The check follows the append: 65536 bytes still pass, 65537 make the read fail.
    return request.size() <= kMaxRequest;
}

void sendAll(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a client that
        // has gone into an error return instead of SIGPIPE.
        const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

}  // namespace

OAuthIntrospectionServer::OAuthIntrospectionServer(std::map<std::string, std::string> tokens)
    : tokens_(std::move(tokens)) {
    listener_ = openLoopbackListener(kBacklog, port_);
    // Started last, as run() reads listener_ without a lock.
    thread_ = std::thread([this] { run(); });
}

OAuthIntrospectionServer::~OAuthIntrospectionServer() {
    stopping_ = true;
    // Joined before the listener is closed, so that run() cannot poll or accept on a descriptor
    // that is already closed.
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

std::string OAuthIntrospectionServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/introspect";
}

std::vector<std::string> OAuthIntrospectionServer::tokensSeen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

void OAuthIntrospectionServer::run() {
    while (!stopping_) {
        pollfd fd{listener_, POLLIN, 0};
        // Timeout and error both lead back to the stop flag. A negative listener_ is ignored by
        // poll, so the loop then just idles until it is stopped.
        if (::poll(&fd, 1, kPollSliceMs) <= 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        answer(connection);
        ::close(connection);
    }
}

void OAuthIntrospectionServer::answer(int connection) {
    std::string request;
    std::size_t headEnd = std::string::npos;
    // Searched from the start each time, as the blank line may be split between two reads.
    while ((headEnd = request.find(kHeadEnd)) == std::string::npos) {
        if (!readSome(connection, request)) return;
    }
    const std::size_t bodyStart = headEnd + kHeadEnd.size();
    const std::size_t length = contentLength(std::string_view(request).substr(0, headEnd));
    // Part or all of the body may have come with the head: with headEnd 100 and a length of 17,
    // the body starts at 104 and reading stops once 121 bytes are there.
    while (request.size() < bodyStart + length) {
        if (!readSome(connection, request)) return;
    }
    const std::string token = tokenOf(std::string_view(request).substr(bodyStart, length));
    {
        // Recorded before the answer goes out, so a client that has its answer finds the token in
        // tokensSeen(). A request without a token adds an empty string.
        std::lock_guard lock(mutex_);
        seen_.push_back(token);
    }
    const auto known = tokens_.find(token);
    const std::string json = known == tokens_.end()
                                 ? std::string(R"({"active": false})")
                                 : R"({"active": true, "username": ")" + known->second + "\"}";
    sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                            std::to_string(json.size()) + "\r\nConnection: close\r\n\r\n" + json);
}

}  // namespace postvane::test
