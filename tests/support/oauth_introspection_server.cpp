#include "support/oauth_introspection_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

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
constexpr std::string_view kTokenField = "token=";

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
    return static_cast<std::size_t>(
        std::strtoul(lower.c_str() + at + kContentLength.size(), nullptr, 10));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// application/x-www-form-urlencoded: '+' is a space, %XX a byte.
std::string formDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The "token" field of a form body.
std::string tokenOf(std::string_view body) {
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view field = body.substr(start, end - start);
        if (field.starts_with(kTokenField)) return formDecoded(field.substr(kTokenField.size()));
        start = end + 1;
    }
    return {};
}

bool readSome(int connection, std::string& request) {
    pollfd fd{connection, POLLIN, 0};
    if (::poll(&fd, 1, kRequestTimeoutMs) <= 0) return false;
    char chunk[4096];
    const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    request.append(chunk, static_cast<std::size_t>(got));
    return request.size() <= kMaxRequest;
}

void sendAll(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

}  // namespace

OAuthIntrospectionServer::OAuthIntrospectionServer(std::map<std::string, std::string> tokens)
    : tokens_(std::move(tokens)) {
    listener_ = openLoopbackListener(kBacklog, port_);
    thread_ = std::thread([this] { run(); });
}

OAuthIntrospectionServer::~OAuthIntrospectionServer() {
    stopping_ = true;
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
    while ((headEnd = request.find(kHeadEnd)) == std::string::npos) {
        if (!readSome(connection, request)) return;
    }
    const std::size_t bodyStart = headEnd + kHeadEnd.size();
    const std::size_t length = contentLength(std::string_view(request).substr(0, headEnd));
    while (request.size() < bodyStart + length) {
        if (!readSome(connection, request)) return;
    }
    const std::string token = tokenOf(std::string_view(request).substr(bodyStart, length));
    {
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
