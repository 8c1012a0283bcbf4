/*
 * Answers HTTP requests on loopback from one background thread, with one connection served to its
 * end before the next is accepted. run() polls the listener and the stop event, and serve() reads
 * a request, records it, picks the reply due and plays it over a Channel, which hides whether TLS
 * lies between. The listener and the event exist before the thread starts and are closed after it
 * is joined. The recorded requests and the count of those served are shared with the test's thread
 * and touched under mutex_.
 */
#include "support/scripted_http_server.h"

#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "support/loopback_listener.h"

namespace postvane::test {
namespace {

constexpr int kBacklog = 8;
// The longest run() sleeps before it looks at stopping_ again.
constexpr int kSliceMs = 50;
// Reading stops once this much has come. The last read may pass it by up to 4095 bytes.
constexpr std::size_t kMaxRequest = std::size_t{64} * 1024;
constexpr std::size_t kFloodChunk = std::size_t{64} * 1024;
constexpr std::string_view kHeadEnd = "\r\n\r\n";

// One connection, plain or TLS.
struct Channel {
    int descriptor;
    SSL* ssl;

    // Both branches give zero or less at an end or an error, so callers need a single test.
    long read(char* data, std::size_t size) const {
        if (ssl != nullptr) return SSL_read(ssl, data, static_cast<int>(size));
        return static_cast<long>(recv(descriptor, data, size, 0));
    }
    bool write(std::string_view bytes) const {
        // A write may take a part of the bytes, so the rest is offered again until none is left.
        while (!bytes.empty()) {
            const long sent =
                ssl != nullptr
                    ? SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()))
                    : static_cast<long>(send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL));
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
};

// Header names ignore case, so the search runs on a lowered copy. Without the header the result is
// 0 and the request ends at its blank line. The 15 is the length of "content-length:"; strtoul
// skips the space after it and stops at the CR.
std::size_t contentLength(std::string_view head) {
    std::string lower(head);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const std::size_t at = lower.find("content-length:");
    if (at == std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoul(lower.c_str() + at + 15, nullptr, 10));
}

// The request: its head and the body its Content-Length announces.
std::string readRequest(const Channel& channel) {
    std::string request;
    char chunk[4096];
    while (request.size() < kMaxRequest) {
        // Searched afresh after each read, as the blank line may arrive split over two. A head of
        // 100 bytes announcing 20 is complete at 100 + 4 + 20 = 124 bytes.
        const std::size_t headEnd = request.find(kHeadEnd);
        if (headEnd != std::string::npos &&
            request.size() >= headEnd + kHeadEnd.size() + contentLength(request.substr(0, headEnd)))
            break;
        const long got = channel.read(chunk, sizeof chunk);
        // A client that stops early still gets its partial request recorded and a reply played.
        if (got <= 0) break;
        request.append(chunk, static_cast<std::size_t>(got));
    }
    return request;
}

// Waits until the client goes or the server stops.
void waitForEnd(int descriptor, int stopEvent) {
    pollfd watched[2] = {{descriptor, POLLIN, 0}, {stopEvent, POLLIN, 0}};
    char byte = 0;
    while (poll(watched, 2, -1) >= 0) {
        // The stop event is never read, so once raised it stays readable and is seen here however
        // late the poll starts.
        if (watched[1].revents != 0) return;
        if (watched[0].revents != 0 && recv(descriptor, &byte, 1, MSG_DONTWAIT) <= 0) return;
    }
}

}  // namespace

ScriptedHttpServer::Reply ScriptedHttpServer::answer(int status, const std::string& body) {
    std::string response = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n";
    response += "Content-Type: application/json\r\nConnection: close\r\nContent-Length: ";
    response += std::to_string(body.size());
    response += "\r\n\r\n";
    response += body;
    return raw(std::move(response));
}

ScriptedHttpServer::ScriptedHttpServer(std::vector<Reply> replies) : replies_(std::move(replies)) {
    // A client that stops reading a flood must not end the test process.
    signal(SIGPIPE, SIG_IGN);
    listener_ = openLoopbackListener(kBacklog, port_);
    stopEvent_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
}

ScriptedHttpServer::ScriptedHttpServer(std::vector<Reply> replies,
                                       const std::string& certificateFile,
                                       const std::string& keyFile)
    : replies_(std::move(replies)) {
    tls_ = SSL_CTX_new(TLS_server_method());
    if (tls_ == nullptr || SSL_CTX_use_certificate_chain_file(tls_, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        throw std::runtime_error("the test server's certificate could not be loaded");
    }
    // SSL_write has no counterpart to MSG_NOSIGNAL, so over TLS this setting is what turns a write
    // to a closed socket into an error.
    signal(SIGPIPE, SIG_IGN);
    listener_ = openLoopbackListener(kBacklog, port_);
    stopEvent_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    // Set before the event is raised, so that the thread, once woken, finds the flag up and leaves
    // its loop.
    stopping_ = true;
    const std::uint64_t one = 1;
    if (write(stopEvent_, &one, sizeof one) < 0) {
        // The thread then stops at its next slice.
    }
    thread_.join();
    close(listener_);
    close(stopEvent_);
    if (tls_ != nullptr) SSL_CTX_free(tls_);
}

std::string ScriptedHttpServer::url(const std::string& path) const {
    return std::string(tls_ != nullptr ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> ScriptedHttpServer::requests() const {
    // The result is copied under the lock, so the caller may keep it while the thread records
    // more.
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void ScriptedHttpServer::run() {
    while (!stopping_) {
        pollfd watched[2] = {{listener_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
        if (poll(watched, 2, kSliceMs) <= 0 || watched[1].revents != 0) continue;
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) continue;
        serve(connection);
        close(connection);
    }
}

void ScriptedHttpServer::serve(int connection) {
    SSL* ssl = nullptr;
    if (tls_ != nullptr) {
        ssl = SSL_new(tls_);
        SSL_set_fd(ssl, connection);
        // A failed handshake is neither recorded nor counted, so the next connection gets the
        // reply this one would have had.
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            return;
        }
    }
    const Channel channel{connection, ssl};
    const std::string request = readRequest(channel);
    Reply reply;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the reply goes out, so a client that has its answer will find its
        // request in requests().
        requests_.push_back(request);
        // Two replies are played as 0, 1, 1, 1 and so on; with none, the default Reply sends
        // nothing and the connection closes. The copy lets the reply play without the lock.
        reply = replies_.empty() ? Reply{} : replies_[std::min(served_, replies_.size() - 1)];
        ++served_;
    }
    switch (reply.kind) {
        case Reply::Kind::Answer:
            channel.write(reply.bytes);
            break;
        case Reply::Kind::Silent:
            waitForEnd(connection, stopEvent_);
            break;
        case Reply::Kind::Flood: {
            channel.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(reply.floodBytes) + "\r\n\r\n");
            const std::string chunk(kFloodChunk, '{');
            // The body goes out in whole chunks: 100000 announced bytes take two of 65536.
            for (std::size_t sent = 0; sent < reply.floodBytes && !stopping_;
                 sent += chunk.size()) {
                if (!channel.write(chunk)) break;
            }
            break;
        }
    }
    if (ssl != nullptr) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
}

}  // namespace postvane::test
